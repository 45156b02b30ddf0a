// Private memory blocks and shareable memory objects on Linux: anonymous
// mappings, and memory files (memfd) mapped shared so that a second mapping
// of the same object sees the same bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "port/kxKernelPlatform.h"

namespace kxplat {

void* MapPrivateBlock(size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

bool UnmapBlock(void* address, size_t size) { return munmap(address, size) == 0; }

Handle CreateMemoryObject(const char* name, size_t size) {
  if (size == 0) {
    errno = EINVAL;
    return kNoHandle;
  }
  const int fd = memfd_create(name != nullptr && name[0] != '\0' ? name : "area", MFD_CLOEXEC);
  if (fd < 0) return kNoHandle;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return kNoHandle;
  }
  return fd;
}

Handle DuplicateMemoryObject(Handle handle) {
  const int fd = fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? kNoHandle : fd;
}

bool CloseMemoryObject(Handle handle) { return close(static_cast<int>(handle)) == 0; }

MapResult MapMemoryObject(Handle handle, size_t size, bool writable, void** address) {
  const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  void* mapped = mmap(nullptr, size, protection, MAP_SHARED, static_cast<int>(handle), 0);
  if (mapped == MAP_FAILED) return errno == ENOMEM ? MapResult::kNoMemory : MapResult::kFailed;
  *address = mapped;
  return MapResult::kMapped;
}

PinResult PinMemory(void* address, size_t size) {
  if (mlock(address, size) == 0) return PinResult::kPinned;
  // The locked-memory limit of the process is the platform's quota.
  return errno == ENOMEM || errno == EPERM || errno == EAGAIN ? PinResult::kQuotaExceeded
                                                              : PinResult::kFailed;
}

}  // namespace kxplat
