// What makes a collection one that every reader loads, checked and mended
// on the collection tree: the chunks and lists a DLS file must hold, regions
// that point at waves the pool does not have, and instruments that a player
// could not tell apart.
#ifndef MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H
#define MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H

#include <sonakit/cDlsTree.h>
#include <wx/string.h>

#include <optional>
#include <vector>

// An instrument that holds fewer regions than its header ("insh")
// announces: the others could not be read.
struct UnreadRegions {
  wxString instrument;  // its name, empty when it has none
  u32 read;
  u32 announced;
};

// The instrument and wave counts a collection's header ("colh") and pool
// table ("ptbl") announce; none where the chunk is missing or too short.
// With them, the instruments that hold fewer regions than they announce.
struct AnnouncedCounts {
  std::optional<u32> instruments;
  std::optional<u32> waves;
  std::vector<UnreadRegions> regions;
  // The collection holds fewer instruments, waves or regions than it
  // announces: it may have lost the others, even where it reads whole.
  bool moreThanHeld = false;
  // What the collection announces disagrees with what it holds, or its
  // header or pool table could not be read: saving writes them anew.
  bool Disagrees() const { return moreThanHeld || !instruments || !waves; }
};
AnnouncedCounts ReadAnnouncedCounts(cDlsRoot* root);

// The instruments and waves the collection holds.
u32 CountInstruments(cDlsRoot* root);
u32 CountWaves(cDlsRoot* root);

// The regions of one instrument that were removed.
struct RemovedRegions {
  wxString instrument;  // its name, empty when it has none
  std::vector<u32> regions;
};

// A wave or instrument the mending removed or cut short: its position
// among its kind and its name, empty when it has none.
struct MendedItem {
  u32 position;
  wxString name;
};

// What was taken out of a collection so that it is written as a file every
// reader loads.
struct Mending {
  u32 unreadableItems = 0;                  // chunks and lists no reader takes
  std::vector<MendedItem> unplayableWaves;  // by position in the pool as read
  // The waves the pool table announces past the last one read.
  u32 firstUnreadWave = 0;
  u32 unreadWaves = 0;
  std::vector<MendedItem> shortenedWaves;         // by position in the pool as saved
  std::vector<MendedItem> headerlessInstruments;  // by position in the instrument list as read
  std::vector<RemovedRegions> regions;            // regions whose wave could not be read
  std::vector<RemovedRegions> damagedRegions;     // regions without a readable wave link or header
  u32 mendedItems = 0;        // chunks and lists set to agree with their own counts
  u32 poolEntriesMended = 0;  // pool table entries given a wave no entry claimed
  u32 bytesAfterForm = 0;     // bytes after the collection's form, left out
  bool Any() const {
    return unreadableItems != 0 || !unplayableWaves.empty() || !shortenedWaves.empty() ||
           !headerlessInstruments.empty() || !regions.empty() || !damagedRegions.empty() ||
           mendedItems != 0 || poolEntriesMended != 0 || bytesAfterForm != 0;
  }
};
// Mends a collection with sonakit's steps (cDlsMend.h) and notes what each
// did: removes the lists that are not the collection's, the chunks and lists
// whose ids no reader takes or that stand where no reader looks for them, and
// the later copies of a chunk an owner holds once; reads a list holding a
// region's chunks as a region; mends the chunks whose sizes, counts, ranges
// and derived fields disagree (a collection header, pool table or
// instrument header that announces fewer items than it holds among them);
// removes the instruments without header and the waves that cannot be
// played, cuts the others to their whole sample frames, and then removes
// every region without a wave to play (cDlsMend_RemoveRegionsWithoutWave).
// `announcedWaves` is the pool table's count, when it could be read. The
// pool table entries the reader mended are noted too.
Mending MendCollection(cDlsRoot* root, std::optional<u32> announcedWaves = std::nullopt);

// What a collection announced as it was read, and what was taken out of it.
struct CollectionDamage {
  AnnouncedCounts announced;
  Mending mending;
};

// The message that tells the user that `path` is damaged: how many of the
// announced instruments and waves could be read, what was removed or cut
// short, by name, and which regions went for want of their wave.
wxString DescribeDamage(const wxString& path, const CollectionDamage& damage, cDlsRoot* root);

// Adds what a collection file must hold and creation leaves out: the
// header with the instrument count, the instrument list, the pool table and
// the wave pool (the last two possibly empty). False when memory runs out.
bool CompleteCollection(cDlsRoot* root);

// Whether two instruments share bank MSB, bank LSB, program and drum flag:
// a drum kit and a melodic instrument at the same bank and program are
// told apart by players.
bool HasDuplicateLocales(cDlsRoot* root);

#endif  // MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H
