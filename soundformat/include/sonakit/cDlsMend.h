/* What a collection read leniently from a damaged or foreign file may hold
   that other readers refuse, taken out so that the collection is written as
   a file every reader loads. The program mends each collection it opens and
   tells the user what went. No operation stores an error code. */
#ifndef SONAKIT_CDLSMEND_H
#define SONAKIT_CDLSMEND_H

#include "cDlsTree.h"
#include "cTypes.h"

/* The wave index a region is left with when its wave is removed: past the
   end of any pool, so that the region counts as one without wave. */
#define cDLSMEND_NO_WAVE 0xFFFFFFFFu

/* Removes, at every depth, each chunk whose id and each list (with all it
   holds) whose type is no RIFF id: one to four letters or digits, the rest
   of the four characters spaces ("LIST", "fmt ", "ins "), but for the lists
   directly in a wave pool, which cDlsMend_RemoveUnplayableWaves removes
   with the links to them. Also removes a collection header "colh" too
   short to hold its count, which no count can be stored in. Gives the
   number of chunks and lists removed. */
SONAKIT_API u32 cDlsMend_RemoveUnreadableItems(cDlsRoot* root);

/* Told of one item a mending step removed or cut short: the list (told
   before it is removed, so that its name can still be read) and its
   position among the lists of its kind where it stood. */
typedef void (*cDlsMendNotice)(void* context, cDlsList* item, u32 position);

/* Removes from the first "wvpl" each list that is no wave a reader can
   play: a list other than "wave", or a wave without a "fmt " chunk of at
   least 16 bytes or without a "data" chunk, or a PCM wave with fewer
   sample bytes than one frame, or whose format has a channel count other
   than 1 or 2, a sample size other than 8, 16, 24 or 32 bits, a rate of 0
   or past 2^31 - 1 Hz that its average bytes per second do not mend (see
   cDlsMend_FitWaveFormats), or a block alignment that is not channels times
   bytes per sample while its average bytes per second agree with it (then
   the channels or the sample size are what is damaged), or whose format
   header no real wave has: a format tag of 0; no channels, rate or block
   alignment; a float format (3) of other than 32 or 64 bits; an ADPCM (2,
   0x11) or extensible (0xFFFE) format without its extra fields. A whole
   compressed format is kept (cDlsCheck_Wave tells of it). Links to the waves
   after a removed list move down with them; a region that played a removed
   list is left linking cDLSMEND_NO_WAVE. `notice`, when not NULL, is told
   of each list with its position in the pool as read. Gives the number of
   lists removed. */
SONAKIT_API u32 cDlsMend_RemoveUnplayableWaves(cDlsRoot* root, cDlsMendNotice notice,
                                               void* context);

/* Removes every "lins" and "wvpl" in the root after the first of its type:
   only the first is the collection's (cDls_GetCollectionInstruments,
   cDls_GetCollectionPool). Gives the number of lists removed. */
SONAKIT_API u32 cDlsMend_RemoveLaterCollectionLists(cDlsRoot* root);

/* Removes from the collection's "lins" each instrument without a header ("insh") of
   its 12 bytes: readers refuse an instrument without one. `notice`, when
   not NULL, is told of each with its position among the instruments of its
   list. Gives the number of instruments removed. */
SONAKIT_API u32 cDlsMend_RemoveHeaderlessInstruments(cDlsRoot* root, cDlsMendNotice notice,
                                                     void* context);

/* Removes from the collection's "lins" each item that is no instrument: a
   chunk, or a list other than "ins " (an articulation list left there, say);
   from the region list of each of its instruments each item that is no
   region (only regions are written into a region list; run
   cDlsMend_RetypeRegionLists first); and from the first "wvpl" each chunk (a
   wave whose LIST header was damaged reads as one; written before the waves,
   it would move every wave away from the offset the pool table gives it).
   Also removes, at every depth, each "art1", "art2" and "wsmp" chunk too
   short for its fixed fields. Gives the number of chunks and lists removed. */
SONAKIT_API u32 cDlsMend_RemoveStrayItems(cDlsRoot* root);

/* The regions an instrument holds: the lists of its first "lrgn" that are
   regions ("rgn ", "rgn2") or hold a region's header ("rgnh") or wave link
   ("wlnk") under a damaged type, which cDlsMend_RetypeRegionLists makes
   regions again. The one count of held regions that the report and the
   mending compare with the count the instrument's header announces. */
SONAKIT_API u32 cDlsMend_CountRegionsHeld(cDlsList* instrument);

