/*
 * Builds an inventory of the instruments in a DLS collection, with the program, bank and linked
 * wave size of each, and answers lookups in it. cDlsInst_GetInstruments first lists the byte
 * lengths of the pool's waves, then walks the instruments once and sums the waves their regions
 * link. The results sit in four parallel arrays, where one index stands for the same instrument in
 * each. The lookups scan these arrays from the start and need neither the tree nor the wave list.
 */
#include "sonakit/cDlsInst.h"

#include "dls/cDlsModel.h"
#include "sonakit/cError.h"

namespace {

constexpr u32 kInshSize = 12;
constexpr u32 kWlnkSize = 12;
constexpr u32 kWlnkTableIndex = 8;

// Frees what was built so far and records the error, so a caller can give up with a single return.
// The inventory may be null when nothing has been built yet.
cDlsInventory* Fail(cDlsInventory* inventory, u32 kind) {
  cDlsInst_Delete(inventory);
  cError_SetError(C_ERROR(cMODULE_DLSINST, kind));
  return nullptr;
}

// The instruments that take part: "ins " lists holding an "insh" and "lrgn".
bool TakesPart(cDlsList* instrument, cDlsChunk** insh, cDlsList** regions) {
  if (!cDlsModel_IsType(instrument, cID_INS)) return false;
  *insh = cDls_GetChunk(instrument, cID_INSH);
  *regions = cDls_GetDlsList(instrument, cID_LRGN);
  return *insh != nullptr && *regions != nullptr;
}

// The capacity is an upper bound, since lists that do not take part get no entry. On failure some
// arrays may already be set; the caller must delete the inventory.
bool AllocateEntries(cDlsInventory* inventory, u32 capacity) {
  inventory->programs = (u8*)cMem_Calloc(capacity, 1);
  inventory->bankLsbs = (u8*)cMem_Calloc(capacity, 1);
  inventory->bankMsbs = (u8*)cMem_Calloc(capacity, 1);
  inventory->kilobytes = (u32*)cMem_Calloc(capacity, sizeof(u32));
  return inventory->programs != nullptr && inventory->bankLsbs != nullptr &&
         inventory->bankMsbs != nullptr && inventory->kilobytes != nullptr;
}

// The byte lengths of the waves of the pool, in order.
struct WavePool {
  u32 count = 0;
  u32* lengths = nullptr;
  // Zero means not counted yet, which is why the marks start at 1.
  u32* countedFor = nullptr;  // last instrument (1-based) that counted each wave
};

bool ListWaves(const cDlsList* pool, WavePool* waves) {
  waves->lengths = (u32*)cMem_Calloc(pool->listCount, sizeof(u32));
  waves->countedFor = (u32*)cMem_Calloc(pool->listCount, sizeof(u32));
  if (waves->lengths == nullptr || waves->countedFor == nullptr) return false;
  for (u32 i = 0; i < pool->listCount; ++i) {
    if (cDlsModel_IsType(pool->lists[i], cID_WAVE)) {
      waves->lengths[waves->count++] = pool->lists[i]->size;
    }
  }
  return true;
}

// Kilobytes (rounded up) of the distinct waves the instrument's regions link.
u32 Kilobytes(const cDlsList* regions, WavePool* waves, u32 instrumentMark) {
  // Summed in 64 bits because the lengths of several waves can pass 32 bits.
  uint64_t bytes = 0;
  for (u32 r = 0; r < regions->listCount; ++r) {
    const cDlsList* region = regions->lists[r];
    if (!cDlsModel_IsRegion(region)) continue;
    for (u32 c = 0; c < region->chunkCount; ++c) {
      const cDlsChunk* chunk = region->chunks[c];
      if (chunk == nullptr || chunk->id != cID_WLNK || !cDlsModel_HasBytes(chunk, kWlnkSize)) {
        continue;
      }
      const u32 wave = cLe_Get32(chunk->data, kWlnkTableIndex);
      // A link past the listed waves adds nothing. A wave that two regions of instrument 3 link is
      // marked 3 at the first and skipped at the second; instrument 4 counts it again without the
      // marks being cleared.
      if (wave >= waves->count || waves->countedFor[wave] == instrumentMark) continue;
      waves->countedFor[wave] = instrumentMark;
      bytes += waves->lengths[wave];
    }
  }
  // Rounding up makes 1 byte and 1024 bytes both 1, and 1025 bytes 2; no bytes stay 0.
  const uint64_t kilobytes = (bytes + 1023) / 1024;
  return kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)kilobytes;
}

