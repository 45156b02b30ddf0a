// Reading Standard MIDI Files into songs: accepted layouts, every refusal
// with its code, the exported reading steps, and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "midi_support.h"
#include "sonakit/cBuffer.h"

using namespace midi_test;

namespace {

// What cMidiDec_Walk hands over, as plain tracks (a track is listed once an
// event of it or of a later track is met), and whether it read the image.
struct Walked {
  bool read = false;
  std::vector<Track> tracks;
  bool indicesCountUp = true;  // each event's index is its place in its track
};

void collect(void* context, const cMidiDecEvent* event) {
  auto* walked = static_cast<Walked*>(context);
  if (walked->tracks.size() <= event->track) walked->tracks.resize(event->track + 1u);
  Track& track = walked->tracks[event->track];
  walked->indicesCountUp = walked->indicesCountUp && event->index == track.size();
  Bytes bytes(event->lead, event->lead + event->leadCount);
  bytes.insert(bytes.end(), event->rest, event->rest + event->restCount);
  track.push_back({event->delta, bytes});
}

Walked walk(const Bytes& image) {
  Walked walked;
  walked.read =
      cMidiDec_Walk(image.data(), static_cast<uint32_t>(image.size()), collect, &walked) != 0;
  return walked;
}

// A song's tracks up to the last that has events.
std::vector<Track> tracksWithEvents(const Song& song) {
  std::vector<Track> tracks = song.tracks;
  while (!tracks.empty() && tracks.back().empty()) tracks.pop_back();
  return tracks;
}

struct AcceptCase {
  std::string name;
  Bytes image;
  Song expected;
  u8 fault = cMIDIDEC_FAULT_NONE;  // the kind of fault a strict reader finds
};

void PrintTo(const AcceptCase& c, std::ostream* out) { *out << c.name; }

std::vector<AcceptCase> acceptCases() {
  const Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};
  return {
      {"SmallestFile",
       {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
        0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00},
       {0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}}},
      {"RunningStatusRepeatsTheChannelStatus",
       file(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00}}),
       {0, 96, {{{0, {0x90, 0x3C, 0x40}}, {0x10, {0x90, 0x3C, 0x00}}}}}},
      {"RunningStatusSurvivesAMetaEvent",
       file(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x05, 0x3C, 0x00}}),
       {0, 96, {{{0, {0x90, 0x3C, 0x40}}, {0, {0xFF, 0x01, 0x00}}, {5, {0x90, 0x3C, 0x00}}}}}},
      {"DataAfterSystemExclusiveIsAnotherSystemExclusive",
       file(0, 96, {{0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7, 0x00, 0x02, 0x11, 0x22}}),
       {0, 96, {{{0, {0xF0, 0x03, 0x43, 0x12, 0xF7}}, {0, {0xF0, 0x02, 0x11, 0x22}}}}}},
      {"OneDataByteForProgramAndChannelPressure",
       file(0, 96, {{0x00, 0xC5, 0x10, 0x00, 0x11, 0x00, 0xD5, 0x20, 0x00, 0x21}}),
       {0, 96, {{{0, {0xC5, 0x10}}, {0, {0xC5, 0x11}}, {0, {0xD5, 0x20}}, {0, {0xD5, 0x21}}}}}},
      {"TwoDataBytesForTheOtherChannelKinds",
       file(0, 96,
            {{0x00, 0x81, 0x3C, 0x00, 0x00, 0xA2, 0x3C, 0x10, 0x00, 0xB3, 0x07, 0x64, 0x00, 0xE4,
              0x00, 0x40}}),
       {0,
        96,
        {{{0, {0x81, 0x3C, 0x00}},
          {0, {0xA2, 0x3C, 0x10}},
          {0, {0xB3, 0x07, 0x64}},
          {0, {0xE4, 0x00, 0x40}}}}}},
      {"EscapedSystemExclusiveAndEmptyMeta",
       file(0, 96, {{0x00, 0xF7, 0x02, 0xAB, 0xCD, 0x00, 0xFF, 0x03, 0x00}}),
       {0, 96, {{{0, {0xF7, 0x02, 0xAB, 0xCD}}, {0, {0xFF, 0x03, 0x00}}}}}},
      {"LongDeltasAndTwoByteMetaLength",
       [] {
         Bytes data = {0x81, 0x00, 0xFF, 0x01, 0x81, 0x00};
         data.resize(data.size() + 128, 'x');
         append(data, {{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00}});
         return file(0, 96, {data});
       }(),
       [] {
         Bytes text = {0xFF, 0x01, 0x81, 0x00};
         text.resize(text.size() + 128, 'x');
         return Song{0, 96, {{{0x80, text}, {0x0FFFFFFF, {0xFF, 0x2F, 0x00}}}}};
       }()},
      {"EventsAfterEndOfTrackAreRead",
       file(0, 96, {{0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x40}}),
       {0, 96, {{{0, {0xFF, 0x2F, 0x00}}, {0, {0x90, 0x3C, 0x40}}}}}},
      {"RunningStatusCarriesIntoTheNextTrack",
       file(2, 120, {{0x00, 0x92, 0x3C, 0x40}, {0x00, 0x3C, 0x00}}),
       {2, 120, {{{0, {0x92, 0x3C, 0x40}}}, {{0, {0x92, 0x3C, 0x00}}}}},
       cMIDIDEC_FAULT_CARRIED_STATUS},
      {"FormatOneWithAnEmptyTrack",
       file(1, 480, {endOfTrack, {}, endOfTrack}),
       {1, 480, {{{0, {0xFF, 0x2F, 0x00}}}, {}, {{0, {0xFF, 0x2F, 0x00}}}}}},
      {"NoTracks", headerChunk(1, 0, 96), {1, 96, {}}},
      {"OnlyTheAnnouncedTracksAreRead",
       [&] {
         Bytes image = headerChunk(0, 1, 96);
         append(image, {trackChunk(endOfTrack), trackChunk({0x00, 0x90, 0x3C, 0x40})});
         return image;
       }(),
       {0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}}},
      {"BytesAfterTheLastTrackAreIgnored",
       [&] {
         Bytes image = file(0, 96, {endOfTrack});
         append(image, {{'J', 'U', 'N', 'K', 1, 2, 3}});
         return image;
       }(),
       {0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}}},
      {"ALastByteTooFewForAnEventEndsTheTrack",
       file(0, 96, {{0x00, 0xFF, 0x2F, 0x00, 0x00}}),
       {0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}}},
      {"SmpteDivisionAndAnyFormatAreTakenAsTheyAre",
       file(7, 0xE728, {endOfTrack}),
       {7, 0xE728, {{{0, {0xFF, 0x2F, 0x00}}}}}},
  };
}

