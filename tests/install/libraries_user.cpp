// A C++ program built against the installed kxcore and sonakit: upper-cases
// a name with kxcore and stores its length as a variable-length quantity with
// sonakit.
#include <cstdio>

#include "kxcore/kxString.h"
#include "sonakit/cBuffer.h"

int main() {
  const kxString name = kxString("melvane").ToUpperCase();
  u8 bytes[4];
  u8* out = bytes;
  cBuffer_SetVarLen(&out, name.Length(), nullptr);
  const u8* in = bytes;
  const u32 length = cBuffer_GetVarLen(&in, nullptr);
  if (name != "MELVANE" || length != 7) {
    std::fprintf(stderr, "name \"%s\", length %u\n", name.c_str(), length);
    return 1;
  }
  std::puts("kxcore and sonakit: name and length read back");
  return 0;
}
