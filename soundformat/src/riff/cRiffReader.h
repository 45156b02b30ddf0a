// The one reader of RIFF images into chunk trees. DLS collections and WAV
// files share it; the rules in which they differ are passed by the caller.
#ifndef SONAKIT_CRIFFREADER_H
#define SONAKIT_CRIFFREADER_H

#include <span>

#include "base/cInternal.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cDlsTree.h"

// How the items of a format are read.
enum class cRiffOverrun : u8 {
  // In order, each item ending its list where it reaches past it: its bytes
  // are its own, and the list's parent goes on reading after it. Damage
  // never fails a read: a chunk reaching past the image keeps the bytes the
  // image holds; a list longer than the image is passed over (reading goes
  // on after its header) and counts in the root's itemsPassedOver; one too
  // short for its type is kept as an empty list; a failing item ends its
  // list only; a list nested past the depth limit fails once its header is
  // read, unless it is longer than the image.
  EndsList,
  // Each item bounded by its list, under the format's cRiffLayout. Every
  // damage fails a strict read; a lenient read stores the rules' beyondEnd
  // code, keeps each whole item under the owner it stands in, and counts
  // each item and stretch it passes over in the root's itemsPassedOver.
  // A list agrees with its items when it is not in doubt and its items,
  // walked at their declared sizes, end exactly at its declared end
  // (Frame::agrees, found once as the list is entered); the rules below
  // that end or cut a list serve lists that do not. The pad byte after odd
  // data is no damage whatever its value where what follows it is its
  // list's end or a whole item (isPadByte).
  // Each damage rule has one place in cRiffReader.cpp:
  // - bytesAfterTheForm: the form ends at its declared end, and the bytes
  //   the image holds after it are left out and counted in the root's
  //   bytesAfterForm, when another form begins there, or the root's items
  //   (each of a code: itemsReadAsCodes) end exactly there and the form
  //   lacks no item it cannot do without that the bytes after hold
  //   (holdsWhatTheFormLacks); else the declared
  //   size is the damaged one and the form ends at the image's end.
  //   wavesPushedPastTheForm: waves at the start of those bytes, pushed out
  //   of the pool ending the form by waves put in with no size fixed where
  //   the pool table reads a run past them (the grown pool rule), are the
  //   form's.
  // - extentFoundByHeaders (items where their headers stand): a wave of
  //   the pool whose items, walked at their declared sizes, do not end at
  //   its declared end ends at the first wave header within that end
  //   (bytes lost inside it), or, its declared end falling on no item, at
  //   the first one after it (bytes put into it); read in doubt, it keeps
  //   what it holds and is noted in the root's resized. The chunk that
  //   takes what its list holds ends where the items after it, walked at
  //   their declared sizes, end exactly at the list's end
  //   (trailingItemsFrom).
  // - extentWithin: a list whose size runs past its parent's end or the
  //   image's is in doubt, read up to that end.
  // - isAStray and passOverAStray (the stray rule): a well-formed item of a
  //   chunk id or list type the layout places, which cannot stand in a list
  //   that agrees with its items, is passed over by its declared size,
  //   whatever its type and however deep it nests (the walk that finds a
  //   list agreeing goes no deeper than the reading may); it never ends its
  //   list. A list the form holds so is noted, with its name, in the
  //   root's strays.
  // - swallowedTailFrom (the swallowed tail rule): a list that agrees with
  //   its items only because its size took in items of its parent's that
  //   follow it (of a type its parent holds no other of, the list itself
  //   counting, unless the parent holds only lists and, where a chunk (or,
  //   for the collection's pool, its table) counts them, holds fewer than
  //   it counts: heldAsCounted) ends where that tail begins. No tail is
  //   swallowed where the parent or an ancestor exceeds the extent its pool
  //   table entry gives it by exactly the tail's bytes
  //   (grewByBeyondItsEntry): a list whose size grew by the bytes of a
  //   tail beyond what the table gives it holds that tail as put in with
  //   the sizes fixed, for the stray rule to pass over. A list that holds
  //   only chunks, or that stands in the form, swallows a tail of chunks
  //   alone only where its parent keeps the extent its pool table entry
  //   gives it (Frame::keepsItsEntry), or, in the form, where the tail
  //   holds a chunk the form cannot do without: elsewhere nothing tells
  //   such a tail from chunks put in with the sizes fixed, and each is a
  //   stray.
  // - endsList: an item that cannot stand in a list ends it, for an
  //   ancestor to read, when the list is in doubt or holds only chunks,
  //   when the item is of the list's own type, or when it stands only in
  //   types among the list's ancestors. The root never ends early, nor
  //   does a list that agrees with its items at an item the layout places.
  // - leavesItsTailToItsParent (the tail rule): a known item that cannot
  //   stand in a list holding only lists (one that does not agree with its
  //   items) but may stand in its parent ends the list when it reaches the
  //   list's end or what follows it would end the list too; followed by
  //   one of the list's own, it is a stray.
  // - passOverItem: any other item that cannot stand, and a chunk running
  //   past its list or the image, is passed over up to the next list that
  //   can stand and ends within the list; in a pool read in order, an item
  //   passed over whole keeps its place as an empty wave.
  // - damagedItemsReach (the damaged item rule): in a list that agrees with
  //   its items, that scan stops at the item's own walked end: an item the
  //   layout places nowhere (an id a damaged byte made) costs itself only.
  // - passOverAStretchTooShort (the stretch rule): fewer bytes than an
  //   item header left between where a list's items stop and its declared
  //   end, in a list not in doubt whose parent agrees with its items, are
  //   the list's (a chunk of it shrank: a name one byte short of its odd
  //   size leaves its terminator and pad byte): they are passed over, and
  //   the parent's next item is read at the list's declared end.
  // - passOverAListsPadByte (the pad rule for lists): a list of odd size
  //   whose last chunk's pad byte its size leaves out is followed by that
  //   pad byte (isPadByte), which is passed over, and its size is mended.
  // - isAnAncestorsAfterALoss (the left-out rule): an item after a list's
  //   own items that runs past the list's declared end, or ends before it
  //   where the list's items from it do not end there, ends the list for
  //   the nearest ancestor declared to end elsewhere than the list, when
  //   it may stand there and that ancestor's items from it end as far
  //   before its declared end (an item deleted with no size
  //   fixed leaves every ancestor long by as much). The root's end is the
  //   image's: it tells nothing.
  // - roomOfAListPastAShortList (the short list rule): a list whose last
  //   list runs past its end, to where the parent's next item stands whole,
  //   the parent ends or the list goes on (the grown list rule), is too
  //   short for it: that last list is read whole. Where every ancestor is
  //   short by as much, the nearest one whose room holds the list tells;
  //   readGrownList applies it to an item whose header the end cuts. An
  //   ancestor on the way that agrees with its items tells that the sizes
  //   within it are whole: the list is then read up to its parent's end;
  //   but not the list's parent where the parent's end cuts the list on an
  //   item boundary of its own and the list's items from there hold one
  //   that cannot stand in the parent (cutLeavesStrays): the parent agrees
  //   only through strays the cut made, and the list is read whole.
  // - showsAGrownList and readGrownList (the grown list rule): a list whose
  //   items reach its declared end before its parent's reads on while the
  //   next item is of a type named as standing in it but not in its parent,
  //   the parent goes on after that item, the parent's size disagrees with
  //   its items, and neither the tail rule gives the item to the
  //   grandparent nor the left-out rule to an ancestor, every ancestor long
  //   by as much (isAnItemOfEveryAncestorAfterALoss: a region list long by
  //   a region deleted with no size fixed holds the instrument's name after
  //   its regions). readGrownWithItsParent: a list that ends where its parent
  //   ends reads on over lists that stand in it and in no ancestor, each
  //   followed by an item of an ancestor's, unless the nearest ancestor
  //   ending past them agrees with its items (holdsWhatFollowsAsItsOwn):
  //   such a list there is that ancestor's stray. parentShortByAsMuch: an item
  //   that reaches past the parent's declared end too is read where the
  //   parent's items end as far past its declared end as the list's own
  //   items reach past the list's (every ancestor short by as much).
  // - shortOfItsItemsBy, roomOfAStrayInAShortList and
  //   roomOfAnItemInAShortList (the put-in rule): a list whose items, walked
  //   at their declared sizes, end past its declared end, every ancestor's
  //   ending as far past its own (everyAncestorOffBy: an item put in with
  //   no size fixed; the root's counts where the form is declared to end
  //   short of the image), passes over a known item that cannot
  //   stand in it by its declared size (one that runs past its declared end
  //   too, reading on to where its items end), and reads whole the item
  //   that runs past its end.
  // - holdsOneUnlike: a chunk that follows a list's declared end, of an id
  //   the list holds one of that differs, is not read into the list by the
  //   grown list or grown chunk rule: it would leave the list holding two
  //   that differ, where as the parent's stray it costs itself only.
  // - roomOfAChunkAcrossAShortList (the grown chunk rule): a chunk that
  //   straddles or follows its list's declared end is read whole, and the
  //   list with it, when it ends within the image, what follows it is the
  //   image's end or a whole item that may stand in the list or an
  //   ancestor, no ancestor's item stands at the list's declared end, and
  //   the nearest ancestor ending past the chunk's start (not the root) has
  //   a size that disagrees with its items; readGrownList applies it from
  //   the declared end on.
  // - bytesTaken: the chunk that takes what its list holds (the samples)
  //   keeps the bytes its list holds when it runs past; declared shorter
  //   than that and followed by no item that can stand (nor by a list of
  //   its list's own whose size grew past the list's end:
  //   isAGrownListOfTheListsOwn), in a list that does not agree with its
  //   items, it takes the bytes up to the next such item. A chunk that keeps other than its
  //   declared size keeps the
  //   declared size + 8 in sizeWithHeader.
  // - readAtEntries, extentAtEntry and placeEntries: the collection's pool
  //   is read at the entries of its pool table (see cRiffLayout::entries).
  //   A wave whose headers found it longer or shorter than it declares
  //   moves the entries after it by as much (Reading::amountAfter); one
  //   found longer is so only where the next entry, read that far on,
  //   lands on a wave its own next entry confirms (foundWaveOf), and one
  //   the table gives the extent it declares ends there (extentAtEntry).
  // - readAtAmounts (the amount rule): an entry the table tells against is
  //   read at the amount that makes a run of entries land on wave starts
  //   (whole waves inserted or deleted, the table left as it was; a run
  //   that passes over the wave after the last one landed on, as inserted,
  //   is read further on than its offsets; or an item put into a wave with
  //   no size fixed, looked for from where that wave's items end:
  //   itemsEndOfWave), entries past the pool's end among them, but for the
  //   last one alone there; the last entry's wave ends at the pool's end, or
  //   as far past it as an amount more than 0 (endsThePool: the pool's size
  //   was not fixed either);
  //   an amount tells only where whole waves put in or taken out explain
  //   it (12 bytes at least; waves put in stand over its bytes; the first
  //   wave taken out had an entry and the pool lacks a wave for some
  //   offset: wholeWavesExplain), or where the wave the entry before the
  //   run landed on grew or shrank by it, moving every entry past it
  //   (movesEveryEntryPast; a run of two entries is enough there, three
  //   elsewhere: beginsARun); a run from the first entry has no wave before
  //   it;
  //   giveWinnersTheirWaves gives a wave two entries claim to the one the
  //   table tells more for, to neither where it tells as much;
  //   fillBetweenLandings gives the one wave left to the one entry left
  //   between entries that kept theirs, and no other.
  // - entriesPastACutCount (the cut count rule): the pool table's entries
  //   past its count that its chunk's size holds are read with the others
  //   where the pool holds, in order, a wave for each entry the size holds,
  //   and each of them lands alone on a wave start: the count is the
  //   damaged field.
  // - poolGrownBy and runPastWavesPutIn (the grown pool rule): waves put in
  //   at an entry's offset with no size fixed leave the pool and every
  //   ancestor short by their size: where the pool's items, walked at their
  //   declared sizes, end that far past its declared end (those past it
  //   waves: a wave put in can push the last one out whole) and its
  //   parent's from there as far past the parent's, the pool reads on to
  //   where its items end, and the first group of entries whose offset
  //   holds nothing the table confirms, where whole waves of that size
  //   stand and a run of entries at that amount begins, is read at it with
  //   the groups after it; no entry claims the waves put in.
  // - lostHomeOf and readUnderALostHeader (the lost header rule): lists
  //   that stand in one type only, found where a list of that type may
  //   stand but none was read (its header was zeroed, say), are read into a
  //   new list of that type; never into a pool, whose waves keep positions.
  // - sizeItsKindFixes (the fixed size rule): a chunk of a kind whose
  //   fields take a fixed size or give it (see cRiffLayout::fixedSizes
  //   and countedSizes), declaring another, in a list not in doubt, is
  //   read at the first of its sizes after which the items that follow,
  //   walked at their declared sizes, each stand in the list and end
  //   exactly at its declared end: a damaged size grew the chunk over its
  //   siblings or shrank it into its fields. Its siblings are read after
  //   it; it keeps the declared size + 8 in sizeWithHeader, for the
  //   mending to count.
  // - endAtACutHeader: an item header cut short by the image's end ends
  //   the reading.
  IsDamage,
};

