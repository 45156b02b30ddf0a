// The messages the program takes from MIDI input and how it packs them, and
// the sequencer events that stand for them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SequencerEvents.h"
#include "melmidi/MidiInFilter.h"

using melmidi::RepackMidiInMessage;
using melmidi::ShortMessageOf;

namespace {

// One message and the word expected for it. The word holds the same bytes in the opposite order,
// status on top and the lowest byte zero: 0x00407F90 (status 90, key 7F, velocity 40) becomes
// 0x907F4000. No value means that the message is dropped.
struct FilterCase {
  std::string name;
  uint32_t message;  // status | data1 << 8 | data2 << 16
  std::optional<uint32_t> word;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

// Of the controllers here, 1, 10, 33, 91 and 93 pass, while 7 and 64 are dropped. Bytes without
// meaning for the program are cleared: the velocity of a note-off, the second byte of a channel
// pressure and the byte above the message.
std::vector<FilterCase> filterCases() {
  return {
      {"NoteOffDropsVelocity", 0x00403C80, 0x803C0000},
      {"NoteOn", 0x00407F90, 0x907F4000},
      {"NoteOnVelocityZeroIsNoteOff", 0x00003C90, 0x803C0000},
      {"Modulation", 0x002001B0, 0xB0012000},
      {"Pan", 0x00400AB0, 0xB00A4000},
      {"ModulationFine", 0x007F21B0, 0xB0217F00},
      {"ReverbSend", 0x00105BB0, 0xB05B1000},
      {"ChorusSend", 0x00085DB0, 0xB05D0800},
      {"VolumeControllerDropped", 0x006407B0, std::nullopt},
      {"SustainControllerDropped", 0x007F40B0, std::nullopt},
      {"ChannelPressureDropsSecondByte", 0x00555AD0, 0xD05A0000},
      {"PitchBend", 0x00407FE0, 0xE07F4000},
      {"TopByteIgnored", 0xFF407F90, 0x907F4000},
      {"NoteOnSecondChannelDropped", 0x00407F91, std::nullopt},
      {"NoteOffLastChannelDropped", 0x00003C8F, std::nullopt},
      {"PitchBendOtherChannelDropped", 0x00400AE5, std::nullopt},
      {"KeyPressureDropped", 0x00403CA0, std::nullopt},
      {"ProgramChangeDropped", 0x000005C0, std::nullopt},
      {"TimingClockDropped", 0x000000F8, std::nullopt},
      {"SystemResetDropped", 0x000000FF, std::nullopt},
      {"DataByteAloneDropped", 0x0000003C, std::nullopt},
  };
}

class MidiInFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MidiInFilter, TakesAndRepacksOnlyTheProgramsMessages) {
  const FilterCase& c = GetParam();
  // Compares optionals, so a dropped message differs from one packed to a word of zero.
  EXPECT_EQ(RepackMidiInMessage(c.message), c.word);
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(MidiIn, MidiInFilter, ::testing::ValuesIn(filterCases()),
                         [](const auto& info) { return info.param.name; });

struct EventCase {
  std::string name;
  snd_seq_event_t event;
  std::optional<uint32_t> message;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

// The channel is stored as given, without a mask, so that a case can pass 17 and see it reduced by
// the conversion.
snd_seq_event_t NoteEvent(snd_seq_event_type_t type, int channel, int key, int velocity) {
  snd_seq_event_t event{};
  event.type = type;
  event.data.note.channel = static_cast<unsigned char>(channel);
  event.data.note.note = static_cast<unsigned char>(key);
  event.data.note.velocity = static_cast<unsigned char>(velocity);
  return event;
}

// The value stays a full int, which lets the cases go below zero and beyond what a MIDI message
// can hold.
snd_seq_event_t ControlEvent(snd_seq_event_type_t type, int channel, unsigned param, int value) {
  snd_seq_event_t event{};
  event.type = type;
  event.data.control.channel = static_cast<unsigned char>(channel);
  event.data.control.param = param;
  event.data.control.value = value;
  return event;
}

// A bend is centred on 0 in the sequencer and on 8192 in MIDI: 0 becomes 8192, or 0x2000, whose
// low seven bits are 0x00 and high seven 0x40, hence 0x004000E0. Too large a bend is clamped to
// the highest, but other values are cut to their low bits: controller 129 becomes 1, value 300
// becomes 44 (0x2C) and channel 17 becomes 1.
std::vector<EventCase> eventCases() {
  return {
      {"NoteOn", NoteEvent(SND_SEQ_EVENT_NOTEON, 0, 60, 100), 0x00643C90},
      {"NoteOff", NoteEvent(SND_SEQ_EVENT_NOTEOFF, 3, 60, 64), 0x00403C83},
      {"KeyPressure", NoteEvent(SND_SEQ_EVENT_KEYPRESS, 15, 1, 2), 0x000201AF},
      {"Controller", ControlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 91, 40), 0x00285BB0},
      {"ProgramChange", ControlEvent(SND_SEQ_EVENT_PGMCHANGE, 9, 0, 5), 0x000005C9},
      {"ChannelPressure", ControlEvent(SND_SEQ_EVENT_CHANPRESS, 0, 0, 90), 0x00005AD0},
      {"PitchBendCentre", ControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 0), 0x004000E0},
      {"PitchBendLowest", ControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, -8192), 0x000000E0},
      {"PitchBendHighest", ControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191), 0x007F7FE0},
      {"PitchBendBeyondRangeClamped", ControlEvent(SND_SEQ_EVENT_PITCHBEND, 0, 0, 100000),
       0x007F7FE0},
      {"ControllerValueKeepsSevenBits", ControlEvent(SND_SEQ_EVENT_CONTROLLER, 0, 129, 300),
       0x002C01B0},
      {"ChannelKeepsFourBits", NoteEvent(SND_SEQ_EVENT_NOTEON, 17, 60, 1), 0x00013C91},
      {"FourteenBitControllerIgnored", ControlEvent(SND_SEQ_EVENT_CONTROL14, 0, 1, 1000),
       std::nullopt},
      {"ClockIgnored", ControlEvent(SND_SEQ_EVENT_CLOCK, 0, 0, 0), std::nullopt},
  };
}

class SequencerEvents : public ::testing::TestWithParam<EventCase> {};

// The result has the byte order that RepackMidiInMessage takes, status lowest. Key pressure,
// program changes and other channels are still converted here; dropping them is left to that
// filter.
TEST_P(SequencerEvents, BecomeShortMessages) {
  const EventCase& c = GetParam();
  EXPECT_EQ(ShortMessageOf(c.event), c.message);
}

INSTANTIATE_TEST_SUITE_P(MidiIn, SequencerEvents, ::testing::ValuesIn(eventCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
