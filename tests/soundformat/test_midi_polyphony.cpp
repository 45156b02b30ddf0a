// Polyphony analysis and the MIP tables built from it, written into songs
// and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cMidiToSpmInternal.h"
#include "midi_support.h"
#include "sonakit/cMidiPoly.h"
#include "sonakit/cMidiToSpm.h"

using namespace midi_test;

namespace {

// Lets a `unique_ptr` release an analysis record through its own delete function, also when an
// assertion leaves the test early.
struct InfoDeleter {
  void operator()(cMidiPolyInfo* info) const { cMidiPoly_Delete(info); }
};
using InfoPtr = std::unique_ptr<cMidiPolyInfo, InfoDeleter>;

using Entries = std::vector<u16>;

const Bytes kEot = {0xFF, 0x2F, 0x00};

// The velocity is fixed at 0x40 because a note-on with velocity 0 counts as a note-off. `channel`
// is merged into the status byte and must be 0 to 15.
Event on(u32 delta, u8 channel, u8 key) {
  return {delta, {static_cast<u8>(0x90 | channel), key, 0x40}};
}
// Uses the explicit 0x80 status. Tests that need the other form, 0x90 with velocity 0, write those
// bytes out themselves.
Event off(u32 delta, u8 channel, u8 key) {
  return {delta, {static_cast<u8>(0x80 | channel), key, 0x00}};
}

// Takes ownership: the table is copied and then released, so the caller must not use the pointer
// again.
Entries takeTable(u16* table, u8 count) {
  Entries entries(table, table + count);
  cMidiToSpm_DeleteMIPTable(table);
  return entries;
}

// The two tables of one song. Each entry holds the channel in its high byte and the MIP value in
// its low byte, so 0x0903 is channel 9 with 3 notes.
struct Tables {
  Entries byChannel, byPriority;
};

// Uses EXPECT instead of ASSERT, because a function that returns a value can't contain a fatal
// assertion. If the build fails and leaves the outputs alone, both lists come back empty and the
// caller's comparison fails too.
Tables buildTables(const cMidiSong* song, u8 gmLevel) {
  u16 *channel = nullptr, *priority = nullptr;
  u8 channelCount = 0, priorityCount = 0;
  EXPECT_TRUE(
      cMidiToSpm_BuildMIPTable(song, &channel, &channelCount, &priority, &priorityCount, gmLevel))
      << std::hex << cError_GetLastError();
  // Success also sets the error word: it holds the module's code with 0 in the kind, so it can't
  // be compared with a plain 0.
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOSPM, 0));
  return {takeTable(channel, channelCount), takeTable(priority, priorityCount)};
}

std::vector<u8> priorityList(const cMidiPolyInfo& info) {
  return std::vector<u8>(info.priority, info.priority + 16);
}

// Fills the places after the last listed channel with 0xFF, the mark of an unused place in the
// priority list.
std::vector<u8> listThen0xFF(std::vector<u8> channels) {
  channels.resize(16, 0xFF);
  return channels;
}

// Two overlapping notes on channel 0 and a drum note sounding with both.
const Song kOverlap = {0,
                       96,
                       {{on(0, 0, 60),
                         on(10, 0, 64),
                         on(0, 9, 36),
                         off(10, 0, 60),
                         off(0, 9, 36),
                         off(10, 0, 64),
                         {0, kEot}}}};

// Follows one small song through all the fields of the analysis and then into the tables, so a
// fault can be placed in either stage.
TEST(Polyphony, CountsNotesSoundingTogether) {
  SongPtr song = makeSong(kOverlap);
  InfoPtr info(cMidiPoly_GetPolyGM2(song.get()));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->maxPolyphony[0], 2);
  EXPECT_EQ(info->maxPolyphony[9], 1);
  EXPECT_EQ(info->noteOnCounts[0], 2u);
  EXPECT_EQ(info->noteOnCounts[9], 1u);
  EXPECT_EQ(info->drumKeyCount, 1);
  // A MIP value adds up the notes of its own channel and of those before it in the list: channel 0
  // reaches 2 alone, and channel 9 gets 2 + 1 = 3 because the drum sounds while both notes are
  // held.
  EXPECT_EQ(info->mipChannelOrder[0], 2);
  EXPECT_EQ(info->mipChannelOrder[9], 3);
  EXPECT_EQ(priorityList(*info), listThen0xFF({0, 9}));
  EXPECT_EQ(info->trackCount, 1);
  // Every event has a place in the levels, the end-of-track included, whose level is 0.
  EXPECT_EQ(info->counts[0], 7);
  // Note-ons carry the channel's active notes, note-offs their note-on's.
  EXPECT_EQ(std::vector<u8>(info->levels[0], info->levels[0] + 7),
            (std::vector<u8>{1, 2, 1, 1, 1, 2, 0}));

  const Tables tables = buildTables(song.get(), 2);
  EXPECT_EQ(tables.byChannel, (Entries{0x0002, 0x0903}));
  EXPECT_EQ(tables.byPriority, (Entries{0x0002, 0x0903}));
}

