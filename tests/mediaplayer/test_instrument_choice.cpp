// Which sound a channel plays for its bank select and program: the song's
// collection first, with the drum and bank fallbacks of General MIDI, GM2
// and GS players, then the engine's built-in sounds. The rule is sonakit's;
// each case is asked of it, of the player, and of the optimiser, which must
// keep the instrument the player sounds and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "Collections.h"
#include "InstrumentChoice.h"
#include "SongMaker.h"
#include "Synth.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsChoice.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsOpt.h"
#include "sonakit/cMidiDec.h"

namespace {

using melplayer::ChannelProgram;
using melplayer::EngineSound;
using synth::Synth;

synth::Instrument Header(uint8_t msb, uint8_t lsb, uint8_t program, bool drums) {
  synth::Instrument instrument;
  instrument.bankMsb = msb;
  instrument.bankLsb = lsb;
  instrument.program = program;
  instrument.drums = drums;
  return instrument;
}

// A collection with a bank-0 set, a variation, a GM2 melodic bank and kits.
enum Index {
  kPiano,        // 0/0 program 0
  kBass,         // 0/0 program 33
  kBassLsb2,     // 0/2 program 33
  kGuitar121,    // 121/0 program 25
  kKit,          // drums 0/0 program 0
  kKit120,       // drums 120/0 program 0
  kKitProgram8,  // drums 0/0 program 8
  kKitBank1,     // drums 1/0 program 8
};

std::vector<synth::Instrument> Collection() {
  return {Header(0, 0, 0, false),    Header(0, 0, 33, false), Header(0, 2, 33, false),
          Header(121, 0, 25, false), Header(0, 0, 0, true),   Header(120, 0, 0, true),
          Header(0, 0, 8, true),     Header(1, 0, 8, true)};
}

// The collection without its bank-121 guitar and its kits.
std::vector<synth::Instrument> MelodicOnly() {
  return {Header(0, 0, 0, false), Header(0, 0, 33, false), Header(0, 2, 33, false)};
}

struct ChoiceCase {
  const char* name;
  bool fullCollection;
  int channel;
  ChannelProgram selected;
  EngineSound expected;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

constexpr int kDls = Synth::kBankDls;

// The collection's instrument that the case expects, -1 for a built-in one.
int ExpectedIndex(const ChoiceCase& c) {
  return c.expected.bankCode == kDls ? c.expected.program : -1;
}

std::vector<cDlsLocale> Locales(const std::vector<synth::Instrument>& instruments) {
  std::vector<cDlsLocale> locales;
  for (const synth::Instrument& i : instruments) {
    locales.push_back({i.bankMsb, i.bankLsb, i.program, static_cast<u8>(i.drums)});
  }
  return locales;
}

// The collection as a DLS file: one full-range region per instrument.
dlstest::Bytes DlsOf(const std::vector<synth::Instrument>& instruments) {
  std::vector<playertest::SineInstrument> sines;
  for (const synth::Instrument& i : instruments) {
    const uint32_t bank =
        (i.drums ? playertest::kDrumFlag : 0u) | uint32_t(i.bankMsb) << 8 | i.bankLsb;
    sines.push_back({bank, i.program, 100});
  }
  return playertest::SineCollection(sines);
}

// The instruments the optimiser keeps for a song in which the channel makes
// its selection and plays one note, by their place in the collection.
std::vector<int> KeptByTheOptimiser(const std::vector<synth::Instrument>& instruments, int channel,
                                    const ChannelProgram& selected) {
  const dlstest::Bytes dls = DlsOf(instruments);
  songtest::SongMaker maker(96);
  maker.Bank(0, channel, selected.bankMsb, selected.bankLsb);
  maker.Program(0, channel, selected.program);
  maker.Note(10, 48, channel, 60);
  const songtest::Bytes smf = maker.Smf();
  cMidiSong* song = cMidiDec(smf.data(), u32(smf.size()), "choice");
  cDlsRoot* root = cDlsDec(dls.data(), u32(dls.size()), 0, nullptr);
  std::vector<int> kept;
  if (song != nullptr && root != nullptr && cDlsOpt_RemoveUselessInstrument(root, song)) {
    const std::vector<cDlsLocale> all = Locales(instruments);
    u32 count = 0;
    cDls_GetInsCount(root, &count);
    for (s32 k = 0; k < s32(count); ++k) {
      cDlsLocale left{};
      cDls_GetMidiLocale(root, k, &left.bankMsb, &left.bankLsb, &left.program, &left.drums);
      for (size_t i = 0; i < all.size(); ++i) {
        if (std::memcmp(&all[i], &left, sizeof left) == 0) kept.push_back(int(i));
      }
    }
  } else {
    kept.push_back(-2);  // the optimisation failed
  }
  cDls_Delete(root);
  cMidi_Delete(song);
  return kept;
}

class InstrumentChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(InstrumentChoice, FollowsTheRulesOfGeneralMidiPlayers) {
  const ChoiceCase& c = GetParam();
  const std::vector<synth::Instrument> instruments =
      c.fullCollection ? Collection() : MelodicOnly();
  const std::vector<cDlsLocale> locales = Locales(instruments);
  const cDlsSelection selection = {c.selected.bankMsb, c.selected.bankLsb, c.selected.program};
  EXPECT_EQ(cDlsChoice_Choose(locales.data(), u32(locales.size()), u8(c.channel), &selection),
            ExpectedIndex(c))
      << "the rule";

