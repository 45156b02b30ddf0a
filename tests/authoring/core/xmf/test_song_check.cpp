// The search for what strict readers refuse (channel messages whose data
// bytes have the status bit set, deltas and lengths longer than four bytes,
// running status carried from one track into the next) and for tracks that
// do not end with End of Track: the first of the song, counted as a user
// counts; in a song the library's reader refuses, only a length too long.
// mido, a strict reader, judges the carried running status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "xmf/SongCheck.h"

namespace {

using Bytes = std::vector<u8>;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void PutBE32(Bytes& out, u32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(u8(value >> shift));
}

// A format 1 file of the given tracks; a track's length is its data's
// unless `declared` says otherwise.
Bytes SongFile(const std::vector<Bytes>& tracks, std::optional<u32> lastDeclared = std::nullopt) {
  Bytes smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, u8(tracks.size()), 0, 96};
  for (size_t t = 0; t < tracks.size(); ++t) {
    Append(smf, {'M', 'T', 'r', 'k'});
    const bool last = t + 1 == tracks.size();
    PutBE32(smf, last && lastDeclared ? *lastDeclared : u32(tracks[t].size()));
    Append(smf, tracks[t]);
  }
  return smf;
}

struct FaultCase {
  std::string name;
  Bytes smf;
  std::optional<SongFault> fault;
  bool read = true;  // the library's reader takes the song
  std::optional<u32> trackWithoutEnd = std::nullopt;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const Bytes kEnd = {0, 0xFF, 0x2F, 0};

SongFault DataByte(u32 track, u32 event, u8 status, u8 byte) {
  return {SongFault::Kind::DataByte, track, event, status, byte, 0};
}

std::vector<FaultCase> FaultCases() {
  const Bytes clean = {0, 0xC0, 5, 0, 0x90, 60, 100, 10, 60, 0, 0, 0xFF, 0x2F, 0};
  const Bytes unended = {0, 0xC0, 5, 0, 0x90, 60, 100, 10, 60, 0};
  using Kind = SongFault::Kind;
  return {
      {"CleanSong", SongFile({clean, clean}), std::nullopt},
      {"MetaAndSystemExclusiveBytesAreNotData",
       SongFile({{0, 0xFF, 0x01, 2, 0xC3, 0xA9, 0, 0xF0, 2, 0x88, 0xF7, 0, 0xFF, 0x2F, 0}}),
       std::nullopt},
      {"FirstFaultOfTheSecondTrack",
       SongFile({clean, {0, 0x91, 60, 100, 0, 0x91, 62, 0x90, 0, 0xC1, 0xFE, 0, 0xFF, 0x2F, 0}}),
       DataByte(2, 2, 0x91, 0x90)},
      {"RunningStatusFromTheTrackBeforeComesBeforeTheDataByteOfItsEvent",
       SongFile({{0, 0x92, 60, 100}, {0, 61, 0xE0, 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::CarriedStatus, 2, 1, 0x92, 0, 0}, true, 1},
      {"RunningStatusCarriedPastAMetaEvent",
       SongFile({clean, {0, 0xFF, 0x03, 0, 0, 60, 0, 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::CarriedStatus, 2, 2, 0x90, 0, 0}},
      {"FiveByteDelta",
       SongFile({clean, {0, 0x90, 60, 100, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 60, 0, 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::LongDelta, 2, 2, 0x90, 0, 5}},
      {"FiveByteMetaLength",
       SongFile({{0, 0xFF, 0x03, 0x80, 0x80, 0x80, 0x80, 0x01, 'T', 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::LongLength, 1, 1, 0xFF, 0, 5}},
      {"FourByteMetaLengthIsAccepted",
       SongFile({{0, 0xFF, 0x03, 0x80, 0x80, 0x80, 0x01, 'T', 0, 0xFF, 0x2F, 0}}), std::nullopt},
      {"FiveByteMetaLengthWithItsTopBitsSetIsNamedThoughTheReaderRefusesIt",
       SongFile({{0, 0xFF, 0x03, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'T', 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::LongLength, 1, 1, 0xFF, 0, 5}, false},
      {"LastTrackWithoutEndOfTrack", SongFile({clean, clean, unended}), std::nullopt, true, 3},
      {"EmptyTrack", SongFile({clean, {}, unended}), std::nullopt, true, 2},
      {"EndOfTrackBeforeTheLastEvent", SongFile({{0, 0xFF, 0x2F, 0, 0, 0x90, 60, 100}}),
       std::nullopt, true, 1},
      {"AFaultySongTheReaderRefusesHasNone",
       SongFile({{0, 0x90, 60, 0xC8, 0, 0xFF, 0x2F, 0}, kEnd}, 40), std::nullopt, false},
      {"NotAMidiFile", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, std::nullopt, false},
  };
}

class SongFaults : public testing::TestWithParam<FaultCase> {};

void ExpectFault(const std::optional<SongFault>& found, const std::optional<SongFault>& expected) {
  ASSERT_EQ(found.has_value(), expected.has_value());
  if (!found) return;
  EXPECT_EQ(found->kind, expected->kind);
  EXPECT_EQ(found->track, expected->track);
  EXPECT_EQ(found->event, expected->event);
  EXPECT_EQ(found->status, expected->status);
  EXPECT_EQ(found->dataByte, expected->dataByte);
  EXPECT_EQ(found->quantityBytes, expected->quantityBytes);
}

// The song the convertor builds from is read once, and its first channel
// message with a status bit in its data noted in that reading.
TEST_P(SongFaults, FirstFaultAndFirstTrackWithoutEndOfTrack) {
  const FaultCase& c = GetParam();
  const CheckedSong checked = ReadCheckedSong(c.smf.data(), u32(c.smf.size()));
  EXPECT_EQ(checked.song != nullptr, c.read);
  ExpectFault(checked.fault, c.fault);
  EXPECT_EQ(checked.trackWithoutEnd, c.trackWithoutEnd);
}

INSTANTIATE_TEST_SUITE_P(SongCheck, SongFaults, testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return info.param.name; });

// Whether mido reads the file, and what it says. Python without mido fails
// like a refusal, so the cases mido reads make its absence fail the test.
std::pair<bool, std::string> MidoReads(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, mido; mido.MidiFile(sys.argv[1])' '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {false, "cannot start " + command};
  std::string said;
  char block[4096];
  for (size_t got = 0; (got = fread(block, 1, sizeof block, pipe)) > 0;) said.append(block, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, said};
}

struct JudgedCase {
  std::string name;
  std::vector<Bytes> tracks;
  bool refused;  // by mido, and so noted by the check
};

void PrintTo(const JudgedCase& c, std::ostream* out) { *out << c.name; }

class SongFaultsJudgedByMido : public testing::TestWithParam<JudgedCase> {};

TEST_P(SongFaultsJudgedByMido, AreNotedWhereMidoRefusesTheFile) {
  const JudgedCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.Write("song.mid", SongFile(c.tracks));
  const auto [read, said] = MidoReads(path);
  EXPECT_EQ(read, !c.refused) << said;
  EXPECT_EQ(said.find("No module named"), std::string::npos) << said;
  const Bytes smf = SongFile(c.tracks);
  const CheckedSong checked = ReadCheckedSong(smf.data(), u32(smf.size()));
  EXPECT_NE(checked.song, nullptr);
  EXPECT_EQ(checked.fault.has_value(), c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    SongCheck, SongFaultsJudgedByMido,
    testing::Values(JudgedCase{"RunningStatusCarriedIntoTheNextTrack",
                               {{0, 0x92, 60, 100, 0, 0xFF, 0x2F, 0}, {0, 60, 0, 0, 0xFF, 0x2F, 0}},
                               true},
                    JudgedCase{"RunningStatusCarriedPastAMetaEvent",
                               {{0, 0x92, 60, 100, 0, 0xFF, 0x2F, 0},
                                {0, 0xFF, 0x03, 0, 0, 60, 0, 0, 0xFF, 0x2F, 0}},
                               true},
                    JudgedCase{"EachTrackGivesItsOwnStatus",
                               {{0, 0x92, 60, 100, 0, 0xFF, 0x2F, 0},
                                {0, 0x92, 60, 0, 10, 62, 0, 0, 0xFF, 0x2F, 0}},
                               false},
                    JudgedCase{"FourByteMetaLength",
                               {{0, 0xFF, 0x03, 0x80, 0x80, 0x80, 0x01, 'T', 0, 0xFF, 0x2F, 0}},
                               false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
