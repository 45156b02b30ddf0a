// Song analyses: patch list and key-range test, cue points, event times in
// milliseconds, and the General MIDI program names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi_support.h"
#include "sonakit/cMidiAnalyse.h"
#include "sonakit/cMidiProg.h"
#include "sonakit/cMidiTime.h"

using namespace midi_test;

namespace {

const Bytes kEot = {0xFF, 0x2F, 0x00};

// The channel is merged into the low four bits of the status byte, so it must be 0 to 15. The
// velocity is fixed at 0x40, since 0 would make the event a note-off.
Event on(u32 delta, u8 channel, u8 key) {
  return {delta, {static_cast<u8>(0x90 | channel), key, 0x40}};
}
// A program change carries one data byte, so this event is two bytes long where a note has three.
Event program(u32 delta, u8 channel, u8 number) {
  return {delta, {static_cast<u8>(0xC0 | channel), number}};
}
// Controller 0 is the upper half of the bank number and controller 32 (0x20) the lower. Both
// helpers use delta 0, so they never shift the events after them.
Event bankMsb(u8 channel, u8 value) { return {0, {static_cast<u8>(0xB0 | channel), 0x00, value}}; }
Event bankLsb(u8 channel, u8 value) { return {0, {static_cast<u8>(0xB0 | channel), 0x20, value}}; }

// The order is program, LSB, MSB, so {7, 2, 1} in the tables below means program 7 in the bank
// with MSB 1 and LSB 2.
struct Patch {
  u16 program, lsb, msb;
  bool operator==(const Patch&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Patch& p) {
  return out << "{" << p.program << ", " << p.lsb << ", " << p.msb << "}";
}

std::vector<Patch> patchList(const Song& plain) {
  SongPtr song = makeSong(plain);
  cMidiPatch* patches = nullptr;
  u32 count = 0;
  // The call hands over an array that the caller owns; its entries are copied out before cMem_Free
  // releases it.
  cMidiAnalyse_GetPatch(song.get(), &patches, &count);
  std::vector<Patch> list;
  for (u32 i = 0; i < count; ++i) {
    list.push_back({patches[i].program, patches[i].bankLsb, patches[i].bankMsb});
  }
  cMem_Free(patches);
  return list;
}

struct PatchCase {
  const char* name;
  Song song;
  std::vector<Patch> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PatchCase. It shows a case by its name.
void PrintTo(const PatchCase& c, std::ostream* out) { *out << c.name; }

class PatchList : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchList, ListsEveryProgramWithItsBank) {
  EXPECT_EQ(patchList(GetParam().song), GetParam().expected);
}

// Each song is written as format, division and tracks; the expected patches follow. A channel
// starts at program 0, LSB 121, MSB 0, and a bank select replaces just its own half: MSB 3 alone
// gives {1, 121, 3}. The bank stays for later program changes, as programs 7 and 8 show. A channel
// that plays before its first program change lists program 0 once, however many notes it has. In
// the case where bank selects wait, the note still sounds as {0, 121, 0} although MSB 1 came
// before it, and program 3 then takes both halves as {3, 2, 1}.
INSTANTIATE_TEST_SUITE_P(
    Songs, PatchList,
    ::testing::Values(
        PatchCase{"WithoutBankSelectsTheDefaultBank",
                  {0, 96, {{program(0, 0, 5), on(0, 0, 60), {0, kEot}}}},
                  {{5, 121, 0}}},
        PatchCase{"DuplicatesStay",
                  {1, 96, {{program(0, 0, 5)}, {program(3, 1, 5)}}},
                  {{5, 121, 0}, {5, 121, 0}}},
        PatchCase{"BankSelectsBeforeTheProgramChange",
                  {0, 96, {{bankMsb(2, 1), bankLsb(2, 2), program(0, 2, 7), program(5, 2, 8)}}},
                  {{7, 2, 1}, {8, 2, 1}}},
        PatchCase{"EveryChannelStartsFromTheDefaultBank",
                  {0, 96, {{bankMsb(0, 3), program(0, 0, 1), program(1, 1, 2)}}},
                  {{1, 121, 3}, {2, 121, 0}}},
        PatchCase{"NotesWithoutProgramChangePlayProgram0",
                  {0, 96, {{on(0, 4, 60), on(0, 4, 61), on(0, 9, 36), program(5, 9, 16)}}},
                  {{0, 121, 0}, {0, 121, 0}, {16, 121, 0}}},  // channel 9 plays before its change
        PatchCase{"BankSelectsWaitForAProgramChange",
                  {0, 96, {{bankMsb(4, 1), on(0, 4, 60), bankLsb(4, 2), program(0, 4, 3)}}},
                  {{0, 121, 0}, {3, 2, 1}}},
        PatchCase{"ChannelsInChannelOrder",
                  {0, 96, {{program(0, 3, 30), program(0, 1, 10)}}},
                  {{10, 121, 0}, {30, 121, 0}}},
        PatchCase{"NoProgramsNoNotes", {0, 96, {{{0, kEot}}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatchList, FailureGivesAnEmptyList) {
  // Both results start with values that success or failure could not leave by chance, so the
  // checks prove that the failing call clears them. The pointer is never followed.
  cMidiPatch* patches = reinterpret_cast<cMidiPatch*>(1);
  u32 count = 7;
  cMidiAnalyse_GetPatch(nullptr, &patches, &count);
  EXPECT_EQ(patches, nullptr);
  EXPECT_EQ(count, 0u);
}

// Both ends of the range are inclusive, so 60 to 60 asks about a single key.
bool rangeUsed(const Song& plain, Patch patch, s32 lowest, s32 highest) {
  SongPtr song = makeSong(plain);
  return cMidiAnalyse_IsRangeUsed(song.get(), {patch.program, patch.lsb, patch.msb}, lowest,
                                  highest);
}

TEST(KeyRange, TrueForANoteOnOfThePatchInTheRange) {
  // The bank is set to 0/0 explicitly, so the patch is {5, 0, 0} and the default bank 121 must not
  // match. The note sits in the second track, behind a track holding only its end.
  const Song withBanks{
      1, 96, {{{0, kEot}}, {bankMsb(0, 0), bankLsb(0, 0), program(0, 0, 5), on(0, 0, 0x3C)}}};
  // In MIDI a note-on with velocity 0 means note-off, so this song never plays key 60.
  const Song velocityZero{
      1,
      96,
      {{{0, kEot}}, {bankMsb(0, 0), bankLsb(0, 0), program(0, 0, 5), {0, {0x90, 0x3C, 0x00}}}}};
  // Bank selects wait for the next program change.
  const Song banksAfterProgram{
      1, 96, {{{0, kEot}}, {program(0, 0, 5), bankMsb(0, 1), bankLsb(0, 2), on(0, 0, 0x3C)}}};
  // Key 60 sounds before the second program change and belongs to {5, 121, 0}; key 61 sounds after
  // it and belongs to {6, 2, 1}.
  const Song banksThenProgram{1,
                              96,
                              {{{0, kEot}},
                               {program(0, 0, 5), bankMsb(0, 1), bankLsb(0, 2), on(0, 0, 0x3C),
                                program(0, 0, 6), on(0, 0, 0x3D)}}};
  const struct {
    const char* what;
    const Song& song;
    Patch patch;
    s32 lowest, highest;
    bool expected;
  } cases[] = {
      {"the key alone", withBanks, {5, 0, 0}, 60, 60, true},
      {"below the range", withBanks, {5, 0, 0}, 61, 127, false},
      {"above the range", withBanks, {5, 0, 0}, 0, 59, false},
      {"another bank", withBanks, {5, 121, 0}, 0, 127, false},
      {"another program", withBanks, {6, 0, 0}, 0, 127, false},
      {"velocity 0 is no note-on", velocityZero, {5, 0, 0}, 60, 60, false},
      {"bank selects after the program change", banksAfterProgram, {5, 121, 0}, 60, 60, true},
      {"their bank before the next program change", banksAfterProgram, {5, 2, 1}, 0, 127, false},
      {"the next program change takes them", banksThenProgram, {6, 2, 1}, 61, 61, true},
      {"the earlier note keeps its bank", banksThenProgram, {5, 121, 0}, 60, 60, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rangeUsed(c.song, c.patch, c.lowest, c.highest), c.expected) << c.what;
  }
}

// Whatever the patch list reports, the range test finds played: tracks
// without bank selects and channels without program changes included.
TEST(KeyRange, AgreesWithThePatchList) {
  // Channel 0 has a program but no bank, channel 1 has neither, and channel 2 has only a bank MSB,
  // so the three notes cover the defaults in different mixtures.
  const Song song{0,
                  96,
                  {{program(0, 0, 5),
                    on(0, 0, 40),
                    on(0, 1, 50),
                    bankMsb(2, 1),
                    program(0, 2, 9),
                    on(0, 2, 70),
                    {0, kEot}}}};
  const std::vector<Patch> patches = patchList(song);
  // This has to stop the test on a mismatch: the loop below uses the patch index for the three
  // keys as well.
  ASSERT_EQ(patches, (std::vector<Patch>{{5, 121, 0}, {0, 121, 0}, {9, 121, 1}}));
  const s32 keys[] = {40, 50, 70};
  for (size_t i = 0; i < patches.size(); ++i) {
    EXPECT_TRUE(rangeUsed(song, patches[i], keys[i], keys[i])) << patches[i];
    // Each patch plays one key, so a range that begins one key higher must find nothing.
    EXPECT_FALSE(rangeUsed(song, patches[i], keys[i] + 1, 127)) << patches[i];
  }
}

TEST(KeyRange, UnusableSongIsNotPlayedAndStoresNoError) {
  // A marker instead of 0 shows that the call leaves the stored error alone, neither setting nor
  // clearing it.
  cError_SetError(0x12345678);
  EXPECT_FALSE(cMidiAnalyse_IsRangeUsed(nullptr, {0, 121, 0}, 0, 127));
  EXPECT_EQ(cError_GetLastError(), 0x12345678u);
}

// Cue points.

TEST(CuePoints, TheLastTrackWithOneWins) {
  using Finder = const cMidiEvent* (*)(const cMidiSong*);
  // Each finder is paired with the setter that writes the cue it looks for, so all four run
  // against the same song layout.
  const struct {
    const char* what;
    Finder find;
    cBool (*set)(cMidiEvent*, u32);
  } cases[] = {
      {"start", cMidiAnalyse_CueStart, cMidi_SetCuePointStart},
      {"stop", cMidiAnalyse_CueStop, cMidi_SetCuePointStop},
      {"MFi start", cMidiAnalyse_MFiCueStart, cMidi_SetMFiCuePointStart},
      {"MFi stop", cMidiAnalyse_MFiCueStop, cMidi_SetMFiCuePointStop},
  };
  for (const auto& c : cases) {
    cMidiEvent cue{};
    ASSERT_TRUE(c.set(&cue, 0));
    // The bytes belong to the event and are copied before they are freed; the song is then built
    // from the copy.
    const Bytes cueBytes(cue.bytes, cue.bytes + cue.byteCount);
    cMem_Free(cue.bytes);
    SongPtr song = makeSong({1,
                             96,
                             {{{1, cueBytes}},
                              {{0, kEot}},
                              {{2, {0xFF, 0x01, 0x01, 'x'}}, {3, cueBytes}, {4, cueBytes}}}});
    // Track 0 has a cue too, but the last track with one is chosen. Inside that track the first
    // cue counts: index 1, after the text event, not index 2.
    EXPECT_EQ(c.find(song.get()), &song->tracks[2][1]) << c.what;
    SongPtr none = makeSong({1, 96, {{{0, kEot}}}});
    EXPECT_EQ(c.find(none.get()), nullptr) << c.what;
    EXPECT_EQ(c.find(nullptr), nullptr) << c.what;
  }
  // Start and stop cues share the meta type 0x07 and differ in their text, so the type alone must
  // not satisfy the stop finder.
  SongPtr startOnly = makeSong({0, 96, {{{0, {0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T'}}}}});
  EXPECT_EQ(cMidiAnalyse_CueStop(startOnly.get()), nullptr);
}

// Event times.

struct TimingDeleter {
  void operator()(cMidiTimeInfo* timing) const { cMidiTime_Delete(timing); }
};
using TimingPtr = std::unique_ptr<cMidiTimeInfo, TimingDeleter>;

// The tempo is stored as three bytes, highest first: 500000 is 0x07A120 and becomes 07 A1 20.
// Anything above 0xFFFFFF would lose its top bits.
Bytes tempoBytes(u32 microsecondsPerQuarter) {
  return {0xFF,
          0x51,
          0x03,
          static_cast<u8>(microsecondsPerQuarter >> 16),
          static_cast<u8>(microsecondsPerQuarter >> 8),
          static_cast<u8>(microsecondsPerQuarter)};
}

// Each entry is the length of one event's own delta in milliseconds, not a time since the start.
// The track must be below trackCount.
std::vector<u32> times(const cMidiTimeInfo& timing, u16 track) {
  return std::vector<u32>(timing.times[track], timing.times[track] + timing.counts[track]);
}

TEST(EventTimes, FollowTheTempoInForce) {
  // A time is delta x tempo / division, cut to whole milliseconds: 96 ticks at 500000 microseconds
  // and division 96 are 500 ms, and 100000 ticks are 520833 ms. The tempo in force when an event
  // is reached applies to its whole delta: after a change to 1000000 at tick 48 in track 0, an
  // event at tick 96 in track 1 takes 1000 ms, not 250 + 500. An end-of-track's own delta still
  // counts, but events after it get 0.
  const struct {
    const char* what;
    Song song;
    // One list per track, with one entry per event.
    std::vector<std::vector<u32>> expected;
  } cases[] = {
      {"120 bpm at the start", {0, 96, {{on(96, 0, 60), on(48, 0, 61)}}}, {{500, 250}}},
      {"an explicit 120 bpm", {0, 96, {{{0, tempoBytes(500000)}, on(96, 0, 60)}}}, {{0, 500}}},
      {"60 bpm", {0, 96, {{{0, tempoBytes(1000000)}, on(96, 0, 60)}}}, {{0, 1000}}},
      {"a tempo of 0 counts as 120", {0, 96, {{{0, tempoBytes(0)}, on(96, 0, 60)}}}, {{0, 500}}},
      {"a tempo in another track changes later events",
       {1, 96, {{{48, tempoBytes(1000000)}, {0, kEot}}, {on(96, 0, 60), on(96, 0, 61)}}},
       {{250, 0}, {1000, 1000}}},
      {"the whole delta at the tempo where the event is reached",
       {1, 96, {{{48, tempoBytes(1000000)}}, {on(0, 0, 1), on(96, 0, 60)}}},
       {{250}, {0, 1000}}},
      {"an end-of-track ends its track",
       {0, 96, {{on(96, 0, 60), {96, kEot}, on(96, 0, 61)}}},
       {{500, 500, 0}}},
      {"deltas whose product passes 32 bits",
       {0, 96, {{on(100000, 0, 60), on(71583, 0, 60)}}},
       {{520833, 372828}}},
      {"times beyond 32 bits are held",
       {0, 1, {{{0, tempoBytes(0xFFFFFF)}, on(0xFFFFFFFF, 0, 60)}}},
       {{0, 0xFFFFFFFF}}},
  };
  for (const auto& c : cases) {
    SongPtr song = makeSong(c.song);
    TimingPtr timing(cMidiTime_GetTime(song.get()));
    ASSERT_NE(timing, nullptr) << c.what;
    // The loop below indexes the expected lists by track, so a wrong count has to end the test
    // here.
    ASSERT_EQ(timing->trackCount, c.expected.size()) << c.what;
    u32 longest = 0;
    for (u16 t = 0; t < timing->trackCount; ++t) {
      EXPECT_EQ(times(*timing, t), c.expected[t]) << c.what << " track " << t;
      // The sum is built in 64 bits and then capped at 0xFFFFFFFF, because a track's duration is
      // held at that limit rather than wrapped.
      uint64_t sum = 0;
      for (u32 ms : c.expected[t]) sum += ms;
      const u32 duration = static_cast<u32>(std::min<uint64_t>(sum, 0xFFFFFFFF));
      EXPECT_EQ(timing->durations[t], duration) << c.what;
      longest = std::max(longest, duration);
    }
    // The longest track decides, not the sum of tracks: durations of 250 and 2000 give 2000.
    EXPECT_EQ(timing->longest, longest) << c.what;
  }
}

TEST(EventTimes, Failures) {
  // The tracks of a format 2 file are independent sequences, so they share no common timeline or
  // tempo.
  SongPtr format2 = makeSong({2, 96, {{on(0, 0, 60)}}});
  // The set top bit marks SMPTE time: the high byte 0xE2 is -30, for 30 frames a second, and the
  // low byte gives 80 ticks per frame. There are no ticks per quarter note for a tempo to act on.
  SongPtr smpte = makeSong({1, 0xE250, {{on(0, 0, 60)}}});
  SongPtr noDivision = makeSong({1, 0, {{on(0, 0, 60)}}});
  SongPtr noTracks = makeSong({1, 96, {}});
  const struct {
    const char* what;
    const cMidiSong* song;
    u32 code;
  } cases[] = {
      {"no song", nullptr, 0x01310100},
      {"no tracks", noTracks.get(), 0x01310100},
      {"format 2", format2.get(), 0x01310101},
      {"SMPTE", smpte.get(), 0x01310102},
      {"division 0", noDivision.get(), 0x01310102},
  };
  for (const auto& c : cases) {
    // Clearing the error first keeps a code left by the previous row from passing for this one,
    // since neighbouring rows share codes.
    cError_SetError(0);
    EXPECT_EQ(cMidiTime_GetTime(c.song), nullptr) << c.what;
    EXPECT_EQ(cError_GetLastError(), c.code) << c.what;
  }
  // TimingPtr never passes null to its deleter, so this case needs a direct call.
  cMidiTime_Delete(nullptr);
}

TEST(EventAtTime, FindsTheEventWhereTheTimesReachIt) {
  // The deltas of 0, 96 and 96 ticks last 0, 500 and 500 ms, so the events of track 0 lie at 0,
  // 500 and 1000 ms. Track 1 is empty.
  SongPtr song = makeSong({1, 96, {{on(0, 0, 1), on(96, 0, 2), on(96, 0, 3)}, {}}});
  TimingPtr timing(cMidiTime_GetTime(song.get()));
  ASSERT_NE(timing, nullptr);
  // The result is the first event whose running time is at least the time asked for: 500 still
  // finds event 1, and 501 moves on to event 2. Time 0 succeeds with index 0 even in the empty
  // track.
  const struct {
    u32 time;
    u16 track;
    u16 index;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {500, 0, 1}, {501, 0, 2}, {1000, 0, 2}, {0, 1, 0}};
  for (const auto& c : cases) {
    // The start value differs from every expected index, so an expected 0 must really have been
    // stored.
    u16 index = 0xFFFF;
    ASSERT_TRUE(cMidiTime_GetEventAtTime(timing.get(), c.time, c.track, &index)) << c.time;
    EXPECT_EQ(index, c.index) << c.time;
  }
  // A time past the end of the track, 1001 in track 0 or 1 in the empty one, has a different code
  // from a track out of range or a missing timing.
  const struct {
    const cMidiTimeInfo* timing;
    u32 time;
    u16 track;
    u32 code;
  } failures[] = {
      {timing.get(), 1001, 0, 0x01310103},
      {timing.get(), 1, 1, 0x01310103},
      {timing.get(), 0, 2, 0x01310104},
      {nullptr, 0, 0, 0x01310104},
  };
  for (const auto& f : failures) {
    u16 index = 0;
    cError_SetError(0);
    EXPECT_FALSE(cMidiTime_GetEventAtTime(f.timing, f.time, f.track, &index));
    EXPECT_EQ(cError_GetLastError(), f.code);
  }
}

// Program names.

TEST(ProgramNames, LongAndShortNamesByProgram) {
  // Programs count from 0, so the table runs from the first program, 0, to the last, 127. The long
  // name puts the group and ": " before the short name in lower case.
  const struct {
    u8 program;
    const char* shortName;
    const char* longName;
  } cases[] = {
      {0, "Acoustic grand", "Pianos: acoustic grand"},
      {8, "Celesta", "Tuned Idiophones: celesta"},
      {24, "Acoustic guitar (nylon)", "Guitars: acoustic guitar (nylon)"},
      {47, "Timpani", "Strings and Timpani: timpani"},
      {60, "French horn", "Brass: french horn"},
      {61, "Brass section", "brass: brass section"},
      {77, "Skakuhachi", "Pipes: skakuhachi"},
      {87, "Lead 8 (bass+lead)", "Synth Leads: lead 8 (bass+lead)"},
      {127, "Gunshot", "Sound Effects: gunshot"},
  };
  for (const auto& c : cases) {
    // Success stores a code of its own, so the marker must be gone after each call. It is set
    // again before the second call so that the first cannot answer for it.
    cError_SetError(0x12345678);
    EXPECT_STREQ(cMidiProg_GetSimpleProgramString(c.program), c.shortName);
    EXPECT_EQ(cError_GetLastError(), 0x01090000u);
    cError_SetError(0x12345678);
    EXPECT_STREQ(cMidiProg_GetProgramString(c.program), c.longName);
    EXPECT_EQ(cError_GetLastError(), 0x01090000u);
  }
  for (int program = 0; program < 128; ++program) {
    const std::string shortName = cMidiProg_GetSimpleProgramString(static_cast<u8>(program));
    const std::string longName = cMidiProg_GetProgramString(static_cast<u8>(program));
    std::string lower = shortName;
    // tolower is undefined for negative values other than EOF, and a plain char may be negative;
    // hence the unsigned char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Adding 2 skips the colon and the space. Without a separator, npos + 2 wraps to 1, so the
    // comparison fails instead of substr throwing.
    EXPECT_EQ(longName.substr(longName.find(": ") + 2), lower) << program;
  }
}

TEST(ProgramNames, NoNameAbove127) {
  // 128 is the first number that does not fit a seven-bit MIDI data byte, and 255 is the largest
  // the u8 parameter can carry.
  for (int program : {128, 200, 255}) {
    cError_SetError(0);
    EXPECT_EQ(cMidiProg_GetSimpleProgramString(static_cast<u8>(program)), nullptr);
    EXPECT_EQ(cError_GetLastError(), 0x01090100u);
    cError_SetError(0);
    EXPECT_EQ(cMidiProg_GetProgramString(static_cast<u8>(program)), nullptr);
    EXPECT_EQ(cError_GetLastError(), 0x01090100u);
  }
}

}  // namespace
