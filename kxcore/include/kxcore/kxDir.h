// Enumeration of the entries of one directory, filtered by a name pattern and
// by kind, and walks over a directory tree with a callback object.
#ifndef KXCORE_KXDIR_H
#define KXCORE_KXDIR_H

#include "kxcore/kxString.h"

// Kinds of entries to return (combined by or).
enum {
  kxDIR_FILES = 0x01,   // entries that are not directories
  kxDIR_DIRS = 0x02,    // directories
  kxDIR_HIDDEN = 0x04,  // also hidden entries (names beginning with '.')
  kxDIR_DOTS = 0x08,    // also "." and ".."
};

enum kxDirTraverseResult : int32 {
  kxDIR_IGNORE = -1,
  kxDIR_STOP = 0,
  kxDIR_CONTINUE = 1,
};

// Called back by kxDir::Traverse with full names.
class KX_EXPORT kxDirTraverser {
 public:
  virtual kxDirTraverseResult OnFile(const kxString& fileName) = 0;
  virtual kxDirTraverseResult OnDir(const kxString& dirName) = 0;
  virtual kxDirTraverseResult OnOpenError(const kxString& dirName);

 protected:
  ~kxDirTraverser() = default;
};

class kxDirData;
struct kxDirAncestry;

class KX_EXPORT kxDir {
 public:
  kxDir() = default;
  explicit kxDir(const kxString& dirName) { Open(dirName); }
  // The copy holds an enumeration state of its own for the same directory.
  kxDir(const kxDir& other);
  kxDir& operator=(const kxDir& other);
  ~kxDir();

  // Prepares the enumeration of the directory; the directory itself is not
  // looked at until the first GetFirst.
  bool Open(const kxString& dirName);
  bool IsOpened() const { return m_data != nullptr; }
  // The directory name without a trailing separator; empty when not open.
  kxString GetName() const;

  // The pattern uses shell wildcards; empty, "*" and "*.*" match every name.
  bool GetFirst(kxString* fileName, const kxString& fileSpec = kxString(),
                int32 flags = kxDIR_FILES | kxDIR_DIRS);
  bool GetNext(kxString* fileName) const;
  bool HasFiles(const kxString& fileSpec = kxString());
  bool HasSubDirs(const kxString& fileSpec = kxString());
  static bool Exists(const kxString& dirName);

  // Walks the tree below this directory: subdirectories first (each entered
  // only once along one path, so that a link back to an ancestor ends there),
  // then the files matching the pattern. Gives the number of files for which
  // OnFile did not return kxDIR_STOP.
  uint32 Traverse(kxDirTraverser& traverser, const kxString& fileSpec = kxString(),
                  int32 flags = kxDIR_FILES | kxDIR_DIRS);

 private:
  uint32 TraverseBelow(kxDirTraverser& traverser, const kxString& fileSpec, int32 flags,
                       kxDirAncestry* ancestry);

  kxDirData* m_data = nullptr;
};

#endif  // KXCORE_KXDIR_H
