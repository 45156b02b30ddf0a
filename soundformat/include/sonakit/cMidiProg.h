/* General MIDI program names, long ("Pianos: acoustic grand") and short
   ("Acoustic grand"), for programs 0 to 127. The texts are constant and not
   to be freed. A lookup stores kind 0 on success. */
#ifndef SONAKIT_CMIDIPROG_H
#define SONAKIT_CMIDIPROG_H

#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDIPROG). */
enum {
  cMIDIPROG_KIND_NO_PROGRAM = 0x100 /* program above 127 */
};

SONAKIT_API const char* cMidiProg_GetProgramString(u8 program);
SONAKIT_API const char* cMidiProg_GetSimpleProgramString(u8 program);

#endif
