// The song record: creation and release of its parts, copies, editing of
// event arrays within their 16-bit counts, and the SP-MIDI query.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cInternal.h"
#include "midi_support.h"

using namespace midi_test;

namespace {

// A song starts with no header, so cMidi_GetFormat has nothing to read and answers -1, the same as
// for a null song. The value can't be mistaken for a real format, since a zeroed header already
// means format 0.
TEST(SongRecords, NewPartsAreEmptyAndZeroed) {
  SongPtr song(cMidi_New());
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->header, nullptr);
  EXPECT_EQ(song->tracks, nullptr);
  EXPECT_EQ(song->counts, nullptr);
  EXPECT_EQ(song->name, nullptr);
  EXPECT_EQ(cMidi_GetFormat(song.get()), -1);
  EXPECT_EQ(cMidi_GetFormat(nullptr), -1);

  cMidiHeader* header = cMidi_NewHeader();
  ASSERT_NE(header, nullptr);
  // OR-ing the three fields gives 0 only when all of them are 0.
  EXPECT_EQ(header->format | header->trackCount | header->division, 0);
  song->header = header;
  // A non-zero format shows that the query reads the attached header: 0 would also be the value of
  // an untouched one.
  header->format = 2;
  EXPECT_EQ(cMidi_GetFormat(song.get()), 2);

  u16* counts = cMidi_NewCount(5);
  cMidiEvent** tracks = cMidi_NewEvents(5);
  u8* message = cMidi_NewEventMessage(7);
  ASSERT_TRUE(counts && tracks && message);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(counts[i], 0);
    EXPECT_EQ(tracks[i], nullptr);
  }
  EXPECT_EQ(Bytes(message, message + 7), Bytes(7, 0));
  cMidi_DeleteCount(counts);
  // The counts are already released here, so null goes in their place. That works because all five
  // track pointers are still null and there are no events to count.
  cMidi_DeleteEvents(tracks, 5, nullptr);
  cMidi_DeleteEventMessage(message);
}

TEST(SongRecords, EmptyArraysAreNotOutOfMemory) {
  // The error is cleared first so that the check below sees only what the three zero-length
  // requests leave behind. A null result would look like a failed allocation to the caller.
  cError_SetError(0);
  u16* counts = cMidi_NewCount(0);
  cMidiEvent** tracks = cMidi_NewEvents(0);
  u8* message = cMidi_NewEventMessage(0);
  EXPECT_NE(counts, nullptr);
  EXPECT_NE(tracks, nullptr);
  EXPECT_NE(message, nullptr);
  EXPECT_EQ(cError_GetLastError(), 0u);
  cMidi_DeleteCount(counts);
  cMidi_DeleteEvents(tracks, 0, counts);
  cMidi_DeleteEventMessage(message);
}

TEST(SongRecords, NamesAreCopies) {
  std::string text = "Theme";
  char* name = cMidi_NewName(text.c_str());
  // Changing the source after the call exposes a shared buffer, which would now read "Xheme".
  text[0] = 'X';
  EXPECT_STREQ(name, "Theme");
  cMidi_DeleteName(name);
  // A null text gives an allocated empty string instead of null, and it needs releasing like any
  // other name.
  char* empty = cMidi_NewName(nullptr);
  EXPECT_STREQ(empty, "");
  cMidi_DeleteName(empty);
}

TEST(SongRecords, ReleaseAcceptsNothingAndSkipsMissingTracks) {
  cMidi_Delete(nullptr);
  // The count of 3 goes with a null array, so the array has to be checked before the count is used
  // to index it.
  cMidi_DeleteEvents(nullptr, 3, nullptr);
  cMidi_DeleteCount(nullptr);
  cMidi_DeleteHeader(nullptr);
  // The empty middle track is stored as a null pointer. Release has to step over it and still
  // reach the third track, which owns an event.
  SongPtr song = makeSong({1, 96, {{{0, {0xFF, 0x2F, 0x00}}}, {}, {{0, {0x90, 1, 2}}}}});
  EXPECT_EQ(song->tracks[1], nullptr);
  song.reset();  // leak checks of the sanitizer build see the rest
}

