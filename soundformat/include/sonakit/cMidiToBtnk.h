/* Preparation of a song for an XMF file that carries a DLS collection: stale
   XMF patch-type prefixes (FF 60 01 03) and SP-MIDI polyphony tables are
   left out, note-ons with velocity 0 become note-offs, the song becomes
   format 1, and each track whose first program change, bank select LSB and
   bank select MSB name an instrument of the collection starts with the
   prefix FF 60 01 03. */
#ifndef SONAKIT_CMIDITOBTNK_H
#define SONAKIT_CMIDITOBTNK_H

#include "cDlsTree.h"
#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDITOBTNK). */
enum {
  cMIDITOBTNK_KIND_BAD_SONG = 0x80,     /* unusable song, or format 1 failed */
  cMIDITOBTNK_KIND_NO_INVENTORY = 0x81, /* the collection has no instrument inventory */
  cMIDITOBTNK_KIND_FORMAT_2 = 0x82      /* format 2 songs are not prepared */
};

/* The collection may be NULL: the song is then prepared without prefixes. */
SONAKIT_API cMidiSong* cMidiToBtnk_Convert(const cMidiSong* song, cDlsRoot* collection);
SONAKIT_API cBool cMidiToBtnk_Apply(cMidiSong** song, cDlsRoot* collection);

#endif
