// A plug-in for the shared-library tests: two exported functions, and a flag
// that it raises when it is unloaded.
namespace {

int* g_unloadFlag = nullptr;

struct UnloadWatch {
  ~UnloadWatch() {
    if (g_unloadFlag != nullptr) *g_unloadFlag = 1;
  }
};
UnloadWatch g_watch;

}  // namespace

extern "C" __attribute__((visibility("default"))) int kx_plugin_twice(int value) {
  return 2 * value;
}

// The flag is set to 1 when the plug-in leaves the process.
extern "C" __attribute__((visibility("default"))) void kx_plugin_watch_unload(int* flag) {
  g_unloadFlag = flag;
}
