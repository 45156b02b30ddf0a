// The program's XMF tools on arbitrary file contents: reading an XMF file's
// information and taking it apart must neither crash nor write anything but
// the parts it found, which lie inside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xmf/XmfExtraction.h"

namespace {

// A folder of this process's own for the input and the extracted parts,
// removed at exit (the name outlives every static object for that).
const std::string& Folder() {
  static const std::string* folder = [] {
    std::string pattern = "/tmp/fuzz_xmf_tools-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

size_t SizeOf(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return size < 0 ? 0 : size_t(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Folder() + "/in.xmf";
  const std::string smf = Folder() + "/out.mid";
  const std::string dls = Folder() + "/out.dls";
  WriteInput(input, data, size);

  int32 length = -1;
  kxString version, title, copyright;
  if (ReadXmfInfo(input.c_str(), length, version, title, copyright) &&
      (length != int32(size) || version.IsEmpty() || title.Length() > 256 ||
       copyright.Length() > 256)) {
    __builtin_trap();
  }

  std::remove(smf.c_str());
  std::remove(dls.c_str());
  kxString dlsPath = dls.c_str();
  if (ExtractXmf(input.c_str(), smf.c_str(), dlsPath)) {
    // Both parts come from the file, so neither can be longer than it.
    if (SizeOf(smf) == 0 || SizeOf(smf) > size) __builtin_trap();
    if (!dlsPath.IsEmpty() && (SizeOf(dls) == 0 || SizeOf(dls) > size)) __builtin_trap();
  }
  return 0;
}
