#include "InstrumentChoice.h"

#include <algorithm>
#include <optional>

#include "Synth.h"

namespace melplayer {
namespace {

constexpr uint8_t kRhythmBankMsb = 120;
constexpr uint8_t kMelodicBankMsb = 121;
constexpr uint8_t kDrumBankMsb = 127;

bool PlaysDrums(int channel, uint8_t bankMsb) {
  return bankMsb == kRhythmBankMsb || bankMsb == kDrumBankMsb ||
         (channel == kDrumChannel && bankMsb != kMelodicBankMsb);
}

// One instrument a channel may play: its kind and program, and its bank
// unless any bank will do.
struct Wanted {
  bool drums;
  std::optional<ChannelProgram> bank;
  uint8_t program;
};

bool Matches(const synth::Instrument& instrument, const Wanted& wanted) {
  return instrument.drums == wanted.drums && instrument.program == wanted.program &&
         (!wanted.bank || (instrument.bankMsb == wanted.bank->bankMsb &&
                           instrument.bankLsb == wanted.bank->bankLsb));
}

// The engine addresses the collection's instruments by a program number.
std::optional<int> Find(const std::vector<synth::Instrument>& instruments, const Wanted& wanted) {
  const auto end = instruments.begin() + std::min<ptrdiff_t>(std::ssize(instruments), 128);
  const auto found = std::find_if(instruments.begin(), end,
                                  [&](const synth::Instrument& i) { return Matches(i, wanted); });
  if (found == end) return std::nullopt;
  return static_cast<int>(found - instruments.begin());
}

// A melodic bank MSB of 121 stands for bank 0 in a collection without it.
ChannelProgram MelodicBank(const std::vector<synth::Instrument>& instruments,
                           const ChannelProgram& selected) {
  ChannelProgram bank = selected;
  const bool holds121 = std::any_of(instruments.begin(), instruments.end(), [](const auto& i) {
    return !i.drums && i.bankMsb == kMelodicBankMsb;
  });
  if (bank.bankMsb == kMelodicBankMsb && !holds121) bank.bankMsb = 0;
  return bank;
}

std::vector<Wanted> Candidates(const std::vector<synth::Instrument>& instruments, bool drums,
                               const ChannelProgram& selected) {
  if (drums) {
    return {{true, selected, selected.program},
            {true, std::nullopt, selected.program},
            {true, std::nullopt, 0}};
  }
  return {{false, MelodicBank(instruments, selected), selected.program},
          {false, ChannelProgram{}, selected.program}};
}

}  // namespace

EngineSound ChooseSound(const std::vector<synth::Instrument>& dlsInstruments, int channel,
                        const ChannelProgram& selected) {
  const bool drums = PlaysDrums(channel, selected.bankMsb);
  for (const Wanted& wanted : Candidates(dlsInstruments, drums, selected)) {
    if (const std::optional<int> index = Find(dlsInstruments, wanted)) {
      return {synth::Synth::kBankDls, *index};
    }
  }
  if (drums) return {synth::Synth::kBankDrums, 0};
  return {synth::Synth::kBankMelodic, selected.program};
}

}  // namespace melplayer
