// The chunks of a collection whose fields take a fixed size or give it.
// The reader reads one declaring another size at its own where its
// siblings tell it (see cRiffOverrun::IsDamage); the mending fits the
// others to it, where readers refuse any other size (libinstpatch).
#ifndef SONAKIT_CDLSFIXEDCHUNKS_H
#define SONAKIT_CDLSFIXEDCHUNKS_H

#include "riff/cFourCC.h"
#include "riff/cRiffReader.h"

inline constexpr cRiffFixedSize cDls_FixedChunks[] = {
    {cID_COLH, 4, 4},   {cID_VERS, 8, 8},   {cID_DLID, 16, 16},
    {cID_INSH, 12, 12}, {cID_RGNH, 12, 14}, {cID_WLNK, 12, 12},
};

// A wave's sample chunk and an articulation's connections count their
// items, and so does the pool table its cues.
inline constexpr cRiffCountedSize cDls_CountedChunks[] = {
    {cID_ART1, 8, 4, 12},
    {cID_ART2, 8, 4, 12},
    {cID_WSMP, 20, 16, 16},
    {cID_PTBL, 8, 4, 4},
};

#endif
