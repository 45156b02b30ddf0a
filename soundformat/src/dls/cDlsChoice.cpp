/*
 * Picks the instrument a MIDI channel plays for a selected bank and program. The channel and bank
 * MSB first decide between drums and melodic, then a short list of candidates, best first, is
 * searched in the instrument table. The result is an index into that table, or -1.
 */
#include "sonakit/cDlsChoice.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

constexpr u8 kRhythmBankMsb = 120;
constexpr u8 kMelodicBankMsb = 121;
constexpr u8 kDrumBankMsb = 127;

// One instrument a channel may play: its kind and program, and its bank
// unless any bank will do.
struct Wanted {
  bool drums;
  std::optional<cDlsSelection> bank;
  u8 program;
};

bool Matches(const cDlsLocale& instrument, const Wanted& wanted) {
  // Without a bank, kind and program alone decide.
  return (instrument.drums != 0) == wanted.drums && instrument.program == wanted.program &&
         (!wanted.bank || (instrument.bankMsb == wanted.bank->bankMsb &&
                           instrument.bankLsb == wanted.bank->bankLsb));
}

// A melodic bank MSB of 121 stands for bank 0 in a collection without it.
cDlsSelection MelodicBank(const cDlsLocale* instruments, u32 count, const cDlsSelection& selected) {
  cDlsSelection bank = selected;
  // Drum kits are left out, so a kit stored under 121 does not prevent the change to bank 0.
  const bool holds121 = std::any_of(instruments, instruments + count, [](const cDlsLocale& i) {
    return i.drums == 0 && i.bankMsb == kMelodicBankMsb;
  });
  if (bank.bankMsb == kMelodicBankMsb && !holds121) bank.bankMsb = 0;
  return bank;
}

// What the channel looks for, best first.
struct Candidates {
  // Melodic lookups fill only two of the three entries; count keeps the loop off the last.
  Wanted wanted[3];
  u32 count;
};

Candidates CandidatesFor(const cDlsLocale* instruments, u32 count, bool drums,
                         const cDlsSelection& selected) {
  if (drums) {
    // Exact bank first, then the same program in any bank, then program 0 in any bank.
    return {{{true, selected, selected.program},
             {true, std::nullopt, selected.program},
             {true, std::nullopt, 0}},
            3};
  }
  return {{{false, MelodicBank(instruments, count, selected), selected.program},
           {false, cDlsSelection{}, selected.program}},
          2};
}

}  // namespace

SONAKIT_API cBool cDlsChoice_PlaysDrums(u8 channel, u8 bankMsb) {
  // Bank 121 makes even the drum channel melodic, while 120 and 127 make any channel play drums.
  return bankMsb == kRhythmBankMsb || bankMsb == kDrumBankMsb ||
         (channel == cDLSCHOICE_DRUM_CHANNEL && bankMsb != kMelodicBankMsb);
}

SONAKIT_API s32 cDlsChoice_Choose(const cDlsLocale* instruments, u32 count, u8 channel,
                                  const cDlsSelection* selected) {
  if (instruments == nullptr || selected == nullptr) return -1;
  const bool drums = cDlsChoice_PlaysDrums(channel, selected->bankMsb) != 0;
  // Limits the search so that any index found fits the signed result.
  const u32 reachable = std::min<u32>(count, INT32_MAX);
  const Candidates candidates = CandidatesFor(instruments, reachable, drums, *selected);
  // Candidates form the outer loop, so a better match late in the table beats a weaker one near
  // its start. Among equal matches the first in the table wins.
  for (u32 c = 0; c < candidates.count; ++c) {
    const Wanted& wanted = candidates.wanted[c];
    const cDlsLocale* end = instruments + reachable;
    const cDlsLocale* found = std::find_if(instruments, end, [&](const cDlsLocale& instrument) {
      return Matches(instrument, wanted);
    });
    if (found != end) return static_cast<s32>(found - instruments);
  }
  return -1;
}