// Hand-checked songs: tables in both orders.
struct TableCase {
  const char* name;
  Song song;
  Entries byChannel, byPriority;
};

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class MipTables : public ::testing::TestWithParam<TableCase> {};

// Builds with GM level 2, so no note is left out because of its drum key.
TEST_P(MipTables, MatchTheHandCount) {
  SongPtr song = makeSong(GetParam().song);
  const Tables tables = buildTables(song.get(), 2);
  EXPECT_EQ(tables.byChannel, GetParam().byChannel);
  EXPECT_EQ(tables.byPriority, GetParam().byPriority);
}

// In the first song channel 0 sounds from tick 0 to 100 and channel 1 from 50 to 150. By channel
// that gives 1, then 1 + 1 = 2. With channel 1 first it holds 1 and channel 0 gets the 2. In the
// second song one note ends at tick 100 just where the other starts; the lower track is played
// first, so the two never overlap and both values stay 1. In the third, channel 5 has three
// note-ons against one and moves to the front.
INSTANTIATE_TEST_SUITE_P(
    Songs, MipTables,
    ::testing::Values(
        TableCase{
            "OverlapAcrossTracks",
            {1,
             96,
             {{{0, kEot}}, {on(0, 0, 60), off(100, 0, 60)}, {on(50, 1, 62), off(100, 1, 62)}}},
            {0x0001, 0x0102},
            {0x0101, 0x0002}},  // equal counts: the exchange puts channel 1 first
        TableCase{"NoteOffFirstOnEqualTicksInTheLowerTrack",
                  {1, 96, {{on(0, 0, 60), off(100, 0, 60)}, {on(100, 1, 62), off(100, 1, 62)}}},
                  {0x0001, 0x0101},
                  {0x0101, 0x0001}},
        TableCase{"BusierChannelFirstInPriorityOrder",
                  {0,
                   96,
                   {{on(0, 2, 60), on(0, 5, 40), off(10, 5, 40), on(0, 5, 41), off(10, 5, 41),
                     on(0, 5, 42), off(10, 5, 42), off(0, 2, 60)}}},
                  {0x0201, 0x0502},
                  {0x0501, 0x0202}},
        // Each track starts at its first note-on: the second track's leading
        // note-off ends none of the first track's notes.
        TableCase{"TrackStartingWithANoteOff",
                  {1,
                   96,
                   {{on(0, 0, 60), on(0, 0, 64), off(100, 0, 60), off(0, 0, 64)},
                    {off(0, 0, 50), on(10, 0, 67), off(100, 0, 67)}}},
                  {0x0003},
                  {0x0003}},
        TableCase{"VelocityZeroEndsANote",
                  {0, 96, {{on(0, 3, 60), {5, {0x93, 60, 0}}, on(5, 3, 61), off(5, 3, 61)}}},
                  {0x0301},
                  {0x0301}}),
    [](const auto& info) { return std::string(info.param.name); });

// Note-on counts per channel and the priority list the exchange gives.
TEST(Polyphony, PriorityListFollowsTheExchangeProcedure) {
  // Channels with more note-ons come first, but ties follow no simple rule: 2 and 7 are swapped in
  // the first case, while 3 and 5 keep their order in the second. Replacing the exchange with a
  // stable sort, in either channel direction, would break one of the two.
  const struct {
    std::vector<std::pair<u8, int>> noteOns;  // channel, count
    std::vector<u8> expected;
  } cases[] = {
      {{{8, 3}, {2, 2}, {7, 2}, {11, 1}}, {8, 7, 2, 11}},
      {{{3, 2}, {5, 2}, {1, 1}, {9, 1}}, {3, 5, 1, 9}},
      {{{0, 1}}, {0}},
  };
  for (const auto& c : cases) {
    Track track;
    for (const auto& [channel, count] : c.noteOns) {
      // Each note ends before the next begins, so the cases differ in note-on counts and not in
      // polyphony.
      for (int i = 0; i < count; ++i) {
        track.push_back(on(1, channel, 60));
        track.push_back(off(1, channel, 60));
      }
    }
    SongPtr song = makeSong({0, 96, {track}});
    InfoPtr info(cMidiPoly_GetPolyGM2(song.get()));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(priorityList(*info), listThen0xFF(c.expected));
  }
}

// Keys 34 and 82 lie just outside the range 35 to 81 on either side. GM1 skips such a note on
// channel 9 entirely, while GM2 counts it as a sounding note but not as a drum key.
TEST(Polyphony, Gm1IgnoresDrumKeysOutsideTheDrumMap) {
  for (u8 key : {u8{34}, u8{82}}) {
    SongPtr song =
        makeSong({0, 96, {{on(0, 9, key), on(0, 9, 40), off(5, 9, key), off(0, 9, 40)}}});
    InfoPtr gm1(cMidiPoly_GetPolyGM1(song.get()));
    InfoPtr gm2(cMidiPoly_GetPolyGM2(song.get()));
    ASSERT_NE(gm1, nullptr);
    ASSERT_NE(gm2, nullptr);
    EXPECT_EQ(gm1->maxPolyphony[9], 1) << int{key};
    EXPECT_EQ(gm1->noteOnCounts[9], 1u);
    EXPECT_EQ(gm1->levels[0][0], 0) << "not counted";
    EXPECT_EQ(gm2->maxPolyphony[9], 2) << int{key};
    EXPECT_EQ(gm2->noteOnCounts[9], 2u);
    EXPECT_EQ(gm1->drumKeyCount, 1);
    EXPECT_EQ(gm2->drumKeyCount, 1) << "only keys 35 to 81 are drum keys";
    // The level passed to the table builder selects between the same two analyses: the drum
    // channel needs 1 note under GM1 and 2 under GM2.
    EXPECT_EQ(buildTables(song.get(), 1).byChannel, (Entries{0x0901}));
    EXPECT_EQ(buildTables(song.get(), 2).byChannel, (Entries{0x0902}));
  }
}