TEST(SongCopies, AreDeepAndEqual) {
  // The second track is empty, so the copy also has to carry over a track without an event array.
  const Song plain{1, 480, {{{0, {0xFF, 0x03, 0x01, 'a'}}, {5, {0x90, 0x3C, 0x40}}}, {}}};
  SongPtr song = makeSong(plain);
  song->name = cMidi_NewName("song.mid");
  SongPtr copy(cMidi_Copy(song.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(toPlain(*copy), plain);
  EXPECT_STREQ(copy->name, "song.mid");
  EXPECT_NE(copy->name, song->name);
  EXPECT_NE(copy->header, song->header);
  EXPECT_NE(copy->tracks[0], song->tracks[0]);
  EXPECT_NE(copy->tracks[0][1].bytes, song->tracks[0][1].bytes);
  // Byte 1 is the 0x3C of the second event. Overwriting it in the copy and comparing the original
  // with plain again proves that no message bytes are shared.
  copy->tracks[0][1].bytes[1] = 0x40;
  EXPECT_EQ(toPlain(*song), plain);
}

TEST(SongCopies, OfPartialSongs) {
  EXPECT_EQ(cMidi_Copy(nullptr), nullptr);
  SongPtr fresh(cMidi_New());
  // Parts that are null in the source stay null in the copy; their absence is not a failure.
  SongPtr freshCopy(cMidi_Copy(fresh.get()));
  ASSERT_NE(freshCopy, nullptr);
  EXPECT_EQ(freshCopy->header, nullptr);
  EXPECT_EQ(freshCopy->name, nullptr);

  cError_SetError(0);
  SongPtr noTracks = makeSong({0, 96, {}});
  SongPtr noTracksCopy(cMidi_Copy(noTracks.get()));
  ASSERT_NE(noTracksCopy, nullptr);
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(toPlain(*noTracksCopy), (Song{0, 96, {}}));
  EXPECT_EQ(cError_GetLastError(), 0u);
}

// An event array filled with n empty events.
struct EventArray {
  cMidiEvent* events = nullptr;
  // The editing functions take the addresses of events and count together, because a change of
  // length may also move the array.
  u16 count = 0;
  // Message bytes go before the array that points to them. Records without a message hold null
  // here, so cMem_Free must accept null. With 65535 events the u16 index still ends the loop, as
  // it stops on reaching 65535 without wrapping.
  ~EventArray() {
    for (u16 i = 0; i < count; ++i) cMem_Free(events[i].bytes);
    cMem_Free(events);
  }
  Track plain() const { return toTrack(events, count); }
};

// Event i gets delta i and program first + i, so fill(array, 10, 3) gives programs 10, 11, 12 at
// deltas 0, 1, 2. A failed ASSERT leaves only this helper, not the test that called it.
void fill(EventArray& array, uint8_t first, uint8_t n) {
  for (uint8_t i = 0; i < n; ++i) {
    const u8 message[] = {0xC0, static_cast<u8>(first + i)};
    ASSERT_TRUE(cMidi_AppendEvent(&array.events, &array.count, i, 2, message));
  }
}

// Builds the expected value for an untouched fill: programs({10, 11}) equals fill(array, 10, 2).
// Deltas count up from 0, so it doesn't fit a track that lost an event in the middle.
Track programs(std::initializer_list<uint8_t> values) {
  Track track;
  uint32_t delta = 0;
  for (uint8_t value : values) track.push_back({delta++, {0xC0, value}});
  return track;
}

TEST(EventArrays, AddAppendsAnEmptyRecord) {
  EventArray array;
  fill(array, 1, 2);
  ASSERT_TRUE(cMidi_AddEvent(&array.events, &array.count));
  EXPECT_EQ(array.count, 3);
  EXPECT_EQ(array.events[2].delta, 0u);
  EXPECT_EQ(array.events[2].byteCount, 0);
  EXPECT_EQ(array.events[2].bytes, nullptr);
}

TEST(EventArrays, AppendCopiesTheMessage) {
  EventArray array;
  u8 message[] = {0x90, 0x3C, 0x40};
  ASSERT_TRUE(cMidi_AppendEvent(&array.events, &array.count, 9, 3, message));
  message[0] = 0;
  EXPECT_EQ(array.plain(), (Track{{9, {0x90, 0x3C, 0x40}}}));
}

TEST(EventArrays, InsertMakesRoomAtAnyIndexUpToTheCount) {
  EventArray array;
  fill(array, 10, 3);
  cMidiEvent* front = cMidi_InsertEvent(&array.events, &array.count, 0);
  // The result points into the array as it stands after the insertion, so it is compared with the
  // updated events pointer.
  ASSERT_EQ(front, &array.events[0]);
  EXPECT_EQ(front->bytes, nullptr);
  ASSERT_TRUE(cMidi_SetProgramChange(front, 0, 0, 1));
  // The programs are now 1, 10, 11, 12, so index 2 places the new event before 11. That makes five
  // events, and index 5 in the next call equals the count and appends.
  ASSERT_TRUE(cMidi_SetProgramChange(cMidi_InsertEvent(&array.events, &array.count, 2), 1, 0, 2));
  ASSERT_TRUE(cMidi_SetProgramChange(cMidi_InsertEvent(&array.events, &array.count, 5), 5, 0, 3));
  // Shifted events keep their deltas of 0, 1 and 2; insertion doesn't adjust the timing of what
  // follows.
  EXPECT_EQ(array.plain(), (Track{{0, {0xC0, 1}},
                                  {0, {0xC0, 10}},
                                  {1, {0xC0, 2}},
                                  {1, {0xC0, 11}},
                                  {2, {0xC0, 12}},
                                  {5, {0xC0, 3}}}));
}

TEST(EventArrays, InsertBeyondTheCountChangesNothing) {
  EventArray array;
  fill(array, 10, 2);
  cMidiEvent* before = array.events;
  // With two events, index 2 would append, but index 3 would leave a gap and is refused.
  EXPECT_EQ(cMidi_InsertEvent(&array.events, &array.count, 3), nullptr);
  EXPECT_EQ(array.events, before);
  EXPECT_EQ(array.plain(), programs({10, 11}));
}

TEST(EventArrays, DeleteRemovesOneRecord) {
  EventArray array;
  fill(array, 10, 3);
  cMidiEvent* fresh = cMidi_DeleteEvent(&array.events, &array.count, 1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh, array.events);
  // Program 12 keeps delta 2: the delta of the removed event is dropped, not added to its
  // successor.
  EXPECT_EQ(array.plain(), (Track{{0, {0xC0, 10}}, {2, {0xC0, 12}}}));
}

TEST(EventArrays, DeletingTheLastRecordLeavesAnEmptyArray) {
  EventArray array;
  fill(array, 10, 1);
  cError_SetError(0);
  // Null means failure here, so an array shrunk to zero records must still come back as a non-null
  // pointer, and one that can grow again.
  EXPECT_NE(cMidi_DeleteEvent(&array.events, &array.count, 0), nullptr);
  EXPECT_EQ(array.count, 0);
  EXPECT_EQ(cError_GetLastError(), 0u);
  ASSERT_TRUE(cMidi_AddEvent(&array.events, &array.count));
  EXPECT_EQ(array.count, 1);
}

TEST(EventArrays, DeleteAtOrBeyondTheCountChangesNothing) {
  EventArray array;
  fill(array, 10, 2);
  cError_SetError(0);
  // Index 2 equals the count, which insertion accepts but deletion does not, as no record stands
  // there. The refusal leaves the error code at 0.
  EXPECT_EQ(cMidi_DeleteEvent(&array.events, &array.count, 2), nullptr);
  EXPECT_EQ(cError_GetLastError(), 0u);
  EXPECT_EQ(array.plain(), programs({10, 11}));
}

TEST(EventArrays, AFullTrackTakesNoMoreEvents) {
  // Built in one block: growing it one event at a time is quadratic under
  // the sanitizers.
  EventArray array;
  // 65535 is the largest u16 value, so one more event would wrap the count to 0. Zeroed records
  // have null bytes, which the destructor relies on.
  array.events = static_cast<cMidiEvent*>(cMem_Calloc(65535, sizeof(cMidiEvent)));
  array.count = 65535;
  const cMidiEvent* before = array.events;
  const u8 message[] = {0xC0, 0x01};
  struct Attempt {
    const char* name;
    bool succeeded;
  };
  cError_SetError(0);
  // The three calls run in the order listed while this array is initialised, all on the same full
  // track. The error checked afterwards is the last one they left.
  const Attempt attempts[] = {
      {"add", cMidi_AddEvent(&array.events, &array.count) != 0},
      {"append", cMidi_AppendEvent(&array.events, &array.count, 0, 2, message) != 0},
      {"insert", cMidi_InsertEvent(&array.events, &array.count, 0) != nullptr},
  };
  for (const Attempt& attempt : attempts) EXPECT_FALSE(attempt.succeeded) << attempt.name;
  EXPECT_EQ(cError_GetLastError(), midiError(cKIND_NO_MEMORY));
  EXPECT_EQ(array.count, 65535);
  EXPECT_EQ(array.events, before);
  EXPECT_EQ(array.events[0].bytes, nullptr);
}

TEST(SPMidi, FoundInAnyTrack) {
  cMidiEvent mip{};
  const u16 entry = 0x0904;
  ASSERT_TRUE(cMidi_SetMIPTable(&mip, 0, &entry, 1));
  // The message is copied out before its buffer is freed, since makeSong below needs it.
  const Bytes mipBytes(mip.bytes, mip.bytes + mip.byteCount);
  cMem_Free(mip.bytes);
  // The message stands second in the third track, behind an empty one, so the search must pass
  // null tracks and look beyond the first event.
  SongPtr with =
      makeSong({1, 96, {{{0, {0xFF, 0x2F, 0x00}}}, {}, {{0, {0x90, 1, 2}}, {0, mipBytes}}}});
  EXPECT_TRUE(cMidi_IsSPMidiFile(with.get()));
  SongPtr without = makeSong({1, 96, {{{0, {0xFF, 0x2F, 0x00}}}, {}}});
  EXPECT_FALSE(cMidi_IsSPMidiFile(without.get()));
}

TEST(SPMidi, UnusableSongsAreRefused) {
  SongPtr fresh(cMidi_New());
  SongPtr noTracks = makeSong({0, 96, {}});
  // The casts give the list a single element type, which the loop needs to deduce it. The three
  // songs are null, one without a header, and one with a header but zero tracks.
  for (const cMidiSong* song :
       {static_cast<const cMidiSong*>(nullptr), static_cast<const cMidiSong*>(fresh.get()),
        static_cast<const cMidiSong*>(noTracks.get())}) {
    // Clearing the error on each pass makes every song report its own. The error is what separates
    // an unusable song from a plain "no", since both return false.
    cError_SetError(0);
    EXPECT_FALSE(cMidi_IsSPMidiFile(song));
    EXPECT_EQ(cError_GetLastError(), midiError(cMIDI_KIND_BAD_SONG));
  }
}

}  // namespace
