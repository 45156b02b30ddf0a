#include "riff/cRiffReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "riff/cRiffTree.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// Lists nested deeper than this fail, so that a hostile image cannot build a
// tree too deep to walk, copy or delete.
constexpr u32 kDeepestList = 64;

// Appends a note to one of the root's arrays of notes; false, the array as
// it was, where memory runs out.
template <typename Note>
bool appendNote(Note*& notes, u32& count, const Note& note) {
  auto* grown = static_cast<Note*>(cMem_Realloc(notes, (size_t{count} + 1) * sizeof(Note)));
  if (grown == nullptr) return false;
  grown[count++] = note;
  notes = grown;
  return true;
}

// Where the reader stands in the image, under which rules.
struct Cursor {
  const u8** at;
  u32* remaining;
  u32* chunksRead;
  u32* passedOver;  // items and stretches passed over as damage
  const cRiffRules& rules;
  u32* entriesMended;  // pool table entries read at another amount than 0, or filled
  bool strict;
  cMemImageUse* image;       // the image the chunks refer into, or NULL to copy
  cDlsRoot* root = nullptr;  // where lists read at another size are noted; NULL for none

  // True when every item must end within its list.
  bool bounded() const { return rules.overrun == cRiffOverrun::IsDamage; }

  // Consumes n bytes of the remaining count, reporting progress; the reads
  // move the cursor.
  bool take(u32 n) { return n == 0 || cBuffer_CanReadBuffer(remaining, n); }

  bool fail(u32 code) const {
    cError_SetError(code);
    return false;
  }

  // Notes damage under the code: false when it fails the read (a strict
  // one), true when reading goes on.
  bool damage(u32 code) const {
    cError_SetError(code);
    return !strict;
  }

  // Moves past n bytes the image holds.
  void skip(u32 n) {
    if (n == 0) return;
    take(n);
    cBuffer_SkipByteN(at, n);
  }

  // Notes a list read `by` bytes longer (or shorter) than it declares,
  // ended where the next one's header stands. A note memory does not hold
  // is left out: the list is read all the same.
  void noteResized(cDlsList* list, int64_t by) const {
    if (root == nullptr) return;
    appendNote(root->resized, root->resizedCount,
               {list, static_cast<s32>(std::clamp<int64_t>(by, INT32_MIN, INT32_MAX))});
  }

  // Moves past n bytes the image holds, passed over as damage.
  void passOver(u32 n) {
    skip(n);
    ++*passedOver;
  }
};

// A record array being filled. It keeps spare capacity so that a long list
// grows in amortised constant time; the spare slots are released with it.
template <typename T>
struct Slots {
  T*** items;
  u32* count;
  u32 capacity;
};

template <typename T>
T* appendRecord(Slots<T>& slots, T* (*make)()) {
  if (*slots.count == slots.capacity) {
    const u32 grown = slots.capacity < 8 ? 8 : slots.capacity + slots.capacity / 2;
    if (grown <= slots.capacity) return nullptr;
    auto** array =
        static_cast<T**>(cMem_Realloc(*slots.items, static_cast<size_t>(grown) * sizeof(T*)));
    if (array == nullptr) return nullptr;
    *slots.items = array;
    slots.capacity = grown;
  }
  T* record = make();
  if (record != nullptr) (*slots.items)[(*slots.count)++] = record;
  return record;
}

bool nextIsList(const Cursor& cursor) {
  const u8* peek = *cursor.at;
  return *cursor.remaining >= 4 && cBuffer_GetIntBE(&peek) == cID_LIST;
}

// What stands at `at` as an item header, read without moving.
struct ItemHeader {
  bool whole = false;  // the `available` bytes hold the 8 header bytes
  bool isList = false;
  u32 id = 0;          // a chunk's id or a list's type (0 when its type is not held)
  u32 declared = 0;    // the declared size
  uint64_t bytes = 0;  // the header and the declared data (a list's type included)
};

ItemHeader headerAt(const u8* at, u32 available) {
  ItemHeader header;
  if (available < 8) return header;
  const u32 id = cBuffer_GetIntBE(&at);
  header.whole = true;
  header.isList = id == cID_LIST;
  header.declared = cBuffer_GetIntLE(&at);
  header.bytes = 8 + uint64_t{header.declared};
  header.id = !header.isList ? id : available >= 12 ? cBuffer_GetIntBE(&at) : 0;
  return header;
}

// True when the id reads as a four-character code: printable characters.
bool readsAsCode(u32 id) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const u8 c = static_cast<u8>(id >> shift);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// True when the byte at `at`, after odd data and `left` bytes (at least 1)
// before the end of the room the data stands in, is its pad byte. Readers
// ignore the pad byte's value and some writers leave it as it was: any
// value is taken where the sizes then agree, what follows it being the
// room's end or a whole item; a 0 is taken anywhere. A writer that omits
// the pad byte leaves an item's first byte there.
bool isPadByte(const u8* at, u32 left) {
  if (at[0] == 0 || left == 1) return true;
  const ItemHeader next = headerAt(at + 1, left - 1);
  return next.whole && next.bytes <= left - 1 &&
         (next.isList ? next.bytes >= 12 : readsAsCode(next.id));
}

// The most items of a parent walked to see whether its size agrees with
// them: a longer walk is taken to disagree, so that no image makes the
// reading quadratic.
constexpr u32 kItemsWalked = 256;

// True when the items of the list at `at`, `bytes` long with its header,
// walked at their declared sizes, end with a chunk of odd size exactly at
// the list's end: a list whose size leaves that chunk's pad byte out.
bool leavesItsLastPadByteOut(const u8* at, u32 bytes) {
  uint64_t from = 12;
  for (u32 walked = 0; walked < kItemsWalked && from + 8 <= bytes; ++walked) {
    const u32 left = static_cast<u32>(bytes - from);
    const ItemHeader item = headerAt(at + from, left);
    if (!item.whole || item.bytes > left) return false;
    if (item.bytes == left) return !item.isList && (item.declared & 1u) != 0;
    from += item.bytes + (item.declared & 1u);
  }
  return false;
}

// The end of an item from the `at` its header stands at, within `room`
// bytes, as a walk of its list's items at their declared sizes takes it:
// its declared end, and the pad byte after an odd size. Writers pad the
// chunks within a list, so that its size is even: a list of odd size is one
// whose size is damaged, or one that leaves its last chunk's pad byte out
// (see passOverAListsPadByte), which is the list's pad byte.
uint64_t paddedEnd(const u8* at, const ItemHeader& item, u32 room) {
  uint64_t end = item.bytes;
  if ((item.declared & 1u) != 0 && end < room &&
      (!item.isList || leavesItsLastPadByteOut(at, static_cast<u32>(end))) &&
      isPadByte(at + end, room - static_cast<u32>(end))) {
    ++end;
  }
  return end;
}

// The data bytes a chunk keeps: what it declares, unless that reaches past
// the image; read in order, it keeps what the image holds, and bounded by
// its list, it fails there.
bool chunkSize(const Cursor& cursor, const ItemHeader& header, u32* size) {
  const u32 held = *cursor.remaining - 8;
  *size = std::min(header.declared, held);
  return header.declared <= held || !cursor.bounded() || cursor.fail(cursor.rules.beyondEnd);
}

// Reads the chunk whose whole header stands at the cursor, keeping `kept`
// data bytes (which the image holds), and the pad byte after odd data (see
// isPadByte) within the `room` bytes its list holds from the chunk's header.
bool keepChunk(Slots<cDlsChunk>& chunks, Cursor& cursor, const ItemHeader& header, u32 kept,
               u32 room) {
  const cRiffRules& rules = cursor.rules;
  const u32 held = std::min(room, *cursor.remaining);
  const u32 afterData = held >= 8 + uint64_t{kept} ? held - 8 - kept : 0;
  // The data and the record exist before any byte of the data is consumed.
  u8* data = nullptr;
  if (kept != 0 && cursor.image == nullptr) {
    data = static_cast<u8*>(cMem_Alloc(kept));
    if (data == nullptr) return cursor.fail(rules.noMemory);
  }
  cDlsChunk* chunk = appendRecord(chunks, cDls_NewChunk);
  if (chunk == nullptr) {
    cMem_Free(data);
    return cursor.fail(rules.noMemory);
  }
  cursor.skip(8);
  chunk->id = header.id;
  chunk->size = kept;
  // A chunk kept at another size than it declares says so for the mending.
  chunk->sizeWithHeader = static_cast<u32>(std::min<uint64_t>(header.bytes, UINT32_MAX));
  if (kept != 0) {
    cursor.take(kept);
    if (cursor.image != nullptr) {
      data = cursor.image->Refer(*cursor.at);
    } else {
      std::memcpy(data, *cursor.at, kept);
    }
    cBuffer_SkipByteN(cursor.at, kept);
  }
  chunk->data = data;
  if ((kept & 1u) != 0 && afterData >= 1 && isPadByte(*cursor.at, afterData)) {
    cursor.skip(1);
    chunk->padded = 1;
  }
  ++*cursor.chunksRead;
  return true;
}

// Reads the chunk at the cursor, within the `room` bytes its list holds from
// its header.
bool readChunk(Slots<cDlsChunk>& chunks, Cursor& cursor, bool underRoot, u32 room) {
  const cRiffRules& rules = cursor.rules;
  const ItemHeader header = headerAt(*cursor.at, *cursor.remaining);
  if (!header.whole) return cursor.fail(rules.truncated);
  u32 size = 0;
  if (!chunkSize(cursor, header, &size)) return false;
  if (underRoot && header.id == rules.rootChunkId && size < rules.rootChunkMinimum) {
    return cursor.fail(rules.notForm);
  }
  return keepChunk(chunks, cursor, header, size, room);
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth);

// Reads the items of `list` while at least 4 of the `owed` bytes are left;
// `depth` is the list's own. False when an item fails; the list keeps what
// was read before. An item that reaches past the list's declared end ends
// the list there: the bytes owed never wrap around.
bool readItems(cDlsList* list, Cursor& cursor, u32 owed, u32 depth) {
  Slots<cDlsChunk> chunks{&list->chunks, &list->chunkCount, list->chunkCount};
  Slots<cDlsList> lists{&list->lists, &list->listCount, list->listCount};
  while (owed >= 4 && *cursor.remaining >= 4) {
    const u32 before = *cursor.remaining;
    const bool read = nextIsList(cursor) ? readList(lists, cursor, depth + 1)
                                         : readChunk(chunks, cursor, depth == 0, *cursor.remaining);
    if (!read) return false;
    const u32 consumed = before - *cursor.remaining;
    owed = consumed >= owed ? 0 : owed - consumed;
  }
  return true;
}

// A list being read under rules that bound every item by its list. The
// ends are counts of the image's remaining bytes; the root's declared end is
// the form's.
struct Frame {
  u32 type;
  u32 depth;
  // Its size runs past its parent's end or the image's, or disagrees with
  // the bound of the pool table entry it stands at.
  bool inDoubt;
  // Its size agrees with its items: it is not in doubt, and its items,
  // walked at their declared sizes, end exactly at its declared end, and so
  // do those of its last list, down to the deepest (see lastListsEndAt).
  // Such a list ends early only at a tail of its parent's
  // items that its size took in (see swallowedTailFrom). Cleared where the
  // reading leaves that walk: an item of it ends other than it declares.
  bool agrees;
  // Its items end at its declared end when they reach it exactly, though
  // it is bounded further on (a wave at an entry, see extentAtEntry).
  bool endsAtDeclaredEnd;
  u32 declaredEnd;
  u32 tailStart;        // where that tail begins; declaredEnd when none
  u32 parentEnd;        // where its parent's room ends (0 for the root)
  const Frame* parent;  // NULL for the root
  bool keepsPlaces;     // an item passed over whole keeps its place as an empty list
  // The collection's pool read at its table's entries, whose items, walked
  // at their declared sizes, hold a list for each entry: no wave's size took
  // in a sibling (see heldAsCounted). False for any other list.
  bool holdsAListPerEntry;
  // The bytes by which its extent (padded size) exceeds the extent its pool
  // table entry gives it (see ListExtent::tableExtent); 0 where it does not,
  // or no entry gives it one.
  u32 beyondItsEntry;
  // An entry of the pool table gives it an extent, and its size keeps to
  // it: nothing was put in it with the sizes fixed.
  bool keepsItsEntry;
  cDlsList* list;  // the list read; NULL for a list read alone
};

// How far the items of a list read in a bounded parent reach.
struct ListExtent {
  u32 owed;  // the bytes its items may take
  bool inDoubt;
  bool endsAtDeclaredEnd;  // see Frame
  u32 room;                // the bytes its parent holds from its header on
  // The extent the pool table gives it (a wave at an entry: the spacing to
  // the next entry); 0 where none gives it one.
  u32 tableExtent;
};

// A list whose header stands whole within the `bound` bytes left of its
// parent (at least 12): in doubt when it runs past them.
ListExtent extentWithin(const ItemHeader& header, u32 bound) {
  const u32 declaredItems = header.declared >= 4 ? header.declared - 4 : 0;
  return {std::min(declaredItems, bound - 12), header.bytes > bound, false, bound, 0};
}

bool holds(std::span<const u32> types, u32 type) { return std::ranges::count(types, type) != 0; }

std::span<const cRiffPlacement> placementsOf(const cRiffLayout& layout, bool isList) {
  return isList ? layout.lists : layout.chunks;
}

bool isPlaced(std::span<const cRiffPlacement> placements, u32 parent, u32 child) {
  return std::ranges::any_of(placements, [&](const cRiffPlacement& placement) {
    return placement.parent == parent && placement.child == child;
  });
}

bool isPlacedAnywhere(std::span<const cRiffPlacement> placements, u32 child) {
  return std::ranges::any_of(
      placements, [child](const cRiffPlacement& placement) { return placement.child == child; });
}

// True when the layout says what a list of the type holds.
bool isKnownParent(const cRiffLayout& layout, u32 type) {
  const auto isParent = [type](const cRiffPlacement& placement) {
    return placement.parent == type;
  };
  return std::ranges::any_of(layout.lists, isParent) ||
         std::ranges::any_of(layout.chunks, isParent) || holds(layout.listsOnly, type) ||
         holds(layout.chunksOnly, type);
}

// True when the item may stand in a list of type `parent`. A chunk whose id
// is no code stands nowhere: it is the bytes of some other item.
bool canStand(const cRiffLayout& layout, u32 parent, const ItemHeader& item) {
  if (item.isList ? item.id == parent : !readsAsCode(item.id)) return false;
  if (!isKnownParent(layout, parent)) return true;
  const std::span<const cRiffPlacement> placements = placementsOf(layout, item.isList);
  if (isPlacedAnywhere(placements, item.id)) return isPlaced(placements, parent, item.id);
  return !holds(item.isList ? layout.chunksOnly : layout.listsOnly, parent);
}

bool hasAncestor(const Frame& frame, u32 type) {
  for (const Frame* above = frame.parent; above != nullptr; above = above->parent) {
    if (above->type == type) return true;
  }
  return false;
}

// True when an item that cannot stand in the frame's list ends the list,
// for an ancestor to read: the list's size is in doubt, or the list holds
// only chunks (but for an item of no code where its parent agrees with its
// items: the list's end stands where it declares), or the item is of the
// list's own type, or every list type it stands in is an ancestor's. The
// root reads to the form's end, and a list whose size agrees with its items
// past an item the layout places (see isAStray).
bool endsList(const cRiffLayout& layout, const Frame& frame, const ItemHeader& item) {
  if (frame.parent == nullptr) return false;
  if (frame.agrees && isPlacedAnywhere(placementsOf(layout, item.isList), item.id)) return false;
  if (frame.inDoubt) return true;
  // Bytes of no item in a list of chunks whose parent confirms its size
  // are its own, passed over within it.
  if (holds(layout.chunksOnly, frame.type)) return readsAsCode(item.id) || !frame.parent->agrees;
  if (item.isList && item.id == frame.type) return true;
  bool placed = false;
  for (const cRiffPlacement& placement : placementsOf(layout, item.isList)) {
    if (placement.child != item.id) continue;
    if (!hasAncestor(frame, placement.parent)) return false;
    placed = true;
  }
  return placed;
}

// The tail rule. True when a known item (one the layout places) at `at`
// (`available` bytes of the image left) that cannot stand in the frame's
// list, a list that holds only lists, ends the
// list for its parent to read: the item is whole in the image and may stand
// in the parent, and it reaches the list's end (the `limit` bytes left of
// it), or what follows it there cannot stand in the list and would end it
// too or may stand in the parent. The list's declared size then holds its
// parent's tail (a region deleted with no size fixed leaves the
// instrument's name inside its region list). An item followed by one of
// the list's own is a stray of the list's.
bool leavesItsTailToItsParent(const cRiffLayout& layout, const Frame& frame, const u8* at,
                              u32 available, u32 limit) {
  const ItemHeader item = headerAt(at, available);
  if (frame.parent == nullptr || frame.agrees || !holds(layout.listsOnly, frame.type) ||
      !item.whole || item.bytes > available ||
      !isPlacedAnywhere(placementsOf(layout, item.isList), item.id) ||
      !canStand(layout, frame.parent->type, item)) {
    return false;
  }
  const uint64_t end = paddedEnd(at, item, limit);
  if (end + 8 > limit) return true;
  const ItemHeader next = headerAt(at + end, limit - static_cast<u32>(end));
  return !canStand(layout, frame.type, next) &&
         (endsList(layout, frame, next) || canStand(layout, frame.parent->type, next));
}

