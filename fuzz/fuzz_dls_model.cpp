// Reads any image as a collection (leniently) and runs the model's getters
// and setters on every list and chunk of the tree: waves, regions,
// instruments, wave samples, articulation blocks, inventory and name table.
#include <cstddef>
#include <cstdint>

#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsInst.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsTbl.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cDlsWsmp.h"

namespace {

// Puts every list through the wave, region, instrument and articulation calls whatever its type,
// so the model also meets lists that lack the chunks it looks for. Walk does this from the root
// down, handling a list first, then its chunks, then its sublists. The setters change the tree as
// it goes, so later calls work on what earlier ones left. The inventory and the name table are
// built once before the walk and once after it.
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

void ExerciseWave(cDlsList* list) {
  for (u16 index = 0; index < 7; ++index) cDlsWav_GetFmtInfo(list, index);
  u8* data = nullptr;
  u32 size = 0, value = 0;
  s32 gain = 0, length = 0;
  cDlsWav_GetData(list, &data, &size);
  cDlsWav_GetOrigin(list, &value);
  cDlsWav_GetFineTune(list, &value);
  cDlsWav_GetGain(list, &gain);
  cDlsWav_GetLoopType(list, &value);
  cDlsWav_GetLoopLenght(list, &value);
  cDlsWav_GetInfo(list, kInam, &length);
  cDlsWav_SetBlockAlign(list, 2);
  cDlsWav_SetLoopStart(list, 1);
  // Hands the pointer from cDlsWav_GetData straight back with half the length, 500 bytes for 1000,
  // so the setter is given the data the getter reported as its source.
  cDlsWav_SetData(list, data, size / 2);
}

// The getters come first so that they see the region before this function's setters change it.
void ExerciseRegion(cDlsList* list) {
  u32 low = 0, high = 0, value = 0;
  s32 note = 0;
  cDlsRgn_GetRangeKey(list, &low, &high);
  cDlsRgn_GetRangeVelocity(list, &low, &high);
  cDlsRgn_GetKeyGroup(list, &value);
  cDlsRgn_GetWaveIndex(list, &value);
  cDlsRgn_GetOrigin(list, &note);
  cDlsRgn_GetLoopStart(list, &value);
  cDlsRgn_SetRangeKey(list, 1, 2);
  cDlsRgn_SetWaveIndex(list, 0);
  cDlsRgn_SetLoopLenght(list, 3);
}

void ExerciseInstrument(cDlsList* list) {
  u8 msb = 0, lsb = 0, program = 0, drum = 0;
  u32 count = 0;
  cDlsIns_GetMidiLocale(list, &msb, &lsb, &program, &drum);
  cDlsIns_GetRegionCount(list, &count);
  // Writes back the values just read, or the zeros set above where the getter stored nothing.
  cDlsIns_SetMidiLocale(list, msb, lsb, program, drum);
  cDlsArt_RemoveDefaultArt(list);
}

void ExerciseArticulationList(cDlsList* list) {
  s32 scale = 0;
  // Steps by 7 (1, 8, 15 and so on) to sample the range of ids without trying each one on every
  // list.
  for (u32 id = 1; id <= cDLSART_TEMPLATES; id += 7) {
    cDlsArt_GetArt(list, &scale, id);
    cDlsArt_GetArt2(list, &scale, id);
  }
  cDlsArt_SetArt(list, 5, 48);
  cDlsArt_SetArt2(list, 5, 45);
  cDlsArt_SetDefaultArt(list, 41);
}

void ExerciseChunk(cDlsChunk* chunk) {
  u16 note = 0;
  u32 value = 0;
  cDlsWsmp_GetOrigin(chunk, &note);
  cDlsWsmp_GetLoopLength(chunk, &value);
  cDlsWsmp_SetLoopType(chunk, 1);
  // Stops at the first missing block and after 64 at the latest, so a chunk with very many blocks
  // cannot slow an input down. It runs before the calls below, which edit the blocks.
  for (u32 n = 0; cDlsArt_GetConnectionBlock(chunk, n) != nullptr && n < 64; ++n) {
    cDlsArt_GetArtInfoByBlock(cDlsArt_GetConnectionBlock(chunk, n));
  }
  // Source and target are the same chunk on purpose, which tests copying a chunk onto itself.
  cDlsArt_CopyBlock(chunk, chunk);
  cDlsArt_RemoveOptionalBLock(chunk);
  // Block 0 is looked up again after the removal above, and is null when no block is left.
  cDlsArt_DeleteConnection(chunk, cDlsArt_GetConnectionBlock(chunk, 0));
}

void Walk(cDlsList* list) {
  ExerciseWave(list);
  ExerciseRegion(list);
  ExerciseInstrument(list);
  ExerciseArticulationList(list);
  // Both loops read the count again at each step, so they follow what the setters add or remove.
  for (u32 i = 0; i < list->chunkCount; ++i) ExerciseChunk(list->chunks[i]);
  for (u32 i = 0; i < list->listCount; ++i) Walk(list->lists[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  cDlsRoot* root = cDlsDec(data, (u32)size, 1, nullptr);
  if (root == nullptr) return 0;
  cDlsInst_Delete(cDlsInst_GetInstruments(root));
  cDlsTbl_Delete(cDlsTbl_GetTable(root));
  Walk(root);
  cDlsInst_Delete(cDlsInst_GetInstruments(root));
  cDlsTbl_Delete(cDlsTbl_GetTable(root));
  cDls_Delete(root);
  return 0;
}
