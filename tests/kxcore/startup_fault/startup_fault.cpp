// Asks the base library to fail one step of its start-up. The library starts
// before main, so main is reached only when start-up went through.
#include <cstdio>
#include <cstdlib>

#include "kxcore/kxKernel.h"

extern "C" __attribute__((visibility("default"))) int kx_startup_test_fault() {
  const char* step = std::getenv("KX_STARTUP_FAULT_STEP");
  return step != nullptr ? std::atoi(step) : 0;
}

int main() {
  _InitRoot();  // already started: does nothing
  std::puts("started");
  return 0;
}
