// Format conversions, division rescaling, bank-prefix preparation and the
// checksum event.
#include <gtest/gtest.h>

#include <memory>

#include "cInternal.h"
#include "dls_model_fixture.h"
#include "midi_support.h"
#include "sonakit/cDlsTree.h"
#include "sonakit/cMidiCRC.h"
#include "sonakit/cMidiToBtnk.h"
#include "sonakit/cMidiToMidi.h"

using namespace midi_test;

namespace {

const Bytes kEot = {0xFF, 0x2F, 0x00};
// The three data bytes are 0x07A120 = 500000 microseconds per quarter note, which is 120 beats per
// minute.
const Bytes kTempo120 = {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};

constexpr u32 toMidiError(u32 kind) { return C_ERROR(cMODULE_MIDITOMIDI, kind); }

// Converts and compares the source with its plain form afterwards. A failed conversion is reported
// and gives an empty Song, so callers compare values and need no null check.
Song convert(const Song& source, u8 format) {
  SongPtr song = makeSong(source);
  SongPtr converted(cMidiToMidi_FormatConvert(song.get(), format));
  EXPECT_NE(converted, nullptr) << std::hex << cError_GetLastError();
  EXPECT_EQ(toPlain(*song), source) << "the source is untouched";
  return converted == nullptr ? Song{} : toPlain(*converted);
}

struct FormatCase {
  const char* name;
  Song source;
  u8 format;
  Song expected;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Failures then show the case name in place of a dump of the songs.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class FormatConversion : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatConversion, GivesTheTracksOfTheTargetFormat) {
  // The number of tracks for format 2 outlives the call that sets it, so it is set here whatever
  // other tests left behind. The case with target format 2 expects one track.
  cMidiToMidi_SetNTracks(1);
  EXPECT_EQ(convert(GetParam().source, GetParam().format), GetParam().expected);
}

// A format 0 song playing on channels 9 and 0 with meta events among them.
const Song kTwoChannels = {0,
                           96,
                           {{{0, kTempo120},
                             {0, {0x99, 0x24, 0x64}},
                             {10, {0x90, 0x3C, 0x40}},
                             {5, {0xFF, 0x06, 0x01, 'A'}},
                             {5, {0x89, 0x24, 0x00}},
                             {20, {0x80, 0x3C, 0x00}},
                             {0, kEot}}}};

// Expected deltas come from absolute ticks. In MergeInterleavesByAbsoluteTick the tracks play at
// 10, 40 and at 20, 20, 60; merged, that is 10, 20, 20, 40, 60, so the deltas are 10, 10, 0, 20,
// 20. The end-of-track cases work the same way: tracks ending at 55 and 7 make a song ending at
// 55, and after the last event at 7 a closing delta of 48 remains. Events behind an end-of-track
// are dropped. Format 2 tracks are joined without the first delta of each track.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatConversion,
    ::testing::Values(
        FormatCase{
            "TempoTrackBeforeNotesAtEqualTicks",
            {1,
             96,
             {{{0, kTempo120}, {0, kEot}},
              {{0, {0x92, 0x40, 0x40}}, {96, {0x82, 0x40, 0x00}}, {0, kEot}}}},
            0,
            {0,
             96,
             {{{0, kTempo120}, {0, {0x92, 0x40, 0x40}}, {96, {0x82, 0x40, 0x00}}, {0, kEot}}}}},
        FormatCase{"MergeInterleavesByAbsoluteTick",
                   {1,
                    96,
                    {{{10, {0x90, 1, 1}}, {30, {0x90, 2, 1}}},
                     {{20, {0x91, 3, 1}}, {0, {0x91, 4, 1}}, {40, {0x91, 5, 1}}}}},
                   0,
                   {0,
                    96,
                    {{{10, {0x90, 1, 1}},
                      {10, {0x91, 3, 1}},
                      {0, {0x91, 4, 1}},
                      {20, {0x90, 2, 1}},
                      {20, {0x91, 5, 1}},
                      {0, kEot}}}}},
        FormatCase{
            "EndOfTrackEndsItsTrackAndTheSongWithItsRest",
            {1,
             96,
             {{{5, {0x90, 1, 1}}, {50, kEot}, {1, {0x90, 9, 9}}}, {{7, {0x91, 2, 1}}, {0, kEot}}}},
            0,
            {0, 96, {{{5, {0x90, 1, 1}}, {2, {0x91, 2, 1}}, {48, kEot}}}}},
        FormatCase{
            "ClosingRestOfATempoTrackEndsTheMergedTrack",
            {1,
             96,
             {{{0, kTempo120}, {384, kEot}}, {{0, {0x90, 1, 1}}, {96, {0x80, 1, 0}}, {0, kEot}}}},
            0,
            {0, 96, {{{0, kTempo120}, {0, {0x90, 1, 1}}, {96, {0x80, 1, 0}}, {288, kEot}}}}},
        FormatCase{
            "ClosingRestGoesToTheLastEndingTrack",
            {0, 96, {{{0, kTempo120}, {0, {0x90, 1, 1}}, {96, {0x80, 1, 0}}, {192, kEot}}}},
            1,
            {1,
             96,
             {{{0, kTempo120}, {0, kEot}}, {{0, {0x90, 1, 1}}, {96, {0x80, 1, 0}}, {192, kEot}}}}},
        FormatCase{"Format2KeepsTheClosingRestOfItsLastTrack",
                   {2, 96, {{{10, {0x90, 1, 1}}, {5, kEot}}, {{3, {0x91, 2, 1}}, {40, kEot}}}},
                   0,
                   {0, 96, {{{0, {0x90, 1, 1}}, {0, {0x91, 2, 1}}, {40, kEot}}}}},
        FormatCase{"OneTrackPerUsedChannelInChannelOrder",
                   kTwoChannels,
                   1,
                   {1,
                    96,
                    {{{0, kTempo120}, {15, {0xFF, 0x06, 0x01, 'A'}}, {0, kEot}},
                     {{10, {0x90, 0x3C, 0x40}}, {30, {0x80, 0x3C, 0x00}}, {0, kEot}},
                     {{0, {0x99, 0x24, 0x64}}, {20, {0x89, 0x24, 0x00}}, {0, kEot}}}}},
        FormatCase{"ChannelPrefixRoutesTheFollowingMetaEvents",
                   {0,
                    96,
                    {{{0, {0x93, 1, 1}},
                      {1, {0xFF, 0x20, 0x01, 0x03}},
                      {1, {0xFF, 0x03, 0x01, 'x'}},
                      {1, {0xFF, 0x20, 0x01, 0x05}},
                      {1, {0xFF, 0x03, 0x01, 'y'}},
                      {0, kEot}}}},
                   1,
                   {1,
                    96,
                    {{{3, {0xFF, 0x20, 0x01, 0x05}}, {1, {0xFF, 0x03, 0x01, 'y'}}, {0, kEot}},
                     {{0, {0x93, 1, 1}},
                      {1, {0xFF, 0x20, 0x01, 0x03}},
                      {1, {0xFF, 0x03, 0x01, 'x'}},
                      {0, kEot}}}}},
        FormatCase{"Format2TracksAppendedOneAfterTheOther",
                   {2,
                    96,
                    {{{10, {0x90, 1, 1}}, {30, {0x80, 1, 0}}, {99, kEot}},
                     {},
                     {{50, {0x91, 2, 1}}, {5, {0x81, 2, 0}}}}},
                   0,
                   {0,
                    96,
                    {{{0, {0x90, 1, 1}},
                      {30, {0x80, 1, 0}},
                      {0, {0x91, 2, 1}},
                      {5, {0x81, 2, 0}},
                      {0, kEot}}}}},
        FormatCase{
            "Format2ToFormat1GoesThroughFormat0",
            {2, 96, {{{4, {0x90, 1, 1}}}, {{7, {0x91, 2, 1}}}}},
            1,
            {1, 96, {{{0, kEot}}, {{0, {0x90, 1, 1}}, {0, kEot}}, {{0, {0x91, 2, 1}}, {0, kEot}}}}},
        FormatCase{"SongWithoutTracksGivesOneClosedTrack", {1, 96, {}}, 0, {0, 96, {{{0, kEot}}}}},
        FormatCase{"OneTargetTrackIsFormat0MarkedFormat2",
                   {0, 96, {{{3, {0x90, 1, 1}}, {0, kEot}}}},
                   2,
                   {2, 96, {{{3, {0x90, 1, 1}}, {0, kEot}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nine events and an end-of-track, shared out over T tracks.
Song tenEventTrack() {
  // Each event's delta equals its key, so a moved event and a changed delta both show in one
  // comparison.
  Track track;
  for (u8 i = 0; i < 9; ++i) track.push_back({i, {0x90, i, 1}});
  track.push_back({0, kEot});
  return {0, 96, {track}};
}

TEST(Format2Distribution, SharesTheMergedTrackOutInOrder) {
  // Ten events over two tracks are shares of 5 and 5, the second holding the final end-of-track,
  // hence 5 and 4 copied. With ten tracks the last share is that end-of-track alone, and with
  // twelve the two tracks beyond it get nothing to copy.
  const struct {
    u8 set;
    std::vector<size_t> copied;  // events copied into each track before its end-of-track
  } cases[] = {
      {3, {4, 3, 2}},  // shares 4, 3, 3: the last share holds the final end-of-track
      {2, {5, 4}},
      {10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
      {20, std::vector<size_t>(16, 0)},  // taken as 16
      {0, {9}},                          // taken as 1: no division by zero
  };
  for (const auto& c : cases) {
    // The setter returns its argument even for 20 and 0; the limits show in the number of tracks
    // the conversion makes.
    EXPECT_EQ(cMidiToMidi_SetNTracks(c.set), c.set);
    const Song result = convert(tenEventTrack(), 2);
    // Must be fatal, because the loop below indexes c.copied by the result's track number.
    ASSERT_EQ(result.tracks.size(), c.copied.size()) << int{c.set};
    EXPECT_EQ(result.format, 2);
    // Runs on across the tracks instead of restarting, which proves the order: for three tracks
    // the keys are 0 to 3, 4 to 6, then 7 and 8.
    u8 key = 0;
    for (size_t t = 0; t < result.tracks.size(); ++t) {
      const Track& track = result.tracks[t];
      if (c.set == 20) continue;  // 16 tracks over 10 events: checked by count only
      // One more than the copied events, for the end-of-track that closes each track.
      ASSERT_EQ(track.size(), c.copied[t] + 1) << int{c.set} << " track " << t;
      for (size_t i = 0; i < c.copied[t]; ++i, ++key) {
        EXPECT_EQ(track[i], (Event{key, {0x90, key, 1}})) << "deltas are kept";
      }
      EXPECT_EQ(track.back(), (Event{0, kEot}));
    }
  }
  // The setting is shared by the whole process, so it goes back to the value the other tests
  // expect.
  cMidiToMidi_SetNTracks(1);
}

TEST(Format2Distribution, TheTrackTakingTheEndKeepsTheClosingRest) {
  Song source = tenEventTrack();
  // The source's own end-of-track is the tenth event and falls into the third share, so its rest
  // of 7 ticks must turn up there and nowhere else.
  source.tracks[0].back().delta = 7;
  cMidiToMidi_SetNTracks(3);
  const Song result = convert(source, 2);
  // Restored before the fatal check below, which would leave the test early.
  cMidiToMidi_SetNTracks(1);
  ASSERT_EQ(result.tracks.size(), 3u);
  // The first two tracks get an end-of-track that the source did not have, right at their last
  // event.
  EXPECT_EQ(result.tracks[0].back(), (Event{0, kEot}));
  EXPECT_EQ(result.tracks[1].back(), (Event{0, kEot}));
  EXPECT_EQ(result.tracks[2].back(), (Event{7, kEot}));
}

TEST(FormatConversion, Failures) {
  cError_SetError(0);
  EXPECT_EQ(cMidiToMidi_FormatConvert(nullptr, 0), nullptr);
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x100));

  // A song straight from cMidi_New is refused with the same code as a null pointer.
  SongPtr fresh(cMidi_New());
  EXPECT_EQ(cMidiToMidi_FormatConvert(fresh.get(), 1), nullptr);
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x100));

  SongPtr song = makeSong(tenEventTrack());
  // Clearing the last error proves that the code read below was set by this call.
  cError_SetError(0);
  // The formats are 0 to 2; another target has its own code, 0x101, apart from the 0x100 for an
  // unusable song.
  EXPECT_EQ(cMidiToMidi_FormatConvert(song.get(), 3), nullptr);
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x101));

  // A track that counts events it does not have.
  SongPtr broken = makeSong({1, 96, {{}, {}}});
  broken->counts[1] = 4;
  EXPECT_EQ(cMidiToMidi_FormatConvert(broken.get(), 0), nullptr);
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x100));
  // The count matches the track again before the SongPtr releases the song.
  broken->counts[1] = 0;

  cMidiSong* kept = song.get();
  // A second pointer to the song, which stays owned by the SongPtr. A failed Apply must leave both
  // the pointer and the song alone.
  cMidiSong* pointer = kept;
  EXPECT_FALSE(cMidiToMidi_FormatApply(&pointer, 7));
  EXPECT_EQ(pointer, kept);
  EXPECT_FALSE(cMidiToMidi_FormatApply(nullptr, 0));
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x100));
}

