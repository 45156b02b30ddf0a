#include <algorithm>
#include <cstring>

#include "dls/cDlsMendSteps.h"
#include "dls/cDlsModel.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsMend.h"
#include "sonakit/cDlsPtbl.h"

namespace {

// Appends one item to a block of `count` items of the library's heap; false,
// with the block as it was, when memory runs out.
template <typename Item>
bool append(Item*& items, u32& count, const Item& item) {
  Item* grown = static_cast<Item*>(cMem_Realloc(items, sizeof(Item) * (size_t{count} + 1)));
  if (grown == nullptr) return false;
  grown[count++] = item;
  items = grown;
  return true;
}

// A copy of the `size` bytes of a name, ended with a zero; NULL when memory
// runs out (then `whole` becomes false).
char* copyText(const char* bytes, size_t size, bool& whole) {
  char* name = static_cast<char*>(cMem_Calloc(size + 1, 1));
  if (name == nullptr) {
    whole = false;
    return nullptr;
  }
  std::memcpy(name, bytes, size);
  return name;
}

// A copy of an item's name, ended with a zero: the bytes of its "INAM" up to
// the first zero or the chunk's end. NULL when it has none, or when memory
// runs out (then `whole` becomes false).
char* copyName(cDlsList* item, bool& whole) {
  s32 length = -1;
  const u8* text = cDls_GetDlsInfo(item, cID_INAM, &length);
  if (text == nullptr || length <= 0) return nullptr;
  const char* bytes = reinterpret_cast<const char*>(text);
  return copyText(bytes, strnlen(bytes, static_cast<size_t>(length)), whole);
}

cDlsMendItem namedItem(cDlsList* item, u32 position, bool& whole) {
  return {position, copyName(item, whole)};
}

// Where the items a mending step tells of are noted.
struct ItemNotes {
  cDlsMendItems& items;
  bool& whole;
};

void appendItem(cDlsMendItems& items, const cDlsMendItem& item, bool& whole) {
  if (!append(items.items, items.count, item)) {
    cMem_Free(item.name);
    whole = false;
  }
}

void noteItem(void* context, cDlsList* item, u32 position) {
  ItemNotes& notes = *static_cast<ItemNotes*>(context);
  appendItem(notes.items, namedItem(item, position, notes.whole), notes.whole);
}

// The position of an instrument among those of the collection's "lins".
u32 instrumentPosition(cDlsRoot* root, const cDlsList* instrument) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  u32 position = 0;
  while (position < instruments->listCount && instruments->lists[position] != instrument) {
    ++position;
  }
  return position;
}

// Where the regions removed are noted, by loss, and the instrument each
// list's last entry is of: the regions of one instrument are told one after
// another.
struct RegionNotes {
  cDlsRoot* root;
  cDlsMendAccount& account;
  bool& whole;
  const cDlsList* lastOwner[2] = {nullptr, nullptr};
};

void noteRegion(void* context, cDlsList* instrument, u32 region, cDlsMendRegionLoss loss) {
  RegionNotes& notes = *static_cast<RegionNotes*>(context);
  const bool damaged = loss == cDLSMEND_REGION_DAMAGED;
  cDlsMendRegionLosses& losses = damaged ? notes.account.damagedRegions : notes.account.lostRegions;
  if (losses.count == 0 || notes.lastOwner[damaged] != instrument) {
    const cDlsMendRegions entry{
        namedItem(instrument, instrumentPosition(notes.root, instrument), notes.whole), 0, nullptr};
    if (!append(losses.instruments, losses.count, entry)) {
      cMem_Free(entry.instrument.name);
      notes.whole = false;
      return;
    }
    notes.lastOwner[damaged] = instrument;
  }
  cDlsMendRegions& last = losses.instruments[losses.count - 1];
  if (!append(last.regions, last.count, region)) notes.whole = false;
}

u32 countInstruments(cDlsRoot* root) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  return static_cast<u32>(
      std::count_if(instruments->lists, instruments->lists + instruments->listCount,
                    [](const cDlsList* item) { return item->type == cID_INS; }));
}

// The entries the collection's pool holds: waves, or lists that were meant
// to be.
u32 countPoolEntries(cDlsRoot* root) {
  const cDlsList* pool = cDls_GetCollectionPool(root);
  return pool != nullptr ? pool->listCount : 0;
}

void readAnnouncedCounts(cDlsRoot* root, cDlsMendAccount& account) {
  account.hasInstrumentCount = cDls_GetInsCount(root, &account.announcedInstruments);
  account.hasWaveCount = cDlsPtbl_GetCue(cDls_GetChunk(root, cID_PTBL), &account.announcedWaves);
}

