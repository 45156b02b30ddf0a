// Tiny collections for the structure, filter, check and sub-image tests, a
// text dump of a tree with the counts that matter, and the header invariant.
#ifndef MELVANE_TESTS_DLS_COLLECTION_FIXTURE_H
#define MELVANE_TESTS_DLS_COLLECTION_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dls_model_fixture.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"

namespace dlscoll {

using dlsfix::Bytes;

constexpr u32 kColh = C_FOURCC('c', 'o', 'l', 'h');
constexpr u32 kPtbl = C_FOURCC('p', 't', 'b', 'l');

inline std::string FourCC(u32 value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((char)(value >> shift));
  return out;
}

// One line of text for a tree: "id:size" per chunk, with "=n" for the
// counts of "colh" and "insh", the wave index of "wlnk" and "[n]" for the
// blocks of "art1"/"art2"; then "type(...)" per sublist.
inline std::string Dump(const cDlsList* list) {
  std::string out;
  auto separate = [&] {
    if (!out.empty()) out += ' ';
  };
  for (u32 i = 0; i < list->chunkCount; ++i) {
    const cDlsChunk* chunk = list->chunks[i];
    separate();
    out += FourCC(chunk->id) + ':' + std::to_string(chunk->size);
    const bool counted = chunk->id == kColh || chunk->id == dlsfix::kInsh;
    if (counted && chunk->size >= 4) out += '=' + std::to_string(dlsfix::Get32(chunk->data, 0));
    if (chunk->id == dlsfix::kWlnk && chunk->size >= 12) {
      out += '=' + std::to_string(dlsfix::Get32(chunk->data, 8));
    }
    if (chunk->id == dlsfix::kArt1 || chunk->id == dlsfix::kArt2) {
      u32 blocks = 0;
      while (cDlsArt_GetConnectionBlock(const_cast<cDlsChunk*>(chunk), blocks) != nullptr) ++blocks;
      out += '[' + std::to_string(blocks) + ']';
    }
  }
  for (u32 i = 0; i < list->listCount; ++i) {
    separate();
    out += FourCC(list->lists[i]->type) + '(' + Dump(list->lists[i]) + ')';
  }
  return out;
}

// The collection header counts the instruments of the first "lins", and
// every instrument header counts the regions of its first "lrgn".
inline testing::AssertionResult CountsAgree(cDlsRoot* root) {
  const cDlsList* instruments = cDls_GetDlsList(root, dlsfix::kLins);
  u32 count = 0;
  if (!cDls_GetInsCount(root, &count)) return testing::AssertionFailure() << "no usable colh";
  const u32 present = instruments != nullptr ? instruments->listCount : 0;
  if (count != present) {
    return testing::AssertionFailure() << "colh says " << count << ", lins holds " << present;
  }
  for (u32 i = 0; i < present; ++i) {
    cDlsList* instrument = instruments->lists[i];
    const cDlsList* regions = cDls_GetDlsList(instrument, dlsfix::kLrgn);
    u32 regionCount = 0;
    if (!cDlsIns_GetRegionCount(instrument, &regionCount) || regions == nullptr) {
      return testing::AssertionFailure() << "instrument " << i << " has no insh or lrgn";
    }
    if (regionCount != regions->listCount) {
      return testing::AssertionFailure() << "instrument " << i << " insh says " << regionCount
                                         << ", lrgn holds " << regions->listCount;
    }
  }
  return testing::AssertionSuccess();
}

// An articulation chunk holding one block per template id.
inline Bytes ArtBytes(std::initializer_list<u32> templateIds) {
  Bytes bytes = dlsfix::Le({{4, 8}, {4, (long long)templateIds.size()}});
  for (u32 id : templateIds) {
    const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
    EXPECT_NE(info, nullptr) << id;
    if (info == nullptr) continue;
    Bytes block = dlsfix::Le({{2, info->source},
                              {2, info->control},
                              {2, info->destination},
                              {2, cDlsArt_GetusTransform(info)},
                              {4, (long long)(id * 65536)}});
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  return bytes;
}

// Templates used in the tests: level-1 ones and level-2-only ones.
constexpr u32 kModLfoFrequency = 1;
constexpr u32 kModLfoDelay = 2;
constexpr u32 kVolAttack = 6;
constexpr u32 kVibLfoFrequency = 3;
constexpr u32 kVolDelay = 5;

inline cDlsList* AddArtList(cDlsList* owner, u32 listType, u32 chunkId,
                            std::initializer_list<u32> templateIds) {
  cDlsList* list = dlsfix::AddList(owner, listType);
  dlsfix::AddChunk(list, chunkId, ArtBytes(templateIds));
  return list;
}

struct RegionShape {
  u16 keyLow, keyHigh;
  u32 wave;
};

inline cDlsList* AddRegion(cDlsList* instrument, const RegionShape& shape,
                           u32 type = dlsfix::kRgn) {
  cDlsList* regions = cDls_GetDlsList(instrument, dlsfix::kLrgn);
  if (regions == nullptr) regions = dlsfix::AddList(instrument, dlsfix::kLrgn);
  cDlsList* region = dlsfix::AddList(regions, type);
  dlsfix::AddChunk(region, dlsfix::kRgnh,
                   dlsfix::Le({{2, shape.keyLow}, {2, shape.keyHigh}, {2, 0}, {2, 127}, {4, 0}}));
  dlsfix::AddChunk(region, dlsfix::kWlnk, dlsfix::Le({{2, 0}, {2, 0}, {4, 1}, {4, shape.wave}}));
  return region;
}

// An instrument with a right "insh" (bank MSB = program = `program`) and the
// given regions.
inline cDlsList* AddInstrument(cDlsList* instruments, u8 program,
                               std::initializer_list<RegionShape> regions) {
  cDlsList* instrument = dlsfix::AddList(instruments, dlsfix::kIns);
  dlsfix::AddChunk(instrument, dlsfix::kInsh,
                   dlsfix::Le({{4, (long long)regions.size()}, {4, program << 8}, {4, program}}));
  dlsfix::AddList(instrument, dlsfix::kLrgn);
  for (const RegionShape& shape : regions) AddRegion(instrument, shape);
  return instrument;
}

// A PCM wave of `bytes` data bytes, every byte holding `fill`.
inline cDlsList* AddWave(cDlsList* pool, u16 bits, u16 channels, u32 bytes, u8 fill = 0x80) {
  cDlsList* wave = dlsfix::AddList(pool, dlsfix::kWave);
  const u16 align = (u16)(channels * bits / 8);
  dlsfix::AddChunk(
      wave, dlsfix::kFmt,
      dlsfix::Le({{2, 1}, {2, channels}, {4, 22050}, {4, 22050 * align}, {2, align}, {2, bits}}));
  dlsfix::AddChunk(wave, dlsfix::kData, Bytes(bytes, fill));
  return wave;
}

// A regular collection: colh, ptbl, two instruments (regions 0..59 on wave 0
// and 60..127 on wave 1; 36..36 on wave 2) and three waves whose data bytes
// tell them apart.
inline void BuildTiny(cDlsRoot* root) {
  dlsfix::AddChunk(root, kColh, dlsfix::Le({{4, 2}}));
  dlsfix::AddChunk(root, kPtbl, dlsfix::Le({{4, 8}, {4, 3}, {4, 0}, {4, 0}, {4, 0}}));
  cDlsList* instruments = dlsfix::AddList(root, dlsfix::kLins);
  AddInstrument(instruments, 1, {{0, 59, 0}, {60, 127, 1}});
  AddInstrument(instruments, 2, {{36, 36, 2}});
  cDlsList* pool = dlsfix::AddList(root, dlsfix::kWvpl);
  AddWave(pool, 16, 1, 64, 0x10);
  AddWave(pool, 8, 1, 33, 0x20);
  AddWave(pool, 16, 1, 16, 0x30);
}

}  // namespace dlscoll

#endif
