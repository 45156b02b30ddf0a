// Which sound a channel plays for its bank select and program: the song's
// DLS collection first, chosen by sonakit's rule (cDlsChoice), which the
// optimiser follows too, then the engine's built-in sound of the program, or
// its built-in kit for a channel that plays drums.
#ifndef MELPLAYER_INSTRUMENT_CHOICE_H
#define MELPLAYER_INSTRUMENT_CHOICE_H

#include <cstdint>
#include <vector>

#include "SoundSet.h"

namespace melplayer {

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
