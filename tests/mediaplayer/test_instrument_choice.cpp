// Which sound a channel plays for its bank select and program: the song's
// collection first, with the drum and bank fallbacks of General MIDI, GM2
// and GS players, then the engine's built-in sounds. The rule is sonakit's;
// each case is asked of it, of the player playing the song through and after
// a seek, and of the optimiser, which must keep the instrument the player
// sounds and nothing else. As in MIDI, a bank select takes effect at the
// channel's next program change, so a bank select sent after the program
// change leaves the instrument as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "Collections.h"
#include "InstrumentChoice.h"
#include "PlayerHarness.h"
#include "SequencerRender.h"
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

// A collection with a bank-0 set, a variation, a GM2 melodic bank, kits and
// one program at banks 0 and 1.
enum Index {
  kPiano,        // 0/0 program 0
  kBass,         // 0/0 program 33
  kBassLsb2,     // 0/2 program 33
  kGuitar121,    // 121/0 program 25
  kKit,          // drums 0/0 program 0
  kKit120,       // drums 120/0 program 0
  kKitProgram8,  // drums 0/0 program 8
  kKitBank1,     // drums 1/0 program 8
  kEPiano,       // 0/0 program 5
  kEPianoBank1,  // 1/0 program 5
};

// A collection whose only instruments at MSB 121 are drum kits.
enum KitAt121Index {
  kKitSetBass,      // 0/0 program 33
  kKitSetBassLsb2,  // 0/2 program 33
  kKitSetKit121,    // drums 121/2 program 33
};

enum class Set { kFull, kMelodicOnly, kKitAt121 };

std::vector<synth::Instrument> Instruments(Set set) {
  switch (set) {
    case Set::kFull:
      return {Header(0, 0, 0, false),    Header(0, 0, 33, false), Header(0, 2, 33, false),
              Header(121, 0, 25, false), Header(0, 0, 0, true),   Header(120, 0, 0, true),
              Header(0, 0, 8, true),     Header(1, 0, 8, true),   Header(0, 0, 5, false),
              Header(1, 0, 5, false)};
    case Set::kMelodicOnly:  // the full collection without its bank-121 guitar and its kits
      return {Header(0, 0, 0, false), Header(0, 0, 33, false), Header(0, 2, 33, false)};
    case Set::kKitAt121:
      return {Header(0, 0, 33, false), Header(0, 2, 33, false), Header(121, 2, 33, true)};
  }
  return {};
}

// A controller the channel receives after its program change.
struct Controller {
  int number;
  int value;
};
constexpr int kBankMsb = 0, kVolume = 7, kPan = 10, kBankLsb = 32;

