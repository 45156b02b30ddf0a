// Which sound a channel plays for its bank select and program, as General
// MIDI, GM2 and GS players choose with the song's DLS collection first.
// Channel 10 (unless its bank MSB is 121, the GM2 melodic bank) and any
// channel whose bank MSB is 120 (GM2 rhythm) or 127 (XG drums) play drums:
// the collection's drum kit with that bank and program, else one with that
// program in any bank, else its kit at program 0, else the built-in kit. The
// other channels play the collection's melodic instrument with that bank and
// program, else its same program at bank 0, else the built-in sound of the
// program. Bank MSB 121 counts as bank 0 when the collection holds nothing at
// MSB 121.
#ifndef MELPLAYER_INSTRUMENT_CHOICE_H
#define MELPLAYER_INSTRUMENT_CHOICE_H

#include <cstdint>
#include <vector>

#include "SoundSet.h"

namespace melplayer {

inline constexpr int kDrumChannel = 9;

struct ChannelProgram {
  uint8_t bankMsb = 0;
  uint8_t bankLsb = 0;
  uint8_t program = 0;
};

// An engine bank code and the program to give with it.
struct EngineSound {
  int bankCode;
  int program;
};

EngineSound ChooseSound(const std::vector<synth::Instrument>& dlsInstruments, int channel,
                        const ChannelProgram& selected);

}  // namespace melplayer

#endif
