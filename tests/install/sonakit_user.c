/* A C program built against the installed sonakit: writes a variable-length
   quantity and reads it back. */
#include <stdio.h>

#include "sonakit/cBuffer.h"

int main(void) {
  u8 bytes[4];
  u8* out = bytes;
  u32 written = 0;
  cBuffer_SetVarLen(&out, 0x0FFFFFFFu, &written);
  const u8* in = bytes;
  u32 read = 0;
  const u32 value = cBuffer_GetVarLen(&in, &read);
  if (written != 4 || read != 4 || value != 0x0FFFFFFFu) {
    fprintf(stderr, "wrote %u bytes, read %u bytes, value %#x\n", written, read, value);
    return 1;
  }
  puts("sonakit: variable-length quantity read back");
  return 0;
}
