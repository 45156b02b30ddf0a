/*
 * Brings a collection's structure into line with what it holds: header counts match the lists,
 * articulation chunks, their lists and the regions take the type their contents call for, and the
 * pool table is updated last. Each pass can be called alone, but cDlsFilter_Filter runs them in
 * the order they depend on: renaming a chunk to "art2" lets a later pass turn its list into a
 * "lar2", and the lists left then decide whether a "rgn2" stays one. Edits are made in place, and
 * a failure gives 0 without undoing those already made.
 */
#include "sonakit/cDlsFilter.h"

#include "dls/cDlsModel.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsPtbl.h"

namespace {

bool isRegion(const cDlsList* list) { return list->type == cID_RGN || list->type == cID_RGN2; }

// Calls `visit` with every instrument and, after each one, with each of its
// regions; false at the first visit that fails.
template <typename Visit>
bool forEachOwner(cDlsList* instruments, Visit visit) {
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    if (!visit(instrument)) return false;
    // Looked up only after the instrument's own visit, which may remove sublists. An instrument
    // without "lrgn" is passed over here, whereas cDlsFilter_Insh and cDlsFilter_Rgn2 fail on it.
    cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
    for (u32 r = 0; regions != nullptr && r < regions->listCount; ++r) {
      if (!visit(regions->lists[r])) return false;
    }
  }
  return true;
}

// Blocks are asked for from 0 up until none is given, so a chunk without blocks gives false.
bool holdsOptionalBlock(cDlsChunk* chunk) {
  for (u32 n = 0; u8* block = cDlsArt_GetConnectionBlock(chunk, n); ++n) {
    if (cDlsArt_IsOptionalBlock(block)) return true;
  }
  return false;
}

// The id holds for the whole chunk: one optional block among ten renames it for the other nine
// too.
void renameOptionalArt1(cDlsList* list) {
  cDlsChunk* art1 = cDls_GetChunk(list, cID_ART1);
  if (art1 != nullptr && holdsOptionalBlock(art1)) art1->id = cID_ART2;
}

// Removes the list that is sublist `index` of `owner`.
bool removeAt(cDlsList* owner, u32 index) { return cDls_RemoveDlsList(owner, index) != 0; }

bool removeFirst(cDlsList* owner, u32 type) { return cDls_RemoveListByType(owner, type) != 0; }

// Steps 1 and 2: the first "lar2" and "lart" follow the chunk they hold, and
// go when they hold no articulation.
bool alignListKinds(cDlsList* owner) {
  // The "lar2" is handled before the "lart": a "lart" turned into a "lar2" below could otherwise
  // be the one found here.
  if (cDlsList* lar2 = cDls_GetDlsList(owner, cID_LAR2)) {
    if (cDlsChunk* art1 = cDls_GetChunk(lar2, cID_ART1)) {
      art1->id = cID_ART2;
    } else if (cDls_GetChunk(lar2, cID_ART2) == nullptr && !removeFirst(owner, cID_LAR2)) {
      return false;
    }
  }
  if (cDlsList* lart = cDls_GetDlsList(owner, cID_LART)) {
    // An "art2" decides even where the list also holds an "art1". The owner may now hold two
    // "lar2" lists, which mergeLar2Lists joins.
    if (cDls_GetChunk(lart, cID_ART2) != nullptr) {
      lart->type = cID_LAR2;
    } else if (cDls_GetChunk(lart, cID_ART1) == nullptr && !removeFirst(owner, cID_LART)) {
      return false;
    }
  }
  return true;
}

