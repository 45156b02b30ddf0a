// Thread start-up counts, the class registration file and the loading of
// in-process serving libraries.
#include "melcom/Com.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ClassRegistry.h"

namespace {

constexpr const char* kRegistryFileName = "melcom.classes";
constexpr const char* kRegistryVariable = "MELCOM_CLASSES";

// CoInitialize calls on this thread still waiting for their CoUninitialize. Being thread-local, it
// needs no lock.
thread_local int threadStarts = 0;

// The lock guards both members. startedThreads counts threads, not calls: a thread adds one
// however often it calls CoInitialize.
struct ProcessState {
  std::mutex lock;
  int startedThreads = 0;
  std::map<std::string, void*> libraries;  // path -> handle
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

// A path without a slash gives ".". For "/name" the result is empty, which still works because
// callers append "/" themselves.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The registration file beside this library, unless the environment names one.
std::string RegistryPath() {
  // A variable that is set but empty counts as not set.
  if (const char* named = std::getenv(kRegistryVariable); named != nullptr && *named != '\0') {
    return named;
  }
  Dl_info info{};
  // Asks the loader which file holds CoInitialize. If that fails, the bare file name is used and
  // so resolves against the working directory.
  if (dladdr(reinterpret_cast<void*>(&CoInitialize), &info) == 0 || info.dli_fname == nullptr) {
    return kRegistryFileName;
  }
  return FolderOf(info.dli_fname) + "/" + kRegistryFileName;
}

std::optional<std::string> FindLibrary(const GUID& classId) {
  const std::string registry = RegistryPath();
  std::ifstream file(registry);
  if (!file) return std::nullopt;
  std::optional<std::string> library = melcom::FindClassLibrary(file, classId);
  // With the registry at /opt/m/melcom.classes, the entry "lib/a.so" becomes /opt/m/lib/a.so.
  if (library && !library->empty() && (*library)[0] != '/') {
    library = FolderOf(registry) + "/" + *library;
  }
  return library;
}

// Loads a library once per process; the handle stays in the table.
void* LoadLibrary(const std::string& path) {
  ProcessState& state = State();
  // Held across dlopen so that two threads asking for one path cannot both load it and add to its
  // reference count.
  std::lock_guard<std::mutex> guard(state.lock);
  auto found = state.libraries.find(path);
  if (found != state.libraries.end()) return found->second;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call. A failed load is not
  // recorded, so the next request tries again.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) state.libraries.emplace(path, handle);
  return handle;
}

// Called with the lock held when the last thread has ended its use.
void UnloadIdleLibraries(ProcessState& state) {
  for (auto it = state.libraries.begin(); it != state.libraries.end();) {
    auto canUnload =
        reinterpret_cast<DllCanUnloadNowFunction>(dlsym(it->second, "DllCanUnloadNow"));
    // A library without the export stays loaded, as does one that answers anything but S_OK.
    if (canUnload != nullptr && canUnload() == S_OK) {
      dlclose(it->second);
      it = state.libraries.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CreateFromLibrary(void* library, const GUID& classId, const GUID& iid, void** object) {
  auto getClassObject =
      reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  if (getClassObject == nullptr) return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  HRESULT result = getClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (result < 0) return result;
  // A success result without a factory is treated as an error of the library.
  if (factory == nullptr) return CO_E_ERRORINDLL;
  result = factory->CreateInstance(nullptr, iid, object);
  // The factory is needed for just one object; its reference is given back whether or not creation
  // succeeded.
  factory->Release();
  return result;
}

}  // namespace

MELCOM_API HRESULT CoInitialize(void* /*reserved*/) {
  if (threadStarts++ > 0) return S_FALSE;
  ProcessState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  ++state.startedThreads;
  return S_OK;
}

MELCOM_API void CoUninitialize() {
  // A surplus call returns here without taking the count below zero.
  if (threadStarts == 0 || --threadStarts > 0) return;
  ProcessState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Unloading under the lock makes a thread that is just starting wait until the table is settled.
  if (--state.startedThreads == 0) UnloadIdleLibraries(state);
}

MELCOM_API HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context,
                                    const GUID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // A started thread keeps startedThreads above zero, so another thread's CoUninitialize cannot
  // close the library while it is used below.
  if (threadStarts == 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // Either in-process flag is enough; other bits are ignored.
  if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) return REGDB_E_CLASSNOTREG;
  const std::optional<std::string> path = FindLibrary(classId);
  if (!path) return REGDB_E_CLASSNOTREG;
  void* library = LoadLibrary(*path);
  if (library == nullptr) return CO_E_DLLNOTFOUND;
  return CreateFromLibrary(library, classId, iid, object);
}