// A note-off before the track's first note-on is not counted; one after it
// without a sounding note gets level 128.
TEST(Polyphony, NoteOffWithoutSoundingNoteHasNoLevel) {
  // The four levels in turn: 0 for the note-off before the first note-on, 1 for key 61, 128 for
  // key 62 which is not sounding, and 1 again as key 61 ends with the level of its note-on.
  SongPtr song = makeSong({0, 96, {{off(0, 4, 60), on(1, 4, 61), off(1, 4, 62), off(1, 4, 61)}}});
  InfoPtr info(cMidiPoly_GetPolyGM2(song.get()));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::vector<u8>(info->levels[0], info->levels[0] + 4), (std::vector<u8>{0, 1, 128, 1}));

  // A note-on with velocity 0 does not start the track's counting either, so this song has no
  // counted note at all.
  SongPtr offsOnly = makeSong({0, 96, {{off(0, 4, 60), {5, {0x94, 61, 0}}, {0, kEot}}}});
  InfoPtr none(cMidiPoly_GetPolyGM2(offsOnly.get()));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(std::vector<u8>(none->levels[0], none->levels[0] + 3), (std::vector<u8>{0, 0, 0}));
  EXPECT_EQ(none->priority[0], 0) << "no counted note: untouched record";
}

TEST(Polyphony, FullSoundingTableAndCountsBeyond255) {
  Track track;
  // No note-off follows, so each note-on takes a slot of its own although the keys repeat after
  // 128.
  for (int i = 0; i < 2048; ++i) track.push_back(on(0, 1, static_cast<u8>(i % 128)));
  track.push_back(on(0, 2, 5));  // no slot left
  track.push_back(off(1, 2, 5));
  SongPtr song = makeSong({0, 96, {track}});
  InfoPtr info(cMidiPoly_GetPolyGM2(song.get()));
  ASSERT_NE(info, nullptr);
  // Index 2048 is the note-on that found the table full, so 2049 is its note-off.
  EXPECT_EQ(info->levels[0][2049], 128) << "its note-off finds no slot";
  EXPECT_EQ(info->maxPolyphony[1], 255) << "counts stop at the largest 8-bit value";
  EXPECT_EQ(info->mipChannelOrder[1], 255);
  EXPECT_EQ(info->mipChannelOrder[2], 255);
}

// An untouched record has zeros in its priority list, not 0xFF, and would read as channel 0
// sixteen times. The analysis itself succeeds here; it is the table builders and the conversion
// that refuse the song.
TEST(Polyphony, SongWithoutCountedNotesGivesZeroTables) {
  SongPtr song = makeSong({0, 96, {{{0, {0xC0, 5}}, {0, kEot}}}});
  InfoPtr info(cMidiPoly_GetPolyGM1(song.get()));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->maxPolyphony[0], 0);
  EXPECT_EQ(info->priority[0], 0) << "untouched record";
  u16* table = nullptr;
  u8 count = 0;
  cError_SetError(0);
  EXPECT_FALSE(cMidiToSpm_BuildMIPTableCI(song.get(), &table, &count, 2));
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOSPM, 0x100));
  EXPECT_EQ(cMidiToSpm_Convert(song.get(), 0, 2), nullptr);
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOSPM, 0x100));
}