// The lost header rule. The type of the one list a list that cannot stand
// in the frame's list stands in, when a list of that type may stand there
// and the frame's list holds none yet: the item's own list lost its header
// (zeroed by a disk error, say), and a list of that type is made to hold it
// and the items of its kind after it. Never the pool's type, whose children
// keep their positions. 0 when the item is no such list.
u32 lostHomeOf(const cRiffLayout& layout, const Frame& frame, const ItemHeader& item) {
  if (!item.isList || frame.list == nullptr || !isKnownParent(layout, frame.type)) return 0;
  u32 home = 0;
  for (const cRiffPlacement& placement : layout.lists) {
    if (placement.child != item.id) continue;
    if (home != 0) return 0;  // it stands in more than one type
    home = placement.parent;
  }
  const bool held = std::any_of(frame.list->lists, frame.list->lists + frame.list->listCount,
                                [home](const cDlsList* list) { return list->type == home; });
  return home != 0 && home != layout.pool.parent && !held &&
                 isPlaced(layout.lists, frame.type, home)
             ? home
             : 0;
}

// What the scan after damage looks for.
enum class Mark : u8 {
  List,  // a list that may stand in the list being read
  // That, a chunk that may stand there, or a known item that would end
  // the list.
  Item,
};

// True when a whole item of the mark's kind starts at `at` and ends within
// the `available` bytes.
bool isMark(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available, Mark mark) {
  const ItemHeader item = headerAt(at, available);
  if (!item.whole || item.bytes > available || (item.isList && item.bytes < 12)) return false;
  if (!canStand(layout, frame.type, item)) {
    return mark == Mark::Item ? endsList(layout, frame, item)
                              : lostHomeOf(layout, frame, item) != 0;
  }
  return item.isList || mark == Mark::Item;
}

// The offset from the cursor of the first mark at or after `from` within
// the `limit` bytes; `limit` when there is none.
u32 nextMarkAt(const Cursor& cursor, const Frame& frame, u32 from, u32 limit, Mark mark) {
  const u32 smallest = mark == Mark::List ? 12 : 8;
  for (u32 offset = from; limit >= smallest && offset <= limit - smallest; ++offset) {
    if (isMark(cursor.rules.layout, frame, *cursor.at + offset, limit - offset, mark)) {
      return offset;
    }
  }
  return limit;
}

// The damaged item rule. The bytes the scan over a damaged item may reach,
// out of the `limit` bytes left of its list: in a list whose size agrees
// with its items, its own walked end when it ends within them (a damaged
// byte in its id costs it only, and the items after it stand where the
// walk found them); else the list's.
u32 damagedItemsReach(const Cursor& cursor, const Frame& frame, const ItemHeader& item, u32 limit) {
  if (!frame.agrees || item.bytes > limit) return limit;
  return static_cast<u32>(paddedEnd(*cursor.at, item, limit));
}

// Takes `bytes` passed over out of the sizes read of the frame's list and
// the lists holding it (the root's aside): saving leaves them out, which
// the mending counts as removed, not as a size mended.
void leaveOutOfTheSizesRead(const Frame& frame, u32 bytes) {
  for (const Frame* holder = &frame; holder->parent != nullptr; holder = holder->parent) {
    if (holder->list != nullptr && holder->list->size >= bytes) holder->list->size -= bytes;
  }
}

// Moves over a damaged item up to the next list that may stand in the
// frame's list, within its reach (damagedItemsReach); the item's own size
// is not trusted beyond that. In a list whose lists keep their positions,
// an item whose declared end is where reading goes on (or the list's end)
// keeps its place as an empty list.
void passOverItem(Slots<cDlsList>& lists, Cursor& cursor, const Frame& frame,
                  const ItemHeader& item, u32 limit) {
  const u32 reach = damagedItemsReach(cursor, frame, item, limit);
  const u32 next = nextMarkAt(cursor, frame, 1, reach, Mark::List);
  const uint64_t padded = item.bytes + (item.declared & 1u);
  const bool whole = item.bytes == next || padded == next || item.bytes == limit;
  if (whole && frame.keepsPlaces) {
    cDlsList* place = appendRecord(lists, cDls_NewList);
    if (place != nullptr) place->type = cursor.rules.layout.pool.child;
  }
  cursor.passOver(next);
}

// The stray rule. A well-formed item that cannot stand in a list whose size
// agrees with its items (Frame::agrees), one of a chunk id or list type the
// layout places that ends within the `limit` bytes left of the list, is a
// stray, whatever its type: it costs itself only, and never ends the list
// or an ancestor. An item the layout places nowhere (an id a damaged byte
// made, say) follows the other rules.
bool isAStray(const cRiffLayout& layout, const Frame& frame, const ItemHeader& item, u32 limit) {
  return frame.agrees && item.whole && item.bytes <= limit &&
         isPlacedAnywhere(placementsOf(layout, item.isList), item.id);
}

// The bytes of the first item of `id` (a list's type where `isList`) among
// the items of the `available` bytes at `at`, walked at their declared
// sizes: a chunk's data, a list's items. Empty where none stands whole
// among the first kItemsWalked.
std::span<const u8> firstItemAmong(const u8* at, u32 available, bool isList, u32 id) {
  for (u32 walked = 0; walked < kItemsWalked && available >= 8; ++walked) {
    const ItemHeader item = headerAt(at, available);
    if (item.bytes > available || (item.isList && item.bytes < 12)) break;
    const u32 header = item.isList ? 12 : 8;
    if (item.isList == isList && item.id == id) {
      return {at + header, static_cast<u32>(item.bytes) - header};
    }
    const auto taken = static_cast<u32>(paddedEnd(at, item, available));
    at += taken;
    available -= taken;
  }
  return {};
}

// The name a list's items (the `bytes` at `items`) give it: the bytes of
// the "INAM" of its first "INFO" list up to the first zero or the chunk's
// end; empty where it has none.
std::string_view nameAmong(const u8* items, u32 bytes) {
  const std::span<const u8> info = firstItemAmong(items, bytes, true, cID_INFO);
  const std::span<const u8> text =
      firstItemAmong(info.data(), static_cast<u32>(info.size()), false, cID_INAM);
  if (text.empty()) return {};
  const auto* chars = reinterpret_cast<const char*>(text.data());
  return {chars, strnlen(chars, text.size())};
}

// Notes a list of the form passed over as a stray (see cDlsRoot::strays),
// the whole `item` at `at`, with a copy of its name. A note memory does not
// hold is left out.
void noteAStrayOfTheForm(cDlsRoot* root, const u8* at, const ItemHeader& item) {
  if (root == nullptr || item.bytes < 12) return;
  const std::string_view name = nameAmong(at + 12, static_cast<u32>(item.bytes) - 12);
  char* copy = nullptr;
  if (!name.empty()) {
    copy = static_cast<char*>(cMem_Calloc(name.size() + 1, 1));
    if (copy == nullptr) return;
    std::memcpy(copy, name.data(), name.size());
  }
  if (!appendNote(root->strays, root->strayCount, {item.id, copy})) cMem_Free(copy);
}

// Passes over a stray (see isAStray) by its declared size. The sizes read
// of its list and of the lists holding it (the root's aside) lose its
// bytes: they agreed with their items, and still do without it. In a pool
// whose waves keep their places, it keeps its place as an empty wave:
// nothing tells it from a wave whose header is damaged. A list of the
// form's is noted with its name.
void passOverAStray(Slots<cDlsList>& lists, Cursor& cursor, const Frame& frame,
                    const ItemHeader& item, u32 limit) {
  const u32 end = static_cast<u32>(paddedEnd(*cursor.at, item, limit));
  if (frame.parent == nullptr && item.isList) noteAStrayOfTheForm(cursor.root, *cursor.at, item);
  if (frame.keepsPlaces) {
    cDlsList* place = appendRecord(lists, cDls_NewList);
    if (place != nullptr) place->type = cursor.rules.layout.pool.child;
  }
  leaveOutOfTheSizesRead(frame, end);
  cursor.passOver(end);
}

bool lastListsEndAt(const u8* at, u32 available, u32 end);
bool itemsEndAt(const u8* at, u32 available, u32 end);
bool itemsReadAsCodes(const u8* at, u32 available, u32 end);

// Items where their headers stand. The pool holds its waves one after
// another: where bytes were lost or gained inside one of them, its declared
// size runs over, or stops short of, the header of the next. Such a wave
// ends where that header stands, keeps what it holds, and the next one is
// read whole from its header. A list whose items, walked at their declared sizes, end
// exactly at its declared end agrees with them and is read as it declares:
// a list that holds one of its siblings with the sizes fixed holds a stray.

// True when a list header of a type named as standing in `parent` stands
// at `at`, within `available` bytes.
bool isSiblingHeaderAt(const cRiffLayout& layout, u32 parent, const u8* at, u32 available) {
  if (available < 12 || std::memcmp(at, "LIST", 4) != 0) return false;
  const ItemHeader item = headerAt(at, available);
  return item.declared >= 4 && isPlaced(layout.lists, parent, item.id);
}

// The offset from `at` of the first sibling header (see isSiblingHeaderAt)
// at or after `from` and before `to`; `to` when there is none.
u32 siblingHeaderFrom(const cRiffLayout& layout, u32 parent, const u8* at, u32 from, u32 to,
                      u32 available) {
  static constexpr char kList[] = "LIST";
  while (from < to && to - from >= 4) {
    const void* found = memmem(at + from, to - from + std::min<u32>(3, available - to), kList, 4);
    if (found == nullptr) return to;
    const u32 offset = static_cast<u32>(static_cast<const u8*>(found) - at);
    if (offset >= to) return to;
    if (isSiblingHeaderAt(layout, parent, at + offset, available - offset)) return offset;
    from = offset + 1;
  }
  return to;
}

// True when the items of the list whose header stands at `at` (`available`
// bytes of the image left), walked at their declared sizes, end exactly at
// its padded end `end`, and so do those of its last list, each of an id
// that reads as a code: zero bytes walk as empty chunks of no id.
bool listAgrees(const u8* at, u32 available, uint64_t end) {
  if (end < 12 || end > available) return false;
  const u32 left = available - static_cast<u32>(end);
  return lastListsEndAt(at + 12, available - 12, left) &&
         itemsReadAsCodes(at + 12, available - 12, left);
}

// The extent of a wave standing in the pool, found by the headers of its
// siblings (see isSiblingHeaderAt): `bytes` from its
// header, `by` the bytes more (or fewer) than its padded declared size.
struct FoundExtent {
  uint64_t bytes;
  int64_t by;
};

// The extent of the sibling list whose header stands whole at `at`, within
// the `room` bytes its parent of type `parent` holds from there (`available`
// of the image). One that agrees with its items, or is no sibling, keeps its
// declared extent. Otherwise it ends at the first sibling header within its
// declared extent (bytes were lost inside it); or, where its declared end
// falls short of the room and on no whole item that may stand in the
// parent, at the first sibling header after that end (bytes were put into
// it). Without such a header it keeps its declared extent.
FoundExtent extentFoundByHeaders(const cRiffLayout& layout, u32 parent, const u8* at, u32 room,
                                 u32 available) {
  const ItemHeader item = headerAt(at, room);
  const uint64_t declared = paddedEnd(at, item, room);
  const FoundExtent asDeclared{declared, 0};
  if (parent != layout.pool.parent || !isSiblingHeaderAt(layout, parent, at, room) ||
      listAgrees(at, available, declared)) {
    return asDeclared;
  }
  const u32 within = static_cast<u32>(std::min<uint64_t>(declared, room));
  const u32 next = siblingHeaderFrom(layout, parent, at, 12, within, room);
  if (next < within) return {next, int64_t{next} - static_cast<int64_t>(declared)};
  if (declared + 12 > room) return asDeclared;
  const ItemHeader after = headerAt(at + declared, room - within);
  if (after.whole && after.bytes <= room - within && canStand(layout, parent, after)) {
    return asDeclared;
  }
  const u32 later = siblingHeaderFrom(layout, parent, at, within, room, room);
  return later < room ? FoundExtent{later, int64_t{later} - static_cast<int64_t>(declared)}
                      : asDeclared;
}

// True when the item is named as standing in a list of the type.
bool isNamedIn(const cRiffLayout& layout, u32 type, const ItemHeader& item) {
  return isPlaced(placementsOf(layout, item.isList), type, item.id);
}

bool takesListBytes(const cRiffLayout& layout, const Frame& frame, const ItemHeader& item) {
  const cRiffPlacement& taker = layout.takesListBytes;
  return taker.parent != 0 && taker.parent == frame.type && taker.child == item.id;
}

// True when a list of the frame's list's own (see isTheListsOwn) starts at
// `at` and runs past the `available` bytes left of the frame's list: a list
// whose size grew, which the grown list rules read up to its parent's end.
bool isAGrownListOfTheListsOwn(const cRiffLayout& layout, const Frame& frame, const u8* at,
                               u32 available) {
  const ItemHeader item = headerAt(at, available);
  return frame.parent != nullptr && available >= 12 && item.whole && item.isList &&
         item.bytes > available && isNamedIn(layout, frame.type, item) &&
         !isNamedIn(layout, frame.parent->type, item);
}

// The offset from `at` of the first item at or after `from` (before
// `limit`) of an id that reads as a code and that `known` takes, from which
// the items, walked at their declared sizes, end exactly at `limit`;
// `limit` where none does.
template <typename Known>
u32 itemsEndingAtFrom(const u8* at, u32 from, u32 limit, const Known& known) {
  for (u32 offset = from; limit >= 8 && offset <= limit - 8; ++offset) {
    const ItemHeader item = headerAt(at + offset, limit - offset);
    if (readsAsCode(item.id) && known(item) && itemsEndAt(at + offset, limit - offset, 0)) {
      return offset;
    }
  }
  return limit;
}

// The offset from `at` of the first item at or after `from` (before
// `limit`) of an id or type named as standing in a list of the type, from
// which the items, walked at their declared sizes, end exactly at `limit`:
// the items after a chunk whose size is damaged, where their headers stand.
// `limit` where none does.
u32 trailingItemsFrom(const cRiffLayout& layout, u32 type, const u8* at, u32 from, u32 limit) {
  return itemsEndingAtFrom(at, from, limit,
                           [&](const ItemHeader& item) { return isNamedIn(layout, type, item); });
}

// True when the header of an item of an id or type named as standing in
// the frame's list stands at `at`, within `bytes`, whether its size holds
// or not: what ends before it is whole.
bool headsAnItemOfTheList(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 bytes) {
  const ItemHeader item = headerAt(at, bytes);
  return item.whole && readsAsCode(item.id) && isNamedIn(layout, frame.type, item);
}

// True when eight zero bytes start within the first eight of the `bytes`
// at `at`: an item header a disk sector zeroed over, whole or from within.
bool startsZeroed(const u8* at, u32 bytes) {
  for (u32 offset = 0; offset < 8 && offset + 8 <= bytes; ++offset) {
    if (std::all_of(at + offset, at + offset + 8, [](u8 b) { return b == 0; })) return true;
  }
  return false;
}

// True when the `bytes` bytes at `at`, the rest of a list after a chunk,
// are an item the damage took the header of: one zeroed (see
// startsZeroed), or bytes followed by items the layout places somewhere
// that end exactly at their end (the texts of a name list whose header
// went).
bool holdsADamagedItem(const cRiffLayout& layout, const u8* at, u32 bytes) {
  const auto placed = [&](const ItemHeader& item) {
    return isPlacedAnywhere(placementsOf(layout, item.isList), item.id);
  };
  return startsZeroed(at, bytes) || itemsEndingAtFrom(at, 1, bytes, placed) < bytes;
}

// The data bytes kept by the chunk that takes what its list holds, out of
// the `limit` bytes of the list from its header: all of them when it runs
// past; its declared size when the list's size agrees with its items, or
// what follows is the list's end, its declared end, a whole item that may
// stand or a list of the list's own whose size grew past its end; else
// those up to the next such item.
u32 bytesTaken(const Cursor& cursor, const Frame& frame, const ItemHeader& item, u32 limit) {
  const cRiffLayout& layout = cursor.rules.layout;
  const u8* at = *cursor.at;
  if (item.bytes > limit) return trailingItemsFrom(layout, frame.type, at, 8, limit) - 8;
  const u32 end = static_cast<u32>(paddedEnd(at, item, limit));
  const bool atDeclaredEnd =
      frame.endsAtDeclaredEnd && *cursor.remaining - end == frame.declaredEnd;
  if (frame.agrees || limit - end < 8 || atDeclaredEnd ||
      headsAnItemOfTheList(layout, frame, at + end, limit - end)) {
    return item.declared;
  }
  // The items after the data where their headers stand: a size shrunk by
  // bytes lost inside the data may end within them, one that bytes put in
  // left short ends in what follows.
  const u32 trailing = trailingItemsFrom(layout, frame.type, at, 8, limit);
  if (trailing < limit) return trailing - 8;
  if (isMark(layout, frame, at + end, limit - end, Mark::Item) ||
      isAGrownListOfTheListsOwn(layout, frame, at + end, limit - end) ||
      holdsADamagedItem(layout, at + end, limit - end)) {
    return item.declared;
  }
  return nextMarkAt(cursor, frame, end, limit, Mark::Item) - 8;
}

bool readBoundedItems(cDlsList* list, Cursor& cursor, u32 owed, Frame& frame);
bool readAtEntries(cDlsList* pool, Cursor& cursor, u32 limit, const Frame& frame);

// True when the whole item at `at`, within `available` bytes, is of a type
// named as standing in the frame's list but not in the list's parent.
bool isTheListsOwn(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available) {
  const ItemHeader item = headerAt(at, available);
  if (!item.whole || item.bytes > available || (item.isList && item.bytes < 12)) return false;
  return isNamedIn(layout, frame.type, item) && !isNamedIn(layout, frame.parent->type, item);
}