// A type (list type or chunk id) that may stand in a parent list (or, for
// the form type, in the root).
struct cRiffPlacement {
  u32 parent;
  u32 child;
};

// A chunk that counts the lists of a list: in a list of type `owner`, the
// first chunk `chunk` holds, in its first four bytes (little-endian), the
// number of lists the list of type `counted` in the owner holds.
struct cRiffCount {
  u32 owner;
  u32 chunk;
  u32 counted;
};

// A chunk whose fields take a fixed size: `size` bytes, or `longest` with
// its optional ones.
struct cRiffFixedSize {
  u32 id;
  u32 size;
  u32 longest;
};

// A chunk whose fields give its size: a header of at least `header` bytes
// whose size is its first field (little-endian, 4 bytes), holding at
// `countOffset` the number of items after it, each `itemSize` bytes.
struct cRiffCountedSize {
  u32 id;
  u32 header;
  u32 countOffset;
  u32 itemSize;
};

// Where the items of a format stand, for a reader that bounds every item by
// its list. A list type or chunk id named as a child stands only under the
// parents named with it; one named nowhere stands in any list but one that
// holds only the other kind. A list of a parent type named nowhere takes
// anything. No list holds a list of its own type.
struct cRiffLayout {
  std::span<const cRiffPlacement> lists;
  std::span<const cRiffPlacement> chunks;
  std::span<const u32> listsOnly;   // list types that hold only lists
  std::span<const u32> chunksOnly;  // list types that hold only chunks
  // The chunks that count the lists of a list that holds only lists (see
  // swallowedTailFrom).
  std::span<const cRiffCount> counts;
  // The pool's list type and the type of its children (waves); 0 for none.
  // Read in order, an item of a pool passed over whole keeps its place as
  // an empty child.
  cRiffPlacement pool;
  // The entries of the pool table of the first pool in the root (the
  // collection's own; its decoder finds, of the chunks that may be the
  // table, the one whose entries land on children): the offsets of its
  // children, from the first byte after its type. In the order of their
  // offsets, the spacing from one
  // entry to the next is the extent (padded size) the table gives its
  // child (where the pool could hold it: an entry further on tells the
  // one before nothing); the table confirms an entry landing on a list
  // that may stand in the pool (a child, or a list of a type read nowhere
  // else) with that extent. An entry is read at its own offset where the
  // table confirms it or does not tell against it, else at the amount added
  // to the offsets of a run of entries that makes them land on child starts
  // (a writer that inserted or deleted whole children and left its table as
  // it was leaves every entry after the change off by the size of what
  // changed, past the pool's end where it shrank; the last entry alone past
  // it finds no amount), each such entry counted in the root's
  // poolEntriesMended. Where entries of
  // several offsets land on one list, the one the table confirms (and then
  // the one standing in a run) keeps it; where it tells as much for two,
  // nothing tells and neither does. Of entries of one offset, the one whose
  // index is the list's position in the pool keeps it, else the first. The
  // one child no entry claims fills the one entry left with none between
  // two that kept theirs (or the table's start or end), counted too; no
  // child is guessed for any other entry: it gets an empty one. The
  // children and other lists no entry took follow, in pool order. A child
  // at an entry ends by the next child's start in pool order: the next one
  // at an entry, or a list that may stand in the pool where its declared
  // end is (see extentAtEntry). A strict read fails when an entry is read
  // at another offset than its own or lands on nothing, or a child is
  // claimed by no entry.
  std::span<const u32> entries;
  // Every entry the pool table's chunk holds by its size, `entries` first:
  // more where its count was cut (see entriesPastACutCount).
  std::span<const u32> entriesTheSizeHolds;
  // The list types and chunk ids a form cannot do without (a collection's
  // instrument list and pool, its header and pool table): bytes after the
  // form's declared end that hold one the form lacks are the form's.
  std::span<const u32> formLists;
  std::span<const u32> formChunks;
  // The list type and chunk id of the chunk that takes the bytes its list
  // holds when its size is damaged (sample data); 0 for none.
  cRiffPlacement takesListBytes;
  // The chunks whose fields take a fixed size, and those whose fields give
  // it (see sizeItsKindFixes).
  std::span<const cRiffFixedSize> fixedSizes;
  std::span<const cRiffCountedSize> countedSizes;
};

