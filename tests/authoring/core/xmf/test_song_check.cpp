// The search for what strict readers refuse (channel messages whose data
// bytes have the status bit set, deltas and lengths longer than four bytes)
// and for tracks that do not end with End of Track: the first of the song,
// counted as a user counts, and none in a song the library's reader refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
      {"FaultUnderRunningStatusFromTheTrackBefore",
       SongFile({{0, 0x92, 60, 100}, {0, 61, 0xE0, 0, 0xFF, 0x2F, 0}}), DataByte(2, 1, 0x92, 0xE0),
       true, 1},
      {"FiveByteDelta",
       SongFile({clean, {0, 0x90, 60, 100, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 60, 0, 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::LongDelta, 2, 2, 0x90, 0, 5}},
      {"FiveByteMetaLength",
       SongFile({{0, 0xFF, 0x03, 0x80, 0x80, 0x80, 0x80, 0x01, 'T', 0, 0xFF, 0x2F, 0}}),
       SongFault{Kind::LongLength, 1, 1, 0xFF, 0, 5}},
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

}  // namespace
