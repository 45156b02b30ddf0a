// kxLibrary: a shared library loaded by path for as long as the object lives,
// with lookup of its exported symbols by name.
#ifndef KXCORE_KXLIBRARY_H
#define KXCORE_KXLIBRARY_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

class KX_EXPORT kxLibrary {
 public:
  // Loads the library, searching the platform's standard places for a name
  // without a folder. Raises KX_LOAD_FAILED when it cannot be loaded.
  explicit kxLibrary(const kxString& path);
  // Copies take a hold of their own on the same library; the library stays
  // loaded until the last object that refers to it is gone.
  kxLibrary(const kxLibrary& other);
  kxLibrary& operator=(const kxLibrary& other);
  // Gives up this object's hold; a failure is logged.
  ~kxLibrary();

  // The address of an exported symbol; raises KX_NAME_NOT_FOUND when the
  // library does not export it.
  void* GetSymbol(const kxString& name);
  void* GetHandle() const { return m_handle; }
  kxString GetPath() const { return m_path; }

  // True when the text from the name's last '.' on is the extension of shared
  // libraries, compared with case.
  static bool SniffFileName(const char* fileName);
  // Reads a file's version information: KX_OK, or KX_NAME_NOT_FOUND when the
  // file has none (always, on platforms without version resources). Each
  // output may be null.
  static int32 GetLibraryVersion(const kxString& path, kxString* fileVersion,
                                 kxString* productVersion, int64* fileVersionNumber,
                                 int64* productVersionNumber);
  // The four 16-bit parts of a version number, most significant first, as
  // "a.b.c.d".
  static kxString MakeVersionString(int64 version);

 protected:
  // The extension of shared libraries: ".so".
  static kxString GetDllExt();

 private:
  void* m_handle = nullptr;
  kxString m_path;
};

#endif  // KXCORE_KXLIBRARY_H
