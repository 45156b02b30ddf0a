// One MIDI message at a time: the builders, the predicates and the accessors.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "midi_support.h"

using namespace midi_test;

namespace {

// Copies the characters without the terminating zero, so the number of bytes matches the length
// byte written by hand in front of them, as in 0x05 before "START".
Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Joins the parts in the order given, which lets a case write a message's header bytes and its
// text side by side instead of spelling the text out in hex.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  append(out, parts);
  return out;
}

// `expected` is the whole stored message without its delta. The delta is passed to `build` as the
// second argument and checked apart from the bytes.
struct BuilderCase {
  std::string name;
  std::function<cBool(cMidiEvent*, u32)> build;
  Bytes expected;
};

// GoogleTest finds this overload by the argument's type and prints the case name on a failure, in
// place of a raw dump of the struct.
void PrintTo(const BuilderCase& c, std::ostream* out) { *out << c.name; }

// Each row calls one builder and gives the bytes it must store. System exclusive messages carry a
// length after 0xF0 that counts everything behind it, the closing 0xF7 included: the two-entry MIP
// table has 4 header bytes, 4 entry bytes and 0xF7, hence 0x09, and the empty one has 0x05.
std::vector<BuilderCase> builderCases() {
  // Static storage matters here: the lambdas capture nothing and run long after this function has
  // returned. At 200 characters the name needs a two-byte length, 0x81 0x48, which is 1 * 128 +
  // 72.
  static const std::string longName(200, 'n');
  static const std::string longMarker(127, 'm');
  static const u16 mip[] = {0x0904, 0x0006};
  // Tempo is stored as microseconds per quarter note, 60000000 divided by the beats per minute and
  // cut to an integer: 120 gives 500000 = 0x07A120, 4 gives 15000000 = 0xE4E1C0 and 65535 gives
  // 915 = 0x000393. Master volume goes out as two 7-bit halves, low half first: 0x1234 becomes
  // 0x34 and 0x24, while 0x4000 is one above the 14-bit range and is held at 0x7F 0x7F. Any
  // nonzero switch value turns GM1 on, as the 5 shows.
  return {
      {"NoteOn",
       [](cMidiEvent* e, u32 d) { return cMidi_SetNoteOn(e, d, 3, 60, 100); },
       {0x93, 0x3C, 0x64}},
      {"NoteOff",
       [](cMidiEvent* e, u32 d) { return cMidi_SetNoteOff(e, d, 15, 60, 0); },
       {0x8F, 0x3C, 0x00}},
      {"ProgramChange",
       [](cMidiEvent* e, u32 d) { return cMidi_SetProgramChange(e, d, 2, 7); },
       {0xC2, 0x07}},
      {"VolumeChange",
       [](cMidiEvent* e, u32 d) { return cMidi_SetVolumeChange(e, d, 1, 100); },
       {0xB1, 0x07, 0x64}},
      {"BankMSB",
       [](cMidiEvent* e, u32 d) { return cMidi_SetBankMSB(e, d, 0, 1); },
       {0xB0, 0x00, 0x01}},
      {"BankLSB",
       [](cMidiEvent* e, u32 d) { return cMidi_SetBankLSB(e, d, 9, 2); },
       {0xB9, 0x20, 0x02}},
      {"ChannelReserve",
       [](cMidiEvent* e, u32 d) { return cMidi_SetChannelReserve(e, d, 4, 1); },
       {0xB4, 0x37, 0x01}},
      {"Tempo120",
       [](cMidiEvent* e, u32 d) { return cMidi_SetTempo(e, d, 120); },
       {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
      {"TempoSlowestThatFits",
       [](cMidiEvent* e, u32 d) { return cMidi_SetTempo(e, d, 4); },
       {0xFF, 0x51, 0x03, 0xE4, 0xE1, 0xC0}},
      {"TempoFastest",
       [](cMidiEvent* e, u32 d) { return cMidi_SetTempo(e, d, 65535); },
       {0xFF, 0x51, 0x03, 0x00, 0x03, 0x93}},
      {"Signature",
       [](cMidiEvent* e, u32 d) { return cMidi_SetSignature(e, d); },
       {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}},
      {"EndOfTrack",
       [](cMidiEvent* e, u32 d) { return cMidi_SetEndOfTrack(e, d); },
       {0xFF, 0x2F, 0x00}},
      {"CuePointStart", [](cMidiEvent* e, u32 d) { return cMidi_SetCuePointStart(e, d); },
       concat({{0xFF, 0x07, 0x05}, textBytes("START")})},
      {"CuePointStop", [](cMidiEvent* e, u32 d) { return cMidi_SetCuePointStop(e, d); },
       concat({{0xFF, 0x07, 0x04}, textBytes("STOP")})},
      {"MFiCuePointStart",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMFiCuePointStart(e, d); },
       {0xFF, 0x06, 0x03, 0x51, 0x30, 0x30}},
      {"MFiCuePointStop",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMFiCuePointStop(e, d); },
       {0xFF, 0x06, 0x03, 0x51, 0x30, 0x46}},
      {"TrackName", [](cMidiEvent* e, u32 d) { return cMidi_SetTrackName(e, d, "Piano"); },
       concat({{0xFF, 0x03, 0x05}, textBytes("Piano")})},
      {"TrackNameEmpty",
       [](cMidiEvent* e, u32 d) { return cMidi_SetTrackName(e, d, ""); },
       {0xFF, 0x03, 0x00}},
      {"TrackNameTwoByteLength",
       [](cMidiEvent* e, u32 d) { return cMidi_SetTrackName(e, d, longName.c_str()); },
       concat({{0xFF, 0x03, 0x81, 0x48}, textBytes(longName)})},
      {"Marker", [](cMidiEvent* e, u32 d) { return cMidi_SetMarker(e, d, "Verse", 5); },
       concat({{0xFF, 0x06, 0x05}, textBytes("Verse")})},
      {"MarkerLongest",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMarker(e, d, longMarker.c_str(), 127); },
       concat({{0xFF, 0x06, 0x7F}, textBytes(longMarker)})},
      {"GM1On",
       [](cMidiEvent* e, u32 d) { return cMidi_SetGM1(e, d, 5); },
       {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {"GM1Off",
       [](cMidiEvent* e, u32 d) { return cMidi_SetGM1(e, d, 0); },
       {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x02, 0xF7}},
      {"GM2On",
       [](cMidiEvent* e, u32 d) { return cMidi_SetGM2(e, d, 1); },
       {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x03, 0xF7}},
      {"GM2Off",
       [](cMidiEvent* e, u32 d) { return cMidi_SetGM2(e, d, 0); },
       {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x02, 0xF7}},
      {"MasterVolumeClamped",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMasterVolume(e, d, 0x4000); },
       {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F, 0xF7}},
      {"MasterVolume",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMasterVolume(e, d, 0x1234); },
       {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x34, 0x24, 0xF7}},
      {"Karaoke",
       [](cMidiEvent* e, u32 d) { return cMidi_SetKaraoke(e, d, 1); },
       {0xF0, 0x06, 0x7F, 0x7F, 0x0C, 0x01, 0x01, 0xF7}},
      {"MIPTable",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMIPTable(e, d, mip, 2); },
       {0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x04, 0x00, 0x06, 0xF7}},
      {"MIPTableEmpty",
       [](cMidiEvent* e, u32 d) { return cMidi_SetMIPTable(e, d, nullptr, 0); },
       {0xF0, 0x05, 0x7F, 0x7F, 0x0B, 0x01, 0xF7}},
  };
}

