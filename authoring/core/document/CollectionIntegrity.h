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

// A wave read up to where the next wave's header stands, though its size
// declared another end: the bytes it was read longer (or, below 0, shorter).
struct ResizedWave {
  MendedItem wave;
  s32 by;
};

// What a collection announced as it was read, and what its mending
// (cDlsMend_Collection) read, removed, mended and could not read: the
// library's account, its names as text.
struct CollectionDamage {
  // The counts the collection header ("colh") and the pool table ("ptbl")
  // announce; none where the chunk is missing or too short.
  std::optional<u32> announcedInstruments;
  std::optional<u32> announcedWaves;
  u32 instrumentsRead = 0;  // the instruments and waves the mended collection holds
  u32 wavesRead = 0;
  std::vector<UnreadRegions> unreadRegions;
  u32 removedItems = 0;       // chunks and lists no reader takes
  u32 mendedItems = 0;        // chunks and lists set to agree with their own counts
  u32 poolEntriesMended = 0;  // pool table entries given a wave no entry claimed
  u32 bytesAfterForm = 0;     // bytes after the collection, left out
  std::vector<MendedItem> headerlessInstruments;  // by position in the instrument list as read
  // Instruments that stood outside the collection's instrument list: in
  // the form, or in a later instrument list.
  std::vector<MendedItem> leftOutInstruments;
  std::vector<MendedItem> unplayableWaves;  // by position in the pool as read
  std::vector<MendedItem> shortenedWaves;   // by position in the pool as saved
  std::vector<MendedItem> twiceHeldWaves;   // by position in the pool as read
  std::vector<ResizedWave> resizedWaves;    // by position in the pool as read
  // The waves the pool table announces past the entries the pool held.
  u32 firstUnreadWave = 0;
  u32 unreadWaves = 0;
  std::vector<RemovedRegions> damagedRegions;  // without a readable wave link or header
  std::vector<RemovedRegions> lostRegions;     // whose wave could not be read

  // The mending changed the collection.
  bool Mended() const;
  // The collection lost or changed something, or what it announces
  // disagrees with what it holds, or its header or pool table could not be
  // read: saving writes it anew.
  bool Any() const;
};

// Mends a collection with sonakit's one call (cDlsMend_Collection) and gives
// its account.
CollectionDamage MendCollection(cDlsRoot* root);

// The message that tells the user that `path` is damaged: how many
// instruments and waves were read beside how many the file announces, what
// was removed or cut short, by name, and which regions went for want of
// their wave.
wxString DescribeDamage(const wxString& path, const CollectionDamage& damage);

// Adds what a collection file must hold and creation leaves out: the
// header with the instrument count, the instrument list, the pool table and
// the wave pool (the last two possibly empty). False when memory runs out.
bool CompleteCollection(cDlsRoot* root);

// Whether two instruments share bank MSB, bank LSB, program and drum flag:
// a drum kit and a melodic instrument at the same bank and program are
// told apart by players.
bool HasDuplicateLocales(cDlsRoot* root);

#endif  // MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H
