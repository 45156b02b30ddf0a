// The SP-MIDI conversion as the builders use it; nothing here is exported.
#ifndef SONAKIT_CMIDITOSPMINTERNAL_H
#define SONAKIT_CMIDITOSPMINTERNAL_H

#include "sonakit/cMidi.h"
#include "sonakit/cMidiPoly.h"

// cMidiToSpm_Apply that also hands back the maximum polyphony of each channel
// found by the analysis it runs, so that a caller need not analyse the song
// again (the conversion moves no note); maxPolyphony may be NULL.
cBool cMidiToSpm_ApplyKeepingPolyphony(cMidiSong** song, u8 order, u8 gmLevel,
                                       u8 maxPolyphony[cMIDIPOLY_CHANNELS]);

#endif
