// The document's mirror of the open collection: how many instruments,
// regions, articulation blocks, wave settings and waves it holds, in
// collection order, so that the views can walk it without sonakit. The
// document keeps it in step with the collection; the views only read it.
#ifndef MELVANE_CORE_DOCUMENT_DLSTREE_H
#define MELVANE_CORE_DOCUMENT_DLSTREE_H

#include <kxcore/kxDefs.h>

#include <vector>

// The kinds of item the document's operations and the tree's nodes address.
enum DlsItemKind : int {
  DLS_COLLECTION = 0,
  DLS_INSTRUMENT = 1,
  DLS_REGION = 2,
  DLS_WAVE_SETTING = 3,
  DLS_ARTICULATION = 4,
  DLS_WAVE = 5,
};

// The two mobile profiles: Basic keeps DLS level 1 articulation lists
// ("lart"/"art1"), Optional the level 2 ones ("lar2"/"art2", "rgn2").
enum DlsCollectionType : int {
  DLS_BASIC = 0,
  DLS_OPTIONAL = 1,
};

// One articulation block of an instrument or region: the level it was found at.
enum DlsArticulationLevel : uint8 {
  DLS_ART_LEVEL1 = 0,  // an "art1" chunk
  DLS_ART_LEVEL2 = 1,  // an "art2" chunk
};

struct RegionNode {
  std::vector<uint8> articulations;  // one DlsArticulationLevel per block
  std::vector<uint8> waveSettings;   // one item when the region has its own "wsmp"
};

struct InstrumentNode {
  std::vector<uint8> articulations;  // blocks at instrument level
  std::vector<RegionNode> regions;
};

// A wave of the pool as the views show it. For a wave without a PCM format
// block the format fields are -1 and the sample count 0.
struct WaveRecord {
  int32 channels = 0;
  int32 bitsPerSample = 0;
  int32 sampleRate = 0;
  int32 blockAlign = 0;
  int32 sampleCount = 0;        // data bytes / (bits per sample / 8)
  const uint8* data = nullptr;  // the samples inside the collection; refreshed after wave edits
};

struct DlsTree {
  int type = DLS_BASIC;  // DlsCollectionType
  std::vector<InstrumentNode> instruments;
  std::vector<WaveRecord> waves;
};

#endif  // MELVANE_CORE_DOCUMENT_DLSTREE_H
