// Directory enumeration over opendir/readdir.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "kxcore/kxDir.h"
#include "kxcore/kxFileName.h"
#include "logging/kxLogInternal.h"

namespace {

// Matches exactly "." and "..". Each character is read only after the one before it proved not to
// be the terminator, so short names are not overrun.
bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// "*.*" needs its own case: fnmatch would demand a dot and drop a name such as README.
bool MatchesEverything(const kxString& spec) {
  return spec.IsEmpty() || spec == "*" || spec == "*.*";
}

}  // namespace

// The enumeration state of one kxDir.
class kxDirData {
 public:
  explicit kxDirData(const kxString& dirName) : m_dirName(dirName) {}
  ~kxDirData() { Close(); }
  kxDirData(const kxDirData&) = delete;
  kxDirData& operator=(const kxDirData&) = delete;

  void Close() {
    if (m_dir != nullptr && closedir(m_dir) != 0) {
      kxLog(KX_LOG_ERROR, "FindClose() return Win32 error 0x%x", static_cast<unsigned>(errno));
    }
    // Cleared even when closedir fails, so that the stream is not closed twice and the next Read
    // opens a fresh one.
    m_dir = nullptr;
  }
  // Closing is enough to start over, because Read opens the directory again when it finds no
  // stream.
  void Rewind() { Close(); }
  void SetFileSpec(const kxString& spec) {
    m_fileSpec = spec;
    m_matchAll = MatchesEverything(spec);
  }
  void SetFlags(int32 flags) { m_flags = flags; }
  const kxString& GetName() const { return m_dirName; }

  // The next entry of the wanted kinds whose name matches the pattern.
  bool Read(kxString* name, bool* isDir = nullptr) {
    if (m_dir == nullptr && !Start()) return false;
    for (;;) {
      // readdir returns null both at the end and on an error; only an errno cleared beforehand
      // tells the two apart.
      errno = 0;
      const dirent* entry = readdir(m_dir);
      if (entry == nullptr) {
        if (errno != 0) {
          kxLog(KX_LOG_ERROR, "FindNext() returns win32 error 0x%x", static_cast<unsigned>(errno));
        }
        return false;
      }
      bool entryIsDir = false;
      if (!Wanted(entry, &entryIsDir)) continue;
      *name = entry->d_name;
      if (isDir != nullptr) *isDir = entryIsDir;
      return true;
    }
  }

 private:
  bool Start() {
    // An empty name stands for the root folder.
    const kxString path = m_dirName.IsEmpty() ? kxString("/") : m_dirName;
    m_dir = opendir(path.c_str());
    if (m_dir == nullptr) {
      kxLog(KX_LOG_ERROR, "Can not enumerate files in directory '%s' (Win32 error = 0x%x)",
            m_dirName.c_str(), static_cast<unsigned>(errno));
      return false;
    }
    m_prefix = path;
    if (m_prefix.Last() != '/') m_prefix += '/';
    return true;
  }

  // Whether the entry is a directory; links are followed (a broken link is
  // not a directory).
  bool EntryIsDir(const dirent* entry) {
    // The type in the entry saves a stat call; only links and entries of unknown type need one.
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    const kxString full = m_prefix + kxString(entry->d_name);
    struct stat info;
    return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  // The name tests come first, so that EntryIsDir, which may call stat, runs only for names that
  // pass them. The two dot names answer to kxDIR_DOTS, not to kxDIR_HIDDEN, and must still match
  // the pattern and have kxDIR_DIRS set.
  bool Wanted(const dirent* entry, bool* isDir) {
    const char* name = entry->d_name;
    const bool dots = IsDotName(name);
    if (dots && (m_flags & kxDIR_DOTS) == 0) return false;
    if (!dots && name[0] == '.' && (m_flags & kxDIR_HIDDEN) == 0) return false;
    const int32 kinds = m_flags & (kxDIR_FILES | kxDIR_DIRS);
    if (kinds == 0) return false;
    // Without FNM_PERIOD a wildcard also matches a leading dot, so hidden names are kept out by
    // the flag test above, not by the pattern.
    if (!m_matchAll && fnmatch(m_fileSpec.c_str(), name, 0) != 0) return false;
    *isDir = dots || EntryIsDir(entry);
    return (m_flags & (*isDir ? kxDIR_DIRS : kxDIR_FILES)) != 0;
  }

  DIR* m_dir = nullptr;
  kxString m_dirName;
  kxString m_prefix;
  kxString m_fileSpec;
  bool m_matchAll = true;
  // With no kind selected, Wanted rejects every entry, so GetNext finds nothing until GetFirst has
  // set the flags.
  int32 m_flags = 0;
};

// The directories entered along the current path of a walk.
struct kxDirAncestry {
  // Device and inode identify a directory whatever path or link led to it.
  std::vector<std::pair<dev_t, ino_t>> chain;

