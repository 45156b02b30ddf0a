// Optimises an arbitrary collection for an arbitrary song: the input is a
// big-endian 16-bit length, that many bytes of DLS image, then the song's
// Standard MIDI File. Whatever the optimiser leaves must still be written.
#include <cstddef>
#include <cstdint>

#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsOpt.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidiDec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x100000) return 0;
  const u32 length = (u32)(size - 2);
  u32 dlsSize = (u32)(data[0] << 8 | data[1]);
  if (dlsSize > length) dlsSize = length;
  cDlsRoot* root = cDlsDec(data + 2, dlsSize, 1, nullptr);
  if (root == nullptr) return 0;
  cMidiSong* song = cMidiDec(data + 2 + dlsSize, length - dlsSize, "fuzz");
  cDlsOpt_IsPatchAssignementCorrect(root);
  cDlsOpt_Optimize(root, song);
  cDlsOpt_DeleteDefaultArt(root);
  cDlsOpt_RemoveUnusedWave(root);
  u8* image = nullptr;
  u32 imageSize = 0;
  if (cDls_GetFile(root, &image, &imageSize, nullptr)) cMem_Free(image);
  cMidi_Delete(song);
  cDls_Delete(root);
  return 0;
}