// The rules of one format, and the error codes its reader stores.
struct cRiffRules {
  u32 form;  // the form type a strict read requires
  cRiffOverrun overrun;
  cRiffLayout layout;  // read under cRiffOverrun::IsDamage only
  // A chunk of this id directly under the root holding fewer bytes than
  // this fails the read in both modes (a minimum of 0 asks for nothing).
  u32 rootChunkId;
  u32 rootChunkMinimum;
  u32 notForm;    // the image is not of the form, or a strict read failed
  u32 truncated;  // an item header is cut short by the end of the image
  u32 beyondEnd;  // damage: an item past its list or the image, or out of place
  u32 tooDeep;    // a list nested past the depth limit
  u32 noMemory;
};

// Reads an image into a new tree: strict (lenient 0) or keeping what can be
// read of a damaged image. The callback is stored as the process-wide
// progress callback and receives the count of bytes still unread. NULL, with
// the rules' code stored, when the image cannot be read. The chunks get
// copies of their bytes, or blocks that refer into the image when `referred`
// is given (and active).
cDlsRoot* cRiff_Read(const u8* image, u32 imageSize, bool lenient, cProgressCallback callback,
                     const cRiffRules& rules, cMemImageUse* referred = nullptr);

// Read one chunk, or one LIST with its content, leniently, and append it to
// the array; the cursor and the remaining count move past what was read.
bool cRiff_ReadChunk(const cRiffRules& rules, cDlsChunk*** chunks, u32* chunkCount,
                     const u8** cursor, u32* remaining, u32* chunksRead);
bool cRiff_ReadList(const cRiffRules& rules, cDlsList*** lists, u32* listCount, const u8** cursor,
                    u32* remaining, u32* chunksRead);

#endif
