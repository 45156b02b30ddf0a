// What makes a collection one that every reader loads, checked and mended
// on the collection tree: the chunks and lists a DLS file must hold, regions
// that point at waves the pool does not have, and instruments that a player
// could not tell apart.
#ifndef MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H
#define MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H

#include <sonakit/cDlsTree.h>
#include <wx/string.h>

#include <vector>

// The instrument and wave counts a collection's header ("colh") and pool
// table ("ptbl") announce; 0 where the chunk is missing or too short.
struct AnnouncedCounts {
  u32 instruments = 0;
  u32 waves = 0;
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
// Removes every region whose wave link is missing or names a wave past the
// end of the pool, keeping each instrument's region count right.
std::vector<RemovedRegions> RemoveRegionsWithoutWave(cDlsRoot* root);

// The message that tells the user that `path` is damaged: how many of the
// announced instruments and waves could be read, and which regions were
// removed for want of their wave.
wxString DescribeDamage(const wxString& path, const AnnouncedCounts& announced, cDlsRoot* root,
                        const std::vector<RemovedRegions>& removed);

// Adds what a collection file must hold and creation leaves out: the
// header with the instrument count, the instrument list, the pool table and
// the wave pool (the last two possibly empty). False when memory runs out.
bool CompleteCollection(cDlsRoot* root);

// Whether two instruments share bank MSB, bank LSB, program and drum flag:
// a drum kit and a melodic instrument at the same bank and program are
// told apart by players.
bool HasDuplicateLocales(cDlsRoot* root);

#endif  // MELVANE_CORE_DOCUMENT_COLLECTIONINTEGRITY_H