// True when the items from `at` (`available` bytes of the image left),
// walked at their declared sizes, end exactly where `end` (a count of the
// bytes left, as Frame's ends) is.
bool itemsEndAt(const u8* at, u32 available, u32 end) {
  for (u32 walked = 0; available > end && walked < kItemsWalked; ++walked) {
    const ItemHeader item = headerAt(at, available);
    const uint64_t taken = paddedEnd(at, item, available - end);
    if (!item.whole || taken > available - end) return false;
    at += taken;
    available -= static_cast<u32>(taken);
  }
  return available == end;
}

// True when `holder` (NULL for none) holds an item of the item's kind and
// type among its first kItemsWalked of that kind; one holding more is taken
// to hold one.
bool holdsOneLike(const cDlsList* holder, const ItemHeader& item) {
  if (holder == nullptr) return false;
  if (!item.isList) {
    const u32 looked = std::min(holder->chunkCount, kItemsWalked);
    return looked < holder->chunkCount ||
           std::any_of(holder->chunks, holder->chunks + looked,
                       [&](const cDlsChunk* chunk) { return chunk->id == item.id; });
  }
  const u32 looked = std::min(holder->listCount, kItemsWalked);
  return looked < holder->listCount ||
         std::any_of(holder->lists, holder->lists + looked,
                     [&](const cDlsList* list) { return list->type == item.id; });
}

// True when an item of the item's kind and type stands among the items from
// `at` (`available` bytes of the image left) to where `end` bytes are left,
// walked at their declared sizes; one past kItemsWalked items is taken to.
bool standsAmong(const u8* at, u32 available, u32 end, const ItemHeader& item) {
  u32 left = available > end ? available - end : 0;
  for (u32 walked = 0; left >= 8; ++walked) {
    const ItemHeader later = headerAt(at, left);
    if (walked == kItemsWalked || (later.isList == item.isList && later.id == item.id)) return true;
    const uint64_t taken = paddedEnd(at, later, left);
    if (taken > left) return false;
    at += taken;
    left -= static_cast<u32>(taken);
  }
  return false;
}

// The number of lists the chunk that counts them (see cRiffLayout::counts)
// gives the frame's list: the first such chunk its owner (the frame's
// parent) holds among the items read before it. False when none does.
bool countedLists(const cRiffLayout& layout, const Frame& frame, u32* counted) {
  const Frame* owner = frame.parent;
  if (owner == nullptr || owner->list == nullptr) return false;
  for (const cRiffCount& count : layout.counts) {
    if (count.owner != owner->type || count.counted != frame.type) continue;
    const cDlsList* held = owner->list;
    const auto isCount = [&](const cDlsChunk* chunk) { return chunk->id == count.chunk; };
    const auto found = std::find_if(held->chunks, held->chunks + held->chunkCount, isCount);
    if (found == held->chunks + held->chunkCount || (*found)->size < 4) return false;
    const u8* data = (*found)->data;
    *counted = cBuffer_GetIntLE(&data);
    return true;
  }
  return false;
}

// The lists among the items from `at` (`available` bytes of the image left)
// to where `end` bytes are left, walked at their declared sizes (the first
// `most` of them).
u32 listsAmong(const u8* at, u32 available, u32 end, u32 most) {
  u32 lists = 0;
  u32 left = available > end ? available - end : 0;
  for (u32 walked = 0; left >= 8 && walked < most; ++walked) {
    const ItemHeader item = headerAt(at, left);
    const uint64_t taken = paddedEnd(at, item, left);
    if (taken > left) break;
    if (item.isList) ++lists;
    at += taken;
    left -= static_cast<u32>(taken);
  }
  return lists;
}

// True when the frame's list holds as many lists as the chunk that counts
// them says (see countedLists): those read so far, the one being read
// among them, and those from `at` (that one's declared end, `available`
// bytes of the image left) to where `end` bytes are left, walked at their
// declared sizes; or, the collection's pool, as many as its table has
// entries (Frame::holdsAListPerEntry). Their sizes then hold every list
// counted: none of them took in a sibling.
bool heldAsCounted(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available,
                   u32 end) {
  if (frame.holdsAListPerEntry) return true;
  u32 counted = 0;
  return frame.list != nullptr && countedLists(layout, frame, &counted) &&
         uint64_t{frame.list->listCount} + listsAmong(at, available, end, kItemsWalked) >= counted;
}

// True when `frame`'s list or an ancestor exceeds the extent its pool table
// entry gives it by exactly `bytes` (Frame::beyondItsEntry): a list whose
// size grew by exactly the bytes of a tail beyond what the table gives it
// holds that tail as put in with the sizes fixed, not swallowed (a size
// damaged over the parent's items leaves the parent as the table gives it).
bool grewByBeyondItsEntry(const Frame& frame, u32 bytes) {
  for (const Frame* holder = &frame; holder != nullptr; holder = holder->parent) {
    if (holder->beyondItsEntry == bytes) return true;
  }
  return false;
}

// The swallowed tail rule. A list whose size agrees with its items may
// agree only because its size grew to take in its parent's items that
// follow it (a size doubled over a sibling of the same size, or set to the
// parent's or the image's end). Found once as the list at `at` (its items,
// with `available` bytes of the image left) is entered: the last of its
// items, walked at their declared sizes up to its declared end, are such a
// tail where each one cannot stand in the list and may stand in its parent,
// a parent of a known layout; and, unless the parent holds only lists (of
// which it may hold many of a type), is one the parent holds no other of,
// neither among the items read before the list (the list itself among
// them: a list of its own type inside it is a stray) nor among those from
// the list's declared end to the parent's end (`parentEnd`): a list of the
// collection's own, say, stands in the form itself. A parent that holds
// only lists, as many as the chunk that counts them says (the pool: as
// many as its table has entries), holds no tail (see heldAsCounted): a
// list of its lists' type inside one is a stray. Nor is a tail swallowed
// that was put in with the sizes fixed (see grewByBeyondItsEntry). A list
// that holds only chunks (a name list), or that stands in the form, takes
// in a tail of chunks alone only where the pool table tells that its
// parent keeps its size (see Frame::keepsItsEntry), or, in the form, where
// the tail holds a chunk the form cannot do without (its header or pool
// table, which it then lacks): elsewhere chunks put in at its end with the
// sizes fixed leave every size as its own size grown over its parent's
// last chunks would, and each is a stray of the list's (see isAStray),
// costing itself only, not a chunk its parent never held.
// The list ends where that tail begins, for its parent to read. The count
// of bytes left where the tail begins, or `declaredEnd` when there is none.
u32 swallowedTailFrom(const cRiffLayout& layout, const Frame& parent, const cDlsList* list,
                      const u8* at, u32 available, u32 declaredEnd, u32 parentEnd) {
  const u8* listEnd = at + (available - declaredEnd);
  if (!isKnownParent(layout, parent.type) ||
      (holds(layout.listsOnly, parent.type) &&
       heldAsCounted(layout, parent, listEnd, declaredEnd, parentEnd))) {
    return declaredEnd;
  }
  const auto parentsOwn = [&](const ItemHeader& item) {
    return !canStand(layout, list->type, item) && canStand(layout, parent.type, item) &&
           (holds(layout.listsOnly, parent.type) ||
            (!holdsOneLike(parent.list, item) &&
             !standsAmong(listEnd, declaredEnd, parentEnd, item)));
  };
  u32 tail = declaredEnd;
  bool tailHoldsAList = false, tailHoldsAFormChunk = false;
  for (u32 walked = 0; available > declaredEnd; ++walked) {
    const u32 left = available - declaredEnd;
    const ItemHeader item = headerAt(at, left);
    if (walked == kItemsWalked || !item.whole || item.bytes > left) return declaredEnd;
    if (!parentsOwn(item)) {
      tail = declaredEnd;
      tailHoldsAList = tailHoldsAFormChunk = false;
    } else {
      if (tail == declaredEnd) tail = available;
      tailHoldsAList = tailHoldsAList || item.isList;
      tailHoldsAFormChunk =
          tailHoldsAFormChunk || (!item.isList && holds(layout.formChunks, item.id));
    }
    const u32 taken = static_cast<u32>(paddedEnd(at, item, left));
    at += taken;
    available -= taken;
  }
  const bool standsInTheForm = parent.parent == nullptr;
  const bool readsAsChunksPutIn = (holds(layout.chunksOnly, list->type) || standsInTheForm) &&
                                  !tailHoldsAList && !(standsInTheForm && tailHoldsAFormChunk) &&
                                  !parent.keepsItsEntry;
  return tail != declaredEnd &&
                 (readsAsChunksPutIn || grewByBeyondItsEntry(parent, tail - declaredEnd))
             ? declaredEnd
             : tail;
}

// True when the reading of the frame's list, `remaining` bytes of the image
// left, has reached the swallowed tail (see swallowedTailFrom) its size took
// in, keeping to the walk that found it.
bool reachesASwallowedTail(const Frame& frame, u32 remaining) {
  return frame.agrees && frame.tailStart != frame.declaredEnd && remaining <= frame.tailStart;
}

// True when the items from `at` (`available` bytes of the image left),
// walked at their declared sizes, end exactly where `end` bytes are left,
// and so do the items of the last of them where it is a list, and of its
// own last list, down to the deepest: the list whose items they are agrees
// with them (see Frame::agrees). An item added with no size fixed to a
// list that stands last in its parent, and last in that one's, leaves them
// all short by as much, and each one's items but the deepest's end at its
// declared end: that list's walk past its end tells it. The walk goes no
// deeper than the reading may (kDeepestList): lists nested past that, a
// stray nested in lists of its own say, are never read, and the sizes
// walked down to there tell.
bool lastListsEndAt(const u8* at, u32 available, u32 end) {
  for (u32 depth = 0; depth < kDeepestList; ++depth) {
    const u8* last = nullptr;
    u32 lastAvailable = 0;
    for (u32 walked = 0; available > end; ++walked) {
      const ItemHeader item = headerAt(at, available - end);
      const uint64_t taken = paddedEnd(at, item, available - end);
      if (walked == kItemsWalked || !item.whole || taken > available - end) return false;
      last = at;
      lastAvailable = available;
      at += taken;
      available -= static_cast<u32>(taken);
    }
    const ItemHeader item = headerAt(last, last != nullptr ? lastAvailable : 0);
    if (available != end || !item.isList || item.bytes < 12) return available == end;
    at = last + 12;
    available = lastAvailable - 12;
    end = lastAvailable - static_cast<u32>(item.bytes);
  }
  return true;
}

// True when `holder` (NULL for none) holds a chunk of the id of the whole
// chunk at `at` whose data differ from that chunk's, among its first
// kItemsWalked chunks.
bool holdsOneUnlike(const cDlsList* holder, const u8* at, const ItemHeader& chunk) {
  if (holder == nullptr) return false;
  const u8* data = at + 8;
  const auto unlike = [&](const cDlsChunk* held) {
    return held->id == chunk.id &&
           (held->size != chunk.declared ||
            (held->size != 0 && std::memcmp(held->data, data, held->size) != 0));
  };
  return std::any_of(holder->chunks, holder->chunks + std::min(holder->chunkCount, kItemsWalked),
                     unlike);
}

// True when the root's declared end says nothing of its items: the form is
// declared to reach the image's end (a writer may fix the form's size and
// leave its lists' as they were).
bool endsAtTheImagesEnd(const Frame& holder) {
  return holder.parent == nullptr && holder.declaredEnd == 0;
}

// True when every ancestor of the frame's list is off by `by` bytes, as
// the list is: the items of each, from where the items of the one below
// end (the list's end at `at`, where `available` bytes of the image are
// left), walked at their declared sizes, end exactly that far past its
// declared end (before it where `by` is negative); and one of them ends
// elsewhere than the list, so that its items tell. An item put in with no
// size fixed leaves every ancestor short by its size, one deleted leaves
// them long by it. The root counts where the form is declared to end short
// of the image: a list that stands last in the instrument list, and that
// one last in its own, ends where they do, and the form's size, off by as
// much, is the one that tells.
bool everyAncestorOffBy(const Frame& frame, const u8* at, u32 available, int64_t by) {
  bool told = false;
  u32 from = available;
  for (const Frame* holder = frame.parent; holder != nullptr && !endsAtTheImagesEnd(*holder);
       holder = holder->parent) {
    const int64_t end = int64_t{holder->declaredEnd} - by;
    if (holder->inDoubt || end < 0 || end > from ||
        !itemsEndAt(at + (available - from), from, static_cast<u32>(end))) {
      return false;
    }
    told = told || end != from;
    from = static_cast<u32>(end);
  }
  return told;
}

// The left-out rule. An item deleted from a list with no size fixed leaves
// the list and every ancestor declared as many bytes longer than what they
// hold, so that an item of an ancestor's, standing after the list's own
// items, may run past its declared end or, shorter than the bytes lost, end
// before it, whether the list may hold one of its type or not (a list that
// cannot would pass it over). True when the whole item
// at `at` (`available` bytes of the image left, short of the frame's
// declared end) is that of the nearest ancestor declared to end elsewhere
// than the frame's list (those between lost as much), one it may stand in,
// and the ancestor's items from the item, walked at their declared sizes, end
// exactly as far before its declared end as the item stands before the
// frame's. An item that ends within the frame's list is the list's where
// the list's items from it end at its declared end: the list's size is
// then whole as far as it tells. Not in the root, whose end is the image's.
bool isAnAncestorsAfterALoss(const cRiffLayout& layout, const Frame& frame, const u8* at,
                             u32 available) {
  if (available <= frame.declaredEnd) return false;
  const u32 lost = available - frame.declaredEnd;
  const ItemHeader item = headerAt(at, available);
  const Frame* owner = frame.parent;
  while (owner != nullptr && owner->declaredEnd == frame.declaredEnd) owner = owner->parent;
  if (owner == nullptr || owner->parent == nullptr || owner->inDoubt ||
      !canStand(layout, owner->type, item)) {
    return false;
  }
  const uint64_t ownerEnd = uint64_t{owner->declaredEnd} + lost;
  if (ownerEnd >= available || !itemsEndAt(at, available, static_cast<u32>(ownerEnd))) {
    return false;
  }
  return item.bytes > lost || !itemsEndAt(at, available, frame.declaredEnd);
}

// The left-out rule where every ancestor of the frame's list but the root,
// not only the one the item at `at` stands in, is long by the bytes the
// list lost: the items of each, from the item on, end that far before its
// declared end.
bool isAnItemOfEveryAncestorAfterALoss(const cRiffLayout& layout, const Frame& frame, const u8* at,
                                       u32 available) {
  return frame.parent != nullptr && isAnAncestorsAfterALoss(layout, frame, at, available) &&
         everyAncestorOffBy(frame, at, available, -int64_t{available - frame.declaredEnd});
}

// The grown list rule. An item added to a list with no size fixed (a copy
// of one of its items, say) leaves the list and its ancestors too short for
// what they hold. True when the whole item at `at`, within `available`
// bytes, shows that the frame's list grew: the item is the list's own (of
// a type named as standing in it but not in its parent); it is followed by
// an item that may stand in the parent or by another of the list's own,
// so that the parent goes on after it; and the parent's items from it do
// not end at the parent's declared end (a parent whose size agrees with
// its items holds the item as a stray of its own); nor does the tail rule
// give it to the grandparent (leavesItsTailToItsParent: the parent's size
// is the one that is off, as after a deleted item), nor the left-out rule
// to an ancestor, every ancestor long by as much
// (isAnItemOfEveryAncestorAfterALoss: an item deleted before it). Nothing
// shows it where the parent's end is in doubt, in a pool read in order
// (where an item after a wave may be a wave whose header is damaged, which
// keeps its place), or in a parent of no known layout (a list read alone).
// Nor does a chunk of an id the list holds one of that differs: the list
// would hold two that differ, where the chunk put in after the list costs
// itself only (see roomOfAStrayInAShortList).
bool showsAGrownList(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available) {
  const Frame* parent = frame.parent;
  if (parent == nullptr || frame.inDoubt || parent->inDoubt || parent->keepsPlaces ||
      !isKnownParent(layout, parent->type) || !isTheListsOwn(layout, frame, at, available)) {
    return false;
  }
  const ItemHeader item = headerAt(at, available);
  if (!item.isList && holdsOneUnlike(frame.list, at, item)) return false;
  const u32 end = static_cast<u32>(paddedEnd(at, item, available));
  const u8* next = at + end;
  const u32 left = available - end;
  const ItemHeader following = headerAt(next, left);
  const bool parentGoesOn =
      following.whole && following.bytes <= left &&
      (canStand(layout, parent->type, following) || isTheListsOwn(layout, frame, next, left));
  // The root's end is the image's, not a declared one.
  const bool parentAgrees = parent->parent != nullptr && itemsEndAt(at, available, frame.parentEnd);
  const bool parentsTail =
      available > frame.parentEnd &&
      leavesItsTailToItsParent(layout, *parent, at, available, available - frame.parentEnd);
  return parentGoesOn && !parentAgrees && !parentsTail &&
         !isAnItemOfEveryAncestorAfterALoss(layout, *parent, at, available);
}

// The bytes of the image left after the frame's list's own items from `at`
// (`available` bytes of the image left), walked at their declared sizes.
u32 leftAfterTheListsOwn(const cRiffLayout& layout, const Frame& frame, const u8* at,
                         u32 available) {
  for (u32 walked = 0; walked < kItemsWalked && isTheListsOwn(layout, frame, at, available);
       ++walked) {
    const u32 end = static_cast<u32>(paddedEnd(at, headerAt(at, available), available));
    at += end;
    available -= end;
  }
  return available;
}

