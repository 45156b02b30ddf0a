// Writing songs as Standard MIDI Files: the exact bytes of the header and
// track chunks, and refusal of songs that cannot be written.
#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "midi_support.h"

using namespace midi_test;

namespace {

// The header chunk holds length 6, format 0, one track and division 0x60, which is 96. The track
// chunk holds length 4: a delta of 0 and the three bytes of end-of-track. Together they make 14 +
// 12 = 26 bytes.
const Bytes kSmallestFile = {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                             0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};

TEST(Writer, SmallestFileIsTheHeaderAndOneEndOfTrack) {
  SongPtr song = makeSong({0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}});
  EXPECT_EQ(writeFile(song.get()), kSmallestFile);
}

TEST(Writer, SmallestFileRoundTripsByteForByte) {
  SongPtr song = decode(kSmallestFile);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(writeFile(song.get()), kSmallestFile);
}

struct DeltaCase {
  uint32_t delta;
  // Seven bits go in each byte, highest group first, with the top bit set on all bytes but the
  // last.
  Bytes encoded;
};

// A delta case is named by its number in hexadecimal.
std::string deltaName(const DeltaCase& c) {
  // GoogleTest allows only letters, digits and underscores in the names of parameterized tests,
  // which this form keeps to, as in Delta0x3FFF.
  std::ostringstream name;
  name << "Delta0x" << std::uppercase << std::hex << c.delta;
  return name.str();
}

// GoogleTest finds this overload through the namespace of DeltaCase and uses it in failure
// messages; otherwise it would dump the raw bytes of the struct.
void PrintTo(const DeltaCase& c, std::ostream* out) { *out << deltaName(c); }

class WriterDeltas : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(WriterDeltas, AreVariableLengthQuantities) {
  const DeltaCase& c = GetParam();
  // The delta under test belongs to the only event, so the encoded bytes open the track data and
  // also decide the chunk length: 4 for a one-byte delta, 8 for a five-byte one.
  SongPtr song = makeSong({0, 96, {{{c.delta, {0xFF, 0x2F, 0x00}}}}});
  const Bytes image = writeFile(song.get());
  Bytes expected = headerChunk(0, 1, 96);
  Bytes data = c.encoded;
  append(data, {{0xFF, 0x2F, 0x00}});
  append(expected, {trackChunk(data)});
  EXPECT_EQ(image, expected);
  // Decoding the image as well shows that the reader gets back the same number, including the
  // five-byte case.
  SongPtr back = decode(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->tracks[0][0].delta, c.delta);
}

// The values sit on both sides of the points where the encoding grows. 0x7F fits one byte, while
// 0x80 is 1 * 128 + 0 and becomes 81 00. 0x0FFFFFFF fills four bytes with 28 bits. 0xFFFFFFFF
// needs a fifth for its top four bits, 0x0F, which with the continuation bit becomes 8F.
INSTANTIATE_TEST_SUITE_P(Writer, WriterDeltas,
                         ::testing::Values(DeltaCase{0, {0x00}}, DeltaCase{0x7F, {0x7F}},
                                           DeltaCase{0x80, {0x81, 0x00}},
                                           DeltaCase{0x3FFF, {0xFF, 0x7F}},
                                           DeltaCase{0x4000, {0x81, 0x80, 0x00}},
                                           DeltaCase{0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
                                           DeltaCase{0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}),
                         [](const auto& info) { return deltaName(info.param); });

TEST(Writer, EveryEventKeepsItsOwnStatusByte) {
  // The first two events share status 0x90. Running status would let the second omit it, but the
  // expected bytes repeat it after the delta 0x0A.
  SongPtr song = makeSong(
      {0, 96, {{{0, {0x90, 0x3C, 0x40}}, {10, {0x90, 0x3C, 0x00}}, {0, {0xFF, 0x2F, 0x00}}}}});
  Bytes expected = headerChunk(0, 1, 96);
  append(expected,
         {trackChunk({0x00, 0x90, 0x3C, 0x40, 0x0A, 0x90, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})});
  EXPECT_EQ(writeFile(song.get()), expected);
}

TEST(Writer, TracksAreWrittenInOrderAsTheyStand) {
  // Nothing is added: a track without end-of-track stays without one, and a
  // track without events is an empty chunk.
  SongPtr song = makeSong({2, 0x1E0, {{{0, {0xC0, 0x05}}}, {}, {{300, {0xF0, 0x01, 0xF7}}}}});
  const Bytes image = writeFile(song.get());
  Bytes expected = headerChunk(2, 3, 0x1E0);
  append(expected, {trackChunk({0x00, 0xC0, 0x05}), trackChunk({}),
                    trackChunk({0x82, 0x2C, 0xF0, 0x01, 0xF7})});
  EXPECT_EQ(image, expected);
}

TEST(Writer, SongWithoutTracksIsJustTheHeader) {
  SongPtr song = makeSong({1, 96, {}});
  EXPECT_EQ(writeFile(song.get()), headerChunk(1, 0, 96));
  // This song has null tracks and counts, unlike one from makeSong. It can be written because its
  // header counts zero tracks; the NoTracks case below is refused because its header still counts
  // two.
  SongPtr bare(cMidi_New());
  bare->header = cMidi_NewHeader();
  bare->header->division = 96;
  EXPECT_EQ(writeFile(bare.get()), headerChunk(0, 0, 96));
}

TEST(Writer, EventsWithoutBytesWriteOnlyTheirDelta) {
  SongPtr song = makeSong({0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}});
  // Passing the addresses of the song's own slots keeps the track pointer and its count in step.
  // The new record has delta 0 and no bytes, so it adds a single 00 after the end-of-track event.
  ASSERT_TRUE(cMidi_AddEvent(&song->tracks[0], &song->counts[0]));
  Bytes expected = headerChunk(0, 1, 96);
  append(expected, {trackChunk({0x00, 0xFF, 0x2F, 0x00, 0x00})});
  EXPECT_EQ(writeFile(song.get()), expected);
}