TEST(Polyphony, Failures) {
  SongPtr format2 = makeSong({2, 96, {{on(0, 0, 60)}}});
  SongPtr noTracks = makeSong({0, 96, {}});
  SongPtr fresh(cMidi_New());
  // The same cause is reported under the word of the module that was called: 0x0111 in front for
  // the analysis, 0x0113 for tables and conversion. The low half tells a format 2 song from one
  // without tracks, header or song.
  const struct {
    const char* what;
    const cMidiSong* song;
    u32 analysis, tables;
  } cases[] = {
      {"format 2", format2.get(), 0x01110101, 0x01130101},
      {"no tracks", noTracks.get(), 0x01110100, 0x01130100},
      {"no header", fresh.get(), 0x01110100, 0x01130100},
      {"no song", nullptr, 0x01110100, 0x01130100},
  };
  for (const auto& c : cases) {
    cError_SetError(0);
    EXPECT_EQ(cMidiPoly_GetPolyGM2(c.song), nullptr) << c.what;
    EXPECT_EQ(cError_GetLastError(), c.analysis) << c.what;
    u16* table = nullptr;
    u8 count = 0;
    EXPECT_FALSE(cMidiToSpm_BuildMIPTableNN(c.song, &table, &count, 1)) << c.what;
    EXPECT_EQ(cError_GetLastError(), c.tables) << c.what;
    EXPECT_EQ(cMidiToSpm_Convert(c.song, 1, 2), nullptr) << c.what;
    EXPECT_EQ(cError_GetLastError(), c.tables) << c.what;
  }
  // Writing a ready-made table runs no analysis, yet it must refuse the same songs with the same
  // words.
  const u16 entry = 0x0001;
  EXPECT_EQ(cMidiToSpm_ApplyMIPTable(format2.get(), &entry, 1), nullptr);
  EXPECT_EQ(cError_GetLastError(), 0x01130101u);
  EXPECT_EQ(cMidiToSpm_ApplyMIPTable(noTracks.get(), &entry, 1), nullptr);
  EXPECT_EQ(cError_GetLastError(), 0x01130100u);
  EXPECT_FALSE(cMidiToSpm_Apply(nullptr, 0, 2));
  EXPECT_EQ(cError_GetLastError(), 0x01130100u);
}

// Two equal notes are ended oldest first, so the levels come back as 7 and then 8. Once both are
// gone the lookup gives 128, which means no such note is sounding.
TEST(SoundingNotes, SlotsAreTakenAndFreedInOrder) {
  // Three bytes for each slot, all zero, which is what marks a slot as free.
  std::vector<u8> table(cMIDIPOLY_SLOTS * 3, 0);
  cMidiPoly_SetLevel(table.data(), 3, 60, 7);
  cMidiPoly_SetLevel(table.data(), 3, 60, 8);
  EXPECT_EQ(cMidiPoly_GetLevel(table.data(), 3, 60), 7);
  EXPECT_EQ(cMidiPoly_GetLevel(table.data(), 3, 60), 8);
  EXPECT_EQ(cMidiPoly_GetLevel(table.data(), 3, 60), 128);
  EXPECT_EQ(cMidiPoly_GetLevel(table.data(), 0, 0), 0) << "a free slot matches channel 0, key 0";
  // One call more than there are slots: the extra note must be dropped without writing past the
  // vector. With no zeroed slot remaining, the lookup for channel 0, key 0 changes from 0 to 128.
  for (int i = 0; i < cMIDIPOLY_SLOTS + 1; ++i) cMidiPoly_SetLevel(table.data(), 1, 2, 3);
  EXPECT_EQ(cMidiPoly_GetLevel(table.data(), 0, 0), 128) << "no free slot left";
}

// Writing tables into songs.

const Bytes kOldMip = {0xF0, 0x07, 0x7F, 0x7F, 0x0B, 0x01, 0x05, 0x09, 0xF7};

// Covers both ways of writing: a copy that leaves the source alone, and the exchange of the
// caller's song. The new table goes first in track 0 with delta 0, and old tables vanish from
// every track.
TEST(MipWriting, ReplacesTablesAndWritesNoteOffs) {
  const Song source{1,
                    96,
                    {{{4, {0xFF, 0x03, 0x01, 'a'}}, {0, kEot}},
                     {{3, kOldMip}, on(2, 0, 60), {7, {0x90, 60, 0}}, {0, kOldMip}, {1, kEot}}}};
  SongPtr song = makeSong(source);
  // The entries are written as given and not compared with the song, which has no note on channel
  // 9 at all.
  const u16 entries[] = {0x0001, 0x0903};
  SongPtr written(cMidiToSpm_ApplyMIPTable(song.get(), entries, 2));
  ASSERT_NE(written, nullptr);
  // The first old table's delta of 3 joins the note-on's 2 to make 5, and the second adds 0 to the
  // end-of-track's 1. The note-on with velocity 0 is turned into a 0x80 note-off with its time and
  // key unchanged.
  const Song expected{1,
                      96,
                      {{{0, {0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x00, 0x01, 0x09, 0x03, 0xF7}},
                        {4, {0xFF, 0x03, 0x01, 'a'}},
                        {0, kEot}},
                       {on(5, 0, 60), {7, {0x80, 60, 0}}, {1, kEot}}}};
  EXPECT_EQ(toPlain(*written), expected);
  EXPECT_EQ(toPlain(*song), source);

  // Applying replaces the song behind the pointer, so the smart pointer has to let go first and
  // take over the result afterwards.
  cMidiSong* pointer = song.release();
  ASSERT_TRUE(cMidiToSpm_Apply(&pointer, 0, 2));
  song.reset(pointer);
  // Counts over all tracks, since a leftover table anywhere would mean that tables pile up with
  // each conversion.
  int tables = 0;
  for (const Track& track : toPlain(*song).tracks) {
    for (const Event& event : track)
      tables += cMidi_IsMIPTableEvent(event.bytes.data(), static_cast<u16>(event.bytes.size()));
  }
  EXPECT_EQ(tables, 1);
  u16* table = nullptr;
  u8 count = 0;
  ASSERT_TRUE(cMidiToSpm_GetMIPTable(song.get(), &table, &count));
  EXPECT_EQ(takeTable(table, count), (Entries{0x0001}));
  // One entry gives 9 bytes: 0xF0, the length, four header bytes, two for the entry and 0xF7.
  EXPECT_EQ(song->tracks[0][0].byteCount, 9) << "first in track 0";
}

