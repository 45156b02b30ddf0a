/* Which instrument of a collection a MIDI channel plays for its bank select
   and program, as General MIDI, GM2 and GS players choose. The media player
   and the optimiser both ask here, so that what the optimiser keeps is what
   the player sounds.

   Channel 10 (unless its bank MSB is 121, the GM2 melodic bank) and any
   channel whose bank MSB is 120 (GM2 rhythm) or 127 (XG drums) play drums:
   the collection's drum kit with that bank and program, else one with that
   program in any bank, else a kit at program 0 in any bank. The other
   channels play the melodic instrument with that bank and program, else the
   same program at bank 0/0. Bank MSB 121 counts as bank 0 when the
   collection holds no melodic instrument at MSB 121. When nothing fits, the
   player sounds its built-in sound of the program, or its built-in kit. */
#ifndef SONAKIT_CDLSCHOICE_H
#define SONAKIT_CDLSCHOICE_H

#include "cTypes.h"

/* Where an instrument stands in the MIDI banks, as its "insh" says. */
typedef struct cDlsLocale {
  u8 bankMsb;
  u8 bankLsb;
  u8 program;
  u8 drums; /* 1 for a drum kit */
} cDlsLocale;

/* What a channel has selected: its bank select and its program. */
typedef struct cDlsSelection {
  u8 bankMsb;
  u8 bankLsb;
  u8 program;
} cDlsSelection;

enum { cDLSCHOICE_DRUM_CHANNEL = 9 /* channel 10 as players count */ };

/* True when the channel plays drums with that bank MSB. */
SONAKIT_API cBool cDlsChoice_PlaysDrums(u8 channel, u8 bankMsb);

/* The index of the instrument that the channel plays among `count`
   instruments, the first one that fits; -1 when none fits. */
SONAKIT_API s32 cDlsChoice_Choose(const cDlsLocale* instruments, u32 count, u8 channel,
                                  const cDlsSelection* selected);

#endif