  const EngineSound sound = melplayer::ChooseSound(instruments, c.channel, c.selected);
  EXPECT_EQ(sound.bankCode, c.expected.bankCode) << "the player";
  EXPECT_EQ(sound.program, c.expected.program) << "the player";

  const std::vector<int> expectedKept =
      ExpectedIndex(c) >= 0 ? std::vector<int>{ExpectedIndex(c)} : std::vector<int>{};
  EXPECT_EQ(KeptByTheOptimiser(instruments, c.channel, c.selected), expectedKept)
      << "the optimiser";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, InstrumentChoice,
    testing::Values(
        // Melodic channels.
        ChoiceCase{"ExactBankAndProgram", true, 0, {0, 2, 33}, {kDls, kBassLsb2}},
        ChoiceCase{"MissingAtTheBankPlaysBankZero", true, 0, {5, 1, 33}, {kDls, kBass}},
        ChoiceCase{"MissingEverywherePlaysTheBuiltinProgram",
                   true,
                   0,
                   {0, 0, 40},
                   {Synth::kBankMelodic, 40}},
        ChoiceCase{
            "ADrumKitIsNeverAMelodicInstrument", false, 0, {0, 0, 8}, {Synth::kBankMelodic, 8}},
        ChoiceCase{"Msb121PlaysTheCollectionsBank121", true, 0, {121, 0, 25}, {kDls, kGuitar121}},
        ChoiceCase{"Msb121MissingProgramPlaysBankZero", true, 0, {121, 0, 33}, {kDls, kBass}},
        ChoiceCase{"Msb121IsBankZeroWithoutBank121", false, 0, {121, 2, 33}, {kDls, kBassLsb2}},
        ChoiceCase{"Msb121OnChannelTenIsMelodic", true, 9, {121, 0, 25}, {kDls, kGuitar121}},
        // Drums.
        ChoiceCase{"ChannelTenExactKit", true, 9, {120, 0, 0}, {kDls, kKit120}},
        ChoiceCase{
            "ChannelTenKitOfTheProgramInAnyBank", true, 9, {120, 0, 8}, {kDls, kKitProgram8}},
        ChoiceCase{"ChannelTenKitOfTheProgramAtTheBank", true, 9, {1, 0, 8}, {kDls, kKitBank1}},
        ChoiceCase{"ChannelTenMissingProgramPlaysKitZero", true, 9, {0, 0, 16}, {kDls, kKit}},
        ChoiceCase{"Msb120OnAMelodicChannelPlaysAKit", true, 3, {120, 0, 16}, {kDls, kKit}},
        ChoiceCase{"Msb127OnAMelodicChannelPlaysAKit", true, 3, {127, 0, 8}, {kDls, kKitProgram8}},
        ChoiceCase{"NoKitPlaysTheBuiltinKit", false, 9, {120, 0, 16}, {Synth::kBankDrums, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine reaches the collection's first 128 instruments by program; the
// optimiser keeps what other players reach beyond them.
TEST(InstrumentChoiceLimits, InstrumentsBeyondTheFirst128AreNotChosen) {
  std::vector<synth::Instrument> instruments(128, Header(0, 0, 1, false));
  instruments.push_back(Header(0, 0, 50, false));
  const EngineSound sound = melplayer::ChooseSound(instruments, 0, {0, 0, 50});
  EXPECT_EQ(sound.bankCode, Synth::kBankMelodic);
  EXPECT_EQ(sound.program, 50);
}

}  // namespace