class AcceptedFiles : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptedFiles, DecodeToTheirEvents) {
  const AcceptCase& c = GetParam();
  cError_SetError(0xDEAD);
  SongPtr song = decode(c.image);
  ASSERT_NE(song, nullptr) << std::hex << cError_GetLastError();
  EXPECT_EQ(cError_GetLastError(), decError(cKIND_SUCCESS));
  EXPECT_EQ(toPlain(*song), c.expected);
}

TEST_P(AcceptedFiles, WalkVisitsWhatTheReaderStores) {
  const AcceptCase& c = GetParam();
  cError_SetError(0xDEAD);
  const Walked walked = walk(c.image);
  EXPECT_TRUE(walked.read) << std::hex << cError_GetLastError();
  EXPECT_EQ(cError_GetLastError(), decError(cKIND_SUCCESS));
  EXPECT_TRUE(walked.indicesCountUp);
  EXPECT_EQ(walked.tracks, tracksWithEvents(c.expected));
  EXPECT_EQ(cMidiDec_Walk(c.image.data(), static_cast<uint32_t>(c.image.size()), nullptr, nullptr),
            1);
}

// Reads the image noting its first fault. The fault starts with values no
// reader writes, so that a field the reader leaves alone shows.
SongPtr readNotingFault(const Bytes& image, cMidiDecFault& fault) {
  fault = {cMIDIDEC_FAULT_DATA_BYTE, 7, 7, 0x90, 0xAA, 9};
  return SongPtr(
      cMidiDec_NotingFault(image.data(), static_cast<uint32_t>(image.size()), nullptr, &fault));
}

TEST_P(AcceptedFiles, ReadingThatNotesFaultsStoresTheSameSong) {
  const AcceptCase& c = GetParam();
  cMidiDecFault fault;
  const SongPtr song = readNotingFault(c.image, fault);
  ASSERT_NE(song, nullptr) << std::hex << cError_GetLastError();
  EXPECT_EQ(toPlain(*song), c.expected);
  EXPECT_EQ(fault.kind, c.fault);
}

INSTANTIATE_TEST_SUITE_P(Reader, AcceptedFiles, ::testing::ValuesIn(acceptCases()),
                         [](const auto& info) { return info.param.name; });

struct RejectCase {
  std::string name;
  Bytes image;
  uint32_t code;
};

Bytes bigSystemExclusiveTrack(uint8_t status) {
  // A message of 1 + 3 + 65533 = 65537 bytes (meta: one more).
  Bytes data = {0x00, status};
  if (status == 0xFF) data.push_back(0x01);
  appendVarLen(data, 65533);
  data.resize(data.size() + 65533, 0x11);
  return data;
}

void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

