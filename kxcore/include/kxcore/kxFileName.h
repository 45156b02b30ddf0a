// Names of files and directories: a volume, a list of directory components,
// a name and an extension, converted from and to path texts in the Unix, DOS,
// Mac and VMS syntaxes; the file-system operations on such names; and the
// free functions on paths and files.
#ifndef KXCORE_KXFILENAME_H
#define KXCORE_KXFILENAME_H

#include "kxcore/kxDateTime.h"
#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"

// The path syntaxes. The native one is the Unix syntax.
enum kxPathFormat {
  kxPATH_NATIVE = 0,
  kxPATH_UNIX = 1,
  kxPATH_MAC = 2,
  kxPATH_DOS = 3,
  kxPATH_VMS = 4,
};

// Flags of kxFileName::Normalize.
enum {
  kxPATH_NORM_ENV_VARS = 0x01,  // expand environment variables
  kxPATH_NORM_DOTS = 0x02,      // drop "." and resolve ".."
  kxPATH_NORM_TILDE = 0x04,     // accepted; no effect
  kxPATH_NORM_CASE = 0x08,      // lower-case, except in the Unix syntax
  kxPATH_NORM_ABSOLUTE = 0x10,  // make absolute against a directory
  kxPATH_NORM_LONG = 0x20,      // long form of the names (names have one form here)
  kxPATH_NORM_ALL = 0xF7,       // every flag but the case
};

// Flags of kxFileName::GetPath.
enum {
  kxPATH_GET_VOLUME = 0x01,     // put the volume in front
  kxPATH_GET_SEPARATOR = 0x02,  // end with a path separator
};

// Flag of Mkdir: create every missing level.
enum { kxPATH_MKDIR_FULL = 0x01 };

class kxFile;

class KX_EXPORT kxFileName {
 public:
  kxFileName() = default;
  kxFileName(const kxFileName& other) = default;
  kxFileName(const kxString& fullPath, kxPathFormat format = kxPATH_NATIVE) {
    Assign(fullPath, format);
  }
  kxFileName(const kxString& path, const kxString& fullName, kxPathFormat format = kxPATH_NATIVE) {
    Assign(path, fullName, format);
  }
  kxFileName(const kxString& volume, const kxString& path, const kxString& name,
             const kxString& ext, kxPathFormat format = kxPATH_NATIVE) {
    Assign(volume, path, name, ext, format);
  }
  kxFileName(const kxString& path, const kxString& name, const kxString& ext,
             kxPathFormat format = kxPATH_NATIVE) {
    Assign(path, name, ext, format);
  }

  kxFileName& operator=(const kxFileName& other) = default;
  kxFileName& operator=(const kxString& fullPath) {
    Assign(fullPath, kxPATH_NATIVE);
    return *this;
  }

  void Assign(const kxFileName& other) { *this = other; }
  void Assign(const kxString& fullPath, kxPathFormat format = kxPATH_NATIVE);
  void Assign(const kxString& path, const kxString& fullName, kxPathFormat format = kxPATH_NATIVE);
  void Assign(const kxString& volume, const kxString& path, const kxString& name,
              const kxString& ext, kxPathFormat format = kxPATH_NATIVE);
  void Assign(const kxString& path, const kxString& name, const kxString& ext,
              kxPathFormat format = kxPATH_NATIVE);
  void AssignDir(const kxString& dir, kxPathFormat format = kxPATH_NATIVE);
  void SetPath(const kxString& path, kxPathFormat format = kxPATH_NATIVE);
  void Clear();

  static kxFileName FileName(const kxString& fullPath, kxPathFormat format = kxPATH_NATIVE);
  static kxFileName DirName(const kxString& dir, kxPathFormat format = kxPATH_NATIVE);