TEST(Writer, BuiltSongMatchesItsDecodedImage) {
  Song plain{1, 480, {{}, {}}};
  for (uint32_t i = 0; i < 200; ++i) {
    // Events alternate between the two tracks. Deltas run from 0 to 199 * 37 = 7363, giving
    // one-byte and two-byte encodings, and i % 128 keeps the second message byte below 0x80, as a
    // data byte must be.
    plain.tracks[i % 2].push_back(
        {i * 37, {static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i % 128), 0x40}});
  }
  // Only the second track gets an end-of-track event, so the comparison also shows that neither
  // writing nor decoding adds one to the first.
  plain.tracks[1].push_back({0, {0xFF, 0x2F, 0x00}});
  SongPtr song = makeSong(plain);
  const Bytes image = writeFile(song.get());
  SongPtr back = decode(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(toPlain(*back), plain);
}

struct UnusableCase {
  std::string name;
  // Turns a sound two-track song into an unusable one. It must free what it detaches and set the
  // pointer to null, because the song is still released at the end of the test.
  std::function<void(cMidiSong*)> damage;
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class WriterRefusals : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(WriterRefusals, HandOverNothingForAnUnusableSong) {
  SongPtr song = makeSong({1, 96, {{{0, {0xFF, 0x2F, 0x00}}}, {{0, {0xFF, 0x2F, 0x00}}}}});
  GetParam().damage(song.get());
  // The outputs start with recognisable values, so a refused call that writes to them is noticed,
  // even if it only stores null or 0.
  u8 marker = 0;
  u8* image = &marker;
  u32 size = 1234;
  cError_SetError(0);
  EXPECT_FALSE(cMidi_GetFile(song.get(), &image, &size));
  EXPECT_EQ(cError_GetLastError(), midiError(cMIDI_KIND_BAD_SONG));
  EXPECT_EQ(image, &marker);
  EXPECT_EQ(size, 1234u);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterRefusals,
                         ::testing::Values(UnusableCase{"NoHeader",
                                                        [](cMidiSong* s) {
                                                          // The events go first because their release needs
                                                          // the track count from the header, which is deleted
                                                          // right after.
                                                          cMidi_DeleteEvents(s->tracks,
                                                                             s->header->trackCount,
                                                                             s->counts);
                                                          s->tracks = nullptr;
                                                          cMidi_DeleteHeader(s->header);
                                                          s->header = nullptr;
                                                        }},
                                           UnusableCase{"NoTracks",
                                                        [](cMidiSong* s) {
                                                          // The counts and the header stay, so the song claims
                                                          // two tracks but has no array for them.
                                                          cMidi_DeleteEvents(s->tracks,
                                                                             s->header->trackCount,
                                                                             s->counts);
                                                          s->tracks = nullptr;
                                                        }},
                                           UnusableCase{"NoCounts",
                                                        [](cMidiSong* s) {
                                                          // The tracks are released while the counts that
                                                          // describe them still exist, so the song ends up
                                                          // without either array.
                                                          cMidi_DeleteEvents(s->tracks,
                                                                             s->header->trackCount,
                                                                             s->counts);
                                                          s->tracks = nullptr;
                                                          cMidi_DeleteCount(s->counts);
                                                          s->counts = nullptr;
                                                        }},
                                           UnusableCase{"CountedTrackWithoutEvents",
                                                        [](cMidiSong* s) {
                                                          // The count of track 1 stays at 1 while its pointer
                                                          // becomes null. A null track is writable only when
                                                          // its count is 0, as an empty chunk.
                                                          cMem_Free(s->tracks[1][0].bytes);
                                                          cMem_Free(s->tracks[1]);
                                                          s->tracks[1] = nullptr;
                                                        }},
                                           UnusableCase{"EventCountingBytesItDoesNotHave",
                                                        [](cMidiSong* s) {
                                                          // The event still counts three bytes. With a count
                                                          // of 0, missing bytes are accepted and just the
                                                          // delta is written.
                                                          cMem_Free(s->tracks[0][0].bytes);
                                                          s->tracks[0][0].bytes = nullptr;
                                                        }}),
                         [](const auto& info) { return info.param.name; });

TEST(WriterRefusals, NoSongIsUnusable) {
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_FALSE(cMidi_GetFile(nullptr, &image, &size));
  EXPECT_EQ(cError_GetLastError(), midiError(cMIDI_KIND_BAD_SONG));
  EXPECT_EQ(image, nullptr);
}

}  // namespace