// True when the pool table counts fewer entries than its chunk holds: the
// fitting of counted chunks mends that one field (cDlsMend_FitCountedChunks).
bool countsFewerThanItHolds(const cDlsChunk* table, u32 count) {
  if (table->size < 8) return false;
  const u32 header = cLe_Get32(table->data, 0);
  return header >= 8 && header <= table->size && count < (table->size - header) / 4;
}

// The counts of the collection header and the pool table that announce
// fewer instruments or pool entries than the collection holds: a reader that
// trusts them loses the others. Saving sets them anew.
u32 countsBelowHeld(cDlsRoot* root) {
  u32 below = 0;
  u32 count = 0;
  if (cDls_GetInsCount(root, &count) && count < countInstruments(root)) ++below;
  const cDlsChunk* table = cDls_GetChunk(root, cID_PTBL);
  if (cDlsPtbl_GetCue(table, &count) && count < countPoolEntries(root) &&
      !countsFewerThanItHolds(table, count)) {
    ++below;
  }
  return below;
}

// Notes each instrument that holds fewer regions than its header announces.
void noteShortInstruments(cDlsRoot* root, cDlsMendAccount& account, bool& whole) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  u32 position = 0;
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    if (instrument->type != cID_INS) continue;
    const u32 held = cDlsMend_CountRegionsHeld(instrument);
    u32 announced = 0;
    if (cDlsIns_GetRegionCount(instrument, &announced) && held < announced) {
      const cDlsMendShortInstrument note{namedItem(instrument, position, whole), held, announced};
      if (!append(account.shortInstruments, account.shortInstrumentCount, note)) {
        cMem_Free(note.instrument.name);
        whole = false;
      }
    }
    ++position;
  }
}

// Notes the waves the pool table announces past the entries the pool holds.
void noteUnreadWaves(cDlsRoot* root, cDlsMendAccount& account) {
  const u32 held = countPoolEntries(root);
  const u32 announced = account.hasWaveCount ? account.announcedWaves : 0;
  account.firstUnreadWave = held;
  account.unreadWaves = announced - std::min(announced, held);
}

// Notes each wave of the collection's pool the reader ended where the next
// one's header stands (see cDlsRoot::resized), before any step moves it.
void noteResizedWaves(cDlsRoot* root, cDlsMendAccount& account, bool& whole) {
  cDlsList* pool = cDls_GetCollectionPool(root);
  if (pool == nullptr) return;
  for (u32 n = 0; n < root->resizedCount; ++n) {
    const cDlsResizedList& resized = root->resized[n];
    cDlsList** end = pool->lists + pool->listCount;
    cDlsList** wave = std::find(pool->lists, end, resized.list);
    if (wave == end) continue;
    const auto position = static_cast<u32>(wave - pool->lists);
    const cDlsMendResized note{namedItem(resized.list, position, whole), resized.by};
    if (!append(account.resizedWaves.items, account.resizedWaves.count, note)) {
      cMem_Free(note.item.name);
      whole = false;
    }
  }
}

// Notes each instrument that stood outside the collection's instrument
// list, by its position among those left out: those the reader passed over
// in the form (see cDlsRoot::strays), then those of the instrument lists
// after the first, before cDlsMend_RemoveLaterCollectionLists removes them.
void noteInstrumentsLeftOut(cDlsRoot* root, cDlsMendItems& items, bool& whole) {
  for (u32 n = 0; n < root->strayCount; ++n) {
    const cDlsStrayList& stray = root->strays[n];
    if (stray.type != cID_INS) continue;
    char* name = stray.name != nullptr ? copyText(stray.name, strlen(stray.name), whole) : nullptr;
    appendItem(items, {items.count, name}, whole);
  }
  const cDlsList* collectionList = cDls_GetCollectionInstruments(root);
  for (u32 l = 0; l < root->listCount; ++l) {
    const cDlsList* later = root->lists[l];
    if (later->type != cID_LINS || later == collectionList) continue;
    for (u32 i = 0; i < later->listCount; ++i) {
      if (later->lists[i]->type != cID_INS) continue;
      appendItem(items, namedItem(later->lists[i], items.count, whole), whole);
    }
  }
}

void releaseItems(cDlsMendItems& items) {
  for (u32 i = 0; i < items.count; ++i) cMem_Free(items.items[i].name);
  cMem_Free(items.items);
}

void releaseLosses(cDlsMendRegionLosses& losses) {
  for (u32 i = 0; i < losses.count; ++i) {
    cMem_Free(losses.instruments[i].instrument.name);
    cMem_Free(losses.instruments[i].regions);
  }
  cMem_Free(losses.instruments);
}

}  // namespace