TEST(FormatConversion, ApplyReplacesTheSong) {
  // Released from the SongPtr because Apply puts another song behind the pointer. From here on the
  // test owns whatever the pointer holds and deletes it itself.
  cMidiSong* song = makeSong(kTwoChannels).release();
  ASSERT_TRUE(cMidiToMidi_FormatApply(&song, 1));
  EXPECT_EQ(song->header->format, 1);
  // One track for the meta events and one each for channels 0 and 9.
  EXPECT_EQ(song->header->trackCount, 3);
  cMidi_Delete(song);
}

// Channel events of one destination that lie further apart than 32 bits of
// ticks cannot be written.
TEST(FormatConversion, GapsBeyond32BitsAreRefused) {
  Song source{1, 96, {{{0, {0x90, 1, 1}}}, {}}};
  // Three such deltas add up to 0x17FFFFFFD ticks, while two would give 0xFFFFFFFE and still fit.
  // The texts lie between the note-on and note-off of channel 0, and in format 1 they move to
  // track 0, so the note-off would need the whole sum as its delta.
  for (int i = 0; i < 3; ++i) source.tracks[1].push_back({0x7FFFFFFF, {0xFF, 0x01, 0x01, 'a'}});
  source.tracks[1].push_back({0, {0x80, 1, 0}});
  SongPtr song = makeSong(source);
  cError_SetError(0);
  EXPECT_EQ(cMidiToMidi_FormatConvert(song.get(), 1), nullptr);
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x100));
  // In format 0 the texts stay between the two notes, so the largest delta is 0x7FFFFFFF.
  SongPtr merged(cMidiToMidi_FormatConvert(song.get(), 0));
  EXPECT_NE(merged, nullptr) << "consecutive merged events stay within one delta";
}

