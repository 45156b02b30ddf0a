// Hostile configuration files: the input is read as a per-user text
// configuration and, in a private registry store, as a key's values file.
// Everything found is read, one entry written and the file flushed.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kxcore/kxFileConfig.h"
#include "kxcore/kxKernel.h"
#include "kxcore/kxRegKey.h"

namespace {

// Holds the private folder that LLVMFuzzerInitialize makes once and every input then reuses. Each
// input is written there twice, as the text configuration and as the registry key's values file,
// and each copy is read back through its own class. Both files are replaced for the next input, so
// what a run writes to them does not carry over.
std::string g_folder;

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  fwrite(data, 1, size, file);
  fclose(file);
}

// Reads the entries of the current group, then enters its subgroups, down to four levels below the
// start.
void ReadGroup(kxConfigBase& config, int depth) {
  kxString name;
  long cookie = 0;
  for (bool more = config.GetFirstEntry(name, cookie); more;
       more = config.GetNextEntry(name, cookie)) {
    config.Read(name, kxString());
  }
  if (depth > 3) return;
  for (bool more = config.GetFirstGroup(name, cookie); more;
       more = config.GetNextGroup(name, cookie)) {
    const kxString path = config.GetPath();
    config.SetPath(name);
    ReadGroup(config, depth + 1);
    // The path belongs to the shared config object, so it must be restored before GetNextGroup
    // goes on listing this group. An empty path stands for the root.
    config.SetPath(path.IsEmpty() ? kxString("/") : path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kxcfgfuzzXXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  g_folder = pattern;
  setenv("MELVANE_REGISTRY_ROOT", (g_folder + "/store").c_str(), 1);
  _InitRoot();
  // The key must exist before the first input, because WriteFile creates no folders and aborts
  // when it cannot open the values file.
  kxRegKey key(kxString("HKCU\\Software\\Fuzz"));
  if (!key.Create()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = g_folder + "/c.ini";
  WriteFile(file, data, size);
  {
    kxFileConfig config("fuzz", "", file.c_str(), "", 0);
    ReadGroup(config, 0);
    config.Write("/fuzz/entry", "value");
    config.DeleteEntry("/fuzz/entry");
    config.Flush();
  }
  WriteFile(g_folder + "/store/HKEY_CURRENT_USER/Software/Fuzz/%values", data, size);
  kxRegKey key(kxString("HKCU\\Software\\Fuzz"));
  kxString name;
  int32 index = 0;
  for (bool more = key.GetFirstValue(name, index); more; more = key.GetNextValue(name, index)) {
    kxString text;
    int32 number = 0;
    key.QueryValue(name, text);
    // Asks for each value as a number too, whatever its stored type.
    key.QueryValue(name, &number);
  }
  return 0;
}
