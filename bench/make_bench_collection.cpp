// Writes the benchmarks' generated collection with a given number of waves,
// for measuring whole programs that open it.
// Usage: make_bench_collection WAVES OUT
#include <cstdio>
#include <cstdlib>

#include "generated_collection.h"
#include "sonakit/cMem.h"

int main(int argc, char** argv) {
  const long waves = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (waves < static_cast<long>(bench::kRegionsPerInstrument) || waves > 65535) {
    std::fprintf(stderr, "usage: make_bench_collection WAVES OUT (WAVES from 8 to 65535)\n");
    return 2;
  }
  cDlsRoot* root = bench::BuildCollection(static_cast<u32>(waves));
  u8* image = nullptr;
  u32 size = 0;
  const bool written =
      cDls_GetFile(root, &image, &size, nullptr) && bench::WriteFile(argv[2], image, size);
  cMem_Free(image);
  cDls_Delete(root);
  if (!written) std::fprintf(stderr, "make_bench_collection: could not write %s\n", argv[2]);
  return written ? 0 : 1;
}