std::vector<RejectCase> rejectCases() {
  const uint32_t bad = decError(cMIDIDEC_KIND_BAD_DATA);
  const Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};
  const Bytes oneTrack = file(0, 96, {endOfTrack});
  const Bytes secondChunk = trackChunk(endOfTrack);
  return {
      {"EmptyImage", {}, bad},
      {"ShorterThanAChunkHeader", {'M', 'T', 'h', 'd', 0, 0, 0}, bad},
      {"RiffContainer",
       {'R', 'I', 'F', 'F', 0x20, 0, 0, 0, 'R', 'M', 'I', 'D'},
       decError(cMIDIDEC_KIND_RIFF)},
      {"OtherChunkId", {'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60}, bad},
      {"HeaderLengthEight", {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0, 0x60, 0, 0}, bad},
      {"HeaderCutShort", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0}, bad},
      {"DivisionZero", file(0, 0, {endOfTrack}), bad},
      {"TrackMissing", headerChunk(0, 1, 96), bad},
      {"ImageOneByteShorterThanItsLastTrack", Bytes(oneTrack.begin(), oneTrack.end() - 1), bad},
      {"SecondTrackIsOtherBytes",
       [&] {
         Bytes image = headerChunk(1, 2, 96);
         append(image, {trackChunk(endOfTrack), {'J', 'U', 'N', 'K', 0, 0, 0, 0}});
         return image;
       }(),
       bad},
      {"LeftoverByteShiftsTheNextChunkId",
       [&] {
         Bytes image = headerChunk(1, 2, 96);
         append(image, {trackChunk({0x00, 0xFF, 0x2F, 0x00, 0x00}), secondChunk});
         return image;
       }(),
       bad},
      {"RunningStatusBeforeAnyStatus", file(0, 96, {{0x00, 0x3C, 0x40}}), bad},
      {"ChannelMessageCutByTheImage",
       Bytes{'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,   0,
             0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0x90, 0x3C},
       bad},
      {"DeltaCutByTheImage", Bytes{'M', 'T',  'h', 'd', 0,   0,   0, 6, 0, 0, 0,    1,
                                   0,   0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x81, 0x80},
       bad},
      {"ChannelMessagePastTheTrackLength",
       [&] {
         Bytes image = headerChunk(1, 2, 96);
         append(image, {trackChunkDeclaring(3, {0x00, 0x90, 0x3C}), {0x40}, secondChunk});
         return image;
       }(),
       bad},
      {"SystemExclusivePastTheTrackLength",
       [&] {
         Bytes image = headerChunk(1, 2, 96);
         append(image, {trackChunkDeclaring(4, {0x00, 0xF0, 0x05, 0x7E}),
                        {0x7F, 0x09, 0x01, 0xF7},
                        secondChunk});
         return image;
       }(),
       bad},
      {"MetaPastTheTrackLength",
       [&] {
         Bytes image = headerChunk(0, 1, 96);
         append(image, {trackChunkDeclaring(4, {0x00, 0xFF, 0x01, 0x02}), {'h', 'i'}});
         return image;
       }(),
       bad},
      {"StatusBytePastTheTrackLength",
       [&] {
         Bytes image = headerChunk(0, 1, 96);
         append(image, {trackChunkDeclaring(2, {0x81, 0x00}), {0x90, 0x3C, 0x40}});
         return image;
       }(),
       bad},
      {"MetaTypeCutByTheImage", Bytes{'M', 'T',  'h', 'd', 0,   0,   0, 6, 0, 0, 0,    1,
                                      0,   0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF},
       bad},
      {"SystemExclusiveDataCutByTheImage",
       Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,    0,    1,    0,   0x60,
             'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0xF0, 0x05, 0x7E, 0x7F},
       bad},
      {"SystemExclusiveOverTheMessageLimit", file(0, 96, {bigSystemExclusiveTrack(0xF0)}), bad},
      {"MetaOverTheMessageLimit", file(0, 96, {bigSystemExclusiveTrack(0xFF)}), bad},
  };
}

class RejectedFiles : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedFiles, GiveNoSongAndTheirCode) {
  const RejectCase& c = GetParam();
  cError_SetError(0);
  EXPECT_EQ(decode(c.image), nullptr);
  EXPECT_EQ(cError_GetLastError(), c.code) << std::hex << cError_GetLastError();
}

TEST_P(RejectedFiles, WalkRefusesWithTheReadersCode) {
  const RejectCase& c = GetParam();
  cError_SetError(0);
  EXPECT_FALSE(walk(c.image).read);
  EXPECT_EQ(cError_GetLastError(), c.code) << std::hex << cError_GetLastError();
}

TEST_P(RejectedFiles, ReadingThatNotesFaultsRefusesWithTheReadersCode) {
  const RejectCase& c = GetParam();
  cError_SetError(0);
  cMidiDecFault fault;
  EXPECT_EQ(readNotingFault(c.image, fault), nullptr);
  EXPECT_EQ(cError_GetLastError(), c.code) << std::hex << cError_GetLastError();
  EXPECT_EQ(fault.kind, cMIDIDEC_FAULT_NONE);
}

