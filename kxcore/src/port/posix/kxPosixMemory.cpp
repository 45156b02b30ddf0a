// Private memory blocks and shareable memory objects on Linux: anonymous
// mappings, and shared anonymous mappings of which every further mapping
// sees the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "port/kxKernelPlatform.h"

namespace kxplat {

namespace {

// A memory object is a shared anonymous mapping, its origin, which nobody
// uses: every mapping of the object is a new mapping of the origin's pages
// (mremap of a zero length). The origin stays until the last handle to the
// object is closed. Being no file, an object is not held to the process's
// file-size limit, which a memory file would be. The object's record lives
// in a private mapping of its own, as the area table that holds its handle
// does: memory a heap checker neither tracks nor, while the table keeps the
// handle, takes for a leak.
struct MemoryObject {
  void* origin;
  size_t size;
  std::atomic<int> handles;
};

MemoryObject* ObjectOf(Handle handle) { return reinterpret_cast<MemoryObject*>(handle); }

// The kernel maps and unmaps whole pages. Naming all of them keeps tools that
// shadow memory (the thread checker) in step when the pages are handed out
// again, by mremap among others, which they do not watch.
size_t WholePages(size_t size) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

}  // namespace

void* MapPrivateBlock(size_t size) {
  void* block =
      mmap(nullptr, WholePages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

bool UnmapBlock(void* address, size_t size) { return munmap(address, WholePages(size)) == 0; }

Handle CreateMemoryObject(size_t size) {
  if (size == 0) {
    errno = EINVAL;
    return kNoHandle;
  }
  void* origin = mmap(nullptr, size, PROT_NONE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (origin == MAP_FAILED) return kNoHandle;
  void* record = MapPrivateBlock(sizeof(MemoryObject));
  if (record == nullptr) {
    const int error = errno;
    UnmapBlock(origin, size);
    errno = error;
    return kNoHandle;
  }
  auto* object = new (record) MemoryObject{origin, size, {1}};
  return reinterpret_cast<Handle>(object);
}

Handle DuplicateMemoryObject(Handle handle) {
  ObjectOf(handle)->handles.fetch_add(1);
  return handle;
}

bool CloseMemoryObject(Handle handle) {
  MemoryObject* object = ObjectOf(handle);
  if (object->handles.fetch_sub(1) > 1) return true;
  const bool unmapped = UnmapBlock(object->origin, object->size);
  object->~MemoryObject();
  return UnmapBlock(object, sizeof(MemoryObject)) && unmapped;
}

MapResult MapMemoryObject(Handle handle, size_t size, bool writable, void** address) {
  const MemoryObject* object = ObjectOf(handle);
  if (size == 0 || size > object->size) return MapResult::kFailed;
  void* mapped = mremap(object->origin, 0, size, MREMAP_MAYMOVE);
  if (mapped == MAP_FAILED) return errno == ENOMEM ? MapResult::kNoMemory : MapResult::kFailed;
  const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  if (mprotect(mapped, size, protection) != 0) {
    const int error = errno;
    UnmapBlock(mapped, size);
    return error == ENOMEM ? MapResult::kNoMemory : MapResult::kFailed;
  }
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