namespace {

// A song damaged so that its arrays cannot be walked (or, for "NoTracks",
// only emptied of tracks); `damage` returns what puts the song back.
struct DamageCase {
  const char* name;
  std::function<std::function<void()>(cMidiSong*)> damage;
  // Whether the song can still be written to a file. An emptied track list can, although the MIP
  // and polyphony steps refuse it like the others.
  bool walkable;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Holds a reference to the field, so the returned function must run while the song and the array
// containing the field still exist.
template <typename Field>
std::function<void()> Setting(Field& field, Field value) {
  const Field old = field;
  field = value;
  return [&field, old] { field = old; };
}

// The track and event damages sit in the last track and its last event, so a check that stops
// early would miss them. They index track 1 directly, which means the song must have two tracks
// and at least one event in the second.
const DamageCase kDamages[] = {
    {"NoHeader",
     [](cMidiSong* s) { return Setting(s->header, static_cast<cMidiHeader*>(nullptr)); }, false},
    {"NoTrackArray",
     [](cMidiSong* s) { return Setting(s->tracks, static_cast<cMidiEvent**>(nullptr)); }, false},
    {"NoCounts", [](cMidiSong* s) { return Setting(s->counts, static_cast<u16*>(nullptr)); },
     false},
    {"LastTrackCountsEventsItHasNot",
     [](cMidiSong* s) { return Setting(s->tracks[1], static_cast<cMidiEvent*>(nullptr)); }, false},
    {"LastEventCountsBytesItHasNot",
     [](cMidiSong* s) {
       return Setting(s->tracks[1][s->counts[1] - 1].bytes, static_cast<u8*>(nullptr));
     },
     false},
    {"NoTracks", [](cMidiSong* s) { return Setting(s->header->trackCount, u16{0}); }, true},
};

class DamagedSongs : public ::testing::TestWithParam<DamageCase> {};

}  // namespace

// Every step over a whole song refuses one it cannot walk, with its own
// word, and the in-place conversion leaves it as it was: its arrays are
// checked once, up front, however many steps follow.
TEST_P(DamagedSongs, EveryStepRefusesThemAndNothingChanges) {
  const Song source{1, 96, {{on(0, 0, 60), off(4, 0, 60), {0, kEot}}, {on(2, 1, 62), {3, kEot}}}};
  SongPtr song = makeSong(source);
  const std::function<void()> repair = GetParam().damage(song.get());
  // The smart pointer keeps ownership here, which works because a refused call must leave the
  // pointer as it is.
  cMidiSong* pointer = song.get();
  cError_SetError(0);
  EXPECT_FALSE(cMidiToSpm_Apply(&pointer, 0, 2));
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOSPM, cMIDITOSPM_KIND_BAD_SONG));
  EXPECT_EQ(pointer, song.get());
  EXPECT_EQ(cMidiPoly_GetPolyGM2(song.get()), nullptr);
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDIPOLY, cMIDIPOLY_KIND_BAD_SONG));
  u16* table = nullptr;
  u8 count = 0;
  EXPECT_FALSE(cMidiToSpm_GetMIPTable(song.get(), &table, &count));
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_MIDITOSPM, cMIDITOSPM_KIND_BAD_SONG));
  EXPECT_EQ(writeFile(song.get()).empty(), !GetParam().walkable);
  // Has to come before the comparison, which walks the song, and before the smart pointer deletes
  // it, which needs the original pointers and counts back.
  repair();
  EXPECT_EQ(toPlain(*song), source);
}