INSTANTIATE_TEST_SUITE_P(Reader, RejectedFiles, ::testing::ValuesIn(rejectCases()),
                         [](const auto& info) { return info.param.name; });

// Faults that the reader reads past and strict readers refuse: a data byte
// with the status bit, and a delta or length longer than the four bytes a
// Standard MIDI File allows.
struct FaultCase {
  std::string name;
  Bytes image;
  cMidiDecFault expected;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

std::vector<FaultCase> faultCases() {
  const Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};
  const Bytes fiveByteDelta = {0x90, 0x80, 0x80, 0x80, 0x00};  // 2^32, kept as 0
  const Bytes clean = {0x00, 0xC0, 0x05, 0x00, 0x90, 60, 100, 0x60, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  const cMidiDecFault none{};
  return {
      {"CleanSong", file(1, 96, {clean, clean}), none},
      {"FourByteDeltaIsTheLongestAllowed",
       file(0, 96, {{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}}), none},
      {"DataByteWithTheStatusBit",
       file(1, 96, {clean, {0x00, 0x91, 60, 100, 0x00, 0xB1, 7, 0xC8, 0x00, 0xFF, 0x2F, 0x00}}),
       {cMIDIDEC_FAULT_DATA_BYTE, 1, 1, 0xB1, 0xC8, 0}},
      {"FiveByteDelta",
       file(0, 96,
            {{0x00, 0xC0, 0x05, 0x90, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F,
              0x00}}),
       {cMIDIDEC_FAULT_LONG_DELTA, 0, 1, 0x90, 0, 5}},
      {"FiveByteDeltaOfAnEventUnderRunningStatus",
       file(0, 96,
            {{0x00, 0x90, 60, 100, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 60, 0x00, 0x00, 0xFF, 0x2F,
              0x00}}),
       {cMIDIDEC_FAULT_LONG_DELTA, 0, 1, 0x90, 0, 6}},
      {"FiveByteMetaLength",
       file(0, 96,
            {{0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x02, 'h', 'i', 0x00, 0xFF, 0x2F, 0x00}}),
       {cMIDIDEC_FAULT_LONG_LENGTH, 0, 0, 0xFF, 0, 5}},
      {"FiveByteSystemExclusiveLength",
       file(0, 96, {{0x00, 0xF0, 0x80, 0x80, 0x80, 0x80, 0x01, 0xF7, 0x00, 0xFF, 0x2F, 0x00}}),
       {cMIDIDEC_FAULT_LONG_LENGTH, 0, 0, 0xF0, 0, 5}},
      {"FourByteMetaLengthIsTheLongestAllowed",
       file(0, 96, {{0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x02, 'h', 'i', 0x00, 0xFF, 0x2F, 0x00}}),
       none},
      {"FourByteSystemExclusiveLengthIsTheLongestAllowed",
       file(0, 96, {{0x00, 0xF0, 0x80, 0x80, 0x80, 0x01, 0xF7, 0x00, 0xFF, 0x2F, 0x00}}), none},
      {"RunningStatusCarriedIntoTheNextTrack",
       file(1, 96, {{0x00, 0x92, 60, 100}, {0x00, 60, 0x00, 0x00, 0xFF, 0x2F, 0x00}}),
       {cMIDIDEC_FAULT_CARRIED_STATUS, 1, 0, 0x92, 0, 0}},
      // Meta events give no running status: the track has none of its own.
      {"RunningStatusCarriedPastTheMetaEventsOfTheNextTrack",
       file(1, 96, {{0x00, 0x92, 60, 100}, {0x00, 0xFF, 0x03, 0x00, 0x00, 60, 0x00}}),
       {cMIDIDEC_FAULT_CARRIED_STATUS, 1, 1, 0x92, 0, 0}},
      {"SystemExclusiveStatusCarriedIntoTheNextTrack",
       file(1, 96, {{0x00, 0xF0, 0x01, 0xF7}, {0x00, 0x01, 0xF7}}),
       {cMIDIDEC_FAULT_CARRIED_STATUS, 1, 0, 0xF0, 0, 0}},
      {"RunningStatusAfterTheTracksOwnStatusIsNoFault",
       file(1, 96, {{0x00, 0x92, 60, 100}, {0x00, 0x93, 60, 100, 0x00, 60, 0x00}}), none},
      {"TheCarriedStatusComesBeforeADataByteOfItsEvent",
       file(1, 96, {{0x00, 0x92, 60, 100}, {0x00, 61, 0xE0}}),
       {cMIDIDEC_FAULT_CARRIED_STATUS, 1, 0, 0x92, 0, 0}},
      {"TheDeltaComesBeforeTheMessageOfItsEvent",
       [&] {
         Bytes track = fiveByteDelta;
         append(track, {{0x90, 60, 0xC8}, endOfTrack});
         return file(0, 96, {track});
       }(),
       {cMIDIDEC_FAULT_LONG_DELTA, 0, 0, 0x90, 0, 5}},
      {"TheFirstFaultOfTheFile",
       [&] {
         Bytes second = {0x00, 0x90, 60, 0x80};
         append(second, {fiveByteDelta, {0xFF, 0x2F, 0x00}});
         return file(1, 96, {clean, second});
       }(),
       {cMIDIDEC_FAULT_DATA_BYTE, 1, 0, 0x90, 0x80, 0}},
  };
}

class NotedFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NotedFaults, AreTheFirstEventAStrictReaderRefuses) {
  const FaultCase& c = GetParam();
  cMidiDecFault fault;
  const SongPtr song = readNotingFault(c.image, fault);
  ASSERT_NE(song, nullptr) << "the reader reads past every fault";
  EXPECT_EQ(fault.kind, c.expected.kind);
  EXPECT_EQ(fault.track, c.expected.track);
  EXPECT_EQ(fault.index, c.expected.index);
  EXPECT_EQ(fault.status, c.expected.status);
  EXPECT_EQ(fault.dataByte, c.expected.dataByte);
  EXPECT_EQ(fault.quantityBytes, c.expected.quantityBytes);
  EXPECT_EQ(toPlain(*song), toPlain(*decode(c.image))) << "noting changes nothing read";
}

