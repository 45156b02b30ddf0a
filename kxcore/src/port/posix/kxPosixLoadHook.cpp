// The library's load and unload hooks on POSIX systems, and how a start-up
// failure is shown.
#include <dlfcn.h>

#include <cstdio>

#include "kernel/kxKernelInternal.h"
#include "port/kxKernelPlatform.h"

// A test program of the start-up failure paths defines this function and
// returns the step to fail; in every other program it stays undefined.
extern "C" __attribute__((weak, visibility("default"))) int kx_startup_test_fault();

namespace kxplat {

void ShowStartupError(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

int32_t InjectedStartupFault() {
  return kx_startup_test_fault != nullptr ? kx_startup_test_fault() : 0;
}

}  // namespace kxplat

namespace {

// The base address at which this library is loaded.
void* OwnModuleHandle() {
  Dl_info info{};
  const bool found = dladdr(reinterpret_cast<void*>(&OwnModuleHandle), &info) != 0;
  return found ? info.dli_fbase : nullptr;
}

// The kernel layer's state is constant-initialised, so start-up may run
// before or after the other static initialisers of the library.
__attribute__((constructor)) void OnLoad() { kx_load_library(OwnModuleHandle()); }

__attribute__((destructor)) void OnUnload() { kx_unload_library(); }

}  // namespace