class Builders : public ::testing::TestWithParam<BuilderCase> {};

// The assertion on the builder's result ends the test early on a refusal, so the byte comparison
// below runs only on an event that was filled.
TEST_P(Builders, FillTheEventWithDeltaAndMessage) {
  const BuilderCase& c = GetParam();
  // Starts zeroed, so the delta, count and bytes compared below can come from nowhere but the
  // builder.
  cMidiEvent event{};
  ASSERT_TRUE(c.build(&event, 0x1234));
  EXPECT_EQ(event.delta, 0x1234u);
  // The range is cut by the stored `byteCount`, so a message that is too long or too short fails
  // just like one with a wrong byte.
  EXPECT_EQ(Bytes(event.bytes, event.bytes + event.byteCount), c.expected);
  // No song owns this event, so the test has to release the message buffer itself.
  cMem_Free(event.bytes);
}

// The case name becomes part of the test name, so it must be unique within the list and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, Builders, ::testing::ValuesIn(builderCases()),
                         [](const auto& info) { return info.param.name; });

// A call that must fail. It takes no delta from the test, because the event's old delta has to
// survive.
struct RefusalCase {
  std::string name;
  std::function<cBool(cMidiEvent*)> build;
  uint32_t code;  // 0: no error word
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Tempo 3 would need 60000000 / 3 = 20000000 microseconds, above the 24-bit maximum of 16777215,
// and tempo 0 has no quotient at all. The marker refusal differs from the others: it returns false
// without setting an error word, so a caller can't rely on the word alone.
std::vector<RefusalCase> refusalCases() {
  // The total of 65538 bytes is above 65535, the most a 16-bit byte count can express.
  static const std::string tooLongName(65533, 't');  // 2 + 3 + 65533 bytes
  static const std::string tooLongMarker(128, 'm');
  const uint32_t badArgument = midiError(cMIDI_KIND_BAD_ARGUMENT);
  return {
      {"TempoZero", [](cMidiEvent* e) { return cMidi_SetTempo(e, 0, 0); }, badArgument},
      {"TempoTooSlowFor24Bits", [](cMidiEvent* e) { return cMidi_SetTempo(e, 0, 3); }, badArgument},
      {"TrackNameOverTheMessageLimit",
       [](cMidiEvent* e) { return cMidi_SetTrackName(e, 0, tooLongName.c_str()); }, badArgument},
      {"MarkerOver127Bytes",
       [](cMidiEvent* e) { return cMidi_SetMarker(e, 0, tooLongMarker.c_str(), 128); }, 0},
  };
}

class BuilderRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Refusal must come before anything is written or released: the event keeps its old delta, count
// and pointer, so a caller may go on using it after a failed call.
TEST_P(BuilderRefusals, LeaveTheEventUntouched) {
  const RefusalCase& c = GetParam();
  // The address of a local byte stands in for an existing message. Comparing the pointer
  // afterwards shows that the builder did not swap the buffer for another one.
  u8 sentinel = 0x5A;
  cMidiEvent event{77, 1, &sentinel};
  // Clears what an earlier test may have left, without which the marker case, which expects 0,
  // could fail for a foreign reason.
  cError_SetError(0);
  EXPECT_FALSE(c.build(&event));
  EXPECT_EQ(cError_GetLastError(), c.code);
  EXPECT_EQ(event.delta, 77u);
  EXPECT_EQ(event.byteCount, 1);
  EXPECT_EQ(event.bytes, &sentinel);
}

INSTANTIATE_TEST_SUITE_P(Messages, BuilderRefusals, ::testing::ValuesIn(refusalCases()),
                         [](const auto& info) { return info.param.name; });

// The accepting side of the limit that the refusal cases cross. The length 65530 takes three 7-bit
// groups, 0x83 0xFF 0x7A, and the total lands exactly on the largest 16-bit count, so a sum kept
// in too few bits would show here.
TEST(BuilderLimits, LongestTrackNameThatFitsIsStored) {
  const std::string name(65530, 'k');  // 2 + 3 + 65530 = 65535 bytes
  cMidiEvent event{};
  ASSERT_TRUE(cMidi_SetTrackName(&event, 0, name.c_str()));
  EXPECT_EQ(event.byteCount, 65535);
  // The name comes back as a zero-terminated buffer of its own, which is why it is freed
  // separately from the event's bytes.
  char* back = cMidi_GetTrkName(event.bytes, event.byteCount);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(back), name);
  cMem_Free(back);
  cMem_Free(event.bytes);
}