// The grown list rule where an item of the frame's list's own, read past
// the list's declared end, reaches past its parent's declared end too: an
// item added to the list with no size fixed leaves every ancestor short by
// as much. True when the list's own items from `at` (`available` bytes of
// the image left) and then the parent's items, walked at their declared
// sizes, end exactly as far past the parent's declared end as those own
// items reach past the list's.
bool parentShortByAsMuch(const cRiffLayout& layout, const Frame& frame, const u8* at,
                         u32 available) {
  const u32 left = leftAfterTheListsOwn(layout, frame, at, available);
  at += available - left;
  available = left;
  if (available >= frame.declaredEnd) return false;
  const u32 grownBy = frame.declaredEnd - available;
  return frame.parentEnd >= grownBy && itemsEndAt(at, available, frame.parentEnd - grownBy);
}

// True when the items from `at` (`available` bytes of the image left),
// walked at their declared sizes, each stand in the frame's list and end
// exactly where `end` bytes are left.
bool itemsStandUpTo(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available,
                    u32 end) {
  for (u32 walked = 0; available > end; ++walked) {
    const u32 left = available - end;
    const ItemHeader item = headerAt(at, left);
    const uint64_t taken = paddedEnd(at, item, left);
    if (walked == kItemsWalked || !item.whole || taken > left || (item.isList && item.bytes < 12) ||
        !canStand(layout, frame.type, item)) {
      return false;
    }
    at += taken;
    available -= static_cast<u32>(taken);
  }
  return available == end;
}

// The sizes a chunk's fields take or give (see cRiffLayout::fixedSizes and
// countedSizes): none where its kind has none.
struct FieldSizes {
  u32 sizes[2] = {};
  u32 count = 0;
};

// The size the fields of a counted chunk at `at` give, within `room` bytes
// from its header: its header's size and the items it counts; 0 where its
// header does not stand within them or gives less than the counted header.
uint64_t countedSizeOf(const cRiffCountedSize& counted, const u8* at, u32 room) {
  if (uint64_t{counted.countOffset} + 4 > counted.header || 8 + uint64_t{counted.header} > room) {
    return 0;
  }
  const u8* fields = at + 8;
  const u32 header = cBuffer_GetIntLE(&fields);
  fields = at + 8 + counted.countOffset;
  const u32 count = cBuffer_GetIntLE(&fields);
  return header < counted.header ? 0 : header + uint64_t{count} * counted.itemSize;
}

FieldSizes fieldSizesOf(const cRiffLayout& layout, const u8* at, const ItemHeader& item, u32 room) {
  FieldSizes own;
  for (const cRiffFixedSize& fixed : layout.fixedSizes) {
    if (fixed.id == item.id) own = {{fixed.size, fixed.longest}, 2};
  }
  for (const cRiffCountedSize& counted : layout.countedSizes) {
    const uint64_t size = counted.id == item.id ? countedSizeOf(counted, at, room) : 0;
    if (size != 0 && size <= room - 8) own = {{static_cast<u32>(size)}, 1};
  }
  return own;
}

// The fixed size rule. The size a chunk at `at` (`available` bytes of the
// image left, `limit` of them its list's) that stands in the frame's list
// is read at: its declared size, unless its fields take or give sizes
// (fieldSizesOf) it does not declare and the list is not in doubt; then
// the first of those sizes after which the items that follow, walked at
// their declared sizes, each stand in the list and end exactly at its
// declared end. A damaged size grew the chunk over those siblings, or
// shrank it into its own fields.
u32 sizeItsKindFixes(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available,
                     u32 limit, const ItemHeader& item) {
  if (!item.whole || item.isList || frame.inDoubt || available <= frame.declaredEnd ||
      available - frame.declaredEnd > limit) {
    return item.declared;
  }
  const u32 room = available - frame.declaredEnd;
  const FieldSizes own = fieldSizesOf(layout, at, item, room);
  const u32* sizes = own.sizes;
  if (std::find(sizes, sizes + own.count, item.declared) != sizes + own.count) return item.declared;
  for (const u32 size : std::span(sizes, own.count)) {
    ItemHeader atSize = item;
    atSize.declared = size;
    atSize.bytes = 8 + uint64_t{size};
    const uint64_t end = paddedEnd(at, atSize, room);
    if (end <= room && itemsStandUpTo(layout, frame, at + end, available - static_cast<u32>(end),
                                      frame.declaredEnd)) {
      return size;
    }
  }
  return item.declared;
}

// The put-in rule: an item put into the frame's list with no size fixed
// left the list and every ancestor short by its size. The bytes by
// which the list is short of its items: its items from `at` (`available`
// bytes of the image left, before the list's declared end), walked at
// their declared sizes up to the first that ends past that end and then
// over the list's own items after it, end that far past it, and so are
// every ancestor's (see everyAncestorOffBy). 0 when they do not, when
// the list is in doubt, when it is a pool or stands in one (the pool rules
// bound its waves), or when it is the root.
u32 shortOfItsItemsBy(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available) {
  const Frame* parent = frame.parent;
  if (parent == nullptr || frame.inDoubt || frame.type == layout.pool.parent ||
      hasAncestor(frame, layout.pool.parent)) {
    return 0;
  }
  for (u32 walked = 0; available > frame.declaredEnd; ++walked) {
    const ItemHeader item = headerAt(at, available);
    const uint64_t taken = paddedEnd(at, item, available);
    if (walked == kItemsWalked || !item.whole || taken > available) return 0;
    at += taken;
    available -= static_cast<u32>(taken);
  }
  const u32 left = leftAfterTheListsOwn(layout, frame, at, available);
  at += available - left;
  available = left;
  if (available >= frame.declaredEnd) return 0;
  const u32 shortBy = frame.declaredEnd - available;
  return everyAncestorOffBy(frame, at, available, shortBy) ? shortBy : 0;
}

// The put-in rule for strays, in a list short of its items (see
// shortOfItsItemsBy): a well-formed item that cannot stand in the list, of
// a chunk id or list type the layout places, that ends within the list's
// items (the `limit` bytes left of the list's declared end and the bytes
// the list is short by), is a stray put in with the items that left the
// list short: it costs itself only, passed over by its declared size, and
// the list's items after it are read on to where they end. The bytes the
// list's items take from the stray on; 0 when the item is no such stray.
u32 roomOfAStrayInAShortList(const cRiffLayout& layout, const Frame& frame, const u8* at,
                             u32 available, const ItemHeader& item, u32 limit) {
  if (frame.agrees || !item.whole ||
      !isPlacedAnywhere(placementsOf(layout, item.isList), item.id)) {
    return 0;
  }
  const u32 shortBy = shortOfItsItemsBy(layout, frame, at, available);
  const uint64_t room = std::min<uint64_t>(uint64_t{limit} + shortBy, available);
  return shortBy != 0 && paddedEnd(at, item, available) <= room ? static_cast<u32>(room) : 0;
}

// True when the end of the frame's list cuts the whole list at `at`
// (`available` bytes of the image left) `cut` bytes from its header on an
// item boundary of its own, the lists within holding the cut walked at
// their declared sizes, and its items from there, walked so to its end (the
// parent's walk from the frame's end, which is those items), hold one that
// cannot stand in the frame's parent: the parent's walk agrees with its
// items through the cut list's own, which stand in it only as strays the
// cut made, and one damaged size (the frame's) explains them. Were the
// list's own size the damaged one, grown past the frame's end, the items
// it took in there would be the parent's own, none a stray: that reading
// needs the strays put in besides.
bool cutLeavesStrays(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available,
                     u32 cut) {
  const ItemHeader list = headerAt(at, available);
  if (!list.isList || list.bytes > available || cut < 12 || cut >= list.bytes) return false;
  uint64_t from = 12;
  uint64_t end = list.bytes;
  for (u32 walked = 0; from != cut; ++walked) {
    const ItemHeader item = headerAt(at + from, static_cast<u32>(end - from));
    const uint64_t taken = paddedEnd(at + from, item, static_cast<u32>(end - from));
    if (walked == kItemsWalked || !item.whole || taken > end - from) return false;
    if (from + taken > cut) {
      // The cut falls within this item: a list holding it past its type.
      if (!item.isList || cut < from + 12) return false;
      end = from + item.bytes;
      from += 12;
      walked = 0;
    } else {
      from += taken;
    }
  }
  bool stray = false;
  for (u32 walked = 0; from < list.bytes; ++walked) {
    const u32 left = static_cast<u32>(list.bytes - from);
    const ItemHeader item = headerAt(at + from, left);
    const uint64_t taken = paddedEnd(at + from, item, left);
    if (walked == kItemsWalked || !item.whole || taken > left) return false;
    stray = stray || !canStand(layout, frame.parent->type, item);
    from += taken;
  }
  return stray;
}

// The short list rule. The bytes a list at the cursor that runs past the
// end of the frame's list takes when the frame's list's own size is the
// damaged one: the list ends within the parent, where the parent ends, or
// an item stands whole in the image that the parent or (by the grown list
// rule, showsAGrownList) the frame's list goes on with. An item added with
// no size fixed leaves every ancestor short by as much: a list running past
// its parent's end too ends within the nearest ancestor whose room holds
// it, where that one ends or goes on. 0 when the list's size is the damaged
// one, or the frame's is in doubt already; and when the frame's parent or
// an ancestor the list runs past or ends in agrees with its items (see
// Frame::agrees): walked at the declared sizes of the lists within, its
// items end at its end, which tells that those sizes are whole; unless that
// ancestor is the frame's parent, whose walk passes through the list's own
// items past the cut, one of them a stray there (cutLeavesStrays). A chunk's
// size is never taken over its list's: a chunk holds no items that would
// tell.
u32 roomOfAListPastAShortList(const Cursor& cursor, const Frame& frame, const ItemHeader& item) {
  const cRiffLayout& layout = cursor.rules.layout;
  if (frame.parent == nullptr || frame.inDoubt || !item.whole || !item.isList) return 0;
  const Frame* holder = frame.parent;
  u32 holderEnd = frame.parentEnd;
  while (*cursor.remaining > holderEnd && holder->parent != nullptr && !holder->inDoubt &&
         !holder->agrees &&
         paddedEnd(*cursor.at, item, *cursor.remaining - holderEnd) >
             *cursor.remaining - holderEnd) {
    holderEnd = holder->parentEnd;
    holder = holder->parent;
  }
  if (*cursor.remaining <= holderEnd) return 0;
  const bool agreementTells =
      holder->agrees &&
      (holder != frame.parent || !cutLeavesStrays(layout, frame, *cursor.at, *cursor.remaining,
                                                  *cursor.remaining - frame.declaredEnd));
  if (agreementTells) return 0;
  const u32 room = *cursor.remaining - holderEnd;
  const uint64_t end = paddedEnd(*cursor.at, item, room);
  if (end > room) return 0;
  const u32 taken = static_cast<u32>(end);
  const u8* after = *cursor.at + taken;
  const u32 beyond = *cursor.remaining - taken;
  const bool goesOn = taken == room || isMark(layout, *holder, after, beyond, Mark::Item) ||
                      (holder == frame.parent && showsAGrownList(layout, frame, after, beyond));
  return goesOn ? taken : 0;
}

bool readStandingItem(Slots<cDlsChunk>& chunks, Slots<cDlsList>& lists, Cursor& cursor,
                      const Frame& frame, const ItemHeader& item, u32 limit);

// True when a whole item that may stand in the frame's list or in one of
// its ancestors starts at `at` and ends within the `available` bytes.
bool standsInAnyAncestor(const cRiffLayout& layout, const Frame& frame, const u8* at,
                         u32 available) {
  const ItemHeader item = headerAt(at, available);
  if (!item.whole || item.bytes > available || (item.isList && item.bytes < 12)) return false;
  for (const Frame* holder = &frame; holder != nullptr; holder = holder->parent) {
    if (canStand(layout, holder->type, item)) return true;
  }
  return false;
}

// The nearest ancestor of a list whose room ends past where `available`
// bytes of the image are left, and where its room ends; the root where no
// other one's does.
struct Holder {
  const Frame* frame;
  u32 end;
};

Holder holderPast(const Frame& frame, u32 available) {
  Holder holder{frame.parent, frame.parentEnd};
  while (holder.frame->parent != nullptr && holder.end >= available) {
    holder = {holder.frame->parent, holder.frame->parentEnd};
  }
  return holder;
}

// True when the nearest ancestor of the frame's list whose room ends past
// where `available` bytes are left, other than the root (whose end is the
// image's), agrees with its items (see Frame::agrees): an item there stands
// in it by the sizes, as one of its own or its stray, and no list before it
// grew. An item added with no size fixed leaves that ancestor short too.
bool holdsWhatFollowsAsItsOwn(const Frame& frame, u32 available) {
  const Holder holder = holderPast(frame, available);
  return holder.frame->parent != nullptr && holder.frame->agrees;
}

// The grown chunk rule. The bytes a chunk at the cursor that reaches past
// the declared end of the frame's list (the `limit` bytes left of it, 0 when
// the chunk starts there) takes when the list's size is the damaged one: an
// item added to the list with no size fixed leaves the list and every
// ancestor short by as much, so that a later chunk straddles the list's
// declared end or follows it. The chunk is read whole when it ends within
// the image; what follows it is the image's end or a whole item that may
// stand in the list or an ancestor; no such item stands in an ancestor at
// the list's declared end (there, the chunk's own size is the damaged one,
// or the chunk is an ancestor's); and the items from the chunk's end,
// walked at their declared sizes, do not end at the declared end of the
// nearest ancestor that ends past the chunk's start (one whose size agrees
// with them holds a list whose own size shrank). The ancestors then read on
// by their own rules. 0 otherwise, when the list is in doubt already, when
// only the root ends past the chunk's start (its end is the image's, not a
// declared one), or when the chunk follows the list's declared end and the
// list holds one of its id that differs: it would leave the list holding
// two that differ, where the chunk put in after the list costs itself only
// (see roomOfAStrayInAShortList).
u32 roomOfAChunkAcrossAShortList(const Cursor& cursor, const Frame& frame, const ItemHeader& item,
                                 u32 limit) {
  const cRiffLayout& layout = cursor.rules.layout;
  const u8* at = *cursor.at;
  const u32 available = *cursor.remaining;
  if (frame.parent == nullptr || frame.inDoubt || !item.whole || item.isList || limit > available ||
      item.bytes > available) {
    return 0;
  }
  const u32 taken = static_cast<u32>(paddedEnd(at, item, available));
  if (taken <= limit || (limit == 0 && holdsOneUnlike(frame.list, at, item))) return 0;
  const Holder holder = holderPast(frame, available);
  if (holder.frame->parent == nullptr ||
      standsInAnyAncestor(layout, *frame.parent, at + limit, available - limit) ||
      itemsEndAt(at + taken, available - taken, holder.end)) {
    return 0;
  }
  const bool goesOn =
      taken == available || standsInAnyAncestor(layout, frame, at + taken, available - taken);
  return goesOn ? taken : 0;
}

// The put-in rule where the frame's list, and every ancestor with it, is
// short of its items (see shortOfItsItemsBy): the item at the cursor, which
// reaches past the list's declared end, is read whole when the image holds
// it. 0 otherwise.
u32 roomOfAnItemInAShortList(const Cursor& cursor, const Frame& frame, const ItemHeader& item) {
  const u8* at = *cursor.at;
  const u32 available = *cursor.remaining;
  if (!item.whole || item.bytes > available ||
      shortOfItsItemsBy(cursor.rules.layout, frame, at, available) == 0) {
    return 0;
  }
  return static_cast<u32>(paddedEnd(at, item, available));
}

// The bytes an item that stands in the frame's list and runs past its
// declared end (the `limit` bytes left of it) takes when the list's size is
// the damaged one: by the short list rule for a list, by the grown chunk
// rule for a chunk, by the put-in rule for either (every ancestor short by
// as much); 0 when the item's own size is the damaged one.
u32 roomPastAShortList(const Cursor& cursor, const Frame& frame, const ItemHeader& item,
                       u32 limit) {
  const u32 room = item.isList ? roomOfAListPastAShortList(cursor, frame, item)
                               : roomOfAChunkAcrossAShortList(cursor, frame, item, limit);
  return room != 0 ? room : roomOfAnItemInAShortList(cursor, frame, item);
}

// Reads on past the declared end of the frame's list, which the cursor has
// reached, while the next item shows the list grew (the grown list rule,
// showsAGrownList) and ends within its parent's declared end: where both
// end together, the next item is the grandparent's.
// The grown list rule where the list is its parent's last item, both
// declared to end where the cursor stands: the lists that may stand in the
// list and in none of its ancestors, whole in the image and each followed
// by an item that may stand in an ancestor or by the image's end, are the
// list's (an item added with no size fixed left both short). Not in the
// pool, nor in a list of the root, whose end is the image's, nor where the
// nearest ancestor ending past them agrees with its items
// (holdsWhatFollowsAsItsOwn): the sizes are whole, and a list there that
// cannot stand in that ancestor is its stray.
bool readGrownWithItsParent(Slots<cDlsChunk>& chunks, Slots<cDlsList>& lists, Cursor& cursor,
                            const Frame& frame) {
  const cRiffLayout& layout = cursor.rules.layout;
  if (frame.inDoubt || frame.parent == nullptr || frame.parent->parent == nullptr ||
      frame.parent->inDoubt || frame.keepsPlaces || frame.type == layout.pool.parent ||
      holdsWhatFollowsAsItsOwn(frame, *cursor.remaining)) {
    return true;
  }
  while (*cursor.remaining >= 12) {
    const ItemHeader item = headerAt(*cursor.at, *cursor.remaining);
    if (!item.isList || !canStand(layout, frame.type, item) ||
        standsInAnyAncestor(layout, *frame.parent, *cursor.at, *cursor.remaining) ||
        !isTheListsOwn(layout, frame, *cursor.at, *cursor.remaining)) {
      return true;
    }
    const u32 end = static_cast<u32>(paddedEnd(*cursor.at, item, *cursor.remaining));
    const u32 left = *cursor.remaining - end;
    if (left >= 8 && !standsInAnyAncestor(layout, *frame.parent, *cursor.at + end, left)) {
      return true;
    }
    if (!cursor.damage(cursor.rules.beyondEnd) ||
        !readStandingItem(chunks, lists, cursor, frame, item, end)) {
      return false;
    }
  }
  return true;
}