INSTANTIATE_TEST_SUITE_P(MipWriting, DamagedSongs, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A sound song that merely has no table gets a word of its own, ending in 0x0102, so callers can
// tell it from a song that can't be used.
TEST(MipWriting, GetMipTableFailures) {
  SongPtr plain = makeSong(kOverlap);
  SongPtr noTracks = makeSong({0, 96, {}});
  u16* table = nullptr;
  u8 count = 0;
  cError_SetError(0);
  EXPECT_FALSE(cMidiToSpm_GetMIPTable(plain.get(), &table, &count));
  EXPECT_EQ(cError_GetLastError(), 0x01130102u);
  EXPECT_FALSE(cMidiToSpm_GetMIPTable(noTracks.get(), &table, &count));
  EXPECT_EQ(cError_GetLastError(), 0x01130100u);
  EXPECT_FALSE(cMidiToSpm_GetMIPTable(nullptr, &table, &count));
  EXPECT_EQ(cError_GetLastError(), 0x01130100u);
}

// A random multi-track song with overlapping notes on several channels.
Song randomSong(unsigned seed) {
  std::mt19937 random(seed);
  Song song{1, 96, {}};
  for (int t = 0; t < 4; ++t) {
    Track track;
    // The notes started in this track and not yet ended. Each note-off is drawn from this list, so
    // it has a note-on before it in its own track; notes remaining at the end simply keep
    // sounding.
    std::vector<std::pair<u8, u8>> sounding;
    for (int i = 0; i < 200; ++i) {
      // About two thirds of the deltas are 0, which puts many events on the same tick and makes
      // their order matter.
      const u32 delta = random() % 3 == 0 ? random() % 50 : 0;
      if (!sounding.empty() && random() % 2 == 0) {
        const size_t k = random() % sounding.size();
        track.push_back(off(delta, sounding[k].first, sounding[k].second));
        sounding.erase(sounding.begin() + static_cast<long>(k));
      } else {
        const u8 channel = static_cast<u8>(random() % 16);
        const u8 key = static_cast<u8>(random() % 128);
        track.push_back(on(delta, channel, key));
        sounding.push_back({channel, key});
      }
    }
    track.push_back({0, kEot});
    song.tracks.push_back(track);
  }
  return song;
}

// Conversion replaces tables and rewrites note-offs, and neither may change what a second analysis
// finds. Otherwise converting a song again would give it another table.
TEST(MipWriting, AnalysingAWrittenSongGivesTheSameTables) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    for (u8 gmLevel : {u8{1}, u8{2}}) {
      SongPtr song = makeSong(randomSong(seed));
      const Tables before = buildTables(song.get(), gmLevel);
      for (u8 order : {u8{0}, u8{1}}) {
        SongPtr written(cMidiToSpm_Convert(song.get(), order, gmLevel));
        ASSERT_NE(written, nullptr);
        const Tables after = buildTables(written.get(), gmLevel);
        EXPECT_EQ(after.byChannel, before.byChannel) << seed;
        EXPECT_EQ(after.byPriority, before.byPriority) << seed;
        u16* table = nullptr;
        u8 count = 0;
        ASSERT_TRUE(cMidiToSpm_GetMIPTable(written.get(), &table, &count));
        // Order 1 writes the table in priority order, and 0 the one in channel order.
        EXPECT_EQ(takeTable(table, count), order == 1 ? before.byPriority : before.byChannel);
      }
    }
  }
}

// The polyphony handed back by the conversion is that of the song it writes,
// whose tables and note-offs it changes.
TEST(MipWriting, ConversionHandsBackThePolyphonyOfTheWrittenSong) {
  // The first song mixes old tables with velocity-0 note-offs, one of which ends a note started in
  // the other track. Three notes start on channel 0 at tick 5, where the second track's note-on
  // meets the two of the first.
  std::vector<Song> songs = {
      {1,
       96,
       {{{3, kOldMip}, on(2, 0, 60), on(0, 0, 62), {7, {0x90, 60, 0}}, {0, kOldMip}, {1, kEot}},
        {on(5, 0, 64), {2, {0x90, 64, 0}}, {4, {0x90, 62, 0}}, {0, kEot}}}}};
  for (unsigned seed = 1; seed <= 10; ++seed) songs.push_back(randomSong(seed));
  for (const Song& source : songs) {
    for (u8 gmLevel : {u8{1}, u8{2}}) {
      cMidiSong* song = makeSong(source).release();
      u8 kept[16] = {};
      ASSERT_TRUE(cMidiToSpm_ApplyKeepingPolyphony(&song, 1, gmLevel, kept));
      SongPtr written(song);
      // Analyses the written song afresh at the same level, as an independent value for the
      // sixteen numbers handed back.
      InfoPtr info(gmLevel == 1 ? cMidiPoly_GetPolyGM1(written.get())
                                : cMidiPoly_GetPolyGM2(written.get()));
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(std::vector<u8>(kept, kept + 16),
                std::vector<u8>(info->maxPolyphony, info->maxPolyphony + 16));
    }
  }
  EXPECT_FALSE(cMidiToSpm_ApplyKeepingPolyphony(nullptr, 0, 2, nullptr));
}

// A removed table's delta goes to the next event kept, by either way of
// writing; a sum beyond 32 bits is held at the largest delta instead of
// wrapping to an earlier time.
TEST(MipWriting, CarriedDeltasNeverWrap) {
  for (const CarriedDelta& c : kCarriedDeltas) {
    // Two tables stand in front of a note with delta 0, so the note's new delta is the sum of the
    // two, or the largest delta where that sum would not fit.
    const Song source{1, 96, {{{c.first, kOldMip}, {c.second, kOldMip}, on(0, 0, 60)}}};
    SongPtr song = makeSong(source);
    const u16 entry = 0x0001;
    SongPtr copied(cMidiToSpm_ApplyMIPTable(song.get(), &entry, 1));
    ASSERT_NE(copied, nullptr);
    // Index 0 is the new table, which puts the note at index 1.
    EXPECT_EQ(toPlain(*copied).tracks[0].at(1), on(c.expected, 0, 60)) << std::hex << c.first;
    cMidiSong* pointer = song.release();
    ASSERT_TRUE(cMidiToSpm_Apply(&pointer, 0, 2));
    song.reset(pointer);
    EXPECT_EQ(toPlain(*song).tracks[0].at(1), on(c.expected, 0, 60)) << std::hex << c.first;
  }
}

