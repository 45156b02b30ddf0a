// DLS model operations on collections of growing size: the instrument
// inventory (every region's wave link against the wave pool) and setting and
// reading every articulation template of a list.
#include <benchmark/benchmark.h>

#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsInst.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsTree.h"

namespace {

cDlsList* AddList(cDlsList* parent, u32 type) {
  cDlsList* list = cDls_AddList(&parent->lists, &parent->listCount);
  list->type = type;
  return list;
}

// n instruments of 8 regions each over a pool of n waves.
cDlsRoot* MakeCollection(u32 n) {
  cDlsRoot* root = cDls_New();
  cDlsList* pool = AddList(root, C_FOURCC('w', 'v', 'p', 'l'));
  for (u32 w = 0; w < n; ++w) AddList(pool, C_FOURCC('w', 'a', 'v', 'e'))->size = 4096 + w;
  cDlsList* lins = AddList(root, C_FOURCC('l', 'i', 'n', 's'));
  for (u32 i = 0; i < n; ++i) {
    cDlsList* instrument = AddList(lins, C_FOURCC('i', 'n', 's', ' '));
    cDlsIns_AddInshChunk(instrument);
    cDlsIns_SetMidiLocale(instrument, 0, 0, (u8)i, 0);
    for (u32 r = 0; r < 8; ++r) cDlsRgn_SetWaveIndex(cDlsIns_AddRgnList(instrument), (i + r) % n);
  }
  return root;
}

void BM_Inventory(benchmark::State& state) {
  cDlsRoot* root = MakeCollection((u32)state.range(0));
  for (auto _ : state) {
    cDlsInventory* inventory = cDlsInst_GetInstruments(root);
    benchmark::DoNotOptimize(inventory);
    cDlsInst_Delete(inventory);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  cDls_Delete(root);
}
BENCHMARK(BM_Inventory)->Arg(16)->Arg(256)->Arg(4096);

void BM_SetAndGetEveryTemplate(benchmark::State& state) {
  for (auto _ : state) {
    cDlsRoot* root = cDls_New();
    cDlsList* lar2 = AddList(root, C_FOURCC('l', 'a', 'r', '2'));
    s32 sum = 0;
    for (u32 id = 1; id <= cDLSART_TEMPLATES; ++id) cDlsArt_SetArt2(lar2, (s32)id, id);
    for (u32 id = 1; id <= cDLSART_TEMPLATES; ++id) {
      s32 scale = 0;
      cDlsArt_GetArt2(lar2, &scale, id);
      sum += scale;
    }
    benchmark::DoNotOptimize(sum);
    cDls_Delete(root);
  }
  state.SetItemsProcessed(state.iterations() * cDLSART_TEMPLATES);
}
BENCHMARK(BM_SetAndGetEveryTemplate);

}  // namespace

BENCHMARK_MAIN();
