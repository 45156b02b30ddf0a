// Shared-library loading with the dynamic linker.
#include <dlfcn.h>
#include <link.h>

#include <string>

#include "port/kxKernelPlatform.h"

namespace kxplat {

namespace {
// The text of the last failed call of this thread.
thread_local std::string t_libraryError;

void RecordError() {
  const char* text = dlerror();
  t_libraryError = text != nullptr ? text : "";
}
}  // namespace

void* LoadLibrary(const char* path) {
  // An empty path would name the program itself.
  if (path[0] == '\0') {
    t_libraryError = "empty path";
    return nullptr;
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) RecordError();
  return library;
}

void* HoldLibrary(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    RecordError();
    return nullptr;
  }
  // Opening the loaded library's own file again only counts one more hold.
  void* again = dlopen(map->l_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (again == nullptr) RecordError();
  return again;
}

bool UnloadLibrary(void* library) {
  if (dlclose(library) == 0) return true;
  RecordError();
  return false;
}

void* FindSymbol(void* library, const char* name) {
  dlerror();
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) RecordError();
  return symbol;
}

const char* LibraryError() { return t_libraryError.c_str(); }

}  // namespace kxplat