// Random songs with old tables on every track and a track holding nothing
// but a table.
Song songWithOldTables(unsigned seed) {
  Song song = randomSong(seed);
  // Seeded afresh, so two calls with one seed give equal songs. The comparison of in-place and
  // copied results depends on that.
  std::mt19937 random(seed);
  for (Track& track : song.tracks) {
    for (int i = 0; i < 3; ++i) {
      // The position is that of an existing event and the table goes in front of it, so the
      // end-of-track stays last.
      const auto at = track.begin() + static_cast<long>(random() % track.size());
      track.insert(at, {static_cast<u32>(random() % 40), kOldMip});
    }
  }
  song.tracks.push_back({{9, kOldMip}});
  song.tracks.push_back({});
  return song;
}

// Applying in place hands the song's own messages over to the written song;
// the result is the same as a converted copy, and the old song's messages
// are released exactly once (checked under the sanitizers).
TEST(MipWriting, ApplyingInPlaceWritesWhatConvertingWrites) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    for (u8 order : {u8{0}, u8{1}}) {
      for (u8 gmLevel : {u8{1}, u8{2}}) {
        SongPtr source = makeSong(songWithOldTables(seed));
        SongPtr converted(cMidiToSpm_Convert(source.get(), order, gmLevel));
        ASSERT_NE(converted, nullptr);
        // A second song equal to the first, because applying uses up the one it is given.
        cMidiSong* applied = makeSong(songWithOldTables(seed)).release();
        ASSERT_TRUE(cMidiToSpm_Apply(&applied, order, gmLevel));
        SongPtr owner(applied);
        EXPECT_EQ(toPlain(*applied), toPlain(*converted)) << seed;
        // The last two tracks are the one holding just a table and the empty one, so this is the
        // index of the former. Its table is removed and there is no later event to take the delta
        // of 9.
        const u16 tableOnly = applied->header->trackCount - 2;
        EXPECT_EQ(applied->counts[tableOnly], 0);
        EXPECT_EQ(applied->tracks[tableOnly], nullptr) << "a track left without events";
      }
    }
  }
}

// A one-track song of 65535 note-ons and note-offs taking turns a tick
// apart, read from a file so that its array is filled at once; with a table,
// event 100 is an old table instead.
SongPtr fullTrack(bool withTable) {
  Bytes data;
  // 65535 is the largest event count a 16-bit field can hold, so one event more has no room.
  for (int i = 0; i < 65535; ++i) {
    const Event note = i % 2 == 0 ? on(1, 0, 60) : off(1, 0, 60);
    data.push_back(1);
    append(data, {withTable && i == 100 ? kOldMip : note.bytes});
  }
  return decode(file(0, 96, {data}));
}

// Track 0 takes the new table in front of its events: a full track 0 can
// only take it in place of an old one.
TEST(MipWriting, FullFirstTrackNeedsAnOldTableToReplace) {
  SongPtr song = fullTrack(false);
  ASSERT_NE(song, nullptr);
  const Song before = toPlain(*song);
  const u16 entry = 0x0001;
  cError_SetError(0);
  EXPECT_EQ(cMidiToSpm_ApplyMIPTable(song.get(), &entry, 1), nullptr);
  // This word differs from those for an unusable song: the song is sound, but the table would be
  // event number 65536.
  EXPECT_EQ(cError_GetLastError(), 0x01130001u);
  cMidiSong* pointer = song.release();
  EXPECT_FALSE(cMidiToSpm_Apply(&pointer, 0, 2));
  song.reset(pointer);
  EXPECT_EQ(cError_GetLastError(), 0x01130001u);
  EXPECT_EQ(toPlain(*song), before) << "a failed apply leaves the song alone";

  song = fullTrack(true);
  ASSERT_NE(song, nullptr);
  SongPtr written(cMidiToSpm_ApplyMIPTable(song.get(), &entry, 1));
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->counts[0], 65535);
  // The new table in front moves events 0 to 99 up by one. Event 100 is dropped, so event 101
  // keeps its index, and its delta becomes 1 + 1 = 2.
  EXPECT_EQ(toPlain(*written).tracks[0][101], off(2, 0, 60)) << "the old table's delta is kept";
  pointer = song.release();
  ASSERT_TRUE(cMidiToSpm_Apply(&pointer, 0, 2));
  song.reset(pointer);
  EXPECT_EQ(toPlain(*song), toPlain(*written));
}

// The single-order builders agree with the two-table builder.
TEST(MipWriting, SingleOrderBuildersAgree) {
  SongPtr song = makeSong(randomSong(99));
  const Tables both = buildTables(song.get(), 2);
  u16* table = nullptr;
  u8 count = 0;
  ASSERT_TRUE(cMidiToSpm_BuildMIPTableCI(song.get(), &table, &count, 2));
  EXPECT_EQ(takeTable(table, count), both.byChannel);
  ASSERT_TRUE(cMidiToSpm_BuildMIPTableNN(song.get(), &table, &count, 2));
  EXPECT_EQ(takeTable(table, count), both.byPriority);
  cMidiToSpm_DeleteMIPTable(nullptr);
}

