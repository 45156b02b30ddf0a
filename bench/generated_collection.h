// A generated DLS collection of the size the benchmarks measure: a given
// number of mono 16-bit waves of 16,000 bytes each (2,048 make about 33 MB),
// and one instrument of eight regions for every eight waves, each region
// linked to a wave of its own.
#ifndef MELVANE_BENCH_GENERATED_COLLECTION_H
#define MELVANE_BENCH_GENERATED_COLLECTION_H

#include <string>

#include "fresh_process.h"
#include "sonakit/cDls.h"

namespace bench {

// Builds the collection as a tree in memory. BuildCollection fills the root with the instruments
// first and the wave pool second; regions name their waves by number alone, so the waves need not
// exist yet, but both steps must be given the same count. Below them, AddList grows the tree,
// AddChunk hangs data on a list, and LittleEndian lays that data out in file byte order.
constexpr u32 kCollectionWaves = 2048;
constexpr u32 kWaveDataBytes = 16000;
// Each region spans 16 keys, so eight of them cover 0 to 127; a ninth would run past the MIDI
// range.
constexpr u32 kRegionsPerInstrument = 8;

// Puts the 32-bit words before the 16-bit values, so a chunk that begins with shorts must pack
// them in pairs, the first in the low half.
inline Bytes LittleEndian(std::initializer_list<u32> words,
                          std::initializer_list<u16> shorts = {}) {
  Bytes out;
  for (u32 w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(w >> (8 * i)));
  }
  for (u16 s : shorts) {
    out.push_back(static_cast<u8>(s));
    out.push_back(static_cast<u8>(s >> 8));
  }
  return out;
}

inline void AddChunk(cDlsList* list, u32 id, const Bytes& data) {
  // The larger size also counts the eight bytes of the chunk's RIFF header, its id and length.
  cDlsChunk source{id, static_cast<u32>(data.size() + 8), static_cast<u32>(data.size()),
                   const_cast<u8*>(data.data()), 0};
  cDlsEdit_CopyChunk(&source, &list->chunks, &list->chunkCount);
}

inline cDlsList* AddList(cDlsList* list, u32 type) {
  cDlsList* sublist = cDls_AddList(&list->lists, &list->listCount);
  sublist->type = type;
  return sublist;
}

inline void AddInstruments(cDlsRoot* root, u32 waves) {
  // Rounds down: 20 waves make 2 instruments with 16 regions, and the last four waves stay without
  // a region.
  const u32 instruments = waves / kRegionsPerInstrument;
  AddChunk(root, C_FOURCC('c', 'o', 'l', 'h'), LittleEndian({instruments}));
  AddChunk(root, C_FOURCC('v', 'e', 'r', 's'), LittleEndian({1, 0}));
  cDlsList* lins = AddList(root, C_FOURCC('l', 'i', 'n', 's'));
  for (u32 i = 0; i < instruments; ++i) {
    cDlsList* ins = AddList(lins, C_FOURCC('i', 'n', 's', ' '));
    // Program numbers start again after 127, so instrument 128 has the same bank and program as
    // instrument 0.
    AddChunk(ins, C_FOURCC('i', 'n', 's', 'h'), LittleEndian({kRegionsPerInstrument, 0, i % 128}));
    cDlsList* lrgn = AddList(ins, C_FOURCC('l', 'r', 'g', 'n'));
    for (u32 r = 0; r < kRegionsPerInstrument; ++r) {
      cDlsList* rgn = AddList(lrgn, C_FOURCC('r', 'g', 'n', ' '));
      const u16 low = static_cast<u16>(r * 16);
      AddChunk(rgn, C_FOURCC('r', 'g', 'n', 'h'),
               LittleEndian({}, {low, static_cast<u16>(low + 15), 0, 127, 0, 0}));
      // The 20 counts its own four bytes and the 16 that follow: root key 60, then zeros for
      // tuning, gain, options and loop count.
      AddChunk(rgn, C_FOURCC('w', 's', 'm', 'p'), LittleEndian({20}, {60, 0, 0, 0, 0, 0, 0, 0}));
      AddChunk(rgn, C_FOURCC('w', 'l', 'n', 'k'),
               LittleEndian({0, 1, (i * kRegionsPerInstrument + r) % waves}));
    }
    AddChunk(AddList(ins, C_FOURCC('l', 'a', 'r', 't')), C_FOURCC('a', 'r', 't', '1'),
             LittleEndian({8, 0}));
    cDls_SetDlsInfo(ins, C_FOURCC('I', 'N', 'A', 'M'), ("Instrument " + std::to_string(i)).c_str());
  }
}

inline void AddWaves(cDlsRoot* root, u32 waves) {
  cDlsList* pool = AddList(root, C_FOURCC('w', 'v', 'p', 'l'));
  // The first word packs format tag 1 (PCM) and one channel; 44100 bytes per second is 22050
  // frames of 2 bytes.
  const Bytes fmt = LittleEndian({0x00010001, 22050, 44100}, {2, 16});
  Bytes samples(kWaveDataBytes);
  for (u32 i = 0; i < kWaveDataBytes; ++i) samples[i] = static_cast<u8>(i * 37);
  for (u32 w = 0; w < waves; ++w) {
    cDlsList* wave = AddList(pool, C_FOURCC('w', 'a', 'v', 'e'));
    AddChunk(wave, C_FOURCC('f', 'm', 't', ' '), fmt);
    AddChunk(wave, C_FOURCC('w', 's', 'm', 'p'), LittleEndian({20}, {60, 0, 0, 0, 0, 0, 0, 0}));
    AddChunk(wave, C_FOURCC('d', 'a', 't', 'a'), samples);
    cDls_SetDlsInfo(wave, C_FOURCC('I', 'N', 'A', 'M'), ("Wave " + std::to_string(w)).c_str());
  }
}

// The collection with `waves` waves; the caller deletes it with cDls_Delete.
inline cDlsRoot* BuildCollection(u32 waves = kCollectionWaves) {
  cDlsRoot* root = cDls_New();
  root->type = C_FOURCC('D', 'L', 'S', ' ');
  AddInstruments(root, waves);
  AddWaves(root, waves);
  cDls_SetDlsInfo(root, C_FOURCC('I', 'N', 'A', 'M'), "Benchmark Collection");
  return root;
}

}  // namespace bench

#endif  // MELVANE_BENCH_GENERATED_COLLECTION_H