// Every predicate by name, so that each message row lists those that hold.
using Predicate = cBool (*)(const u8*, u16);
// A new predicate with this signature belongs in this table, otherwise no message row checks it.
// `cMidi_IsMarker` and `cMidi_IsChannelMessage` take other arguments and have tests of their own
// below.
const std::vector<std::pair<std::string, Predicate>>& predicates() {
  static const std::vector<std::pair<std::string, Predicate>> all = {
      {"NoteOn", cMidi_IsNoteOnEvent},
      {"NoteOff", cMidi_IsNoteOffEvent},
      {"Program", cMidi_IsProgramChange},
      {"Instrument", cMidi_IsInstrumentEvent},
      {"PitchBend", cMidi_IsPitchBend},
      {"Volume", cMidi_IsVolumeEvent},
      {"Expression", cMidi_IsExpression},
      {"BankMSB", cMidi_IsBankSelectMSB},
      {"BankLSB", cMidi_IsBankSelectLSB},
      {"Modulation", cMidi_IsModulation},
      {"Pan", cMidi_IsChannelPan},
      {"DataMSB", cMidi_IsDataEntryMSB},
      {"DataLSB", cMidi_IsDataEntryLSB},
      {"RPNMSB", cMidi_IsRPNMSB},
      {"RPNLSB", cMidi_IsRPNLSB},
      {"Reserve", cMidi_IsChannelReserve},
      {"Tempo", cMidi_IsTempoEvent},
      {"Signature", cMidi_IsSignature},
      {"EndOfTrack", cMidi_IsEndOfTrackEvent},
      {"TrackName", cMidi_IsTrkNameEvent},
      {"ChannelPrefix", cMidi_IsMidiChannelPrefix},
      {"CueStart", cMidi_IsCuePointStart},
      {"CueStop", cMidi_IsCuePointStop},
      {"MFiStart", cMidi_IsMFiCuePointStart},
      {"MFiStop", cMidi_IsMFiCuePointStop},
      {"MasterVolume", cMidi_IsMasterVolume},
      {"MIPTable", cMidi_IsMIPTableEvent},
  };
  return all;
}