bool readGrownList(cDlsList* list, Cursor& cursor, const Frame& frame) {
  const u32 declaredEnd = frame.declaredEnd;
  // Fewer bytes than an item header's id and size left before the declared
  // end hold no item of the list's.
  if (*cursor.remaining >= uint64_t{declaredEnd} + 4) return true;
  Slots<cDlsChunk> chunks{&list->chunks, &list->chunkCount, list->chunkCount};
  Slots<cDlsList> lists{&list->lists, &list->listCount, list->listCount};
  if (*cursor.remaining > declaredEnd) {
    // An item whose header the declared end cuts is read whole where the
    // short list rule gives it room (every ancestor short by as much).
    const ItemHeader item = headerAt(*cursor.at, *cursor.remaining);
    const bool stands = canStand(cursor.rules.layout, frame.type, item);
    const u32 room =
        stands ? roomPastAShortList(cursor, frame, item, *cursor.remaining - declaredEnd) : 0;
    if (room != 0 && (!cursor.damage(cursor.rules.beyondEnd) ||
                      !readStandingItem(chunks, lists, cursor, frame, item, room))) {
      return false;
    }
  }
  // The chunks of the list's from its declared end on (or from the end of
  // one that straddled it) are read whole while the grown chunk rule gives
  // them room.
  while (*cursor.remaining <= declaredEnd) {
    const ItemHeader item = headerAt(*cursor.at, *cursor.remaining);
    const bool stands = canStand(cursor.rules.layout, frame.type, item);
    const u32 room = stands ? roomOfAChunkAcrossAShortList(cursor, frame, item, 0) : 0;
    if (room == 0) break;
    if (!cursor.damage(cursor.rules.beyondEnd) ||
        !readStandingItem(chunks, lists, cursor, frame, item, room)) {
      return false;
    }
  }
  if (declaredEnd == frame.parentEnd) return readGrownWithItsParent(chunks, lists, cursor, frame);
  if (declaredEnd < frame.parentEnd) return true;
  while (showsAGrownList(cursor.rules.layout, frame, *cursor.at, *cursor.remaining)) {
    const ItemHeader item = headerAt(*cursor.at, *cursor.remaining);
    const u32 end = static_cast<u32>(paddedEnd(*cursor.at, item, *cursor.remaining));
    // An item reaching past the parent's declared end tells a grown list
    // from a parent whose size grew no better than its type does, unless
    // the parent is short by as much.
    if (*cursor.remaining - end < frame.parentEnd &&
        !parentShortByAsMuch(cursor.rules.layout, frame, *cursor.at, *cursor.remaining)) {
      return true;
    }
    if (!cursor.damage(cursor.rules.beyondEnd) ||
        !readStandingItem(chunks, lists, cursor, frame, item, end)) {
      return false;
    }
  }
  return true;
}

bool isTheCollectionsPool(const cRiffLayout& layout, const Slots<cDlsList>& lists,
                          const Frame& parent);

// True when the collection's pool, its `limit` bytes at `at` (`available`
// bytes of the image left), walked at their declared sizes, holds a list
// for each entry of its table: walked once, as the pool is entered.
bool holdsAListPerEntry(const cRiffLayout& layout, const u8* at, u32 available, u32 limit) {
  return listsAmong(at, available, available - limit, UINT32_MAX) >= layout.entries.size();
}

// The bytes by which the list whose header stands whole at the cursor
// exceeds, padded, the extent its pool table entry gives it (see
// Frame::beyondItsEntry).
u32 beyondTheTablesExtent(const Cursor& cursor, const ItemHeader& header,
                          const ListExtent& extent) {
  if (extent.tableExtent == 0) return 0;
  const uint64_t padded = paddedEnd(*cursor.at, header, std::min(extent.room, *cursor.remaining));
  return padded > extent.tableExtent ? static_cast<u32>(padded - extent.tableExtent) : 0;
}

// Moves over the bytes between the cursor and a position `gap` bytes on: a
// stretch passed over, or a pad byte.
bool passOverGap(Cursor& cursor, u32 gap) {
  if (gap == 0 || (gap == 1 && **cursor.at == 0)) {
    cursor.skip(gap);
    return true;
  }
  if (!cursor.damage(cursor.rules.beyondEnd)) return false;
  cursor.passOver(gap);
  return true;
}

// The stretch rule: fewer bytes than an item header left between where a
// list's items stop and its declared end, in a list not in doubt whose
// parent agrees with its items (its end stands where it declares), are the
// list's: a chunk of it shrunk left them, and they are passed over. Its
// parent's next item stands at its declared end.
bool passOverAStretchTooShort(Cursor& cursor, const Frame& frame) {
  const u32 left = *cursor.remaining - std::min(frame.declaredEnd, *cursor.remaining);
  if (left == 0 || left >= 8 || frame.inDoubt || !frame.parent->agrees) return true;
  return passOverGap(cursor, left);
}

// Gives a list read over the whole of its declared extent (`taken` bytes
// from its header, a pad byte after it or not), in a parent that agrees with its items,
// the size its items take as read: the parent's walk confirms its size, so
// the items passed over inside it are removed, not a size mended.
void keepAConfirmedSize(cDlsList* list, const Frame& parent, const ItemHeader& header, u32 taken) {
  if (!parent.agrees || taken < header.bytes || taken > header.bytes + 1) return;
  list->size = static_cast<u32>(std::min<uint64_t>(cDlsTree_BytesHeld(list) + 8, UINT32_MAX));
}

// Reads a list whose header stands whole at the cursor, its items reaching
// as far as `extent` says.
bool readBoundedList(Slots<cDlsList>& lists, Cursor& cursor, const ItemHeader& header,
                     const ListExtent& extent, const Frame& parent) {
  const cRiffRules& rules = cursor.rules;
  const u32 depth = parent.depth + 1;
  if (depth > kDeepestList) return cursor.fail(rules.tooDeep);
  if (extent.inDoubt && !cursor.damage(rules.beyondEnd)) return false;
  if (header.declared < 4 && cursor.strict) return cursor.fail(rules.beyondEnd);
  cDlsList* list = appendRecord(lists, cDls_NewList);
  if (list == nullptr) return cursor.fail(rules.noMemory);
  const u32 start = *cursor.remaining;
  const u32 parentEnd = *cursor.remaining - std::min(extent.room, *cursor.remaining);
  const u32 beyondItsEntry = beyondTheTablesExtent(cursor, header, extent);
  cursor.skip(8);
  cursor.take(4);
  list->type = cBuffer_GetIntBE(cursor.at);
  list->size = header.declared + 8;
  const u32 declaredItems = header.declared >= 4 ? header.declared - 4 : 0;
  const u32 declaredEnd = *cursor.remaining - std::min(declaredItems, *cursor.remaining);
  const bool atEntries = isTheCollectionsPool(rules.layout, lists, parent);
  const u32 owed = std::min(extent.owed, *cursor.remaining);
  const bool agrees = !extent.inDoubt && lastListsEndAt(*cursor.at, *cursor.remaining, declaredEnd);
  const u32 tailStart = agrees ? swallowedTailFrom(rules.layout, parent, list, *cursor.at,
                                                   *cursor.remaining, declaredEnd, parentEnd)
                               : declaredEnd;
  Frame frame{list->type,
              depth,
              extent.inDoubt,
              agrees,
              extent.endsAtDeclaredEnd,
              declaredEnd,
              tailStart,
              parentEnd,
              &parent,
              !atEntries && list->type == rules.layout.pool.parent,
              atEntries && holdsAListPerEntry(rules.layout, *cursor.at, *cursor.remaining, owed),
              beyondItsEntry,
              extent.tableExtent != 0 && beyondItsEntry == 0,
              list};
  const bool read = atEntries ? readAtEntries(list, cursor, owed, frame)
                              : readBoundedItems(list, cursor, extent.owed, frame);
  const bool whole =
      read && readGrownList(list, cursor, frame) && passOverAStretchTooShort(cursor, frame);
  keepAConfirmedSize(list, parent, header, start - *cursor.remaining);
  return whole || !cursor.strict;
}

// Reads a list whose extent its siblings' headers found (see
// extentFoundByHeaders) up to where the next one stands, in doubt, and notes
// it as resized by the bytes it was found longer or shorter than declared.
bool readResizedList(Slots<cDlsList>& lists, Cursor& cursor, const Frame& frame,
                     const ItemHeader& item, const FoundExtent& found) {
  if (!cursor.damage(cursor.rules.beyondEnd)) return false;
  const u32 start = *cursor.remaining;
  const auto bytes = static_cast<u32>(found.bytes);  // found within the parent
  const ListExtent extent{bytes - 12, true, false, bytes, 0};
  if (!readBoundedList(lists, cursor, item, extent, frame)) return false;
  cursor.noteResized((*lists.items)[*lists.count - 1], found.by);
  return passOverGap(cursor, bytes - std::min(bytes, start - *cursor.remaining));
}

// A wave read at a pool table entry, `bound` bytes (at least 12) before the
// next wave at an entry or the pool's end, given `tableExtent` by the table
// (see ListExtent). It is whole when its declared end
// is the bound but for a pad byte, or where a list that may stand in the
// pool begins (a wave no entry claims, read after it). Otherwise it is in
// doubt: declared too long, it ends at the bound; too short, it ends at its
// declared end unless an item reaches past it, and then it reads on to the
// bound.
ListExtent extentAtEntry(const Cursor& cursor, const Frame& pool, const ItemHeader& header,
                         u32 bound, u32 tableExtent) {
  ListExtent extent{bound - 12, true, header.bytes < bound, bound, tableExtent};
  if (tableExtent != 0 && tableExtent < bound &&
      paddedEnd(*cursor.at, header, bound) == tableExtent) {
    // The table gives it the extent it declares, though no wave stands
    // there now: the damage that hid the next one ends at its declared end.
    extent = extentWithin(header, tableExtent);
    extent.tableExtent = tableExtent;
  } else if (header.bytes <= bound) {
    const u32 end = static_cast<u32>(paddedEnd(*cursor.at, header, bound));
    if (bound - header.bytes <= 1 ||
        isMark(cursor.rules.layout, pool, *cursor.at + end, bound - end, Mark::List)) {
      extent = extentWithin(header, bound);
      extent.tableExtent = tableExtent;
    }
  }
  return extent;
}

// True when the list is the collection's own pool: the first list of the
// pool's type in the root (the last of the array), and the layout gives
// the entries of a pool table.
bool isTheCollectionsPool(const cRiffLayout& layout, const Slots<cDlsList>& lists,
                          const Frame& parent) {
  const cDlsList* last = (*lists.items)[*lists.count - 1];
  const bool noTable = layout.entries.empty() && layout.entriesTheSizeHolds.empty();
  if (parent.parent != nullptr || noTable || last->type != layout.pool.parent) {
    return false;
  }
  for (u32 i = 0; i + 1 < *lists.count; ++i) {
    if ((*lists.items)[i]->type == last->type) return false;
  }
  return true;
}

// The index of no list.
constexpr u32 kNoList = UINT32_MAX;

// The collection's pool, from the first byte after its type, under the
// layout that says what stands in it.
struct PoolBytes {
  const u8* at;
  u32 limit;
  const cRiffLayout& layout;
};

// True when the item is a list that may stand in the pool: a wave, or a
// list of a type read nowhere else.
bool standsInThePool(const cRiffLayout& layout, const ItemHeader& item) {
  return item.isList && canStand(layout, layout.pool.parent, item);
}

// A list that may stand in the pool, whose header stands whole at a start:
// its padded end as its siblings' headers find it (see
// extentFoundByHeaders), 0 where none stands there, and the bytes by which
// that differs from its declared extent.
struct WaveAt {
  uint64_t end = 0;
  int64_t by = 0;
};

WaveAt waveAt(const PoolBytes& pool, int64_t start) {
  if (start < 0 || pool.limit < 12 || start > pool.limit - 12) return {};
  const u32 room = pool.limit - static_cast<u32>(start);
  const u8* at = pool.at + start;
  const ItemHeader child = headerAt(at, room);
  if (!standsInThePool(pool.layout, child)) return {};
  const FoundExtent found =
      extentFoundByHeaders(pool.layout, pool.layout.pool.parent, at, room, room);
  return {static_cast<uint64_t>(start) + found.bytes, found.by};
}

// The padded end of the wave at `start` (see WaveAt); 0 when none stands there.
uint64_t waveEndAt(const PoolBytes& pool, int64_t start) { return waveAt(pool, start).end; }

// The most whole items passed over from a position to the next wave start,
// so that looking for an amount stays linear in the entries.
constexpr u32 kItemsToAWave = 4;

// The start of the first wave at or after `from` in the pool read in order
// by the items' declared sizes; -1 for none.
int64_t nextWaveFrom(const PoolBytes& pool, uint64_t from) {
  for (u32 items = 0; items <= kItemsToAWave && from + 8 <= pool.limit; ++items) {
    if (waveEndAt(pool, static_cast<int64_t>(from)) != 0) return static_cast<int64_t>(from);
    const u32 room = pool.limit - static_cast<u32>(from);
    const ItemHeader item = headerAt(pool.at + from, room);
    if (!readsAsCode(item.id)) return -1;
    from += paddedEnd(pool.at + from, item, room);
  }
  return -1;
}

// Where the items of the wave at `start`, padded end `end`, stop as the
// pool read in order finds them: its declared end, unless its items,
// walked at their declared sizes within the pool, straddle it; then the
// end of the item that does (an item put into the wave with no size fixed
// leaves it short of its items by that item's size, and every entry past
// it off by as much). A wave never holds a wave: a wave met among its
// items begins the next one, where the wave's items end (an item cut out
// of the wave with no size fixed leaves it long by that item's size, and
// every entry past it that much past its wave's start).
uint64_t itemsEndOfWave(const PoolBytes& pool, u32 start, uint64_t end) {
  uint64_t at = uint64_t{start} + 12;
  for (u32 walked = 0; at < end && walked < kItemsWalked && at + 8 <= pool.limit; ++walked) {
    const u32 room = pool.limit - static_cast<u32>(at);
    const ItemHeader item = headerAt(pool.at + at, room);
    if (item.isList && item.id == pool.layout.pool.child &&
        waveEndAt(pool, static_cast<int64_t>(at)) != 0) {
      return at;
    }
    const uint64_t taken = paddedEnd(pool.at + at, item, room);
    if (!readsAsCode(item.id) || taken > room) return end;
    at += taken;
  }
  return at > end ? at : end;
}

// What the pool table tells of an entry read with an amount added to its
// offset. The spacing from an entry to the next one (in the order of the
// offsets) is the extent the table gives its wave, where it is no more than
// the pool holds; an entry whose next one lies further on (at the same
// amount) is told as the last. A next entry just past the pool's end (the
// wave between deleted) still tells against a wave of another extent.
enum class Told : u8 {
  // It lands on no wave, or on one whose extent (padded size) is not the
  // spacing to the next entry.
  Against,
  // It lands on a wave the table gives no extent for: the last entry's,
  // not ending at the pool's end, or one at whose end the next entry finds
  // no wave.
  Nothing,
  // The wave's extent is the spacing to the next entry, which lands there,
  // at the same amount, on the next wave or at the pool's end; the last
  // entry's wave ends at the pool's end (see endsThePool).
  Confirmed,
};

// An entry read with `amount` added to its offset.
struct Reading {
  int64_t amount = 0;
  u32 at = kNoList;  // the start of the wave it lands on, or kNoList
  uint64_t end = 0;  // the wave's padded end
  Told told = Told::Against;
  // The bytes its wave was found longer (or shorter) than it declares (see
  // WaveAt): the entries after it are off by as much more.
  int64_t by = 0;
  // The entry before or after it (in the order of the offsets) is read at
  // the amount its run reaches there, on the wave before or after its own.
  bool inARun = false;

  // The amount the entry after it is read at in its run.
  int64_t amountAfter() const { return amount + by; }
};

// The entries of one offset.
struct Group {
  u32 offset;  // from the first byte after the pool's type
  u32 first;   // its first entry in Entries::byOffset
  u32 count;
  Reading reading;
  u32 wave;  // the index in the pool of the wave at its reading, or kNoList
};

// A pool table's entries being matched with the waves of the pool.
struct Entries {
  std::span<const u32> offsets;
  u32* byOffset;  // the entries in the order of their offsets, then of their indexes
  Group* groups;  // in the order of their offsets
  u32 groupCount;
  u32* byPlace;  // the groups that land, in the order of the starts they land on
  u32 placedCount;
  u32* waveOf;  // per entry: the index of its wave in the pool, or kNoList
};

// Sorts the entries by offset into groups of one offset each.
void groupByOffset(Entries& entries) {
  const std::span<const u32> offsets = entries.offsets;
  const u32 count = static_cast<u32>(offsets.size());
  for (u32 e = 0; e < count; ++e) {
    entries.byOffset[e] = e;
    entries.waveOf[e] = kNoList;
  }
  std::sort(entries.byOffset, entries.byOffset + count, [offsets](u32 a, u32 b) {
    return offsets[a] != offsets[b] ? offsets[a] < offsets[b] : a < b;
  });
  entries.groupCount = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 offset = offsets[entries.byOffset[i]];
    Group* last = entries.groupCount == 0 ? nullptr : &entries.groups[entries.groupCount - 1];
    if (last != nullptr && last->offset == offset) {
      ++last->count;
    } else {
      entries.groups[entries.groupCount++] = {offset, i, 1, {}, kNoList};
    }
  }
}