// The channel sends its bank select and program change, then the
// controllers of `after`, then plays one note.
struct ChoiceCase {
  const char* name;
  Set set;
  int channel;
  ChannelProgram selected;
  std::vector<Controller> after;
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

// Each instrument of a collection is a sine of its own pitch at key 60.
int CycleFrames(size_t index) { return 40 + 7 * static_cast<int>(index); }
double SineHz(size_t index) { return playertest::kRate / CycleFrames(index); }

// The collection as a DLS file: one full-range region per instrument.
dlstest::Bytes DlsOf(const std::vector<synth::Instrument>& instruments) {
  std::vector<playertest::SineInstrument> sines;
  for (const synth::Instrument& i : instruments) {
    const uint32_t bank =
        (i.drums ? playertest::kDrumFlag : 0u) | uint32_t(i.bankMsb) << 8 | i.bankLsb;
    sines.push_back({bank, i.program, CycleFrames(sines.size())});
  }
  return playertest::SineCollection(sines);
}

// At 120 beats per minute: the controllers after the program change at
// 100 ms, the note from 200 to 700 ms.
constexpr uint16_t kDivision = 480;
constexpr uint32_t kAfterTick = 96, kNoteTick = 192, kNoteTicks = 480;
constexpr double kNoteMs = 200, kNoteEndMs = 700;
constexpr double kSeekMs = 150;  // past the controllers, before the note

songtest::Bytes SongOf(const ChoiceCase& c) {
  songtest::SongMaker maker(kDivision);
  maker.Bank(0, c.channel, c.selected.bankMsb, c.selected.bankLsb);
  maker.Program(0, c.channel, c.selected.program);
  for (const Controller& controller : c.after) {
    maker.Controller(kAfterTick, c.channel, controller.number, controller.value);
  }
  maker.Note(kNoteTick, kNoteTicks, c.channel, 60);
  return maker.Smf();
}

// The collection's instrument whose pitch sounds in the note, -1 for none.
int SoundingInstrument(const std::vector<double>& left, double fromMs, size_t count) {
  const double margin = 50;  // the attack and the release left out
  const double heard =
      playertest::Frequency(left, fromMs + margin, fromMs + kNoteEndMs - kNoteMs - margin);
  for (size_t i = 0; i < count; ++i) {
    if (std::fabs(heard - SineHz(i)) < 3) return static_cast<int>(i);
  }
  return -1;
}

// What the player sounds for the case's song, played from the start or
// from a seek to `seekMs`.
int PlayedByThePlayer(const std::vector<synth::Instrument>& instruments, const ChoiceCase& c,
                      std::optional<double> seekMs) {
  const std::unique_ptr<melplayer::Sequencer> sequencer =
      playertest::MakeSequencer(SongOf(c), DlsOf(instruments));
  if (!sequencer) return -2;
  if (seekMs) sequencer->Seek(static_cast<uint64_t>(*seekMs * playertest::kRate / 1000));
  const playertest::Rendered heard = playertest::RenderToEnd(*sequencer);
  return SoundingInstrument(heard.left, kNoteMs - seekMs.value_or(0), instruments.size());
}

// The instruments the optimiser keeps for the case's song, by their place
// in the collection.
std::vector<int> KeptByTheOptimiser(const std::vector<synth::Instrument>& instruments,
                                    const ChoiceCase& c) {
  const dlstest::Bytes dls = DlsOf(instruments);
  const songtest::Bytes smf = SongOf(c);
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
  const std::vector<synth::Instrument> instruments = Instruments(c.set);
  const std::vector<cDlsLocale> locales = Locales(instruments);
  const cDlsSelection selection = {c.selected.bankMsb, c.selected.bankLsb, c.selected.program};
  EXPECT_EQ(cDlsChoice_Choose(locales.data(), u32(locales.size()), u8(c.channel), &selection),
            ExpectedIndex(c))
      << "the rule";

  const EngineSound sound = melplayer::ChooseSound(instruments, c.channel, c.selected);
  EXPECT_EQ(sound.bankCode, c.expected.bankCode) << "the player";
  EXPECT_EQ(sound.program, c.expected.program) << "the player";

  EXPECT_EQ(PlayedByThePlayer(instruments, c, std::nullopt), ExpectedIndex(c))
      << "the player, playing through";
  EXPECT_EQ(PlayedByThePlayer(instruments, c, kSeekMs), ExpectedIndex(c))
      << "the player, after a seek";

  const std::vector<int> expectedKept =
      ExpectedIndex(c) >= 0 ? std::vector<int>{ExpectedIndex(c)} : std::vector<int>{};
  EXPECT_EQ(KeptByTheOptimiser(instruments, c), expectedKept) << "the optimiser";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, InstrumentChoice,
    testing::Values(
        // Melodic channels.
        ChoiceCase{"ExactBankAndProgram", Set::kFull, 0, {0, 2, 33}, {}, {kDls, kBassLsb2}},
        ChoiceCase{"MissingAtTheBankPlaysBankZero", Set::kFull, 0, {5, 1, 33}, {}, {kDls, kBass}},
        ChoiceCase{"MissingEverywherePlaysTheBuiltinProgram",
                   Set::kFull,
                   0,
                   {0, 0, 40},
                   {},
                   {Synth::kBankMelodic, 40}},
        ChoiceCase{"ADrumKitIsNeverAMelodicInstrument",
                   Set::kMelodicOnly,
                   0,
                   {0, 0, 8},
                   {},
                   {Synth::kBankMelodic, 8}},
        ChoiceCase{"Msb121PlaysTheCollectionsBank121",
                   Set::kFull,
                   0,
                   {121, 0, 25},
                   {},
                   {kDls, kGuitar121}},
        ChoiceCase{
            "Msb121MissingProgramPlaysBankZero", Set::kFull, 0, {121, 0, 33}, {}, {kDls, kBass}},
        ChoiceCase{"Msb121IsBankZeroWithoutBank121",
                   Set::kMelodicOnly,
                   0,
                   {121, 2, 33},
                   {},
                   {kDls, kBassLsb2}},
        ChoiceCase{"ADrumKitAtBank121IsNeverMelodicBank121",
                   Set::kKitAt121,
                   0,
                   {121, 2, 33},
                   {},
                   {kDls, kKitSetBassLsb2}},
        ChoiceCase{
            "Msb121OnChannelTenIsMelodic", Set::kFull, 9, {121, 0, 25}, {}, {kDls, kGuitar121}},
        // Drums.
        ChoiceCase{"ChannelTenExactKit", Set::kFull, 9, {120, 0, 0}, {}, {kDls, kKit120}},
        ChoiceCase{"ChannelTenKitOfTheProgramInAnyBank",
                   Set::kFull,
                   9,
                   {120, 0, 8},
                   {},
                   {kDls, kKitProgram8}},
        ChoiceCase{
            "ChannelTenKitOfTheProgramAtTheBank", Set::kFull, 9, {1, 0, 8}, {}, {kDls, kKitBank1}},
        ChoiceCase{
            "ChannelTenMissingProgramPlaysKitZero", Set::kFull, 9, {0, 0, 16}, {}, {kDls, kKit}},
        ChoiceCase{
            "Msb120OnAMelodicChannelPlaysAKit", Set::kFull, 3, {120, 0, 16}, {}, {kDls, kKit}},
        ChoiceCase{"Msb127OnAMelodicChannelPlaysAKit",
                   Set::kFull,
                   3,
                   {127, 0, 8},
                   {},
                   {kDls, kKitProgram8}},
        ChoiceCase{"NoKitPlaysTheBuiltinKit",
                   Set::kMelodicOnly,
                   9,
                   {120, 0, 16},
                   {},
                   {Synth::kBankDrums, 0}},
        // Bank selects after the program change wait for the next one.
        ChoiceCase{"BankMsbWaitsPastAVolumeChange",
                   Set::kFull,
                   0,
                   {0, 0, 5},
                   {{kBankMsb, 1}, {kVolume, 90}},
                   {kDls, kEPiano}},
        ChoiceCase{"BankMsbWaitsWithoutOtherMessages",
                   Set::kFull,
                   0,
                   {0, 0, 5},
                   {{kBankMsb, 1}},
                   {kDls, kEPiano}},
        ChoiceCase{"BankLsbWaitsPastAPanChange",
                   Set::kFull,
                   0,
                   {0, 0, 33},
                   {{kBankLsb, 2}, {kPan, 30}},
                   {kDls, kBass}},
        ChoiceCase{"Bank1WaitsOnBank0",
                   Set::kFull,
                   0,
                   {1, 0, 5},
                   {{kBankMsb, 0}, {kVolume, 90}},
                   {kDls, kEPianoBank1}},
        ChoiceCase{"RhythmBankWaitsOnAMelodicChannel",
                   Set::kFull,
                   3,
                   {0, 0, 16},
                   {{kBankMsb, 120}, {kVolume, 90}},
                   {Synth::kBankMelodic, 16}},
        ChoiceCase{"MelodicBankWaitsOnChannelTen",
                   Set::kFull,
                   9,
                   {120, 0, 0},
                   {{kBankMsb, 121}, {kVolume, 90}},
                   {kDls, kKit120}}),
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