  // Parts.
  kxString GetVolume() const { return m_volume; }
  kxString GetName() const { return m_name; }
  kxString GetExt() const { return m_ext; }
  void SetVolume(const kxString& volume) { m_volume = volume; }
  void SetName(const kxString& name) { m_name = name; }
  void SetExt(const kxString& ext) { m_ext = ext; }
  bool HasVolume() const { return !m_volume.IsEmpty(); }
  bool HasName() const { return !m_name.IsEmpty(); }
  bool HasExt() const { return !m_ext.IsEmpty(); }
  const kxStringArray& GetDirs() const { return m_dirs; }
  uint32 GetDirCount() const { return m_dirs.GetCount(); }
  void AppendDir(const kxString& dir);
  void PrependDir(const kxString& dir);
  void InsertDir(int32 position, const kxString& dir);
  void RemoveDir(int32 position);
  void SetFullName(const kxString& fullName);
  kxString GetFullName() const;

  bool IsOk() const;
  bool IsDir() const { return m_name.IsEmpty() && m_ext.IsEmpty(); }
  bool IsAbsolute(kxPathFormat format = kxPATH_NATIVE) const;
  bool IsRelative(kxPathFormat format = kxPATH_NATIVE) const { return !IsAbsolute(format); }

  // Path texts.
  kxString GetPath(int32 flags, kxPathFormat format = kxPATH_NATIVE) const;
  kxString GetPath(bool withSeparator = false, kxPathFormat format = kxPATH_NATIVE) const {
    return GetPath(withSeparator ? kxPATH_GET_SEPARATOR : 0, format);
  }
  kxString GetPathWithSep(kxPathFormat format = kxPATH_NATIVE) const {
    return GetPath(kxPATH_GET_SEPARATOR, format);
  }
  kxString GetFullPath(kxPathFormat format = kxPATH_NATIVE) const;
  // Names have a single form here: both give the full path (native).
  kxString GetLongPath() const { return GetFullPath(kxPATH_NATIVE); }
  kxString GetShortPath() const { return GetFullPath(kxPATH_NATIVE); }

  // Normal forms and comparison.
  bool Normalize(int32 flags = kxPATH_NORM_ALL, const kxString& cwd = kxString(),
                 kxPathFormat format = kxPATH_NATIVE);
  bool MakeAbsolute(const kxString& cwd = kxString(), kxPathFormat format = kxPATH_NATIVE) {
    return Normalize(kxPATH_NORM_DOTS | kxPATH_NORM_TILDE | kxPATH_NORM_ABSOLUTE, cwd, format);
  }
  bool MakeRelativeTo(const kxString& baseDir = kxString(), kxPathFormat format = kxPATH_NATIVE);
  bool SameAs(const kxFileName& other, kxPathFormat format = kxPATH_NATIVE) const;
  bool operator==(const kxFileName& other) const { return SameAs(other); }
  bool operator!=(const kxFileName& other) const { return !SameAs(other); }
  bool operator==(const kxString& other) const { return SameAs(FileName(other)); }
  bool operator!=(const kxString& other) const { return !SameAs(FileName(other)); }

  // The syntaxes.
  static kxPathFormat GetFormat(kxPathFormat format = kxPATH_NATIVE);
  static kxString GetPathSeparators(kxPathFormat format = kxPATH_NATIVE);
  static char GetPathSeparator(kxPathFormat format = kxPATH_NATIVE) {
    return GetPathSeparators(format)[0];
  }
  static kxString GetVolumeSeparator(kxPathFormat format = kxPATH_NATIVE);
  static kxString GetForbiddenChars(kxPathFormat format = kxPATH_NATIVE);
  static bool IsCaseSensitive(kxPathFormat format = kxPATH_NATIVE);
  static bool IsPathSeparator(char c, kxPathFormat format = kxPATH_NATIVE);
  // Each output may be null.
  static void SplitPath(const kxString& fullPath, kxString* volume, kxString* path, kxString* name,
                        kxString* ext, kxPathFormat format = kxPATH_NATIVE);
  // As above, with the volume put in front of the path.
  static void SplitPath(const kxString& fullPath, kxString* path, kxString* name, kxString* ext,
                        kxPathFormat format = kxPATH_NATIVE);

