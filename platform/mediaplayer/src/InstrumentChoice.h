// Which sound a channel plays for its bank select and program, as DLS and
// Mobile XMF players choose: channel 10 (and a channel with bank MSB 120)
// takes drum instruments, the others melodic ones; an instrument of the
// song's DLS collection with exactly that bank, program and kind comes first,
// else the engine's built-in General MIDI sound.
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