/* Gives each list in the region list of an instrument of the collection that
   is no region but holds a region's header or wave link the type of a region:
   "rgn2" when it holds a level 2 articulation ("lar2", "art2") or the other
   regions of its list are "rgn2", else "rgn ". Run before
   cDlsMend_RemoveUnreadableItems and cDlsMend_RemoveStrayItems, which would
   remove it. Gives the number of lists retyped. */
SONAKIT_API u32 cDlsMend_RetypeRegionLists(cDlsRoot* root);

/* Brings the key and velocity ranges of every region header of the
   collection inside 0..127 (a value past 127 becomes 127) with the low
   value not above the high one (else the two are swapped). Gives the number
   of regions changed. */
SONAKIT_API u32 cDlsMend_FitRegionRanges(cDlsRoot* root);

/* Why cDlsMend_RemoveRegionsWithoutWave removed a region. */
typedef enum cDlsMendRegionLoss {
  cDLSMEND_REGION_WAVE_LOST, /* its wave could not be read or was removed */
  cDLSMEND_REGION_DAMAGED    /* its header or wave link is damaged */
} cDlsMendRegionLoss;

/* Told of one region a mending step removes, before it goes: the instrument,
   the region's position in the instrument's region list and why. */
typedef void (*cDlsMendRegionNotice)(void* context, cDlsList* instrument, u32 region,
                                     cDlsMendRegionLoss loss);

/* Removes every region of the collection that has no wave to play, setting
   its instrument's region count to the regions left. A region whose header
   ("rgnh") or wave link ("wlnk") cannot be read, or whose link names a wave
   past both the pool and `announcedWaves` (the waves the pool table
   announced; UINT32_MAX when it could not be read, so that every link past
   the pool counts as one to a lost wave), is damaged; one that links
   cDLSMEND_NO_WAVE or a wave past the pool within `announcedWaves` lost its
   wave. `notice`, when not NULL, is told of each, per instrument in the
   order of its regions. Run after cDlsMend_RemoveUnplayableWaves. Gives the
   number of regions removed. */
SONAKIT_API u32 cDlsMend_RemoveRegionsWithoutWave(cDlsRoot* root, u32 announcedWaves,
                                                  cDlsMendRegionNotice notice, void* context);

/* Counts the lists below the root, at every depth, read with a size other
   than their items take as read: a list declaring a few bytes past its
   last item reads whole, yet other readers take what follows it as its
   own. The writer gives every list the size of what it holds. Run before
   any other step. */
SONAKIT_API u32 cDlsMend_CountListsSizedOtherwise(const cDlsRoot* root);

/* Removes, at every depth, each chunk that an owner holds once ("colh",
   "vers", "ptbl", "dlid", "insh", "rgnh", "wlnk", "wsmp", "fmt ", "data")
   but one: the first, which readers take, except in an instrument that
   holds two "insh" or a wave of the collection's pool that holds two
   "fmt " or "data". An instrument keeps the "insh" that fits it best: first
   a whole one, then one naming a bank and program no other instrument's
   "insh" names (a header copied from another instrument names that one's),
   then one counting the regions its "lrgn" holds; between those that fit
   equally, the first. A wave's "fmt " and
   "data" kept are the pair that fits the wave best: first a format a real
   wave has, then samples of whole frames of its block alignment, then
   samples that hold every loop of the wave's "wsmp"; between pairs that fit
   equally, the first. `notice`, when not NULL, is told of each wave of the
   pool that held a chunk twice, with its position in the pool. Gives the
   number of chunks removed. */
SONAKIT_API u32 cDlsMend_RemoveLaterCopies(cDlsRoot* root, cDlsMendNotice notice, void* context);

/* Sets the region count of each instrument header of the first "lins" that
   announces fewer regions than its region list holds to the number it
   holds: readers that trust the count would lose the others. A count of
   more regions than held is left as it is (the others could not be read).
   Gives the number of headers changed. */
SONAKIT_API u32 cDlsMend_FitFewerRegionCounts(cDlsRoot* root);

/* Makes every "art1", "art2" and "wsmp" chunk agree with its own count: the
   header size becomes the layout the chunk's size fits (the given header
   size when the bytes after it are a whole number of items, at least the
   count, else the fixed fields' size when they fit so, else the given one
   when it lies within the chunk, else the fixed fields'), a count of more
   items than the chunk holds becomes the number it holds, and the chunk's
   size becomes the header's plus its counted items (bytes after them go).
   One the reader read at that size though it declared another counts as
   changed too. Gives the number of chunks changed. */
SONAKIT_API u32 cDlsMend_FitCountedChunks(cDlsRoot* root);