  // The file system.
  bool FileExists() const;
  static bool FileExists(const kxString& path);
  bool DirExists() const;
  static bool DirExists(const kxString& path);
  // There are no per-volume current directories: the volume is ignored.
  static kxString GetCwd(const kxString& volume = kxString());
  void AssignCwd(const kxString& volume = kxString());
  bool SetCwd();
  static bool SetCwd(const kxString& path);
  // Creates a new, empty file whose name begins with the prefix's name, in the
  // prefix's directory (or the temporary folder), and returns its path; empty
  // on failure. When descriptor is given, the open descriptor (writing) is
  // handed over to the caller, who closes it; otherwise it is closed.
  static kxString CreateTempFileName(const kxString& prefix, int* descriptor = nullptr);
  // The same, attaching the open file to fileOut when fileOut is given and
  // not open yet (otherwise the file is closed again).
  static kxString CreateTempFileName(const kxString& prefix, kxFile* fileOut);
  void AssignTempFileName(const kxString& prefix, int* descriptor = nullptr);
  bool Mkdir(int32 permissions = 0777, int32 flags = 0);
  static bool Mkdir(const kxString& dir, int32 permissions = 0777, int32 flags = 0);
  bool Rmdir();
  static bool Rmdir(const kxString& dir);
  // A creation time is read where the file system keeps one; elsewhere the
  // creation output is left unchanged. A creation time to set is ignored.
  bool GetTimes(kxDateTime* access, kxDateTime* modification, kxDateTime* creation) const;
  bool SetTimes(const kxDateTime* access, const kxDateTime* modification,
                const kxDateTime* creation);
  bool Touch();
  kxDateTime GetModificationTime() const;

 private:
  static bool IsValidDirComponent(const kxString& dir);

  kxString m_volume;
  kxStringArray m_dirs;
  kxString m_name;
  kxString m_ext;
  bool m_relative = true;
};

// Free functions on paths and files.
KX_EXPORT bool kxFileExists(const kxString& path);
KX_EXPORT bool kxPathExists(const char* path);
KX_EXPORT bool kxIsAbsolutePath(const kxString& path);
KX_EXPORT bool kxEndsWithPathSeparator(const char* path);
KX_EXPORT void kxSplitPath(const char* fileName, kxString* path, kxString* name, kxString* ext);
KX_EXPORT kxString kxFileNameFromPath(const kxString& path);
KX_EXPORT char* kxFileNameFromPath(char* path);
KX_EXPORT kxString kxPathOnly(const kxString& path);
// Seconds since 1970 of the last modification; -1 when the path cannot be
// examined.
KX_EXPORT int32 kxFileModificationTime(const kxString& path);
// Reads the current directory into buffer (size bytes). A null buffer is
// replaced by one of size + 1 bytes from new[], which the caller deletes.
KX_EXPORT char* kxGetWorkingDirectory(char* buffer, int32 size);
KX_EXPORT kxString kxGetCwd();
KX_EXPORT bool kxSetWorkingDirectory(const kxString& dir);
// The system's configuration folder, "/etc".
KX_EXPORT kxString kxGetOSDirectory();
KX_EXPORT bool kxCopyFile(const kxString& source, const kxString& destination,
                          bool overwrite = true);
KX_EXPORT bool kxRenameFile(const kxString& oldName, const kxString& newName);
KX_EXPORT bool kxRemoveFile(const kxString& fileName);
KX_EXPORT bool kxMkdir(const kxString& dir, int32 permissions = 0777);
KX_EXPORT bool kxRmdir(const kxString& dir, int32 flags = 0);

// The name of a file held as one text.
class KX_EXPORT kxFileRef {
 public:
  kxFileRef() = default;
  kxFileRef(const kxFileRef& other) = default;
  explicit kxFileRef(const kxString& name) : m_name(name) {}
  // The two texts joined with nothing between them.
  kxFileRef(const kxString& dir, const kxString& leaf) : m_name(dir + leaf) {}

  const kxString& Name() const { return m_name; }
  void SetName(const kxString& name) { m_name = name; }
  kxFileRef& operator=(const kxFileRef& other) = default;
  // The part after the last '/', else after the last backslash; throws
  // kxException when the name holds neither. Valid while the name is unchanged.
  const char* Leaf() const;
  bool operator==(const kxFileRef& other) const { return m_name.CompareTo(other.m_name) == 0; }
  bool operator!=(const kxFileRef& other) const { return !(*this == other); }

 private:
  kxString m_name;
};

#endif  // KXCORE_KXFILENAME_H
