// Which sound a channel plays for its bank select and program: the song's
// collection first, with the drum and bank fallbacks of General MIDI, GM2
// and GS players, then the engine's built-in sounds.
#include <gtest/gtest.h>

#include <ostream>

#include "InstrumentChoice.h"
#include "Synth.h"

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

class InstrumentChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(InstrumentChoice, FollowsTheRulesOfGeneralMidiPlayers) {
  const ChoiceCase& c = GetParam();
  const EngineSound sound = melplayer::ChooseSound(c.fullCollection ? Collection() : MelodicOnly(),
                                                   c.channel, c.selected);
  EXPECT_EQ(sound.bankCode, c.expected.bankCode);
  EXPECT_EQ(sound.program, c.expected.program);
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

// The engine reaches the collection's first 128 instruments by program.
TEST(InstrumentChoiceLimits, InstrumentsBeyondTheFirst128AreNotChosen) {
  std::vector<synth::Instrument> instruments(128, Header(0, 0, 1, false));
  instruments.push_back(Header(0, 0, 50, false));
  const EngineSound sound = melplayer::ChooseSound(instruments, 0, {0, 0, 50});
  EXPECT_EQ(sound.bankCode, Synth::kBankMelodic);
  EXPECT_EQ(sound.program, 50);
}

}  // namespace