TEST(DivisionRescale, ScalesEachDeltaOnItsOwn) {
  // The expected delta is delta * to / from, rounded down: 7 * 480 / 96 = 35, and 7 * 96 / 480 =
  // 1.4 gives 1. For 0xFFFFFFFF / 0x7FFF the result is 131076, which is 0x20004.
  const struct {
    u16 from, to;
    u32 delta, expected;
  } cases[] = {
      {96, 480, 7, 35},
      {480, 96, 7, 1},
      {480, 96, 4, 0},
      {96, 480, 0x10000000, 0x50000000},  // the product needs more than 32 bits
      {0x7FFF, 1, 0xFFFFFFFF, 0x20004},   // likewise
      {96, 96, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    // The same delta twice shows that no remainder is carried over. Two deltas of 4 from 480 to 96
    // both become 0, although together they are 8 ticks, or 1.6 new ones.
    const Song source{1, c.from, {{{c.delta, {0x90, 1, 1}}, {c.delta, {0x80, 1, 0}}}}};
    SongPtr song = makeSong(source);
    SongPtr converted(cMidiToMidi_DivisionConvert(song.get(), c.to));
    ASSERT_NE(converted, nullptr) << c.from << "->" << c.to;
    const Song expected{1, c.to, {{{c.expected, {0x90, 1, 1}}, {c.expected, {0x80, 1, 0}}}}};
    EXPECT_EQ(toPlain(*converted), expected) << c.from << "->" << c.to;
    EXPECT_EQ(toPlain(*song), source);
    // Apply rewrites the song in place, so it comes after the check that Convert left the source
    // alone.
    ASSERT_TRUE(cMidiToMidi_DivisionApply(song.get(), c.to));
    EXPECT_EQ(toPlain(*song), expected);
  }
}

TEST(DivisionRescale, Failures) {
  // The second delta is already the largest one, so a finer division cannot hold it: 0xFFFFFFFF *
  // 97 / 96 is about 4339706537, beyond 32 bits.
  const Song source{1, 96, {{{7, {0x90, 1, 1}}, {0xFFFFFFFF, {0x80, 1, 0}}}}};
  SongPtr song = makeSong(source);
  // Divisions 0 and 0x8000 are refused for their own value, with 0x102. In a MIDI file the top bit
  // of the division marks SMPTE time instead of ticks per quarter note. A null song and an
  // overflowing delta give 0x100.
  const struct {
    const cMidiSong* song;
    u16 division;
    u32 code;
  } cases[] = {
      {nullptr, 96, toMidiError(0x100)},
      {song.get(), 0, toMidiError(0x102)},
      {song.get(), 0x8000, toMidiError(0x102)},
      {song.get(), 97, toMidiError(0x100)},  // the long delta would pass 32 bits
  };
  for (const auto& c : cases) {
    cError_SetError(0);
    EXPECT_EQ(cMidiToMidi_DivisionConvert(c.song, c.division), nullptr) << c.division;
    EXPECT_EQ(cError_GetLastError(), c.code) << c.division;
    cError_SetError(0);
    // The cast lets one table serve both functions. These calls must fail without writing, which
    // the comparison below checks.
    EXPECT_FALSE(cMidiToMidi_DivisionApply(const_cast<cMidiSong*>(c.song), c.division));
    EXPECT_EQ(cError_GetLastError(), c.code) << c.division;
    EXPECT_EQ(toPlain(*song), source) << "nothing changed";
  }
  // A zero division in the song itself would be the divisor. It counts as an unusable song, 0x100,
  // and not as a bad target, 0x102.
  SongPtr timeless = makeSong({1, 0, {{{7, {0x90, 1, 1}}}}});
  EXPECT_FALSE(cMidiToMidi_DivisionApply(timeless.get(), 96)) << "old division 0";
  EXPECT_EQ(cError_GetLastError(), toMidiError(0x100));
}

// Bank-prefix preparation.

struct RootDeleter {
  void operator()(cDlsRoot* root) const { cDls_Delete(root); }
};
using Collection = std::unique_ptr<cDlsRoot, RootDeleter>;

// A collection with one instrument of the given program and bank.
Collection collectionWith(u32 program, u8 lsb, u8 msb) {
  using namespace dlsfix;
  Collection root(cDls_New());
  AddList(root.get(), kWvpl);
  cDlsList* lins = AddList(root.get(), kLins);
  cDlsList* instrument = AddList(lins, kIns);
  // Three little-endian fields of four bytes: the region count 0, the bank and the program. The
  // bank holds the MSB in its second byte and the LSB in its lowest, so lsb 1 and msb 0 give 1,
  // while lsb 0 and msb 1 give 0x100.
  AddChunk(instrument, kInsh, Le({{4, 0}, {4, (u32{msb} << 8) | lsb}, {4, program}}));
  // Stays empty, in agreement with the region count of 0 above.
  AddList(instrument, kLrgn);
  return root;
}

// A meta event of type 0x60 with one data byte.
const Bytes kPrefix = {0xFF, 0x60, 0x01, 0x03};
// A system-exclusive event; its length 7 counts the bytes after it, including the closing F7.
const Bytes kMip = {0xF0, 0x07, 0x7F, 0x7F, 0x0B, 0x01, 0x00, 0x02, 0xF7};

// Works like convert above: a failure is reported and gives an empty Song. The collection may be
// null.
Song prepare(const Song& source, cDlsRoot* collection) {
  SongPtr song = makeSong(source);
  SongPtr prepared(cMidiToBtnk_Convert(song.get(), collection));
  EXPECT_NE(prepared, nullptr) << std::hex << cError_GetLastError();
  return prepared == nullptr ? Song{} : toPlain(*prepared);
}

TEST(BankPrefix, MarksTracksWhoseFirstPatchIsInTheCollection) {
  Collection program5 = collectionWith(5, 0, 0);
  // The bank selects come after the program change, but on the same tick and before the first
  // note, and still count towards the patch.
  const Song withBanks{0,
                       96,
                       {{{0, {0xC0, 0x05}},
                         {0, {0xB0, 0x00, 0x00}},
                         {0, {0xB0, 0x20, 0x00}},
                         {0, {0x90, 0x3C, 0x40}},
                         {10, {0x80, 0x3C, 0x00}},
                         {0, kEot}}}};
  const Song prepared = prepare(withBanks, program5.get());
  // The format 0 source is split on the way: track 0 for meta events and track 1 for channel 0.
  ASSERT_EQ(prepared.tracks.size(), 2u);
  EXPECT_EQ(prepared.format, 1);
  // The prefix goes in front with delta 0, so the events behind it keep their ticks.
  EXPECT_EQ(prepared.tracks[1].front(), (Event{0, kPrefix}));
  EXPECT_EQ(prepared.tracks[0].front(), (Event{0, kEot})) << "track 0 has no patch";

  const Song withoutBanks{
      0, 96, {{{0, {0xC0, 0x05}}, {0, {0x90, 0x3C, 0x40}}, {10, {0x80, 0x3C, 0x00}}}}};
  // Without bank selects no track is marked, even though the collection's instrument is in bank 0:
  // a bank that is not given is not taken as 0.
  for (const Track& track : prepare(withoutBanks, program5.get()).tracks) {
    EXPECT_NE(track.front().bytes, kPrefix);
  }
  // The same program in a bank with LSB 1 is not a match, and without a collection nothing can
  // match.
  Collection otherBank = collectionWith(5, 1, 0);
  EXPECT_NE(prepare(withBanks, otherBank.get()).tracks[1].front().bytes, kPrefix);
  EXPECT_NE(prepare(withBanks, nullptr).tracks[1].front().bytes, kPrefix);
}

TEST(BankPrefix, DropsStalePrefixesAndTablesAndWritesNoteOffs) {
  // Holds one of each thing to clean up: a table in track 0, a prefix in track 1 and a note-on
  // with velocity 0. Track 0 also lacks an end-of-track.
  const Song source{1,
                    96,
                    {{{0, kMip}, {3, {0xFF, 0x03, 0x01, 'n'}}},
                     {{10, kPrefix}, {5, {0x91, 0x3C, 0x40}}, {8, {0x91, 0x3C, 0x00}}, {0, kEot}}}};
  // The removed events leave their deltas behind: 0 + 3 = 3 in track 0 and 10 + 5 = 15 in track 1.
  // Status 0x91 with velocity 0 becomes 0x81, and track 0 is closed.
  const Song expected{1,
                      96,
                      {{{3, {0xFF, 0x03, 0x01, 'n'}}, {0, kEot}},
                       {{15, {0x91, 0x3C, 0x40}}, {8, {0x81, 0x3C, 0x00}}, {0, kEot}}}};
  // No collection is needed for the cleanup.
  EXPECT_EQ(prepare(source, nullptr), expected);
}

// A removed event's delta goes to the next event kept; a sum beyond 32 bits
// is held at the largest delta instead of wrapping to an earlier time.
TEST(BankPrefix, CarriedDeltasNeverWrap) {
  for (const CarriedDelta& c : kCarriedDeltas) {
    // Both events before the note are removed, so its delta must take up first and second
    // together.
    const Song source{
        1, 96, {{{0, kEot}}, {{c.first, kMip}, {c.second, kPrefix}, {0, {0x90, 1, 1}}}}};
    const Event expected{c.expected, {0x90, 1, 1}};
    // The at() calls throw on the empty Song of a failed preparation, which googletest reports as
    // a failure.
    EXPECT_EQ(prepare(source, nullptr).tracks.at(1).at(0), expected)
        << std::hex << c.first << " + " << c.second;
  }
}

TEST(BankPrefix, Failures) {
  // A new collection without any lists, which gives the code 0x81.
  Collection empty(cDls_New());
  SongPtr format2 = makeSong({2, 96, {{{0, kEot}}}});
  SongPtr usable = makeSong({0, 96, {{{0, kEot}}}});
  SongPtr noTracks = makeSong({0, 96, {}});
  // Each row has one thing wrong, so the code names that reason. Format 2 is refused here with
  // 0x82 instead of being converted.
  const struct {
    const char* what;
    const cMidiSong* song;
    cDlsRoot* collection;
    u32 kind;
  } cases[] = {
      {"no song", nullptr, nullptr, 0x80},
      {"no tracks", noTracks.get(), nullptr, 0x80},
      {"format 2", format2.get(), nullptr, 0x82},
      {"no inventory", usable.get(), empty.get(), 0x81},
  };
  for (const auto& c : cases) {
    cError_SetError(0);
    EXPECT_EQ(cMidiToBtnk_Convert(c.song, c.collection), nullptr) << c.what;
    EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOBTNK, c.kind)) << c.what;
  }
  // Borrowed from usable, which still owns the song. The failed Apply must leave this pointer as
  // it is.
  cMidiSong* pointer = usable.get();
  EXPECT_FALSE(cMidiToBtnk_Apply(&pointer, empty.get()));
  EXPECT_EQ(pointer, usable.get());
  EXPECT_FALSE(cMidiToBtnk_Apply(nullptr, nullptr));
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOBTNK, 0x80));
  ASSERT_TRUE(cMidiToBtnk_Apply(&pointer, nullptr));
  EXPECT_EQ(pointer->header->format, 1);
  // Apply has put another song behind the pointer, so usable must let go of the old address before
  // it takes the new one. With reset alone it would delete a song that is already replaced.
  usable.release();
  usable.reset(pointer);
}

