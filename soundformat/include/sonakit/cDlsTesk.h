/* Limits of the Tesk 4.4 handset player, and conversions of a collection
   towards them. Every operation takes the root of a collection tree, works
   in place and gives a bool; the checks store no error code.

   The player takes mono waves of at most 16374 sample frames (data bytes /
   (bits per sample / 8)), at most 16 regions per instrument, no two regions
   of one instrument sharing a key, no loop of a non-zero type and only some
   of the articulation templates. */
#ifndef SONAKIT_CDLSTESK_H
#define SONAKIT_CDLSTESK_H

#include "cDlsTree.h"
#include "cTypes.h"

enum { cDLSTESK_MAX_FRAMES = 16374, cDLSTESK_MAX_REGIONS = 16 };

/* Checks: true when the collection fits, also when it lacks the lists they
   walk. They stop at the first item that does not fit and change nothing. */
SONAKIT_API cBool cDlsTesk_IsTeskWaves(cDlsRoot* root);
SONAKIT_API cBool cDlsTesk_IsTeskLayer(cDlsRoot* root);
SONAKIT_API cBool cDlsTesk_IsTeskReleaseWave(cDlsRoot* root);
SONAKIT_API cBool cDlsTesk_IsTeskInstruments(cDlsRoot* root);
/* Articulations of instruments and regions (both levels) use supported
   templates only, and the instrument and wave checks pass. */
SONAKIT_API cBool cDlsTesk_IsTesk(cDlsRoot* root);

/* Conversions: always true; an item that cannot be converted stays as it
   was.

   Removes unsupported templates, limits Mod LFO to Gain to 6 dB and Mod LFO
   to Pitch to 0 cents and above, then drops blocks at their defaults. */
SONAKIT_API cBool cDlsTesk_ConvertArticulation(cDlsRoot* root);
/* Removes every region that overlaps an earlier region of its instrument. */
SONAKIT_API cBool cDlsTesk_ConvertLayer(cDlsRoot* root);
/* Clears every region's key group and options. */
SONAKIT_API cBool cDlsTesk_ConvertRegionParam(cDlsRoot* root);
/* Turns release loops into forward loops. */
SONAKIT_API cBool cDlsTesk_ConvertReleaseWave(cDlsRoot* root);
/* Mixes stereo waves to mono (format record included) and cuts mono waves
   to 16374 frames. */
SONAKIT_API cBool cDlsTesk_ConvertWave(cDlsRoot* root);
/* Rewrites the blocks of the templates whose source-bipolar flag follows the
   collection's level, so that they carry the table's current transform. */
SONAKIT_API cBool cDlsTesk_ConvertBipolarFlag(cDlsRoot* root);

#endif
