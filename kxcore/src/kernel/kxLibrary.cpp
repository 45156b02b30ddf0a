// kxLibrary over the platform's dynamic loading.
#include "kxcore/kxLibrary.h"

#include <cstring>

#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"

namespace {

// Logs and raises the failure to load the library at the path. The path is
// only ever an argument of the formats, never a format itself.
[[noreturn]] void RaiseLoadFailure(const kxString& path) {
  const kxString message = kxString::Format("Failed to load shared library '%s'", path.c_str());
  kxLog(KX_LOG_DEBUG, "%s", message.c_str());
  throw kxException(KX_LOAD_FAILED, "%s", message.c_str());
}

}  // namespace

kxLibrary::kxLibrary(const kxString& path) {
  m_handle = kxplat::LoadLibrary(path.c_str());
  if (m_handle == nullptr) RaiseLoadFailure(path);
  m_path = path;
}

kxLibrary::kxLibrary(const kxLibrary& other) {
  m_handle = kxplat::HoldLibrary(other.m_handle);
  if (m_handle == nullptr) RaiseLoadFailure(other.m_path);
  m_path = other.m_path;
}

kxLibrary& kxLibrary::operator=(const kxLibrary& other) {
  // The new hold is taken first, so assigning an object to itself never lets
  // the library go.
  void* held = kxplat::HoldLibrary(other.m_handle);
  if (held == nullptr) RaiseLoadFailure(other.m_path);
  if (!kxplat::UnloadLibrary(m_handle)) {
    kxLog(KX_LOG_ERROR, "%s", kxplat::LibraryError());
  }
  m_handle = held;
  m_path = other.m_path;
  return *this;
}

kxLibrary::~kxLibrary() {
  if (!kxplat::UnloadLibrary(m_handle)) {
    kxLog(KX_LOG_ERROR, "%s", kxplat::LibraryError());
  }
  m_handle = nullptr;
}

void* kxLibrary::GetSymbol(const kxString& name) {
  void* symbol = kxplat::FindSymbol(m_handle, name.c_str());
  if (symbol == nullptr) {
    throw kxException(KX_NAME_NOT_FOUND, "Couldn't find symbol '%s' in a dynamic library",
                      name.c_str());
  }
  return symbol;
}

kxString kxLibrary::GetDllExt() { return kxString(".so"); }

bool kxLibrary::SniffFileName(const char* fileName) {
  if (fileName == nullptr) return false;
  const char* extension = std::strrchr(fileName, '.');
  return extension != nullptr && GetDllExt() == extension;
}

int32 kxLibrary::GetLibraryVersion(const kxString& /*path*/, kxString* /*fileVersion*/,
                                   kxString* /*productVersion*/, int64* /*fileVersionNumber*/,
                                   int64* /*productVersionNumber*/) {
  // Shared libraries and programs on this platform carry no version resource.
  return KX_NAME_NOT_FOUND;
}

kxString kxLibrary::MakeVersionString(int64 version) {
  const auto bits = static_cast<uint64>(version);
  auto part = [bits](int shift) { return static_cast<int>((bits >> shift) & 0xFFFF); };
  return kxString::Format("%d.%d.%d.%d", part(48), part(32), part(16), part(0));
}