  bool Contains(const struct stat& info) const {
    for (const auto& entry : chain) {
      if (entry.first == info.st_dev && entry.second == info.st_ino) return true;
    }
    return false;
  }
};

kxDirTraverseResult kxDirTraverser::OnOpenError(const kxString&) { return kxDIR_IGNORE; }

kxDir::kxDir(const kxDir& other) {
  // Copies only the directory name; the new object starts its own enumeration, without the other's
  // position, pattern or flags.
  if (other.IsOpened()) Open(other.m_data->GetName());
}

kxDir& kxDir::operator=(const kxDir& other) {
  // Without this test a self-assignment would pass Open a reference to a name inside the data that
  // Open deletes first.
  if (this != &other) {
    if (other.IsOpened()) {
      Open(other.m_data->GetName());
    } else {
      delete m_data;
      m_data = nullptr;
    }
  }
  return *this;
}

kxDir::~kxDir() { delete m_data; }

// Only records the name. The directory itself is opened by the first Read, so a missing one shows
// up as a failed GetFirst.
bool kxDir::Open(const kxString& dirName) {
  delete m_data;
  m_data = new kxDirData(dirName);
  return true;
}

kxString kxDir::GetName() const {
  if (m_data == nullptr) return kxString();
  kxString name = m_data->GetName();
  // Drops one trailing slash, so "/tmp/" gives "/tmp", while the root "/" stays whole.
  if (name.Length() > 1 && name.Last() == '/') name.Truncate(name.Length() - 1);
  return name;
}

bool kxDir::GetFirst(kxString* fileName, const kxString& fileSpec, int32 flags) {
  if (m_data == nullptr) return KX_DCHECK_FAILED("IsOpened()\"must kxDir::Open() first\"");
  m_data->Rewind();
  m_data->SetFileSpec(fileSpec);
  m_data->SetFlags(flags);
  return GetNext(fileName);
}

bool kxDir::GetNext(kxString* fileName) const {
  if (m_data == nullptr) return KX_DCHECK_FAILED("IsOpened()\"must kxDir::Open() first\"");
  if (fileName == nullptr) return KX_DCHECK_FAILED("filename\"bad pointer in kxDir::GetNext()\"");
  return m_data->Read(fileName);
}

// Goes through GetFirst and so restarts this object's enumeration; a GetNext loop in progress
// loses its place.
bool kxDir::HasFiles(const kxString& fileSpec) {
  kxString scratch;
  return GetFirst(&scratch, fileSpec, kxDIR_FILES | kxDIR_HIDDEN);
}

bool kxDir::HasSubDirs(const kxString& fileSpec) {
  kxString scratch;
  // kxDIR_DOTS is left out, so "." and ".." do not count as subdirectories.
  return GetFirst(&scratch, fileSpec, kxDIR_DIRS | kxDIR_HIDDEN);
}

bool kxDir::Exists(const kxString& dirName) { return kxPathExists(dirName.c_str()); }

uint32 kxDir::Traverse(kxDirTraverser& traverser, const kxString& fileSpec, int32 flags) {
  kxDirAncestry ancestry;
  return TraverseBelow(traverser, fileSpec, flags, &ancestry);
}

// Walks one directory and recurses into its subdirectories, returning the number of files counted
// in the whole subtree. ancestry holds the directories from the start of the walk down to this
// one's parent on entry, and is restored before returning.
uint32 kxDir::TraverseBelow(kxDirTraverser& traverser, const kxString& fileSpec, int32 flags,
                            kxDirAncestry* ancestry) {
  if (m_data == nullptr) return KX_DCHECK_FAILED("IsOpened()\"must kxDir::Open() first\"");
  kxString prefix = GetName();
  if (prefix.IsEmpty() || prefix.Last() != '/') prefix += '/';

  struct stat self;
  const bool known = stat(prefix.c_str(), &self) == 0;
  if (known) ancestry->chain.emplace_back(self.st_dev, self.st_ino);

  // One pass over the entries: the subdirectories are walked first, then the
  // files matching the pattern are reported.
  std::vector<kxString> dirs;
  std::vector<kxString> files;
  // A separate enumeration state leaves the position of this object's own GetFirst/GetNext loop
  // alone.
  kxDirData all(m_data->GetName());
  // Hidden entries are always read, so hidden subdirectories are walked even without kxDIR_HIDDEN;
  // hidden files are filtered in the loop. The dot names must stay out, as they lead back to this
  // directory and its parent.
  all.SetFlags((flags | kxDIR_HIDDEN) & ~kxDIR_DOTS);
  // The pattern selects files only: with "*.txt" a subdirectory named "old" is still walked.
  const bool matchAll = MatchesEverything(fileSpec);
  kxString name;
  bool isDir = false;
  while (all.Read(&name, &isDir)) {
    if (isDir) {
      if ((flags & kxDIR_DIRS) != 0) dirs.push_back(name);
    } else if ((flags & kxDIR_HIDDEN) != 0 || name[0] != '.') {
      if (matchAll || fnmatch(fileSpec.c_str(), name.c_str(), 0) == 0) files.push_back(name);
    }
  }
  // Closed before recursing, so a deep tree does not hold one open stream per level.
  all.Close();

  uint32 count = 0;
  for (const kxString& dir : dirs) {
    const kxString full = prefix + dir;
    const kxDirTraverseResult result = traverser.OnDir(full);
    if (result != kxDIR_CONTINUE) {
      if (result != kxDIR_IGNORE && result != kxDIR_STOP) {
        KX_DCHECK_FAILED("_T(\"unexpected OnDir() return value\")");
      }
      continue;
    }
    struct stat info;
    // Stops link cycles: if /a/b/loop links to /a, its device and inode are already in the chain
    // and it is not entered. The chain covers only the current path, so two sibling links to one
    // directory elsewhere are both walked.
    if (stat(full.c_str(), &info) == 0 && ancestry->Contains(info)) continue;
    kxDir sub(full);
    count += sub.TraverseBelow(traverser, fileSpec, flags, ancestry);
  }
  if ((flags & kxDIR_FILES) != 0) {
    for (const kxString& file : files) {
      const kxDirTraverseResult result = traverser.OnFile(prefix + file);
      if (result == kxDIR_STOP) break;
      if (result != kxDIR_CONTINUE) KX_ASSERT_FAILED("unexpected OnFile() return value");
      ++count;
    }
  }
  // Pops only what this call pushed; when stat failed above, the last entry belongs to a parent.
  if (known) ancestry->chain.pop_back();
  return count;
}
