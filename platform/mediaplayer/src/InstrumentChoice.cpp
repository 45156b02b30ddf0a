#include "InstrumentChoice.h"

#include <algorithm>

#include "Synth.h"

namespace melplayer {
namespace {

constexpr uint8_t kDrumBankMsb = 120;
constexpr uint8_t kMelodicBankMsb = 121;

bool PlaysDrums(int channel, uint8_t bankMsb) {
  return bankMsb == kDrumBankMsb || (channel == kDrumChannel && bankMsb != kMelodicBankMsb);
}

}  // namespace

EngineSound ChooseSound(const std::vector<synth::Instrument>& dlsInstruments, int channel,
                        const ChannelProgram& selected) {
  const bool drums = PlaysDrums(channel, selected.bankMsb);
  // The engine addresses the collection's instruments by a program number.
  const size_t addressable = std::min<size_t>(dlsInstruments.size(), 128);
  for (size_t index = 0; index < addressable; ++index) {
    const synth::Instrument& instrument = dlsInstruments[index];
    if (instrument.drums == drums && instrument.bankMsb == selected.bankMsb &&
        instrument.bankLsb == selected.bankLsb && instrument.program == selected.program) {
      return {synth::Synth::kBankDls, static_cast<int>(index)};
    }
  }
  if (drums) return {synth::Synth::kBankDrums, 0};
  return {synth::Synth::kBankMelodic, selected.program};
}

}  // namespace melplayer
