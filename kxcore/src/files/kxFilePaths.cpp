// Path functions that work on texts alone, and kxFileRef.
#include <cstring>

#include "kxcore/kxException.h"
#include "kxcore/kxFileName.h"
#include "kxcore/kxStatus.h"
#include "logging/kxLogInternal.h"

namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The name and extension of a path, as the native syntax splits it.
kxString NamePart(const kxString& path) {
  kxString name, ext;
  kxFileName::SplitPath(path, nullptr, nullptr, &name, &ext, kxPATH_NATIVE);
  return ext.IsEmpty() ? name : name + '.' + ext;
}

}  // namespace

bool kxIsAbsolutePath(const kxString& path) {
  if (path.IsEmpty()) return false;
  // Both kinds of slash and a drive letter count on every platform, whatever the native syntax.
  // The length test below protects path[1].
  if (IsSlash(path[0])) return true;
  return path.Length() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

bool kxEndsWithPathSeparator(const char* path) {
  // The empty test also keeps strlen(path) - 1 from wrapping around.
  if (path == nullptr || path[0] == '\0') return false;
  return IsSlash(path[strlen(path) - 1]);
}

void kxSplitPath(const char* fileName, kxString* path, kxString* name, kxString* ext) {
  if (fileName == nullptr) {
    KX_ASSERT_FAILED("NULL file name in kxSplitPath");
    return;
  }
  const kxString text(fileName);
  const int32 separator = text.find_last_of("/\\");
  int32 dot = text.LastIndexOf('.');
  if (dot < separator) dot = -1;
  // With no separator, -1 + 1 gives 0 and the name starts at the beginning. For "a/b.c" the path
  // is "a/", separator included, the name "b" and the extension "c".
  const uint32 nameStart = static_cast<uint32>(separator + 1);
  if (path != nullptr) *path = text.Left(nameStart);
  if (name != nullptr) {
    *name = text.Substring(nameStart, dot < 0 ? text.Length() : static_cast<uint32>(dot));
  }
  if (ext != nullptr) *ext = dot < 0 ? kxString() : text.Substring(static_cast<uint32>(dot) + 1);
}

kxString kxFileNameFromPath(const kxString& path) { return NamePart(path); }

char* kxFileNameFromPath(char* path) {
  if (path == nullptr) return nullptr;
  const size_t length = strlen(path);
  const size_t nameLength = NamePart(kxString(path)).Length();
  // The result points into the caller's buffer, counted back from its end: "/a/b.txt" has length 8
  // and a name of 5, giving path + 3.
  return path + (length - (nameLength < length ? nameLength : length));
}

kxString kxPathOnly(const kxString& path) {
  const int32 separator = path.find_last_of("/\\");
  if (separator < 0) return kxString();
  // Keeps the root: "/f" gives "/", not an empty text.
  if (separator == 0) return path.Left(1);
  return path.Left(static_cast<uint32>(separator));
}

const char* kxFileRef::Leaf() const {
  int32 separator = m_name.LastIndexOf('/');
  // A backslash is looked for just when there is no '/', so "a/b\c" has the leaf "b\c". With
  // neither, the call throws, even for a plain name.
  if (separator < 0) separator = m_name.LastIndexOf('\\');
  if (separator < 0) {
    throw kxException(KX_NOT_INITIALIZED,
                      "Error trying to get the leaf name of an empty kxFileRef.");
  }
  return m_name.c_str() + separator + 1;
}