// Step 3: the first "lar2" holding an "art2" is kept; every other "lar2"
// gives it its blocks and goes.
bool mergeLar2Lists(cDlsList* owner) {
  cDlsList* kept = nullptr;
  for (u32 i = 0; i < owner->listCount; ++i) {
    cDlsList* list = owner->lists[i];
    if (list->type == cID_LAR2 && cDls_GetChunk(list, cID_ART2) != nullptr) {
      kept = list;
      break;
    }
  }
  // With no "art2" to receive the blocks there is nothing to merge, which is no failure.
  if (kept == nullptr) return true;
  cDlsChunk* keptBlocks = cDls_GetChunk(kept, cID_ART2);
  // The index stays put after a removal, as the next list takes the freed place. Of three "lar2"
  // lists where only the last two hold an "art2", the second is kept, the first goes with nothing
  // to copy, and the third goes once its blocks are copied.
  u32 i = 0;
  while (i < owner->listCount) {
    cDlsList* list = owner->lists[i];
    if (list == kept || list->type != cID_LAR2) {
      ++i;
      continue;
    }
    const cDlsChunk* blocks = cDls_GetChunk(list, cID_ART2);
    if (blocks != nullptr && !cDlsArt_CopyBlock(keptBlocks, blocks)) return false;
    if (!removeAt(owner, i)) return false;
  }
  return true;
}

}  // namespace

SONAKIT_API cBool cDlsFilter_Filter(cDlsRoot* root) {
  return cDlsFilter_Colh(root) && cDlsFilter_Insh(root) && cDlsFilter_Art1(root) &&
         cDlsFilter_Lart(root) && cDlsFilter_Rgn2(root) && cDlsFilter_ArtBlock(root) &&
         cDlsFilter_Ptbl(root);
}

SONAKIT_API cBool cDlsFilter_Colh(cDlsRoot* root) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  u32 count = 0;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    // Sublists of another type are left out: three sublists of which two are "ins" give 2.
    if (instruments->lists[i]->type == cID_INS) ++count;
  }
  return cDls_SetInsCount(root, count);
}

SONAKIT_API cBool cDlsFilter_Insh(cDlsRoot* root) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    if (instrument->type != cID_INS) continue;
    const cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
    if (regions == nullptr) return 0;
    u32 count = 0;
    for (u32 r = 0; r < regions->listCount; ++r) {
      if (isRegion(regions->lists[r])) ++count;
    }
    if (!cDlsIns_SetRegionCount(instrument, count)) return 0;
  }
  return 1;
}

SONAKIT_API cBool cDlsFilter_Art1(cDlsRoot* root) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  return forEachOwner(instruments, [](cDlsList* owner) {
    renameOptionalArt1(cDls_GetDlsList(owner, cID_LART));
    renameOptionalArt1(cDls_GetDlsList(owner, cID_LAR2));
    // Having nothing to rename is no failure, so the walk goes on to the last owner.
    return true;
  });
}

SONAKIT_API cBool cDlsFilter_Lart(cDlsRoot* root) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  return forEachOwner(
      instruments, [](cDlsList* owner) { return alignListKinds(owner) && mergeLar2Lists(owner); });
}

SONAKIT_API cBool cDlsFilter_Rgn2(cDlsRoot* root) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* regions = cDls_GetDlsList(instruments->lists[i], cID_LRGN);
    if (regions == nullptr) return 0;
    for (u32 r = 0; r < regions->listCount; ++r) {
      cDlsList* region = regions->lists[r];
      // Run after cDlsFilter_Lart, this sees the lists under their new types: a region whose only
      // "lart" became a "lar2" stays "rgn2". Run before it, that region would be turned into a
      // "rgn".
      if (region->type == cID_RGN2 && cDls_GetDlsList(region, cID_LART) != nullptr) {
        region->type = cID_RGN;
      }
    }
  }
  return 1;
}

SONAKIT_API cBool cDlsFilter_ArtBlock(cDlsRoot* root) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    if (cDls_GetDlsList(instruments->lists[i], cID_LRGN) == nullptr) return 0;
  }
  return 1;
}

SONAKIT_API cBool cDlsFilter_Ptbl(cDlsRoot* root) { return cDlsPtbl_UpdatePtbl(root); }