// Checksum event.

TEST(Checksum, CoversTheImageFromTheFirstTracksEvents) {
  // The second song has a delta of 0x80, which takes the two bytes 81 00 in the file, and several
  // tracks, so the checksum also runs over the later track chunks.
  const struct {
    Song song;
  } cases[] = {
      {{0, 96, {{{0, kEot}}}}},
      {{1, 480, {{{0, kTempo120}, {0, kEot}}, {{0x80, {0x90, 1, 1}}, {0, kEot}}, {}}}},
  };
  for (const auto& c : cases) {
    SongPtr song = makeSong(c.song);
    // Written before the checksum event is added, because the checksum covers the song without
    // that event.
    const Bytes image = writeFile(song.get());
    // Skips 22 bytes: the 14 of the header chunk, then the 8 of the first track's type and length.
    // The rest of the image counts up to its end.
    const u32 crc = cCrc_Compute(image.data() + 22, static_cast<u32>(image.size() - 22));
    ASSERT_TRUE(cMidiCRC(song.get()));
    Song expected = c.song;
    expected.tracks[0].insert(
        expected.tracks[0].begin(),
        Event{0,
              {0xFF, 0x02, 0x04, static_cast<u8>(crc >> 24), static_cast<u8>(crc >> 16),
               static_cast<u8>(crc >> 8), static_cast<u8>(crc)}});
    EXPECT_EQ(toPlain(*song), expected);
  }
  // The one-event song: the CRC of 00 FF 2F 00.
  const u8 covered[] = {0x00, 0xFF, 0x2F, 0x00};
  SongPtr song = makeSong({0, 96, {{{0, kEot}}}});
  ASSERT_TRUE(cMidiCRC(song.get()));
  const u32 crc = cCrc_Compute(covered, 4);
  EXPECT_EQ(toPlain(*song).tracks[0][0].bytes,
            (Bytes{0xFF, 0x02, 0x04, static_cast<u8>(crc >> 24), static_cast<u8>(crc >> 16),
                   static_cast<u8>(crc >> 8), static_cast<u8>(crc)}));
  EXPECT_EQ(crc, 0x8DC0D39Cu);  // zlib crc32 of the same bytes
}

TEST(Checksum, RefusesUnusableSongs) {
  // The second track has an event, but the first is empty, and that alone is enough for a refusal.
  SongPtr emptyFirst = makeSong({1, 96, {{}, {{0, kEot}}}});
  SongPtr noTracks = makeSong({1, 96, {}});
  // The cast gives the null entry the type of the others, which the braced list needs for deducing
  // its element type.
  for (cMidiSong* song : {static_cast<cMidiSong*>(nullptr), emptyFirst.get(), noTracks.get()}) {
    cError_SetError(0);
    EXPECT_FALSE(cMidiCRC(song));
    EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDICRC, 0x80));
  }
}

}  // namespace