// True when the items from `from` to the pool's end, walked at their
// declared sizes, hold no wave and the last of them reaches past that end:
// an item of the pool's parent follows a pool declared longer than its
// items.
bool itemsStraddleThePoolsEnd(const PoolBytes& pool, uint64_t from) {
  for (u32 walked = 0; from < pool.limit && walked < kItemsWalked; ++walked) {
    if (from + 8 > pool.limit || waveEndAt(pool, static_cast<int64_t>(from)) != 0) return false;
    const u32 room = pool.limit - static_cast<u32>(from);
    const ItemHeader item = headerAt(pool.at + from, room);
    if (!readsAsCode(item.id)) return false;
    const uint64_t taken = paddedEnd(pool.at + from, item, room);
    if (taken > room) return true;
    from += taken;
  }
  return false;
}

// True when a wave ending at `end`, read at `amount`, is the pool's last:
// it ends at the pool's end, or as far past it as the amount (bytes put in
// with no size fixed before it leave the pool short by as much; bytes cut
// out, a negative amount, leave it long by as much, its items followed by
// its parent's: itemsStraddleThePoolsEnd).
bool endsThePool(const PoolBytes& pool, uint64_t end, int64_t amount) {
  if (end == pool.limit) return true;
  if (amount > 0) return end == pool.limit + static_cast<uint64_t>(amount);
  return amount < 0 && static_cast<int64_t>(end) == int64_t{pool.limit} + amount &&
         itemsStraddleThePoolsEnd(pool, end);
}

// The waves standing one after another from the pool's start, walked at
// the items' declared sizes up to the first item that does not read.
struct WavesInOrder {
  u32 count;       // the waves walked
  int64_t stopAt;  // the start of the wave the walk stopped at, or -1
};

// Walks the waves in order (see WavesInOrder), stopping at the start of the
// one at position `stop` among them.
WavesInOrder walkWavesInOrder(const PoolBytes& pool, u32 stop) {
  u32 waves = 0;
  uint64_t from = 0;
  while (from + 8 <= pool.limit) {
    const uint64_t end = waveEndAt(pool, static_cast<int64_t>(from));
    if (end != 0) {
      if (waves == stop) return {waves, static_cast<int64_t>(from)};
      ++waves;
      from = end;
      continue;
    }
    const u32 room = pool.limit - static_cast<u32>(from);
    const ItemHeader item = headerAt(pool.at + from, room);
    if (!readsAsCode(item.id)) break;
    from += paddedEnd(pool.at + from, item, room);
  }
  return {waves, -1};
}

u32 wavesInOrder(const PoolBytes& pool) { return walkWavesInOrder(pool, kNoList).count; }

// True when the wave at `position` among the waves in order starts at `offset`.
bool isWaveInOrderAt(const PoolBytes& pool, u32 position, uint64_t offset) {
  return walkWavesInOrder(pool, position).stopAt == static_cast<int64_t>(offset);
}

// The entries the pool table's chunk holds by its size, or those it counts
// where the layout gives no others.
std::span<const u32> entriesHeld(const cRiffLayout& layout) {
  return layout.entriesTheSizeHolds.size() > layout.entries.size() ? layout.entriesTheSizeHolds
                                                                   : layout.entries;
}

// The cut count rule: true when `entries`, grouped, are every entry the
// pool table's chunk holds by its size, more than its count gives, the pool
// holds, in order, a wave for each of them, and each entry past the count
// lands on a wave start: alone there, or on the wave at its own position in
// the pool, which a table written in the pool's order gives it (an entry
// within the count landing there too was moved off its own). The sizes
// agree with those entries, and the count is the damaged field.
bool entriesPastACutCount(const PoolBytes& pool, const Entries& entries) {
  const size_t counted = pool.layout.entries.size();
  const size_t held = entries.offsets.size();
  if (held != pool.layout.entriesTheSizeHolds.size() || held <= counted ||
      wavesInOrder(pool) != held) {
    return false;
  }
  for (u32 g = 0; g < entries.groupCount; ++g) {
    const Group& group = entries.groups[g];
    const bool landsOnAWave = waveEndAt(pool, group.offset) != 0;
    for (u32 k = group.first; k < group.first + group.count; ++k) {
      const u32 entry = entries.byOffset[k];
      if (entry < counted) continue;
      const bool itsOwn = group.count == 1 || isWaveInOrderAt(pool, entry, group.offset);
      if (!landsOnAWave || !itsOwn) return false;
    }
  }
  return true;
}

// The fewest waves the pool holds where the entries read at `amount` and
// no wave was deleted: one for every offset, and one more at a positive
// amount, which only waves put in before the entries it moves can be.
u32 wavesWithNoneDeleted(const Entries& entries, int64_t amount) {
  return entries.groupCount + (amount > 0 ? 1 : 0);
}

// True when group `next`, read at `amount`, is the last offset and stands
// alone within the pool's last wave, ending at `end`, on no wave. Waves
// inserted move the waves after them further on, never one onto an offset
// before them; where the pool holds every wave the amount tells of (see
// wavesWithNoneDeleted), none was deleted either, which would have moved
// the last offset there: damage to its entry did, and it tells nothing of
// that wave's extent. A negative amount tells of waves deleted.
bool isStrayInTheLastWave(const PoolBytes& pool, const Entries& entries, u32 next, int64_t amount,
                          uint64_t end) {
  const int64_t at = int64_t{entries.groups[next].offset} + amount;
  return amount >= 0 && next + 1 == entries.groupCount && end == pool.limit &&
         at < static_cast<int64_t>(end) && waveEndAt(pool, at) == 0 &&
         wavesInOrder(pool) >= wavesWithNoneDeleted(entries, amount);
}

// True when group g, read at `amount`, lands on a wave whose declared
// extent the next group's offset confirms at that amount, or g is the last.
bool landsWithItsSpacing(const PoolBytes& pool, const Entries& entries, u32 g, int64_t amount) {
  const WaveAt wave = waveAt(pool, int64_t{entries.groups[g].offset} + amount);
  if (wave.end == 0) return false;
  return g + 1 == entries.groupCount ||
         int64_t{entries.groups[g + 1].offset} + amount == static_cast<int64_t>(wave.end) - wave.by;
}

// True when the group after the next one, read at `amount`, stands before
// `end`: within a wave that would take it in.
bool takesInALaterEntry(const Entries& entries, u32 g, int64_t amount, uint64_t end) {
  return g + 2 < entries.groupCount &&
         int64_t{entries.groups[g + 2].offset} + amount < static_cast<int64_t>(end);
}

// The wave group g lands on read at `amount` (see WaveAt). A wave found
// longer than it declares (bytes put into it) is so only where the next
// group, read that much further on, lands on a wave its own next group
// confirms, and the group after the next one does not stand within it:
// else its declared end is where its damage ends (its tail and the next
// waves' headers written over, say), and it is read as it declares.
WaveAt foundWaveOf(const PoolBytes& pool, const Entries& entries, u32 g, int64_t amount) {
  WaveAt wave = waveAt(pool, int64_t{entries.groups[g].offset} + amount);
  if (wave.by > 0 && g + 1 < entries.groupCount &&
      (takesInALaterEntry(entries, g, amount, wave.end) ||
       !landsWithItsSpacing(pool, entries, g + 1, amount + wave.by))) {
    wave.end -= static_cast<uint64_t>(wave.by);
    wave.by = 0;
  }
  return wave;
}

// The reading of group g with `amount` added to its offset.
Reading readingOf(const PoolBytes& pool, const Entries& entries, u32 g, int64_t amount) {
  Reading reading;
  reading.amount = amount;
  const int64_t start = int64_t{entries.groups[g].offset} + amount;
  const WaveAt wave = foundWaveOf(pool, entries, g, amount);
  const uint64_t end = wave.end;
  if (end == 0) return reading;
  reading.at = static_cast<u32>(start);
  reading.end = end;
  reading.by = wave.by;
  u32 next = g + 1;
  if (next < entries.groupCount && isStrayInTheLastWave(pool, entries, next, amount, end)) ++next;
  const bool last = next == entries.groupCount ||
                    int64_t{entries.groups[next].offset} + amount - start > int64_t{pool.limit};
  // The table spaces its entries by the extents the waves declare.
  const int64_t declaredEnd = static_cast<int64_t>(end) - wave.by;
  if (last) {
    reading.told = endsThePool(pool, end, amount) ? Told::Confirmed : Told::Nothing;
  } else if (int64_t{entries.groups[next].offset} + amount != declaredEnd) {
    reading.told = Told::Against;
  } else {
    const bool nextStands = end == pool.limit || waveEndAt(pool, static_cast<int64_t>(end)) != 0;
    reading.told = nextStands ? Told::Confirmed : Told::Nothing;
  }
  return reading;
}

// How far a run of entries at an amount must go on for the amount to tell.
enum class RunOf : u8 {
  // The entry and the next one land on wave starts one after the other:
  // enough past a wave that grew or shrank, which moves no other wave.
  TwoEntries,
  // The next entry's reading is confirmed too: whole waves put in or taken
  // out, whose size could bring two entries onto waves by chance.
  ThreeEntries,
};

// True when group g read at `amount` (not its own offset) begins a run of
// entries on wave starts: the table confirms its reading at the amount (the
// next group lands there on the next wave, or g is the last), and the next
// group's where the run must hold three entries, but not the next group's
// at its own offset (the table's own reading does not go on there).
bool beginsARun(const PoolBytes& pool, const Entries& entries, u32 g, int64_t amount,
                RunOf run = RunOf::ThreeEntries) {
  const Reading reading = readingOf(pool, entries, g, amount);
  if (amount == 0 || reading.told != Told::Confirmed) return false;
  return g + 1 == entries.groupCount ||
         ((run == RunOf::TwoEntries ||
           readingOf(pool, entries, g + 1, reading.amountAfter()).told == Told::Confirmed) &&
          readingOf(pool, entries, g + 1, 0).told != Told::Confirmed);
}

// True when whole waves, one after another, stand from `start` to `end`.
bool wavesSpan(const PoolBytes& pool, uint64_t start, uint64_t end) {
  while (start < end) {
    const uint64_t next = waveEndAt(pool, static_cast<int64_t>(start));
    if (next == 0) return false;
    start = next;
  }
  return start == end;
}

// True when whole items of the pool, waves or others, stand one after
// another from `start` to `end`.
bool itemsSpan(const PoolBytes& pool, uint64_t start, uint64_t end) {
  while (start < end && start + 8 <= pool.limit) {
    const u32 room = pool.limit - static_cast<u32>(start);
    const ItemHeader item = headerAt(pool.at + start, room);
    const uint64_t taken = paddedEnd(pool.at + start, item, room);
    if (!readsAsCode(item.id) || taken > room) return false;
    start += taken;
  }
  return start == end;
}

// The fewest bytes whole waves take: a list's header and type.
constexpr int64_t kSmallestWave = 12;

// True when whole waves put in or taken out explain group j's entries being
// `amount` bytes off their waves: items put in at its offset (waves, or
// others passed over) stand over the amount's bytes from there; the first wave taken out, where its
// entries now land, had an entry of its own, and the pool holds fewer waves than the table has
// offsets.
bool wholeWavesExplain(const PoolBytes& pool, const Entries& entries, u32 j, int64_t amount) {
  if (amount > -kSmallestWave && amount < kSmallestWave) return false;
  const int64_t offset = entries.groups[j].offset;
  if (amount > 0) return itemsSpan(pool, static_cast<uint64_t>(offset), offset + amount);
  const Group* start = entries.groups;
  const Group* end = start + j;
  const Group* first =
      std::lower_bound(start, end, offset + amount,
                       [](const Group& group, int64_t at) { return int64_t{group.offset} < at; });
  return first != end && int64_t{first->offset} == offset + amount &&
         wavesInOrder(pool) < entries.groupCount;
}

// A wave start an amount may bring an entry to; one after a wave inserted
// brings it only further on.
struct Target {
  int64_t at;  // -1 for none
  bool onlyFurtherOn;
  // It starts where the wave before it ends, that of the entry before the
  // one it brings: that wave grew or shrank by the amount.
  bool afterAResizedWave;
};

// The start of the wave that follows, with nothing between, the wave group
// j - 1 lands on at its own offset, whatever extent the table gives that
// one (it may have grown or shrunk since); -1 for none.
int64_t waveAfterTheOneBefore(const PoolBytes& pool, const Entries& entries, u32 j) {
  if (j == 0) return -1;
  const uint64_t end = waveEndAt(pool, entries.groups[j - 1].offset);
  return end != 0 && waveEndAt(pool, static_cast<int64_t>(end)) != 0 ? static_cast<int64_t>(end)
                                                                     : -1;
}

// True when no group past j that lands on a wave start at its own offset
// lands on none at `amount`: a wave that grew or shrank moves every entry
// past it.
bool movesEveryEntryPast(const PoolBytes& pool, const Entries& entries, u32 j, int64_t amount) {
  for (u32 h = j + 1; h < entries.groupCount; ++h) {
    const int64_t own = entries.groups[h].offset;
    if (waveEndAt(pool, own) != 0 && waveEndAt(pool, own + amount) == 0) return false;
  }
  return true;
}

// Looks for the amount at which the entries go on past group g, whose reading
// the table tells against: the amount that tells and brings g, or one of the
// two groups after it (an entry whose wave was deleted comes before), to a
// wave start near the `anchor` (the end of the last wave an entry landed on,
// that of group g - 1 where `anchorEndsTheOneBefore`): the wave there or
// after it, the one after that (a wave inserted there, which moved the
// entries after it further on: it brings none back), the wave of the entry
// `before` (one of its neighbours deleted), or the wave after the one the
// group before lands on at its own offset (that one grew or shrank, so the
// table tells against it). On success `amount` and the group `from` which it
// holds are set.
bool amountNearby(const PoolBytes& pool, const Entries& entries, u32 g, u32 before, uint64_t anchor,
                  bool anchorEndsTheOneBefore, int64_t* amount, u32* from) {
  const int64_t next = nextWaveFrom(pool, anchor);
  const int64_t afterNext = next < 0 ? -1 : nextWaveFrom(pool, waveEndAt(pool, next));
  for (u32 j = g; j < entries.groupCount && j <= g + 2; ++j) {
    const Target targets[] = {{next, false, j == g && anchorEndsTheOneBefore},
                              {afterNext, true, false},
                              {before == kNoList ? -1 : int64_t{before}, false, false},
                              {waveAfterTheOneBefore(pool, entries, j), false, true}};
    for (const Target& target : targets) {
      const int64_t candidate = target.at - int64_t{entries.groups[j].offset};
      if (target.at < 0 || (candidate <= 0 && target.onlyFurtherOn)) continue;
      // The amount tells where the wave before grew or shrank by it, moving
      // every entry past it, or whole waves put in or taken out explain it;
      // a run from the first group has no wave before it.
      // The run is weighed first: every entry past it is looked at only
      // where it holds.
      const bool resized = target.afterAResizedWave &&
                           beginsARun(pool, entries, j, candidate, RunOf::TwoEntries) &&
                           movesEveryEntryPast(pool, entries, j, candidate);
      if (resized || (beginsARun(pool, entries, j, candidate, RunOf::ThreeEntries) &&
                      wholeWavesExplain(pool, entries, j, candidate))) {
        *amount = candidate;
        *from = j;
        return true;
      }
    }
  }
  return false;
}

// True when the reading lands on the wave the next group's own offset
// lands on and the table confirms there, and the run cannot go on past it
// (the table does not confirm the next group at the reading's amount):
// that wave is the next entry's.
bool isTheNextOnesOwn(const PoolBytes& pool, const Entries& entries, u32 g,
                      const Reading& reading) {
  if (g + 1 == entries.groupCount) return false;
  const Reading next = readingOf(pool, entries, g + 1, 0);
  return next.told == Told::Confirmed && next.at == reading.at &&
         readingOf(pool, entries, g + 1, reading.amountAfter()).told != Told::Confirmed;
}

// Marks the readings that stand in a run: the group before or after reads
// at the same amount on the wave that ends where this one starts, or starts
// where it ends.
void markRuns(Entries& entries) {
  for (u32 g = 0; g < entries.groupCount; ++g) {
    Reading& reading = entries.groups[g].reading;
    const auto adjoins = [&reading](const Reading& first, const Reading& second) {
      return first.at != kNoList && second.at != kNoList && first.amountAfter() == second.amount &&
             first.end == second.at;
    };
    reading.inARun =
        (g > 0 && adjoins(entries.groups[g - 1].reading, reading)) ||
        (g + 1 < entries.groupCount && adjoins(reading, entries.groups[g + 1].reading));
  }
}

// A run of entries the sizes tell the amount of: from group `from` on, read
// at `amount`; kNoList for none.
struct GrownRun {
  u32 from = kNoList;
  int64_t amount = 0;
};

