/* A CRC-32 of the song's own SMF image, stored in the song: the image is
   written, the CRC taken from the first track's events (offset 22) to the
   end, and FF 02 04 with the CRC (most significant byte first) inserted at
   delta 0 as the first event of the first track. A verifier removes that
   event again before computing the CRC of the image. */
#ifndef SONAKIT_CMIDICRC_H
#define SONAKIT_CMIDICRC_H

#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDICRC). */
enum {
  cMIDICRC_KIND_BAD_SONG = 0x80 /* unusable song or empty first track */
};

SONAKIT_API cBool cMidiCRC(cMidiSong* song);

#endif