/* Gives each instrument of the collection's "lins" that has no region list an empty
   one. Gives the number of lists added. */
SONAKIT_API u32 cDlsMend_AddMissingRegionLists(cDlsRoot* root);

/* Sets, in the "fmt " of every PCM wave of the first "wvpl" that
   cDlsMend_RemoveUnplayableWaves keeps, the fields derived from its
   channels, bits and rate: the block alignment (channels times bytes per
   sample) and the average bytes per second (rate times block alignment).
   A rate readers do not play (below 100 or above 192000) is first taken
   from the average bytes per second where those are a whole number of
   frames at a rate they play: the rate is then the damaged field.
   Gives the number of formats changed. */
SONAKIT_API u32 cDlsMend_FitWaveFormats(cDlsRoot* root);

/* Gives every chunk of a fixed size the size its fields take, where
   readers refuse any other: "rgnh" 12 bytes, or 14 with its layer field
   (13 becomes 12, more than 14 becomes 14), "insh" and "wlnk" 12, "vers"
   8 and "dlid" 16. Shorter ones are left to the steps that remove what
   they belong to. A longer "colh" or PCM "fmt " stays: readers take them.
   A chunk of fixed fields the reader read at their size though it
   declared another (its siblings followed its fields) counts as changed
   too.
   Gives the number of chunks changed. */
SONAKIT_API u32 cDlsMend_FitFixedChunks(cDlsRoot* root);

/* Cuts the samples ("data") of every PCM wave of the first "wvpl" to its
   whole sample frames (a multiple of the block alignment), and sets each
   "data" chunk's size with header to its size + 8. The loops of the wave's
   "wsmp" and of the "wsmp" of every region that plays it are brought
   inside the frames kept: a loop that starts past them goes, one that
   ends past them is shortened. Run after cDlsMend_RemoveUnplayableWaves,
   which removes the waves without a whole frame, and
   cDlsMend_FitWaveFormats. `notice`, when not NULL, is told of each wave
   that keeps fewer bytes than its "data" chunk declared (cut by the end of
   the file, or not a whole number of frames), with its position in the
   pool. Gives the number of other "data" chunks changed (those that hold
   more bytes than they declared). */
SONAKIT_API u32 cDlsMend_KeepWholeFrames(cDlsRoot* root, cDlsMendNotice notice, void* context);

/* Removes, at every depth, each "INFO" list that holds nothing (one whose
   only text was unreadable, say): spessasynth never finishes reading an
   instrument with one. Gives the number of lists removed. */
SONAKIT_API u32 cDlsMend_RemoveEmptyInfoLists(cDlsRoot* root);

/* One instrument or wave an account names: its position among the items
   of its kind and its name, the bytes of its "INAM" up to the first zero
   or the chunk's end, ended with a zero (NULL when it has none). */
typedef struct cDlsMendItem {
  u32 position;
  char* name;
} cDlsMendItem;

/* Items of one kind, in the order the mending met them. */
typedef struct cDlsMendItems {
  u32 count;
  cDlsMendItem* items;
} cDlsMendItems;

/* The regions of one instrument that went, by position in its region list
   as read; the instrument by its position among the instruments kept. */
typedef struct cDlsMendRegions {
  cDlsMendItem instrument;
  u32 count;
  u32* regions;
} cDlsMendRegions;

/* A wave read up to where the next wave's header stands, though its size
   declared another end (bytes were lost or put in inside it): the wave, and
   the bytes it was read longer (or, below 0, shorter) than it declared. */
typedef struct cDlsMendResized {
  cDlsMendItem item;
  s32 by;
} cDlsMendResized;

typedef struct cDlsMendResizedItems {
  u32 count;
  cDlsMendResized* items;
} cDlsMendResizedItems;

/* The instruments whose regions went, one entry each. */
typedef struct cDlsMendRegionLosses {
  u32 count;
  cDlsMendRegions* instruments;
} cDlsMendRegionLosses;

/* An instrument of the collection that holds fewer regions than its header
   ("insh") announces: the others could not be read. */
typedef struct cDlsMendShortInstrument {
  cDlsMendItem instrument;
  u32 held;
  u32 announced;
} cDlsMendShortInstrument;

/* What cDlsMend_Collection read, mended, removed, passed over and could not
   read. Instruments are told by their position among the instruments of
   the collection's "lins" as read, but for those whose regions went: among
   the instruments kept, and for those left out: among those left out.
   Waves are told by their position in the pool as read, but for the waves
   cut short: by their position in the pool as kept. */