// The bytes the frame's pool, its `limit` bytes at `at` (`available` bytes
// of the image left), grew by where waves were put in with no size fixed,
// leaving every ancestor short by as much: its items, walked at their
// declared sizes, end as far past its declared end as its parent's declared
// end lies before the end of the parent's room, and the parent's items from
// there end at that room's end. The items walked past the pool's declared
// end are lists that may stand in it: a wave put in before the last one can
// push that one out whole. 0 where they do not end so.
u32 poolGrownBy(const cRiffLayout& layout, const Frame& frame, const u8* at, u32 available,
                u32 limit) {
  if (frame.parent == nullptr || frame.parent->declaredEnd <= frame.parentEnd) return 0;
  const u32 grownBy = frame.parent->declaredEnd - frame.parentEnd;
  const uint64_t grownEnd = uint64_t{limit} + grownBy;
  if (grownEnd > available) return 0;
  uint64_t end = 0;
  while (end < grownEnd) {
    const u32 left = available - static_cast<u32>(end);
    const ItemHeader item = headerAt(at + end, left);
    if (!item.whole || (end >= limit && !standsInThePool(layout, item))) return 0;
    end += paddedEnd(at + end, item, left);
  }
  if (end != grownEnd) return 0;
  return itemsEndAt(at + end, available - static_cast<u32>(end), frame.parentEnd) ? grownBy : 0;
}

// The grown pool rule. Waves put into the pool with no size fixed, at the
// offset of an entry, leave the pool (`declared`, up to its declared end)
// and its ancestors short by their size, `grownBy`: in the pool read on to
// where its items end, the first group whose own offset holds nothing the
// table confirms (up to either end), where whole waves of that size stand,
// and that begins a run of entries at that amount (see beginsARun) is read
// at it, and so are the groups after it. The waves put in are claimed by no
// entry.
GrownRun runPastWavesPutIn(const PoolBytes& declared, const Entries& entries, u32 grownBy) {
  const PoolBytes grown{declared.at, declared.limit + grownBy, declared.layout};
  for (u32 g = 0; grownBy != 0 && g < entries.groupCount; ++g) {
    const uint64_t start = entries.groups[g].offset;
    if (readingOf(declared, entries, g, 0).told != Told::Confirmed &&
        readingOf(grown, entries, g, 0).told != Told::Confirmed &&
        wavesSpan(grown, start, start + grownBy) && beginsARun(grown, entries, g, grownBy)) {
      return {g, grownBy};
    }
  }
  return {};
}

// The pool table's amounts: reads each group of entries, in the order of
// their offsets, at the amount of the run before it where the table tells
// as much for that as for its own offset (on a wave not the next entry's
// own), else at its own offset, else at the amount amountNearby finds
// where the table tells against it (an entry past the pool's end, only
// where entries follow it, and near where the items of the last wave an
// entry landed on stop: itemsEndOfWave); the groups of the `grown` run at
// its amount. Every entry after a whole wave inserted or deleted (a writer
// that left its table as it was) is off by the same amount, the size of
// that wave: past the pool's end where it was deleted; and every entry
// after an item put into a wave with no size fixed, by that item's size.
void readAtAmounts(const PoolBytes& pool, Entries& entries, const GrownRun& grown) {
  int64_t amount = 0;
  u32 before = kNoList;
  uint64_t anchor = 0;
  u32 landed = kNoList;  // the last group whose reading landed
  for (u32 g = 0; g < entries.groupCount; ++g) {
    Reading reading = readingOf(pool, entries, g, g == grown.from ? grown.amount : 0);
    if (amount != 0) {
      const Reading inTheRun = readingOf(pool, entries, g, amount);
      if (inTheRun.at != kNoList && inTheRun.told >= reading.told &&
          !isTheNextOnesOwn(pool, entries, g, inTheRun)) {
        reading = inTheRun;
      }
    }
    // An entry past the pool's end tells an amount only with the entries
    // after it: the last one alone there could have been moved anywhere.
    const bool tellsAnAmount = entries.groups[g].offset <= pool.limit || g + 1 < entries.groupCount;
    u32 from = g;
    if (reading.told != Told::Against) {
      amount = reading.amountAfter();
    } else if (tellsAnAmount &&
               amountNearby(pool, entries, g, before, anchor, landed != kNoList && landed + 1 == g,
                            &amount, &from) &&
               from == g) {
      reading = readingOf(pool, entries, g, amount);
      amount = reading.amountAfter();
    }
    entries.groups[g].reading = reading;
    if (reading.at != kNoList) {
      landed = g;
      before = reading.at;
      anchor = itemsEndOfWave(pool, reading.at, reading.end);
    }
  }
  markRuns(entries);
}

// The extent the pool table gives the wave of group g (in the order of the
// offsets): the spacing to the next group's offset, where the pool's `limit`
// bytes could hold a wave that long; 0 for the last group or a longer one.
u32 extentTheTableGives(const Entries& entries, u32 g, u32 limit) {
  if (g + 1 >= entries.groupCount) return 0;
  const u32 spacing = entries.groups[g + 1].offset - entries.groups[g].offset;
  return spacing <= limit ? spacing : 0;
}

// Fills `byPlace` with the groups whose readings land, in the order of the
// starts they land on. A reading that lands within the header of the wave
// before it lands on nothing.
void placeReadings(Entries& entries) {
  u32 count = 0;
  for (u32 g = 0; g < entries.groupCount; ++g) {
    if (entries.groups[g].reading.at != kNoList) entries.byPlace[count++] = g;
  }
  const Group* groups = entries.groups;
  std::sort(entries.byPlace, entries.byPlace + count, [groups](u32 a, u32 b) {
    return groups[a].reading.at != groups[b].reading.at
               ? groups[a].reading.at < groups[b].reading.at
               : a < b;
  });
  u32 kept = 0;
  u32 last = kNoList;
  for (u32 i = 0; i < count; ++i) {
    Reading& reading = entries.groups[entries.byPlace[i]].reading;
    if (last == kNoList || reading.at == last || reading.at >= uint64_t{last} + 12) {
      last = reading.at;
      entries.byPlace[kept++] = entries.byPlace[i];
    } else {
      reading.at = kNoList;
    }
  }
  entries.placedCount = kept;
}

// Reads the items of the pool in order over the `bytes` bytes at the cursor:
// waves no entry claims and items passed over, which keep no place. An item
// reaching past them ends there (the next wave at an entry begins there),
// but for a wave past the pool's end: where the pool is too short for it,
// the short list rule reads it whole.
bool readPoolInOrder(cDlsList* pool, Cursor& cursor, u32 bytes, const Frame& frame,
                     bool toThePoolsEnd = false) {
  Frame stretch = frame;
  stretch.keepsPlaces = false;
  if (!toThePoolsEnd) stretch.parentEnd = *cursor.remaining - std::min(bytes, *cursor.remaining);
  const u32 before = *cursor.remaining;
  if (!readBoundedItems(pool, cursor, bytes, stretch)) return false;
  return passOverGap(cursor, bytes - std::min(bytes, before - *cursor.remaining));
}

// True when the table tells more for reading `a` than for `b`: what it
// tells of each, then whether each stands in a run.
bool tellsMore(const Reading& a, const Reading& b) {
  return a.told != b.told ? a.told > b.told : a.inARun && !b.inARun;
}

// Gives each group that wins its wave to one of its entries: a group wins
// the wave its reading lands on when the table tells more for it than for
// every other group landing there (see tellsMore); where two tell as much,
// nothing tells and none wins. Of a group's entries, the one whose index is the wave's
// position in the pool keeps it, else the first. Each entry keeping a wave
// at an amount other than 0 counts as mended. Marks the waves taken.
void giveWinnersTheirWaves(Cursor& cursor, Entries& entries, u8* taken) {
  for (u32 i = 0; i < entries.placedCount;) {
    const u32 at = entries.groups[entries.byPlace[i]].reading.at;
    u32 end = i;
    u32 winner = kNoList;
    const Reading* best = nullptr;
    for (; end < entries.placedCount && entries.groups[entries.byPlace[end]].reading.at == at;
         ++end) {
      const u32 g = entries.byPlace[end];
      const Reading& reading = entries.groups[g].reading;
      if (best == nullptr || tellsMore(reading, *best)) {
        winner = g;
        best = &reading;
      } else if (!tellsMore(*best, reading)) {
        winner = kNoList;
      }
    }
    i = end;
    if (winner == kNoList) continue;
    const Group& group = entries.groups[winner];
    u32 keeper = entries.byOffset[group.first];
    for (u32 k = group.first; k < group.first + group.count; ++k) {
      if (entries.byOffset[k] == group.wave) keeper = group.wave;
    }
    entries.waveOf[keeper] = group.wave;
    taken[group.wave] = 1;
    if (group.reading.amount != 0) ++*cursor.entriesMended;
  }
}

// Fills the entries no wave was given with the waves no entry took, where
// exactly one of each is left between two entries that kept a wave (in the
// order of the table, their waves in pool order), or the table's start or
// end: nothing else tells which wave is whose. Each fill counts as mended.
// `unclaimed` counts, per position in the pool, the waves before it no
// entry took.
void fillBetweenLandings(Cursor& cursor, const cDlsList* pool, Entries& entries,
                         const u32* unclaimed, u8* taken) {
  const u32 count = static_cast<u32>(entries.offsets.size());
  const u32 read = pool->listCount;
  u32 last = kNoList;  // the last entry that kept a wave
  for (u32 e = 0; e <= count; ++e) {
    if (e < count && entries.waveOf[e] == kNoList) continue;
    const u32 lone = last == kNoList ? 0 : last + 1;
    const u32 low = last == kNoList ? 0 : entries.waveOf[last] + 1;
    const u32 high = e == count ? read : entries.waveOf[e];
    last = e;
    if (e - lone != 1 || low > high || unclaimed[high] - unclaimed[low] != 1) continue;
    // The one wave left: where the count of those before it steps.
    const u32 wave =
        static_cast<u32>(std::upper_bound(unclaimed + low, unclaimed + high + 1, unclaimed[low]) -
                         unclaimed) -
        1;
    if (taken[wave] != 0) continue;  // filled between two entries before
    entries.waveOf[lone] = wave;
    taken[wave] = 1;
    ++*cursor.entriesMended;
  }
}

// Gives each entry its wave (see cRiffLayout::entries): the wave its group
// wins, else the one wave left between entries that kept theirs, else an
// empty list of the child type. The lists no entry took follow in pool
// order. A strict read fails when the table and the pool disagree.
bool placeEntries(cDlsList* pool, Cursor& cursor, Entries& entries, bool disagree) {
  const cRiffRules& rules = cursor.rules;
  const u32 read = pool->listCount;
  const u32 count = static_cast<u32>(entries.offsets.size());
  u8* taken = static_cast<u8*>(cMem_Calloc(read + count, 1));
  u32* unclaimed = static_cast<u32*>(cMem_Alloc((static_cast<size_t>(read) + 1) * sizeof(u32)));
  if (taken == nullptr || unclaimed == nullptr) {
    cMem_Free(taken);
    cMem_Free(unclaimed);
    return cursor.fail(rules.noMemory);
  }
  giveWinnersTheirWaves(cursor, entries, taken);
  const auto isUnclaimed = [&](u32 i) {
    return taken[i] == 0 && pool->lists[i]->type == rules.layout.pool.child;
  };
  unclaimed[0] = 0;
  for (u32 i = 0; i < read; ++i) unclaimed[i + 1] = unclaimed[i] + (isUnclaimed(i) ? 1 : 0);
  for (u32 e = 0; e < count; ++e) disagree = disagree || entries.waveOf[e] == kNoList;
  for (u32 g = 0; g < entries.groupCount; ++g) {
    disagree = disagree || entries.groups[g].reading.amount != 0;
  }
  fillBetweenLandings(cursor, pool, entries, unclaimed, taken);
  cMem_Free(unclaimed);
  for (u32 i = 0; i < read; ++i) disagree = disagree || isUnclaimed(i);
  bool placed = !disagree || cursor.damage(rules.beyondEnd);
  // The entries left with no wave get empty lists, after the lists read.
  Slots<cDlsList> lists{&pool->lists, &pool->listCount, pool->listCount};
  for (u32 e = 0; placed && e < count; ++e) {
    if (entries.waveOf[e] != kNoList) continue;
    cDlsList* place = appendRecord(lists, cDls_NewList);
    if (place == nullptr) placed = cursor.fail(rules.noMemory);
    if (placed) {
      place->type = rules.layout.pool.child;
      entries.waveOf[e] = pool->listCount - 1;
      taken[pool->listCount - 1] = 1;
    }
  }
  auto** ordered = static_cast<cDlsList**>(
      placed ? cMem_Alloc(static_cast<size_t>(pool->listCount) * sizeof(cDlsList*)) : nullptr);
  if (placed && ordered == nullptr) placed = cursor.fail(rules.noMemory);
  if (placed) {
    u32 at = 0;
    for (u32 e = 0; e < count; ++e) ordered[at++] = pool->lists[entries.waveOf[e]];
    for (u32 i = 0; i < read; ++i) {
      if (taken[i] == 0) ordered[at++] = pool->lists[i];
    }
    cMem_Free(pool->lists);
    pool->lists = ordered;
  }
  cMem_Free(taken);
  return placed;
}

// The pool table's entries for the pool's `limit` bytes, grouped by
// offset, in a block of their own: those the table's chunk holds where the
// cut count rule reads them (see entriesPastACutCount), else those its
// count gives. Each wave takes 12 bytes at least: entries past as many as
// the pool holds can land on nothing and get no wave.
class TableEntries {
 public:
  explicit TableEntries(const PoolBytes& pool) {
    const std::span<const u32> held = entriesHeld(pool.layout);
    const u32 most = static_cast<u32>(std::min<size_t>(held.size(), pool.limit / 12));
    const size_t groupBytes = std::max<size_t>(most, 1) * sizeof(Group);
    block_ = static_cast<u8*>(cMem_Alloc(groupBytes + std::max<size_t>(3 * most, 1) * sizeof(u32)));
    if (block_ == nullptr) return;
    auto* slots = reinterpret_cast<u32*>(block_ + groupBytes);
    entries = {held.first(most), slots, reinterpret_cast<Group*>(block_), 0, slots + most, 0,
               slots + 2 * most};
    groupByOffset(entries);
    countCut = entriesPastACutCount(pool, entries);
    if (!countCut && entries.offsets.size() > pool.layout.entries.size()) {
      entries.offsets = pool.layout.entries;
      groupByOffset(entries);
    }
    tooMany = entries.offsets.size() < pool.layout.entries.size();
  }
  ~TableEntries() { cMem_Free(block_); }
  TableEntries(const TableEntries&) = delete;
  TableEntries& operator=(const TableEntries&) = delete;

  // False where memory ran out: there are no entries.
  bool held() const { return block_ != nullptr; }

  Entries entries{};
  bool countCut = false;  // read by the cut count rule
  bool tooMany = false;   // the table counts more entries than the pool could hold

 private:
  u8* block_ = nullptr;
};

// Reads the collection's pool at its table's entries (see
// cRiffLayout::entries), within its `limit` bytes: each entry is read at
// its amount (see readAtAmounts), each wave an entry lands on is bounded by
// the next in pool order, and what stands between them is read in order.
bool readAtEntries(cDlsList* pool, Cursor& cursor, u32 limit, const Frame& frame) {
  const cRiffLayout& layout = cursor.rules.layout;
  TableEntries table({*cursor.at, limit, layout});
  if (!table.held()) return cursor.fail(cursor.rules.noMemory);
  Entries& entries = table.entries;
  auto* root = static_cast<cDlsRoot*>(frame.parent->list);
  root->poolReadAtTable = 1;
  root->poolEntriesRead = static_cast<u32>(entries.offsets.size());
  const u32 grownBy = poolGrownBy(layout, frame, *cursor.at, *cursor.remaining, limit);
  const GrownRun grown = runPastWavesPutIn({*cursor.at, limit, layout}, entries, grownBy);
  bool read = true;
  if (grown.from != kNoList) {
    read = cursor.damage(cursor.rules.beyondEnd);
    limit += grownBy;
  }
  readAtAmounts({*cursor.at, limit, layout}, entries, grown);
  placeReadings(entries);
  const u32 start = *cursor.remaining;
  const auto readSoFar = [&] { return start - *cursor.remaining; };
  for (u32 i = 0; read && i < entries.placedCount; ++i) {
    Group& group = entries.groups[entries.byPlace[i]];
    const u32 at = group.reading.at;
    if (at < readSoFar()) {  // a group landing on the wave just read
      group.wave = entries.groups[entries.byPlace[i - 1]].wave;
      continue;
    }
    read = readPoolInOrder(pool, cursor, at - readSoFar(), frame);
    if (!read) break;
    u32 next = i + 1;
    while (next < entries.placedCount && entries.groups[entries.byPlace[next]].reading.at == at) {
      ++next;
    }
    const bool last = next == entries.placedCount;
    u32 bound = (last ? limit : entries.groups[entries.byPlace[next]].reading.at) - at;
    const ItemHeader child = headerAt(*cursor.at, bound);
    if (last && child.bytes > bound) {
      // The pool is too short for its last wave: the wave is read whole.
      const u32 room = roomOfAListPastAShortList(cursor, frame, child);
      if (room != 0) {
        read = cursor.damage(cursor.rules.beyondEnd);
        bound = room;
        limit = at + room;
      }
    }
    Slots<cDlsList> lists{&pool->lists, &pool->listCount, pool->listCount};
    group.wave = pool->listCount;
    const u32 tableExtent = extentTheTableGives(entries, entries.byPlace[i], limit);
    const FoundExtent found{group.reading.end - at, group.reading.by};
    read = read &&
           (found.by != 0 && found.bytes == bound
                ? readResizedList(lists, cursor, frame, child, found)
                : readBoundedList(lists, cursor, child,
                                  extentAtEntry(cursor, frame, child, bound, tableExtent), frame));
  }
  read = read && readPoolInOrder(pool, cursor, limit - std::min(limit, readSoFar()), frame, true) &&
         placeEntries(pool, cursor, entries, table.tooMany || table.countCut);
  return read;
}