SONAKIT_API cBool cDlsMend_Collection(cDlsRoot* root, cDlsMendAccount* account) {
  if (root == nullptr || account == nullptr) return 0;
  cDlsMendAccount& told = *account;
  told = cDlsMendAccount{};
  bool whole = true;
  readAnnouncedCounts(root, told);
  noteResizedWaves(root, told, whole);
  noteInstrumentsLeftOut(root, told.leftOutInstruments, whole);
  told.poolEntriesMended = root->poolEntriesMended;
  told.bytesAfterForm = root->bytesAfterForm;
  told.itemsMended = cDlsMend_CountListsSizedOtherwise(root) + root->idsMended;
  told.itemsMended += countsBelowHeld(root);
  // What the reader passed over is lost as much as what the mending removes.
  told.itemsRemoved = root->itemsPassedOver;
  told.itemsRemoved += cDlsMend_RemoveLaterCollectionLists(root);
  told.itemsMended += cDlsMendSteps_RetypeCollectionLists(root);
  told.itemsRemoved += cDlsMendSteps_KeepOneOfEachSingleList(root);
  told.itemsMended += cDlsMend_RetypeRegionLists(root);
  told.itemsRemoved += cDlsMend_RemoveUnreadableItems(root);
  told.itemsRemoved += cDlsMend_RemoveStrayItems(root);
  told.itemsRemoved += cDlsMendSteps_KeepOneArticulation(root);
  cDlsMendSteps_UnlinkRegionsOfTwoReadings(root);
  ItemNotes twiceHeld{told.twiceHeldWaves, whole};
  told.itemsRemoved += cDlsMend_RemoveLaterCopies(root, noteItem, &twiceHeld);
  // Of an instrument's two headers, the one kept tells how many regions it
  // announced.
  noteShortInstruments(root, told, whole);
  // An empty text list loses nothing: it goes without a word.
  cDlsMend_RemoveEmptyInfoLists(root);
  told.itemsMended += cDlsMend_FitCountedChunks(root);
  told.itemsMended += cDlsMend_FitFixedChunks(root);
  told.itemsRemoved += cDlsMendSteps_RemoveRegionsCopiedFromAnother(root);
  told.itemsMended += cDlsMend_FitFewerRegionCounts(root);
  told.itemsMended += cDlsMend_FitRegionRanges(root);
  ItemNotes headerless{told.headerlessInstruments, whole};
  cDlsMend_RemoveHeaderlessInstruments(root, noteItem, &headerless);
  told.itemsMended += cDlsMend_AddMissingRegionLists(root);
  noteUnreadWaves(root, told);
  cDlsMendSteps_UnlinkPastTheEntries(root);
  ItemNotes unplayable{told.unplayableWaves, whole};
  cDlsMend_RemoveUnplayableWaves(root, noteItem, &unplayable);
  told.itemsMended += cDlsMend_FitWaveFormats(root);
  ItemNotes shortened{told.shortenedWaves, whole};
  told.itemsMended += cDlsMend_KeepWholeFrames(root, noteItem, &shortened);
  // Without the pool table nothing tells a damaged link from a lost wave;
  // the pool is then taken as cut short.
  RegionNotes regions{root, told, whole};
  cDlsMend_RemoveRegionsWithoutWave(root, told.hasWaveCount ? told.announcedWaves : UINT32_MAX,
                                    noteRegion, &regions);
  told.itemsMended += cDlsMendSteps_FitLoops(root);
  told.instrumentsRead = countInstruments(root);
  told.wavesRead = countPoolEntries(root);
  return whole ? 1 : 0;
}

SONAKIT_API void cDlsMend_ReleaseAccount(cDlsMendAccount* account) {
  if (account == nullptr) return;
  for (u32 i = 0; i < account->shortInstrumentCount; ++i) {
    cMem_Free(account->shortInstruments[i].instrument.name);
  }
  cMem_Free(account->shortInstruments);
  releaseItems(account->headerlessInstruments);
  releaseItems(account->leftOutInstruments);
  releaseItems(account->unplayableWaves);
  releaseItems(account->shortenedWaves);
  releaseItems(account->twiceHeldWaves);
  for (u32 i = 0; i < account->resizedWaves.count; ++i) {
    cMem_Free(account->resizedWaves.items[i].item.name);
  }
  cMem_Free(account->resizedWaves.items);
  releaseLosses(account->damagedRegions);
  releaseLosses(account->lostRegions);
  *account = cDlsMendAccount{};
}