struct PredicateCase {
  std::string name;
  Bytes message;  // exactly as long as its byte count, so over-reads show
  // The names must be spelled as in `predicates()`, since the test compares the two sets as
  // strings.
  std::set<std::string> holding;
};

void PrintTo(const PredicateCase& c, std::ostream* out) { *out << c.name; }

// The predicates ask for different minimum lengths, and the short rows pin that down. A lone 0x80
// is a note-off but a lone 0x90 is neither kind of note, because its velocity decides which one it
// is. A volume change is recognised without its value, a bank select is not. A lone 0xC3 is an
// instrument event but not a program change.
std::vector<PredicateCase> predicateCases() {
  return {
      {"NoteOn", {0x90, 0x3C, 0x40}, {"NoteOn"}},
      {"NoteOnVelocityZero", {0x9A, 0x3C, 0x00}, {"NoteOff"}},
      {"NoteOff", {0x85, 0x3C, 0x40}, {"NoteOff"}},
      {"NoteOnStatusOnly", {0x90}, {}},
      {"NoteOffStatusOnly", {0x80}, {"NoteOff"}},
      {"Program", {0xC3, 0x05}, {"Program", "Instrument"}},
      {"ProgramStatusOnly", {0xC3}, {"Instrument"}},
      {"PitchBend", {0xE0, 0x00, 0x40}, {"PitchBend"}},
      {"PitchBendShort", {0xE0, 0x00}, {}},
      {"Volume", {0xB0, 0x07, 0x64}, {"Volume"}},
      {"VolumeWithoutValue", {0xB0, 0x07}, {"Volume"}},
      {"Expression", {0xB2, 0x0B, 0x7F}, {"Expression"}},
      {"BankMSB", {0xB0, 0x00, 0x01}, {"BankMSB"}},
      {"BankMSBWithoutValue", {0xB0, 0x00}, {}},
      {"BankLSB", {0xB0, 0x20, 0x00}, {"BankLSB"}},
      {"Modulation", {0xBF, 0x01, 0x10}, {"Modulation"}},
      {"Pan", {0xB0, 0x0A, 0x40}, {"Pan"}},
      {"DataEntryMSB", {0xB0, 0x06, 0x02}, {"DataMSB"}},
      {"DataEntryLSB", {0xB0, 0x26, 0x00}, {"DataLSB"}},
      {"RPNMSB", {0xB0, 0x65, 0x00}, {"RPNMSB"}},
      {"RPNLSB", {0xB0, 0x64, 0x00}, {"RPNLSB"}},
      {"ChannelReserve", {0xB0, 0x37, 0x01}, {"Reserve"}},
      {"ControllerStatusOnly", {0xB0}, {}},
      {"Tempo", {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, {"Tempo"}},
      {"TempoCut", {0xFF, 0x51}, {}},
      {"Signature", {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}, {"Signature"}},
      {"EndOfTrack", {0xFF, 0x2F, 0x00}, {"EndOfTrack"}},
      {"TrackName", {0xFF, 0x03, 0x01, 'a'}, {"TrackName"}},
      {"TrackNameCut", {0xFF, 0x03}, {"TrackName"}},
      {"ChannelPrefix", {0xFF, 0x20, 0x01, 0x09}, {"ChannelPrefix"}},
      {"ChannelPrefixTooLong", {0xFF, 0x20, 0x01, 0x09, 0x00}, {}},
      {"CueStart", concat({{0xFF, 0x07, 0x05}, textBytes("START")}), {"CueStart"}},
      {"CueStartCut", concat({{0xFF, 0x07, 0x05}, textBytes("STAR")}), {}},
      {"CueStop", concat({{0xFF, 0x07, 0x04}, textBytes("STOP")}), {"CueStop"}},
      {"MFiStart", {0xFF, 0x06, 0x03, 0x51, 0x30, 0x30}, {"MFiStart"}},
      {"MFiStop", {0xFF, 0x06, 0x03, 0x51, 0x30, 0x46}, {"MFiStop"}},
      {"MFiStopWithMore", {0xFF, 0x06, 0x03, 0x51, 0x30, 0x46, 0x00}, {}},
      {"MasterVolume", {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}, {"MasterVolume"}},
      {"MIPTable",
       {0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x04, 0x00, 0x06, 0xF7},
       {"MIPTable"}},
      {"MIPTableCutAfterLength", {0xF0, 0x05, 0x7F, 0x7F, 0x0B}, {}},
      {"MIPTableLengthNotAboveFour", {0xF0, 0x04, 0x7F, 0x7F, 0x0B, 0x01}, {}},
      {"SystemExclusiveLengthCut", {0xF0, 0x81}, {}},
      {"OtherSystemExclusive", {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {}},
  };
}

class Predicates : public ::testing::TestWithParam<PredicateCase> {};

// Comparing whole sets catches both directions: a predicate that misses its own message, and one
// that also accepts a message belonging to another.
TEST_P(Predicates, HoldExactlyForTheirMessageKind) {
  const PredicateCase& c = GetParam();
  std::set<std::string> holding;
  for (const auto& [name, predicate] : predicates()) {
    if (predicate(c.message.data(), static_cast<u16>(c.message.size()))) holding.insert(name);
    // A null message with a nonzero count and a real message with count 0 must both give false,
    // for each predicate and each row.
    EXPECT_FALSE(predicate(nullptr, static_cast<u16>(c.message.size()))) << name;
    EXPECT_FALSE(predicate(c.message.data(), 0)) << name;
  }
  EXPECT_EQ(holding, c.holding);
}

INSTANTIATE_TEST_SUITE_P(Messages, Predicates, ::testing::ValuesIn(predicateCases()),
                         [](const auto& info) { return info.param.name; });

// The length given must equal the stored one, so "Verse" with length 4 fails even though its first
// four characters match.
TEST(MarkerPredicate, MatchesLengthAndTextWithinTheMessage) {
  const Bytes verse = concat({{0xFF, 0x06, 0x05}, textBytes("Verse")});
  const u16 count = static_cast<u16>(verse.size());
  EXPECT_TRUE(cMidi_IsMarker(verse.data(), count, "Verse", 5));
  EXPECT_FALSE(cMidi_IsMarker(verse.data(), count, "Verse", 4));
  EXPECT_FALSE(cMidi_IsMarker(verse.data(), count, "Versf", 5));
  EXPECT_FALSE(cMidi_IsMarker(verse.data(), count, nullptr, 5));
  EXPECT_FALSE(cMidi_IsMarker(verse.data(), count, "", 0));
  const Bytes cut(verse.begin(), verse.begin() + 4);  // claims five bytes, holds one
  // The stored length of five agrees with the argument, so the byte count of four is what has to
  // stop the comparison from reading past the end.
  EXPECT_FALSE(cMidi_IsMarker(cut.data(), 4, "Verse", 5));
  EXPECT_FALSE(cMidi_IsMarker(nullptr, count, "Verse", 5));
}

// Only the upper bound is tested: values below 0x80, which are data bytes and not statuses, give
// true as well. Callers must therefore pass the first byte of a message.
TEST(ChannelMessagePredicate, HoldsBelowSystemStatuses) {
  for (int status = 0; status < 256; ++status) {
    const u8 byte = static_cast<u8>(status);
    EXPECT_EQ(cMidi_IsChannelMessage(&byte), status < 0xF0) << status;
  }
}

// `get` widens each result to u32, so accessors with narrower results can share one table.
struct AccessorCase {
  std::string name;
  std::function<u32(const u8*, u16)> get;
  Bytes message;
  u32 expected;
};

void PrintTo(const AccessorCase& c, std::ostream* out) { *out << c.name; }

// The result for "no value" depends on the accessor: 255 for channel, pitch and velocity, which
// lies outside their ranges, but 0 for program, bank and tempo. A 0 from those three can't be told
// from a real 0 without checking the message kind first.
std::vector<AccessorCase> accessorCases() {
  const Bytes note = {0x93, 0x3C, 0x40};
  const Bytes program = {0xC5, 0x07};
  const Bytes bank = {0xB0, 0x00, 0x05};
  // Tempo division cuts the fraction: 0x07A121 is 500001 microseconds, and 60000000 / 500001 is
  // just under 120, so 119 comes back. A stored 0 gives 0 instead of a division by zero. The last
  // row shows that the first three bytes are not looked at, so the caller has to know it holds a
  // tempo event.
  return {
      {"ChannelOfNote", cMidi_GetChannel, note, 3},
      {"ChannelOfStatusOnly", cMidi_GetChannel, {0xCF}, 15},
      {"ChannelOfNothing", cMidi_GetChannel, {}, 255},
      {"PitchOfNote", cMidi_GetPitch, note, 0x3C},
      {"PitchOfTwoBytes", cMidi_GetPitch, program, 255},
      {"VelocityOfNote", cMidi_GetVelocity, note, 0x40},
      {"VelocityOfTwoBytes", cMidi_GetVelocity, program, 255},
      {"Program", cMidi_GetProgramChange, program, 7},
      {"ProgramOfThreeBytes", cMidi_GetProgramChange, note, 0},
      {"BankMSB", cMidi_GetBankMSB, bank, 5},
      {"BankLSB", cMidi_GetBankLSB, {0xB0, 0x20, 0x09}, 9},
      {"BankOfTwoBytes", cMidi_GetBankMSB, program, 0},
      {"Tempo120", cMidi_GetTempo, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 120},
      {"TempoTruncated", cMidi_GetTempo, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x21}, 119},
      {"TempoZero", cMidi_GetTempo, {0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}, 0},
      {"TempoCut", cMidi_GetTempo, {0xFF, 0x51, 0x03, 0x07, 0xA1}, 0},
      {"TempoFirstBytesNotExamined", cMidi_GetTempo, {0x00, 0x00, 0x00, 0x07, 0xA1, 0x20}, 120},
  };
}

class Accessors : public ::testing::TestWithParam<AccessorCase> {};

// An empty message is handed over as a null pointer with count 0. Getting no value is not an
// error, so the word must still be 0 afterwards.
TEST_P(Accessors, ReadTheirValueOrTheNoValueResult) {
  const AccessorCase& c = GetParam();
  cError_SetError(0);
  EXPECT_EQ(
      c.get(c.message.empty() ? nullptr : c.message.data(), static_cast<u16>(c.message.size())),
      c.expected);
  EXPECT_EQ(cError_GetLastError(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Messages, Accessors, ::testing::ValuesIn(accessorCases()),
                         [](const auto& info) { return info.param.name; });

// An unset `expected` means a null pointer must come back, which is different from an empty
// string: a name of length 0 is still a name.
struct TrackNameCase {
  std::string name;
  Bytes message;
  std::optional<std::string> expected;
};

void PrintTo(const TrackNameCase& c, std::ostream* out) { *out << c.name; }

class TrackNames : public ::testing::TestWithParam<TrackNameCase> {};

// The free at the end is reached in the null cases too, as there is one exit for both outcomes.
TEST_P(TrackNames, AreCopiedOnlyFromWithinTheMessage) {
  const TrackNameCase& c = GetParam();
  char* name = cMidi_GetTrkName(c.message.data(), static_cast<u16>(c.message.size()));
  if (!c.expected) {
    EXPECT_EQ(name, nullptr);
  } else {
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), *c.expected);
  }
  cMem_Free(name);
}

// The stored length is checked against the message before copying. 0x81 0x00 is a two-byte length
// of 128. The refused rows claim five bytes and hold two, or end on 0x85, whose high bit promises
// a further length byte that is not there.
INSTANTIATE_TEST_SUITE_P(
    Messages, TrackNames,
    ::testing::Values(
        TrackNameCase{"Plain", concat({{0xFF, 0x03, 0x05}, textBytes("Piano")}), "Piano"},
        TrackNameCase{"Empty", {0xFF, 0x03, 0x00}, ""},
        TrackNameCase{"TwoByteLength",
                      concat({{0xFF, 0x03, 0x81, 0x00}, textBytes(std::string(128, 'q'))}),
                      std::string(128, 'q')},
        TrackNameCase{"LengthBeyondTheMessage", {0xFF, 0x03, 0x05, 'P', 'i'}, std::nullopt},
        TrackNameCase{"LengthQuantityCut", {0xFF, 0x03, 0x85}, std::nullopt},
        TrackNameCase{"NoLength", {0xFF, 0x03}, std::nullopt},
        TrackNameCase{"OtherMeta", concat({{0xFF, 0x01, 0x02}, textBytes("hi")}), std::nullopt}),
    [](const auto& info) { return info.param.name; });

// An entry is a 16-bit value written high byte first, so 0x0904 is stored as 0x09 0x04. Comparing
// the values after reading back shows that both directions agree on the byte order.
TEST(MIPTables, RoundTripThroughTheMessage) {
  const u16 entries[] = {0x0904, 0x0006, 0x0F20};
  cMidiEvent event{};
  ASSERT_TRUE(cMidi_SetMIPTable(&event, 0, entries, 3));
  u16* table = nullptr;
  u8 count = 0;
  cMidi_GetMIPTable(event.bytes, event.byteCount, &table, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<u16>(table, table + count), std::vector<u16>(entries, entries + 3));
  cMem_Free(table);
  cMem_Free(event.bytes);
}

// The length row claims nine bytes after the length and has six. The last two rows have a sound
// layout but the wrong sub-ID or status byte.
TEST(MIPTables, MalformedMessagesGiveNoTable) {
  const std::vector<Bytes> malformed = {
      {},
      {0xF0},
      {0xF0, 0x81},                                            // length cut
      {0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x04},        // length beyond message
      {0xF0, 0x05, 0x7F, 0x7F, 0x0B, 0x01, 0xF7},              // no entry
      {0xF0, 0x07, 0x7F, 0x7F, 0x0C, 0x01, 0x09, 0x04, 0xF7},  // other message
      {0xFF, 0x07, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x04, 0xF7},
  };
  for (const Bytes& message : malformed) {
    // The outputs start out as a non-null pointer and a count of 9, so the checks pass only if the
    // call resets both on failure.
    u16 sentinel = 0;
    u16* table = &sentinel;
    u8 count = 9;
    cMidi_GetMIPTable(message.empty() ? nullptr : message.data(), static_cast<u16>(message.size()),
                      &table, &count);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 0);
  }
}

}  // namespace