// The pad rule for lists. A list of odd size whose last chunk's pad byte its
// size leaves out (a writer that counts a list's items but not that byte;
// see leavesItsLastPadByteOut) is followed by the pad byte, as a chunk of
// odd size is (see isPadByte):
// the list's items end there, and its size is mended. Called after the
// list is read from where `start` bytes of the image were left, with
// `limit` bytes of room from there; a list that took more than its declared
// size (one too short for its type) has no pad byte.
bool passOverAListsPadByte(Cursor& cursor, const ItemHeader& item, u32 start, u32 limit) {
  const u32 taken = start - *cursor.remaining;
  if (taken != item.bytes || paddedEnd(*cursor.at - taken, item, limit) == item.bytes) return true;
  if (!cursor.damage(cursor.rules.beyondEnd)) return false;
  cursor.skip(1);
  return true;
}

// Reads an item that may stand in the frame's list, within the `limit`
// bytes left of it.
bool readStandingItem(Slots<cDlsChunk>& chunks, Slots<cDlsList>& lists, Cursor& cursor,
                      const Frame& frame, const ItemHeader& item, u32 limit) {
  const cRiffRules& rules = cursor.rules;
  if (item.isList) {
    const FoundExtent found =
        extentFoundByHeaders(rules.layout, frame.type, *cursor.at, limit, *cursor.remaining);
    if (found.by != 0) return readResizedList(lists, cursor, frame, item, found);
    if (limit >= 12) {
      const u32 start = *cursor.remaining;
      return readBoundedList(lists, cursor, item, extentWithin(item, limit), frame) &&
             passOverAListsPadByte(cursor, item, start, limit);
    }
  } else if (limit >= 8 && takesListBytes(rules.layout, frame, item)) {
    const u32 kept = bytesTaken(cursor, frame, item, limit);
    return (kept == item.declared || cursor.damage(rules.beyondEnd)) &&
           keepChunk(chunks, cursor, item, kept, limit);
  } else if (item.bytes <= limit) {
    return readChunk(chunks, cursor, frame.parent == nullptr, limit);
  }
  // Its header or its data runs past the list.
  if (!cursor.damage(rules.beyondEnd)) return false;
  passOverItem(lists, cursor, frame, item, limit);
  return true;
}

// Ends the reading at an item header cut short by the image's end: what
// stands before it is whole, and the rest is passed over.
bool endAtACutHeader(Cursor& cursor) {
  if (!cursor.damage(cursor.rules.truncated)) return false;
  cursor.passOver(*cursor.remaining);
  return true;
}

// Reads the lists of the `home` type's kind that stand at the cursor, within
// the `limit` bytes left of the frame's list, into a new list of that type
// whose header was lost (see lostHomeOf). Its size is unknown: it ends at
// the first item of another kind.
bool readUnderALostHeader(Slots<cDlsList>& lists, Cursor& cursor, const Frame& frame, u32 home,
                          u32 limit) {
  cDlsList* list = appendRecord(lists, cDls_NewList);
  if (list == nullptr) return cursor.fail(cursor.rules.noMemory);
  list->type = home;
  const u32 end = *cursor.remaining - limit;
  const Frame homeFrame{home, frame.depth + 1, true,  false, false, end,   end,
                        end,  &frame,          false, false, 0,     false, list};
  Slots<cDlsList> children{&list->lists, &list->listCount, list->listCount};
  while (*cursor.remaining > end) {
    const u32 left = *cursor.remaining - end;
    const ItemHeader item = headerAt(*cursor.at, left);
    if (!item.whole || !item.isList || left < 12 || !canStand(cursor.rules.layout, home, item)) {
      break;
    }
    if (!readBoundedList(children, cursor, item, extentWithin(item, left), homeFrame)) return false;
  }
  return true;
}

// The items of `list` under rules that bound every item by its list (see
// cRiffOverrun::IsDamage); as readItems otherwise.
bool readBoundedItems(cDlsList* list, Cursor& cursor, u32 owed, Frame& frame) {
  const cRiffRules& rules = cursor.rules;
  Slots<cDlsChunk> chunks{&list->chunks, &list->chunkCount, list->chunkCount};
  Slots<cDlsList> lists{&list->lists, &list->listCount, list->listCount};
  while (owed >= 4 && *cursor.remaining >= 4 &&
         !(frame.endsAtDeclaredEnd && *cursor.remaining == frame.declaredEnd)) {
    const u32 before = *cursor.remaining;
    u32 limit = std::min(owed, before);
    const ItemHeader item = headerAt(*cursor.at, before);
    const bool stands = canStand(rules.layout, frame.type, item);
    // An ancestor's item after the list lost bytes ends the list.
    if (isAnAncestorsAfterALoss(rules.layout, frame, *cursor.at, before)) {
      return frame.inDoubt || cursor.damage(rules.beyondEnd);
    }
    const u32 fixedSize =
        stands ? sizeItsKindFixes(rules.layout, frame, *cursor.at, before, limit, item)
               : item.declared;
    const bool atItsFixedSize = fixedSize != item.declared;
    if (item.bytes > limit && stands && !atItsFixedSize) {
      // The list is too short for its item: the item is read whole.
      const u32 room = roomPastAShortList(cursor, frame, item, limit);
      if (room != 0) {
        if (!cursor.damage(rules.beyondEnd)) return false;
        limit = room;
        owed = room;
      }
    }
    if (!item.whole) return endAtACutHeader(cursor);
    const uint64_t itemEnd = paddedEnd(*cursor.at, item, limit);
    if (atItsFixedSize) {
      if (!cursor.damage(rules.beyondEnd) || !keepChunk(chunks, cursor, item, fixedSize, limit)) {
        return false;
      }
    } else if (stands) {
      if (!readStandingItem(chunks, lists, cursor, frame, item, limit)) return false;
    } else if (endsList(rules.layout, frame, item) ||
               leavesItsTailToItsParent(rules.layout, frame, *cursor.at, before, limit) ||
               reachesASwallowedTail(frame, before)) {
      return frame.inDoubt || cursor.damage(rules.beyondEnd);
    } else if (isAStray(rules.layout, frame, item, limit)) {
      if (!cursor.damage(rules.beyondEnd)) return false;
      passOverAStray(lists, cursor, frame, item, limit);
    } else if (const u32 room =
                   roomOfAStrayInAShortList(rules.layout, frame, *cursor.at, before, item, limit);
               room != 0) {
      if (!cursor.damage(rules.beyondEnd)) return false;
      cursor.passOver(static_cast<u32>(paddedEnd(*cursor.at, item, room)));
      owed = room;
    } else if (const u32 home = lostHomeOf(rules.layout, frame, item); home != 0 && limit >= 12) {
      if (!cursor.damage(rules.beyondEnd) ||
          !readUnderALostHeader(lists, cursor, frame, home, limit)) {
        return false;
      }
    } else {
      if (!cursor.damage(rules.beyondEnd)) return false;
      passOverItem(lists, cursor, frame, item, limit);
    }
    const u32 consumed = before - *cursor.remaining;
    frame.agrees = frame.agrees && consumed == itemEnd;
    owed = consumed >= owed ? 0 : owed - consumed;
  }
  return true;
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth) {
  const cRiffRules& rules = cursor.rules;
  const bool tooDeep = depth > kDeepestList;
  if (!cursor.take(8)) return cursor.fail(rules.truncated);
  cBuffer_SkipByteN(cursor.at, 4);
  const u32 declared = cBuffer_GetIntLE(cursor.at);
  if (declared > *cursor.remaining) {
    // Passed over: reading goes on at the list type.
    ++*cursor.passedOver;
    return true;
  }
  if (tooDeep) return cursor.fail(rules.tooDeep);
  // A list too small to hold its type is kept as an empty list, and reading
  // goes on after its type.
  if (!cursor.take(4)) return cursor.fail(rules.truncated);
  const u32 type = cBuffer_GetIntBE(cursor.at);

  cDlsList* list = appendRecord(lists, cDls_NewList);
  if (list == nullptr) return cursor.fail(rules.noMemory);
  list->type = type;
  list->size = declared + 8;
  const u32 owed = declared >= 4 ? declared - 4 : 0;
  readItems(list, cursor, owed, depth);  // a failing item ends this list only
  return true;
}

// Reads the 12-byte RIFF header into the root; false when the image is not
// a form this mode accepts.
bool readHeader(cDlsRoot* root, u32 imageSize, Cursor& cursor) {
  if (!cursor.take(8) || cBuffer_GetIntBE(cursor.at) != cID_RIFF) return false;
  const u32 riffSize = cBuffer_GetIntLE(cursor.at);
  if (cursor.strict && riffSize != imageSize - 8) return false;
  root->size = riffSize - 4;
  if (!cursor.take(4)) return false;
  root->type = cBuffer_GetIntBE(cursor.at);
  return !cursor.strict || root->type == cursor.rules.form;
}

// The form's size agrees with its items: the `available` bytes left after
// its type (the image's, less the bytes after the form) are its
// `declaredItems` (and its pad byte where that count is odd), and the items
// from `at`, walked at their declared sizes, end exactly at its end, each of
// an id that reads as a code (zero bytes walk as empty chunks of no id).
bool formAgrees(const u8* at, u32 available, u32 declaredItems) {
  const uint64_t formItems = uint64_t{declaredItems} + (declaredItems & 1u);
  return (available == declaredItems || available == formItems) &&
         lastListsEndAt(at, available, 0) && itemsReadAsCodes(at, available, 0);
}

// True when the form's items, the `formBytes` bytes at `items` walked at
// their declared sizes, lack an item the form cannot do without (see
// cRiffLayout::formLists) and the items after them, walked so up to the
// `itemBytes`' end, hold it: a form whose size shrank to an item boundary.
bool holdsWhatTheFormLacks(const cRiffLayout& layout, const u8* items, u32 formBytes,
                           u32 itemBytes) {
  const auto lacked = [&](bool isList, u32 id) {
    ItemHeader needed;
    needed.isList = isList;
    needed.id = id;
    return !standsAmong(items, itemBytes, itemBytes - formBytes, needed) &&
           standsAmong(items + formBytes, itemBytes - formBytes, 0, needed);
  };
  return std::ranges::any_of(layout.formLists, [&](u32 type) { return lacked(true, type); }) ||
         std::ranges::any_of(layout.formChunks, [&](u32 id) { return lacked(false, id); });
}

// True when the items from `at` (`available` bytes of the image left) to
// where `end` bytes are left, walked at their declared sizes, are each of
// an id (a list's type) that reads as a code: a chunk of no code stands
// nowhere, its header the bytes of some other item (see canStand).
bool itemsReadAsCodes(const u8* at, u32 available, u32 end) {
  for (u32 walked = 0; available > end && walked < kItemsWalked; ++walked) {
    const ItemHeader item = headerAt(at, available - end);
    const uint64_t taken = paddedEnd(at, item, available - end);
    if (!item.whole || !readsAsCode(item.id) || taken > available - end) return false;
    at += taken;
    available -= static_cast<u32>(taken);
  }
  return true;
}

// The bytes of waves put into the collection's pool with no size fixed
// that stand past the form's end, at the start of the bytes after it: the
// pool is the form's last item, ending where the form's `formBytes` of the
// `itemBytes` bytes at `items` end; lists that may stand in it, walked at
// their declared sizes from there, end that many bytes on; and its table
// reads a run of entries past waves put in at that amount (see
// runPastWavesPutIn). The waves put in left the pool and the form short by
// their size, and pushed the pool's last waves out of both. 0 where none
// are.
u32 wavesPushedPastTheForm(const cRiffLayout& layout, const u8* items, u32 formBytes,
                           u32 itemBytes) {
  if (layout.entries.empty()) return 0;
  u32 start = 0;
  ItemHeader pool = headerAt(items, formBytes);
  for (u32 walked = 1; !(pool.isList && pool.id == layout.pool.parent); ++walked) {
    start += static_cast<u32>(paddedEnd(items + start, pool, formBytes - start));
    if (walked == kItemsWalked || start >= formBytes) return 0;
    pool = headerAt(items + start, formBytes - start);
  }
  if (pool.bytes != formBytes - start || pool.declared < 4) return 0;
  u32 grownBy = 0;
  for (u32 walked = 0; walked < kItemsWalked && grownBy < itemBytes - formBytes; ++walked) {
    const u32 left = itemBytes - formBytes - grownBy;
    const u8* at = items + formBytes + grownBy;
    const ItemHeader wave = headerAt(at, left);
    const uint64_t taken = paddedEnd(at, wave, left);
    if (!wave.whole || !standsInThePool(layout, wave) || taken > left) break;
    grownBy += static_cast<u32>(taken);
  }
  if (grownBy == 0) return 0;
  const PoolBytes declared{items + start + 12, pool.declared - 4, layout};
  const TableEntries table(declared);
  const bool told =
      table.held() && runPastWavesPutIn(declared, table.entries, grownBy).from != kNoList;
  return told ? grownBy : 0;
}

// The bytesAfterTheForm rule. The bytes after the form, which the image
// holds but the form does not (a file appended to it, or items added past
// its end with no size fixed), out of the `itemBytes` bytes at `items`
// after the form's type; `declaredItems` is the form's size less its type.
// The form ends at its declared end, or after its pad byte where that size
// is odd, when another form begins there, or when the root's items, each
// of a code (itemsReadAsCodes: bytes read on from a list of the form short
// of its items, inside an item the form's end cuts, are no item), walked
// at their declared sizes, end exactly there and so do those of its last
// list and of that one's last list (see lastListsEndAt): the sizes say
// the form ended, and what follows is not its own, unless the form
// lacks an item it cannot do without that what follows holds (see
// holdsWhatTheFormLacks). Otherwise the declared size is the damaged one
// (cut short, a bit flipped, or left as it was when an item was added
// within the form), and the form ends at the image's end: 0. Waves put
// into the pool ending the form that pushed its last ones past the form's
// end are the form's (see wavesPushedPastTheForm): only what follows them
// is after it.
u32 bytesAfterTheForm(const cRiffLayout& layout, const u8* items, u32 itemBytes,
                      u32 declaredItems) {
  const uint64_t formItems = uint64_t{declaredItems} + (declaredItems & 1u);
  if (formItems >= itemBytes) return 0;
  const u32 formBytes = static_cast<u32>(formItems);
  const u32 after = itemBytes - formBytes;
  const ItemHeader next = headerAt(items + formBytes, after);
  if (next.whole && !next.isList && next.id == cID_RIFF) return after;
  const bool formEnds = lastListsEndAt(items, itemBytes, after) &&
                        itemsReadAsCodes(items, itemBytes, after) &&
                        !holdsWhatTheFormLacks(layout, items, formBytes, itemBytes);
  return formEnds ? after - wavesPushedPastTheForm(layout, items, formBytes, itemBytes) : 0;
}

}  // namespace

cDlsRoot* cRiff_Read(const u8* image, u32 imageSize, bool lenient, cProgressCallback callback,
                     const cRiffRules& rules, cMemImageUse* referred) {
  cBuffer_SetCallBack(callback);
  cDlsRoot* root = cDls_New();
  if (root == nullptr) {
    cError_SetError(rules.noMemory);
    return nullptr;
  }
  const u8* at = image;
  u32 remaining = image != nullptr ? imageSize : 0;
  Cursor cursor{&at,
                &remaining,
                &root->chunksRead,
                &root->itemsPassedOver,
                rules,
                &root->poolEntriesMended,
                !lenient,
                referred,
                root};
  const auto readRoot = [&] {
    if (cursor.bounded() && lenient) {
      root->bytesAfterForm = bytesAfterTheForm(rules.layout, at, remaining, root->size);
      remaining -= root->bytesAfterForm;
    }
    // The root holds what the form holds, whatever type a damaged header gives it.
    const u32 formEnd = remaining - std::min(root->size, remaining);
    Frame top{rules.form, 0,       false,   formAgrees(at, remaining, root->size),
              false,      formEnd, formEnd, 0,
              nullptr,    false,   false,   0,
              false,      root};
    return cursor.bounded() ? readBoundedItems(root, cursor, UINT32_MAX, top)
                            : readItems(root, cursor, UINT32_MAX, 0);
  };
  if (readHeader(root, imageSize, cursor) && (readRoot() || lenient)) return root;
  cDls_Delete(root);
  cError_SetError(rules.notForm);
  return nullptr;
}

bool cRiff_ReadChunk(const cRiffRules& rules, cDlsChunk*** chunks, u32* chunkCount,
                     const u8** cursor, u32* remaining, u32* chunksRead) {
  Slots<cDlsChunk> slots{chunks, chunkCount, *chunkCount};
  u32 passedOver = 0;
  u32 entriesMended = 0;
  Cursor at{cursor, remaining, chunksRead, &passedOver, rules, &entriesMended, false, nullptr};
  return readChunk(slots, at, false, *remaining);
}

bool cRiff_ReadList(const cRiffRules& rules, cDlsList*** lists, u32* listCount, const u8** cursor,
                    u32* remaining, u32* chunksRead) {
  Slots<cDlsList> slots{lists, listCount, *listCount};
  u32 passedOver = 0;
  u32 entriesMended = 0;
  Cursor at{cursor, remaining, chunksRead, &passedOver, rules, &entriesMended, false, nullptr};
  if (!at.bounded()) return readList(slots, at, 1);
  // A list read alone stands in a parent that takes anything.
  const ItemHeader header = headerAt(*cursor, *remaining);
  if (!header.isList || *remaining < 12) return at.fail(rules.truncated);
  const Frame anywhere{0, 0,       false, false, false, 0,     0,
                       0, nullptr, false, false, 0,     false, nullptr};
  return readBoundedList(slots, at, header, extentWithin(header, *remaining), anywhere);
}
