#include "InstrumentChoice.h"

#include <algorithm>

#include "Synth.h"
#include "sonakit/cDlsChoice.h"

namespace melplayer {
namespace {

// The engine reaches the collection's instruments by a program number, so
// only the first 128 can play.
constexpr size_t kReachableInstruments = 128;

std::vector<cDlsLocale> Locales(const std::vector<synth::Instrument>& instruments) {
  std::vector<cDlsLocale> locales;
  const size_t reachable = std::min(instruments.size(), kReachableInstruments);
  for (size_t i = 0; i < reachable; ++i) {
    const synth::Instrument& instrument = instruments[i];
    locales.push_back({instrument.bankMsb, instrument.bankLsb, instrument.program,
                       static_cast<u8>(instrument.drums ? 1 : 0)});
  }
  return locales;
}

}  // namespace

EngineSound ChooseSound(const std::vector<synth::Instrument>& dlsInstruments, int channel,
                        const ChannelProgram& selected) {
  const std::vector<cDlsLocale> locales = Locales(dlsInstruments);
  const cDlsSelection selection = {selected.bankMsb, selected.bankLsb, selected.program};
  const auto midiChannel = static_cast<u8>(channel);
  const s32 index =
      cDlsChoice_Choose(locales.data(), static_cast<u32>(locales.size()), midiChannel, &selection);
  if (index >= 0) return {synth::Synth::kBankDls, index};
  if (cDlsChoice_PlaysDrums(midiChannel, selected.bankMsb)) return {synth::Synth::kBankDrums, 0};
  return {synth::Synth::kBankMelodic, selected.program};
}

}  // namespace melplayer