cDlsInventory* BuildInventory(cDlsList* instruments, WavePool* waves) {
  cDlsInventory* inventory = cDlsInst_New();
  if (inventory == nullptr) return nullptr;
  if (!AllocateEntries(inventory, instruments->listCount)) {
    return Fail(inventory, cKIND_NO_MEMORY);
  }
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsChunk* insh = nullptr;
    cDlsList* regions = nullptr;
    if (!TakesPart(instruments->lists[i], &insh, &regions)) continue;
    if (insh->size != kInshSize || insh->data == nullptr) {
      return Fail(inventory, cKIND_NO_MEMORY);
    }
    const u32 bank = cLe_Get32(insh->data, 4);
    const u32 entry = inventory->count++;
    // Only bits 0-6 and 8-14 of the bank are kept: 0x80000102 gives LSB 2 and MSB 1, and the top
    // bit is lost.
    inventory->programs[entry] = (u8)(cLe_Get32(insh->data, 8) & 0x7F);
    inventory->bankLsbs[entry] = (u8)(bank & 0x7F);
    inventory->bankMsbs[entry] = (u8)((bank >> 8) & 0x7F);
    inventory->kilobytes[entry] = Kilobytes(regions, waves, i + 1);
  }
  if (inventory->count == 0) return Fail(inventory, cDLSINST_NO_INSTRUMENT);
  return inventory;
}

}  // namespace

SONAKIT_API cDlsInventory* cDlsInst_New(void) {
  cDlsInventory* inventory = (cDlsInventory*)cMem_Calloc(1, sizeof(cDlsInventory));
  if (inventory == nullptr) cError_SetError(C_ERROR(cMODULE_DLSINST, cKIND_NO_MEMORY));
  return inventory;
}

SONAKIT_API void cDlsInst_Delete(cDlsInventory* inventory) {
  if (inventory == nullptr) return;
  cMem_Free(inventory->programs);
  cMem_Free(inventory->bankLsbs);
  cMem_Free(inventory->bankMsbs);
  cMem_Free(inventory->kilobytes);
  cMem_Free(inventory);
}

// The caller owns the result and releases it with cDlsInst_Delete. A non-null result holds at
// least one instrument; null means the error has been set.
SONAKIT_API cDlsInventory* cDlsInst_GetInstruments(cDlsRoot* root) {
  cDlsList* pool = cDls_GetCollectionPool(root);
  if (root == nullptr || root->listCount == 0 || pool == nullptr) {
    return Fail(nullptr, cDLSINST_NO_COLLECTION);
  }
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return Fail(nullptr, cDLSINST_NO_LINS);
  WavePool waves;
  cDlsInventory* inventory = ListWaves(pool, &waves) ? BuildInventory(instruments, &waves)
                                                     : Fail(nullptr, cKIND_NO_MEMORY);
  // Both arrays are needed only while building, so they go on success and failure alike.
  cMem_Free(waves.lengths);
  cMem_Free(waves.countedFor);
  return inventory;
}

// All three values must match one entry. Stored values are 7-bit, so an argument above 127 finds
// nothing.
SONAKIT_API cBool cDlsInst_GetInstStatus(const cDlsInventory* inventory, u8 program, u8 bankLsb,
                                         u8 bankMsb) {
  if (inventory == nullptr) return false;
  for (u32 i = 0; i < inventory->count; ++i) {
    if (inventory->programs[i] == program && inventory->bankLsbs[i] == bankLsb &&
        inventory->bankMsbs[i] == bankMsb) {
      return true;
    }
  }
  return false;
}

SONAKIT_API cBool cDlsInst_IsInstument(const cDlsInventory* inventory, u8 program) {
  if (inventory == nullptr) return false;
  for (u32 i = 0; i < inventory->count; ++i) {
    if (inventory->programs[i] == program) return true;
  }
  return false;
}

// Banks are ignored: the first entry with the program gives the size, even if others share it. 0
// can also mean an instrument that links no wave bytes; cDlsInst_IsInstument tells that from an
// absent program.
SONAKIT_API u32 cDlsInst_GetConsumption(const cDlsInventory* inventory, u8 program) {
  if (inventory == nullptr) return 0;
  for (u32 i = 0; i < inventory->count; ++i) {
    if (inventory->programs[i] == program) return inventory->kilobytes[i];
  }
  return 0;
}