INSTANTIATE_TEST_SUITE_P(Reader, NotedFaults, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) { return info.param.name; });

// Images refused at an event whose delta or length takes more than four
// bytes, a length whose lost top bits leave more than the image holds: the
// record names that event, which a strict reader refuses for its length
// alone. Other refusals leave the record clear.
std::vector<FaultCase> refusedFaultCases() {
  return {
      {"FiveByteMetaLengthWithItsTopBitsSet",
       file(0, 96, {{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'h', 'i'}}),
       {cMIDIDEC_FAULT_LONG_LENGTH, 0, 0, 0xFF, 0, 5}},
      {"FiveByteSystemExclusiveLengthWithItsTopBitsSet",
       file(0, 96, {{0x00, 0x90, 60, 100, 0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}}),
       {cMIDIDEC_FAULT_LONG_LENGTH, 0, 1, 0xF0, 0, 5}},
      {"FiveByteDeltaOfAnEventCutByItsTrack",
       file(0, 96, {{0x00, 0x90, 60, 100, 0x80, 0x80, 0x80, 0x80, 0x01, 0x90, 60}}),
       {cMIDIDEC_FAULT_LONG_DELTA, 0, 1, 0x90, 0, 5}},
      {"FourByteLengthBeyondTheImage",
       file(0, 96, {{0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'h', 'i'}}),
       {}},
      {"AnEarlierFaultOfARefusedImage", file(0, 96, {{0x00, 0x90, 60, 0xC8, 0x00, 0x90, 60}}), {}},
  };
}

class NotedRefusals : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NotedRefusals, NameTheEventWhoseQuantityIsTooLong) {
  const FaultCase& c = GetParam();
  cError_SetError(0);
  cMidiDecFault fault;
  EXPECT_EQ(readNotingFault(c.image, fault), nullptr);
  EXPECT_EQ(cError_GetLastError(), decError(cMIDIDEC_KIND_BAD_DATA));
  EXPECT_EQ(fault.kind, c.expected.kind);
  EXPECT_EQ(fault.track, c.expected.track);
  EXPECT_EQ(fault.index, c.expected.index);
  EXPECT_EQ(fault.status, c.expected.status);
  EXPECT_EQ(fault.dataByte, c.expected.dataByte);
  EXPECT_EQ(fault.quantityBytes, c.expected.quantityBytes);
}

INSTANTIATE_TEST_SUITE_P(Reader, NotedRefusals, ::testing::ValuesIn(refusedFaultCases()),
                         [](const auto& info) { return info.param.name; });

// The walk says which events take their status from a track before: running
// status that a track uses before a status byte of its own.
TEST(Walk, TellsWhichEventsCarryTheStatusOfATrackBefore) {
  const Bytes image = file(1, 96,
                           {{0x00, 0x92, 60, 100, 0x00, 60, 0},
                            {0x00, 0xFF, 0x03, 0x00, 0x00, 61, 0, 0x00, 0x93, 60, 1, 0x00, 62, 0}});
  std::vector<int> carried;
  const auto visit = [](void* context, const cMidiDecEvent* event) {
    static_cast<std::vector<int>*>(context)->push_back(event->carriedStatus);
  };
  ASSERT_TRUE(cMidiDec_Walk(image.data(), static_cast<uint32_t>(image.size()), visit, &carried));
  EXPECT_EQ(carried, (std::vector<int>{0, 0, 0, 1, 0, 0}));
}