typedef struct cDlsMendAccount {
  /* The counts the collection header ("colh") and the pool table ("ptbl")
     announce, each valid when its flag is 1 (0: the chunk could not be
     read). */
  cBool hasInstrumentCount;
  u32 announcedInstruments;
  cBool hasWaveCount;
  u32 announcedWaves;
  /* The instruments and waves the mended collection holds. */
  u32 instrumentsRead;
  u32 wavesRead;
  /* The waves the pool table announces past the entries the pool held as
     read: positions firstUnreadWave onwards, unreadWaves of them. */
  u32 firstUnreadWave;
  u32 unreadWaves;
  /* Chunks and lists removed, those the reader passed over among them. */
  u32 itemsRemoved;
  /* Chunks and lists set to agree with their own counts, sizes, ranges,
     derived fields and the frames their loops play, or given the type their
     items tell (the id its entries tell, for a pool table); with the collection
     header and pool table counts that announce fewer items than held. */
  u32 itemsMended;
  /* Pool table entries the reader gave a wave no entry claimed. */
  u32 poolEntriesMended;
  /* Bytes the image held after the form's end, left out. */
  u32 bytesAfterForm;
  cDlsMendShortInstrument* shortInstruments;
  u32 shortInstrumentCount;
  cDlsMendItems headerlessInstruments; /* removed */
  /* The instruments that stood outside the collection's instrument list,
     left out with what held them: those the reader passed over in the form
     (see cDlsRoot::strays), then those of the instrument lists after the
     first. They count among itemsRemoved as what held them: each one the
     reader passed over, and each later instrument list with all it held. */
  cDlsMendItems leftOutInstruments;
  cDlsMendItems unplayableWaves;       /* removed */
  cDlsMendItems shortenedWaves;        /* whole frames kept */
  cDlsMendItems twiceHeldWaves;        /* the copy that fits kept */
  cDlsMendResizedItems resizedWaves;   /* by position in the pool as read */
  cDlsMendRegionLosses damagedRegions; /* header or wave link damaged */
  cDlsMendRegionLosses lostRegions;    /* their wave could not be read */
} cDlsMendAccount;

/* Mends a collection read leniently so that it is written as a file every
   reader loads, and fills `account` with what it did (what the account
   held is overwritten: release a filled one first). The steps, in their order: the waves the
   reader ended where the next one's header stands are noted, and so are the instruments that
   stood outside the collection's instrument list; the lists' sizes and
   the collection header and pool table counts that announce fewer items than held are counted as
   mended (saving writes them anew); the instrument lists and pools after the first go
   (cDlsMend_RemoveLaterCollectionLists); an instrument list or pool that a damaged type hid gets
   its type back, and so do the regions (cDlsMend_RetypeRegionLists); then
   cDlsMend_RemoveUnreadableItems,
   cDlsMend_RemoveStrayItems; a region that holds two copies of its header
   ("rgnh"), wave link ("wlnk") or "wsmp" whose bytes differ loses its
   links (nothing tells which copy is its own: it goes as damaged with the
   regions without wave); then cDlsMend_RemoveLaterCopies; the instruments
   that hold fewer regions than the header kept announces are noted; then
   cDlsMend_RemoveEmptyInfoLists (which loses nothing and goes uncounted),
   cDlsMend_FitCountedChunks, cDlsMend_FitFixedChunks; the regions an
   instrument holds past its header's count that are byte for byte copies
   of other instruments' own regions go, counted as removed, where they are
   exactly as many as those past the count; then
   cDlsMend_FitFewerRegionCounts, cDlsMend_FitRegionRanges,
   cDlsMend_RemoveHeaderlessInstruments, cDlsMend_AddMissingRegionLists; the
   waves announced past the pool are noted; then
   cDlsMend_RemoveUnplayableWaves, cDlsMend_FitWaveFormats,
   cDlsMend_KeepWholeFrames and cDlsMend_RemoveRegionsWithoutWave with the
   pool table's count (every link past the pool is to a lost wave when it
   could not be read); last, the loops of every "wsmp" of a wave and of a
   region are brought inside the frames of the wave they play (a loop that
   starts past its last frame goes, one that ends past it ends there), each
   "wsmp" changed counted as mended. Release the account with cDlsMend_ReleaseAccount.
   False when `root` or `account` is NULL, or memory for a note ran out
   (the mending is whole; the account lacks that note). */
SONAKIT_API cBool cDlsMend_Collection(cDlsRoot* root, cDlsMendAccount* account);

/* Frees what an account holds and empties it. */
SONAKIT_API void cDlsMend_ReleaseAccount(cDlsMendAccount* account);

#endif