// The analysis played the plain way: every event in order of absolute tick
// (the lower track first on equal ticks) and, after each counted note-on,
// every listed channel's MIP raised to the active notes of the channels up
// to it in the list.
struct Replay {
  u8 maxPolyphony[16] = {};
  u8 byChannel[16] = {};
  u8 byPriority[16] = {};
};

// The priority list is taken from the analysis under test, so the replay checks the MIP values for
// that order and not the order itself, which has its own test above.
Replay replay(const Song& song, bool gm1, const u8 priority[16]) {
  struct Timed {
    // 64 bits wide, so the sum of many 32-bit deltas can't wrap and upset the sort.
    uint64_t time;
    size_t track;
    const Event* event;
  };
  std::vector<Timed> events;
  for (size_t t = 0; t < song.tracks.size(); ++t) {
    uint64_t time = 0;
    for (const Event& event : song.tracks[t]) events.push_back({time += event.delta, t, &event});
  }
  // The sort must be stable: events of one track on the same tick compare as equal and have to
  // stay in the order they were written.
  std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
    return a.time < b.time || (a.time == b.time && a.track < b.track);
  });
  // The channel of a counted note, or -1.
  auto counted = [gm1](const Bytes& bytes, bool* on) {
    // The mask 0xE0 drops the lowest bit of the status kind, so 0x8n and 0x9n both pass and all
    // other statuses fail.
    if (bytes.size() != 3 || (bytes[0] & 0xE0) != 0x80) return -1;
    const int channel = bytes[0] & 0x0F;
    if (gm1 && channel == 9 && (bytes[1] < 35 || bytes[1] > 81)) return -1;
    *on = (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0;
    return channel;
  };
  std::vector<int> byChannel, byPriority;
  // `c` serves twice: as a channel number for the first list and as a place in the priority list
  // for the second.
  for (int c = 0; c < 16; ++c) {
    bool on = false;
    const bool sounds = std::any_of(events.begin(), events.end(), [&](const Timed& e) {
      // `on` is read only after the channel has matched, so a value left from an earlier event is
      // not used when `counted` returns -1.
      return counted(e.event->bytes, &on) == c && on;
    });
    if (sounds) byChannel.push_back(c);
    if (priority[c] != 0xFF) byPriority.push_back(priority[c]);
  }
  Replay result;
  int active[16] = {};
  // Keeps a running sum down the list. With 2 notes on channel 0 and 1 on channel 9, channel 0 is
  // raised to 2 and channel 9 to 3. The sum is capped at 255 before it is narrowed, or 256 would
  // become 0.
  auto raise = [&active](const std::vector<int>& list, u8 mip[16]) {
    int sum = 0;
    for (int c : list) {
      sum += active[c];
      mip[c] = std::max<u8>(mip[c], static_cast<u8>(std::min(sum, 255)));
    }
  };
  for (const Timed& e : events) {
    bool on = false;
    const int c = counted(e.event->bytes, &on);
    if (c < 0) continue;
    if (!on) {
      // Lowers the channel's count without matching the key. That is enough for these songs, where
      // each note-off ends a note started earlier in its track. A note-off can't raise any sum, so
      // nothing more is done for it.
      if (active[c] > 0) --active[c];
      continue;
    }
    ++active[c];
    result.maxPolyphony[c] =
        std::max<u8>(result.maxPolyphony[c], static_cast<u8>(std::min(active[c], 255)));
    raise(byChannel, result.byChannel);
    raise(byPriority, result.byPriority);
  }
  return result;
}

TEST(Polyphony, MipValuesMatchAPlainReplay) {
  std::vector<Song> songs;
  for (unsigned seed = 1; seed <= 20; ++seed) songs.push_back(randomSong(seed));
  // 300 held notes spread over three channels, 100 on each. In channel order the sums reach 100,
  // 200 and 300, so the last one tests the cap at 255.
  Song crowded{0, 96, {{}}};
  for (int i = 0; i < 300; ++i) crowded.tracks[0].push_back(on(0, static_cast<u8>(i % 3), 60));
  songs.push_back(crowded);
  for (const Song& source : songs) {
    SongPtr song = makeSong(source);
    for (bool gm1 : {true, false}) {
      InfoPtr info(gm1 ? cMidiPoly_GetPolyGM1(song.get()) : cMidiPoly_GetPolyGM2(song.get()));
      ASSERT_NE(info, nullptr);
      const Replay expected = replay(source, gm1, info->priority);
      auto values = [](const u8* bytes) { return std::vector<u8>(bytes, bytes + 16); };
      EXPECT_EQ(values(info->maxPolyphony), values(expected.maxPolyphony));
      EXPECT_EQ(values(info->mipChannelOrder), values(expected.byChannel));
      EXPECT_EQ(values(info->mipPriorityOrder), values(expected.byPriority));
    }
  }
}

}  // namespace