// The walk hands over how many bytes each delta takes, so that its visitors
// can find a long one.
TEST(Walk, TellsTheBytesOfEachDelta) {
  const Bytes image =
      file(0, 96,
           {{0x00, 0x90, 60, 100, 0x83, 0x60, 60, 0, 0x90, 0x80, 0x80, 0x80, 0x00, 0xFF, 0x2F, 0}});
  std::vector<uint32_t> widths;
  const auto visit = [](void* context, const cMidiDecEvent* event) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(event->deltaBytes);
  };
  ASSERT_TRUE(cMidiDec_Walk(image.data(), static_cast<uint32_t>(image.size()), visit, &widths));
  EXPECT_EQ(widths, (std::vector<uint32_t>{1, 2, 5}));
}

// A track of n one-byte program changes (after the first, running status).
Bytes programChangeTrack(uint32_t n) {
  Bytes data = {0x00, 0xC0, 0x01};
  for (uint32_t i = 1; i < n; ++i) append(data, {{0x00, 0x01}});
  return data;
}

TEST(ReaderLimits, TrackOfTheMostEventsACountHolds) {
  SongPtr song = decode(file(0, 96, {programChangeTrack(65535)}));
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->counts[0], 65535);
  EXPECT_EQ(toTrack(song->tracks[0] + 65534, 1), (Track{{0, {0xC0, 0x01}}}));
  const Walked walked = walk(file(0, 96, {programChangeTrack(65535)}));
  EXPECT_TRUE(walked.read);
  ASSERT_EQ(walked.tracks.size(), 1u);
  EXPECT_EQ(walked.tracks[0].size(), 65535u);
}

TEST(ReaderLimits, TrackOfMoreEventsIsBadData) {
  EXPECT_EQ(decode(file(0, 96, {programChangeTrack(65536)})), nullptr);
  EXPECT_EQ(cError_GetLastError(), decError(cMIDIDEC_KIND_BAD_DATA));
  cError_SetError(0);
  EXPECT_FALSE(walk(file(0, 96, {programChangeTrack(65536)})).read);
  EXPECT_EQ(cError_GetLastError(), decError(cMIDIDEC_KIND_BAD_DATA));
}

TEST(ReaderLimits, LargestMessagesFit) {
  Bytes data = {0x00, 0xF0};
  appendVarLen(data, 65531);  // 1 + 3 + 65531 bytes
  data.resize(data.size() + 65531, 0x22);
  SongPtr song = decode(file(0, 96, {data}));
  ASSERT_NE(song, nullptr) << std::hex << cError_GetLastError();
  EXPECT_EQ(song->tracks[0][0].byteCount, 65535);
  EXPECT_EQ(song->tracks[0][0].bytes[65534], 0x22);
}

TEST(ReaderNames, SongKeepsACopyOfTheGivenName) {
  const Bytes image = file(0, 96, {{0x00, 0xFF, 0x2F, 0x00}});
  std::string name = "tune.mid";
  SongPtr named = decode(image, name.c_str());
  name[0] = 'X';
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->name, "tune.mid");
  SongPtr unnamed(cMidiDec(image.data(), static_cast<uint32_t>(image.size()), nullptr));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_STREQ(unnamed->name, "");
}

TEST(ReaderSteps, MessageTypeOfEveryStatusByte) {
  for (int status = 0; status < 256; ++status) {
    uint8_t expected = cMIDIDEC_OTHER;
    if (status == 0xFF) expected = cMIDIDEC_META;
    if (status >= 0x80 && status <= 0xEF) expected = cMIDIDEC_CHANNEL;
    if (status == 0xF0 || status == 0xF7) expected = cMIDIDEC_SYSEX;
    EXPECT_EQ(cMidiDec_GetMessageType(static_cast<uint8_t>(status)), expected) << status;
  }
}

struct StepCase {
  std::string name;
  cBool (*step)(cMidiEvent*, const u8**, u32*, u8, u32*);
  uint8_t status;
  Bytes input;         // bytes after the status
  uint32_t trackLeft;  // track remaining before the step
  Bytes message;       // empty when the step fails
  uint32_t consumed;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

std::vector<StepCase> stepCases() {
  return {
      {"NoteOn", cMidiDec_ProcessMidiEvent, 0x93, {0x3C, 0x40, 0x99}, 10, {0x93, 0x3C, 0x40}, 2},
      {"Program", cMidiDec_ProcessMidiEvent, 0xC3, {0x05, 0x99}, 10, {0xC3, 0x05}, 1},
      {"NoteOnPastTrack", cMidiDec_ProcessMidiEvent, 0x93, {0x3C, 0x40}, 1, {}, 0},
      {"SysEx",
       cMidiDec_ProcessSysExEvent,
       0xF0,
       {0x02, 0x43, 0xF7, 0x99},
       10,
       {0xF0, 0x02, 0x43, 0xF7},
       3},
      {"SysExEmpty", cMidiDec_ProcessSysExEvent, 0xF7, {0x00, 0x99}, 10, {0xF7, 0x00}, 1},
      {"SysExPastTrack", cMidiDec_ProcessSysExEvent, 0xF0, {0x02, 0x43, 0xF7}, 2, {}, 0},
      {"Meta",
       cMidiDec_ProcessMetaEvent,
       0xFF,
       {0x51, 0x03, 0x07, 0xA1, 0x20, 0x99},
       10,
       {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
       5},
      {"MetaPastTrack", cMidiDec_ProcessMetaEvent, 0xFF, {0x51, 0x03, 0x07, 0xA1, 0x20}, 4, {}, 0},
      {"MetaCutByImage", cMidiDec_ProcessMetaEvent, 0xFF, {0x51, 0x03, 0x07}, 10, {}, 0},
  };
}

class ReaderEventSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(ReaderEventSteps, ReadOneMessageWithinTrackAndImage) {
  const StepCase& c = GetParam();
  cMidiEvent event{};
  const u8* cursor = c.input.data();
  u32 remaining = static_cast<u32>(c.input.size());
  u32 trackLeft = c.trackLeft;
  const cBool read = c.step(&event, &cursor, &remaining, c.status, &trackLeft);
  if (c.message.empty()) {
    EXPECT_FALSE(read);
    EXPECT_EQ(cError_GetLastError(), decError(cMIDIDEC_KIND_BAD_DATA));
  } else {
    ASSERT_TRUE(read);
    EXPECT_EQ(Bytes(event.bytes, event.bytes + event.byteCount), c.message);
    EXPECT_EQ(cursor - c.input.data(), static_cast<ptrdiff_t>(c.consumed));
    EXPECT_EQ(remaining, c.input.size() - c.consumed);
    EXPECT_EQ(trackLeft, c.trackLeft - c.consumed);
  }
  cMem_Free(event.bytes);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderEventSteps, ::testing::ValuesIn(stepCases()),
                         [](const auto& info) { return info.param.name; });

TEST(ReaderSteps, HeaderAloneLeavesTheCursorAtTheFirstTrack) {
  const Bytes image = file(2, 384, {{0x00, 0xFF, 0x2F, 0x00}});
  const u8* cursor = image.data();
  u32 remaining = static_cast<u32>(image.size());
  cMidiHeader* header = cMidiDec_DecodeHeader(&cursor, &remaining);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->format, 2);
  EXPECT_EQ(header->trackCount, 1);
  EXPECT_EQ(header->division, 384);
  EXPECT_EQ(cursor, image.data() + 14);
  EXPECT_EQ(remaining, image.size() - 14);
  cMidi_DeleteHeader(header);
}

TEST(ReaderSteps, TracksAloneFillTheCountsAndFreeEverythingOnFailure) {
  const Bytes good = trackChunk({0x00, 0x90, 0x3C, 0x40, 0x10, 0x3C, 0x00});
  Bytes image = good;
  append(image, {good});
  u16 counts[2] = {};
  const u8* cursor = image.data();
  u32 remaining = static_cast<u32>(image.size());
  cMidiEvent** tracks = cMidiDec_DecodeTracks(&cursor, &remaining, 2, counts);
  ASSERT_NE(tracks, nullptr);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(remaining, 0u);
  cMidi_DeleteEvents(tracks, 2, counts);

  // The second track fails inside its last event: nothing is handed over.
  Bytes cut = good;
  append(cut, {Bytes(good.begin(), good.end() - 1)});
  cursor = cut.data();
  remaining = static_cast<u32>(cut.size());
  EXPECT_EQ(cMidiDec_DecodeTracks(&cursor, &remaining, 2, counts), nullptr);
  EXPECT_EQ(cError_GetLastError(), decError(cMIDIDEC_KIND_BAD_DATA));
}

TEST(ReaderSteps, NoTracksIsAnEmptyArrayNotAFailure) {
  const u8 nothing = 0;
  const u8* cursor = &nothing;
  u32 remaining = 0;
  u16 counts[1] = {};
  cError_SetError(0);
  cMidiEvent** tracks = cMidiDec_DecodeTracks(&cursor, &remaining, 0, counts);
  EXPECT_NE(tracks, nullptr);
  EXPECT_EQ(cError_GetLastError(), 0u);
  cMidi_DeleteEvents(tracks, 0, counts);
}

u32 progressCalls = 0;
u32 lastProgress = 0;

TEST(ReaderProgress, ReportsTheRemainingCountToAnInstalledCallback) {
  const Bytes image = realisticFile();
  progressCalls = 0;
  cBuffer_SetCallBack([](u32 remaining) {
    ++progressCalls;
    lastProgress = remaining;
  });
  SongPtr song = decode(image);
  cBuffer_SetCallBack(nullptr);
  ASSERT_NE(song, nullptr);
  EXPECT_GT(progressCalls, 100u);
  EXPECT_EQ(lastProgress, 0u);
}

// More messages than share one block of the heap, with system exclusive
// events too long to share one, in two tracks.
Bytes manyMessagesFile() {
  Bytes notes;
  for (int i = 0; i < 24000; ++i) {
    if (i % 5000 == 0) {
      append(notes, {{0x00, 0xF0, 0x82, 0x2C}, Bytes(300, static_cast<uint8_t>(i / 5000))});
    }
    append(notes, {{0x01, static_cast<uint8_t>(0x90 | i % 16), static_cast<uint8_t>(i % 128),
                    static_cast<uint8_t>(i * 7 % 128)}});
  }
  append(notes, {{0x00, 0xFF, 0x2F, 0x00}});
  return file(1, 96, {notes, {0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00}});
}

// Each event owns its message: events are removed, their messages replaced
// and the song copied and released on another thread while the rest of the
// song and the copy keep their bytes, also when the next song is read.
TEST(ReaderMessages, EachIsFreedOnItsOwn) {
  SongPtr song = decode(manyMessagesFile());
  ASSERT_NE(song, nullptr);
  Song expected = toPlain(*song);
  Track& notes = expected.tracks[0];
  for (u16 i = 0; i < 400; ++i) {
    const u16 index = static_cast<u16>(i * 53 % song->counts[0]);
    ASSERT_NE(cMidi_DeleteEvent(&song->tracks[0], &song->counts[0], index), nullptr);
    notes.erase(notes.begin() + index);
  }
  for (u16 index = 7; index < song->counts[0]; index += 97) {
    cMidiEvent& event = song->tracks[0][index];
    cMidi_DeleteEventMessage(event.bytes);
    ASSERT_TRUE(cMidi_SetNoteOff(&event, 5, 2, 60, 0));
    notes[index] = {5, {0x82, 60, 0}};
  }
  SongPtr copy(cMidi_Copy(song.get()));
  ASSERT_NE(copy, nullptr);
  std::thread releaser([&song] { song.reset(); });
  releaser.join();
  SongPtr next = decode(manyMessagesFile());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(toPlain(*copy), expected);
  EXPECT_EQ(toPlain(*next), toPlain(*decode(manyMessagesFile())));
}

TEST(ReaderRoundTrip, DecodeWriteDecodeKeepsASongWithRunningStatus) {
  const Bytes original = realisticFile();
  SongPtr first = decode(original);
  ASSERT_NE(first, nullptr) << std::hex << cError_GetLastError();
  const Bytes written = writeFile(first.get());
  EXPECT_GT(written.size(), original.size());  // running status expanded
  SongPtr second = decode(written);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(toPlain(*second), toPlain(*first));
  EXPECT_EQ(writeFile(second.get()), written);
}

TEST(ReaderHostileInput, EveryPrefixOfARealisticFileIsRefusedCleanly) {
  const Bytes original = realisticFile();
  for (size_t n = 0; n < original.size(); ++n) {
    const Bytes prefix(original.begin(), original.begin() + static_cast<ptrdiff_t>(n));
    cError_SetError(0);
    EXPECT_EQ(decode(prefix), nullptr) << n;
    EXPECT_EQ(cError_GetLastError(), decError(cMIDIDEC_KIND_BAD_DATA)) << n;
  }
}

// Whatever a damaged file decodes to is a sound song: it writes, and the
// written file decodes to the same events.
TEST(ReaderHostileInput, EverySingleByteChangeGivesNothingOrASoundSong) {
  const Bytes original = realisticFile();
  for (size_t i = 0; i < original.size(); ++i) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      Bytes changed = original;
      changed[i] = value;
      SongPtr song = decode(changed);
      if (song == nullptr) continue;
      SongPtr again = decode(writeFile(song.get()));
      ASSERT_NE(again, nullptr) << i;
      EXPECT_EQ(toPlain(*again), toPlain(*song)) << i;
    }
  }
}

// The walk takes and refuses what the reader does, and visits what the
// reader stores, whatever the damage.
TEST(ReaderHostileInput, WalkAgreesWithTheReaderOnEveryPrefixAndChangedByte) {
  const Bytes original = realisticFile();
  std::vector<Bytes> images;
  for (size_t n = 0; n <= original.size(); ++n) {
    images.emplace_back(original.begin(), original.begin() + static_cast<ptrdiff_t>(n));
  }
  for (size_t i = 0; i < original.size(); ++i) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
      images.push_back(original);
      images.back()[i] = value;
    }
  }
  for (size_t k = 0; k < images.size(); ++k) {
    SongPtr song = decode(images[k]);
    const Walked walked = walk(images[k]);
    ASSERT_EQ(walked.read, song != nullptr) << k;
    if (song == nullptr) continue;
    EXPECT_TRUE(walked.indicesCountUp) << k;
    EXPECT_EQ(walked.tracks, tracksWithEvents(toPlain(*song))) << k;
  }
}

}  // namespace
