// Agreement with an independent MIDI implementation: every file the writer
// makes is listed by midicsv with the song's own events, and files that
// csvmidi makes (with running status) decode to the events of their CSV.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi_support.h"

using namespace midi_test;
namespace fs = std::filesystem;

namespace {

// The song as midicsv lists it, rendered by the test from the raw bytes.
class CsvRenderer {
 public:
  std::vector<std::string> render(const cMidiSong& song) {
    // Assigning a fresh list drops the lines of an earlier call. Track 0 stands for the file
    // itself in midicsv's listing, here and in the closing line.
    lines_ = {line(0, 0, "Header",
                   {song.header->format, song.header->trackCount, song.header->division})};
    for (u16 t = 0; t < song.header->trackCount; ++t) {
      // midicsv counts tracks from 1, the song's arrays from 0.
      const int track = t + 1;
      lines_.push_back(line(track, 0, "Start_track", {}));
      // Restarts for each track, since deltas count from the track's own beginning. 64 bits hold
      // the sum of many 32-bit deltas.
      uint64_t time = 0;
      for (u16 i = 0; i < song.counts[t]; ++i) {
        const cMidiEvent& event = song.tracks[t][i];
        time += event.delta;
        lines_.push_back(
            renderEvent(track, time, Bytes(event.bytes, event.bytes + event.byteCount)));
      }
    }
    lines_.push_back(line(0, 0, "End_of_file", {}));
    return lines_;
  }

 private:
  // Builds one line such as "1, 0, Tempo, 500000". The text appears only when quoted is set, and
  // before the values. It is copied as it is, so texts in these songs must need no escaping.
  static std::string line(int track, uint64_t time, const std::string& type,
                          const std::vector<long>& values, const std::string& text = "",
                          bool quoted = false) {
    std::ostringstream out;
    out << track << ", " << time << ", " << type;
    if (quoted) out << ", \"" << text << "\"";
    for (long value : values) out << ", " << value;
    return out.str();
  }

  static std::vector<long> withData(std::vector<long> head, const Bytes& data) {
    head.insert(head.end(), data.begin(), data.end());
    return head;
  }

  // The high half of the status byte selects the kind and the low half is the channel. The message
  // must carry its status byte, because running status is not resolved here.
  static std::string channelEvent(int track, uint64_t time, const Bytes& b) {
    const long channel = b[0] & 0x0F;
    switch (b[0] >> 4) {
      case 0x8:
        return line(track, time, "Note_off_c", {channel, b[1], b[2]});
      case 0x9:
        // A velocity of 0 stays a note-on, as midicsv lists the message and not its meaning.
        return line(track, time, "Note_on_c", {channel, b[1], b[2]});
      case 0xA:
        return line(track, time, "Poly_aftertouch_c", {channel, b[1], b[2]});
      case 0xB:
        return line(track, time, "Control_c", {channel, b[1], b[2]});
      case 0xC:
        return line(track, time, "Program_c", {channel, b[1]});
      case 0xD:
        return line(track, time, "Channel_aftertouch_c", {channel, b[1]});
      default:
        // The low seven bits come first, so 7F 7F gives 127 + 127 * 128 = 16383. The caller passes
        // status bytes below 0xF0, which leaves 0xE for this branch.
        return line(track, time, "Pitch_bend_c", {channel, b[1] | (b[2] << 7)});
    }
  }

  // Splits a message into its type byte (meta only), length and data.
  static Bytes payload(const Bytes& b, size_t lengthAt) {
    // Steps over a length of variable size, whose bytes have the top bit set except for the last.
    // A length of 200 is 81 48, so the data begins two bytes after lengthAt.
    size_t at = lengthAt;
    while (b[at] & 0x80) ++at;
    // Takes all that follows the length, so the data size printed later comes from the event's
    // real bytes and not from its length field.
    return Bytes(b.begin() + static_cast<ptrdiff_t>(at + 1), b.end());
  }

  static std::string metaEvent(int track, uint64_t time, const Bytes& b) {
    // Indexed by type - 1 for the text types 1 to 7, so type 3 gives "Title_t".
    static const char* const kTexts[] = {
        "Text_t",  "Copyright_t", "Title_t",    "Instrument_name_t",
        "Lyric_t", "Marker_t",    "Cue_point_t"};
    const Bytes d = payload(b, 2);
    const long length = static_cast<long>(d.size());
    const uint8_t type = b[1];
    if (type >= 0x01 && type <= 0x07) {
      return line(track, time, kTexts[type - 1], {}, std::string(d.begin(), d.end()), true);
    }
    switch (type) {
      case 0x00:
        return line(track, time, "Sequence_number", {(d[0] << 8) | d[1]});
      case 0x20:
        return line(track, time, "Channel_prefix", {d[0]});
      case 0x21:
        return line(track, time, "MIDI_port", {d[0]});
      case 0x2F:
        return line(track, time, "End_track", {});
      case 0x51:
        // Three bytes, highest first: 07 A1 20 gives 500000.
        return line(track, time, "Tempo", {(d[0] << 16) | (d[1] << 8) | d[2]});
      case 0x54:
        return line(track, time, "SMPTE_offset", {d[0], d[1], d[2], d[3], d[4]});
      case 0x58:
        return line(track, time, "Time_signature", {d[0], d[1], d[2], d[3]});
      case 0x59:
        // The first byte is signed, so 0xFD prints as -3. The quoted mode follows the number,
        // while line() puts quoted text first, so it is appended by hand.
        return line(track, time, "Key_signature", {static_cast<int8_t>(d[0])}) + ", \"" +
               (d[1] ? "minor" : "major") + "\"";
      case 0x7F:
        // Prints the length but no type, unlike the unknown events below, where FF 60 02 0A 14
        // gives "96, 2, 10, 20".
        return line(track, time, "Sequencer_specific", withData({length}, d));
      default:
        return line(track, time, "Unknown_meta_event", withData({type, length}, d));
    }
  }

  static std::string renderEvent(int track, uint64_t time, const Bytes& b) {
    if (b[0] < 0xF0) return channelEvent(track, time, b);
    if (b[0] == 0xFF) return metaEvent(track, time, b);
    // System-exclusive events have no type byte, so their length is at index 1, not 2. The closing
    // F7 belongs to the data: F0 03 43 10 F7 gives "3, 67, 16, 247".
    const Bytes d = payload(b, 1);
    const char* type = b[0] == 0xF0 ? "System_exclusive" : "System_exclusive_packet";
    return line(track, time, type, withData({static_cast<long>(d.size())}, d));
  }

  std::vector<std::string> lines_;
};

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names of parameterized tests contain a slash, which would turn the directory name below into
    // a nested path.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    // The process id and the test name together keep parallel runs in separate directories.
    dir_ = fs::temp_directory_path() / ("melvane_midi_" + std::to_string(::getpid()) + "_" + test);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void requireTool(const char* tool) {
    // The shell's exit status tells whether the tool is found; the path it would print is
    // discarded.
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(probe.c_str()), 0) << tool << " is not installed";
  }

  // Writes through a temporary file and a rename.
  fs::path save(const std::string& name, const std::string& content) {
    const fs::path target = dir_ / name;
    const fs::path temporary = dir_ / (name + ".part");
    // The temporary stream is closed at the end of this statement, so the rename below moves a
    // complete file.
    std::ofstream(temporary, std::ios::binary) << content;
    fs::rename(temporary, target);
    return target;
  }

  static std::string load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Splits a listing into lines without blank ones and without spaces, tabs or carriage returns at
  // the ends. Tool output and the raw string literals of the test cases thus compare equal despite
  // such differences.
  static std::vector<std::string> csvLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      const size_t first = l.find_first_not_of(" \t\r");
      if (first == std::string::npos) continue;
      const size_t last = l.find_last_not_of(" \t\r");
      lines.push_back(l.substr(first, last - first + 1));
    }
    return lines;
  }

  // midicsv's listing of the song after the library has written it.
  std::vector<std::string> listWritten(const cMidiSong* song) {
    const Bytes image = writeFile(song);
    const fs::path mid = save("written.mid", std::string(image.begin(), image.end()));
    const fs::path csv = dir_ / "written.csv";
    const std::string command = "midicsv '" + mid.string() + "' '" + csv.string() + "'";
    // Not an ASSERT, because those macros return without a value and this function returns a list.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return csvLines(load(csv));
  }

  // The song the library decodes from csvmidi's file for the CSV text.
  // csvmidi wants the header on the first line.
  SongPtr decodeCsv(const std::string& text) {
    // The raw string literals begin with a line break, which is cut off here.
    const fs::path csv = save("source.csv", text.substr(text.find_first_not_of('\n')));
    const fs::path mid = dir_ / "source.mid";
    const std::string command = "csvmidi '" + csv.string() + "' '" + mid.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string image = load(mid);
    return decode(Bytes(image.begin(), image.end()));
  }

  fs::path dir_;
};

// A song touching every builder, every channel message kind and the meta
// events midicsv names.
SongPtr everyKindOfEvent() {
  SongPtr song = makeSong({1, 480, {{}, {}, {}}});
  cMidiEvent** t = song->tracks;
  u16* n = song->counts;
  // Appends an empty event and returns its address for a builder to fill. AddEvent gets the
  // address of the track pointer and may move the array, so the result is good until the next call
  // for the same track; each statement below asks for just one.
  auto next = [&](int track) {
    cMidi_AddEvent(&t[track], &n[track]);
    return &t[track][n[track] - 1];
  };
  const u16 mip[] = {0x0904, 0x0106};
  EXPECT_TRUE(cMidi_SetTrackName(next(0), 0, "Conductor"));
  EXPECT_TRUE(cMidi_SetSignature(next(0), 0));
  EXPECT_TRUE(cMidi_SetTempo(next(0), 0, 120));
  EXPECT_TRUE(cMidi_SetCuePointStart(next(0), 0));
  EXPECT_TRUE(cMidi_SetMFiCuePointStart(next(0), 10));
  // A delta of 200 is above 127 and so takes two bytes in the file.
  EXPECT_TRUE(cMidi_SetMarker(next(0), 200, "Verse", 5));
  // 0x3FFF is the largest delta that fits in two bytes, and the 0x4000 of the next event is the
  // first to need three.
  EXPECT_TRUE(cMidi_SetMFiCuePointStop(next(0), 0x3FFF));
  EXPECT_TRUE(cMidi_SetCuePointStop(next(0), 0x4000));
  EXPECT_TRUE(cMidi_SetEndOfTrack(next(0), 0));

  EXPECT_TRUE(cMidi_SetGM1(next(1), 0, 1));
  EXPECT_TRUE(cMidi_SetGM2(next(1), 0, 1));
  EXPECT_TRUE(cMidi_SetMasterVolume(next(1), 0, 0x1234));
  EXPECT_TRUE(cMidi_SetKaraoke(next(1), 0, 1));
  EXPECT_TRUE(cMidi_SetMIPTable(next(1), 0, mip, 2));
  EXPECT_TRUE(cMidi_SetBankMSB(next(1), 0, 1, 121));
  EXPECT_TRUE(cMidi_SetBankLSB(next(1), 0, 1, 0));
  EXPECT_TRUE(cMidi_SetProgramChange(next(1), 0, 1, 19));
  EXPECT_TRUE(cMidi_SetVolumeChange(next(1), 0, 1, 100));
  EXPECT_TRUE(cMidi_SetChannelReserve(next(1), 0, 1, 2));
  // Gives 24 notes events in a row, with note-on and note-off alternating.
  for (u8 key = 60; key < 72; ++key) {
    EXPECT_TRUE(cMidi_SetNoteOn(next(1), 120, 1, key, 90));
    EXPECT_TRUE(cMidi_SetNoteOff(next(1), 120, 1, key, 64));
  }
  // Messages written as raw bytes beside the ones from the builders: a note-on with velocity 0,
  // both kinds of aftertouch, a pitch bend at its upper end and an F7 packet.
  const Bytes raw[] = {{0x91, 0x40, 0x00},
                       {0xA1, 0x40, 0x22},
                       {0xD1, 0x33},
                       {0xE1, 0x7F, 0x7F},
                       {0xB1, 0x40, 0x7F},
                       {0xF7, 0x02, 0xAB, 0xCD},
                       {0xF0, 0x03, 0x43, 0x10, 0xF7}};
  for (const Bytes& bytes : raw) {
    cMidi_AppendEvent(&t[1], &n[1], 7, static_cast<u16>(bytes.size()), bytes.data());
  }
  // The largest delta a MIDI file can hold: four bytes of seven bits each.
  EXPECT_TRUE(cMidi_SetEndOfTrack(next(1), 0x0FFFFFFF));

  // Covers the remaining branches of metaEvent, including a negative key signature and type 0x60,
  // which midicsv lists as unknown.
  const Bytes metas[] = {
      {0xFF, 0x00, 0x02, 0x01, 0x02},    {0xFF, 0x01, 0x04, 'n', 'o', 't', 'e'},
      {0xFF, 0x02, 0x03, '(', 'c', ')'}, {0xFF, 0x04, 0x05, 'O', 'r', 'g', 'a', 'n'},
      {0xFF, 0x05, 0x02, 'l', 'a'},      {0xFF, 0x20, 0x01, 0x09},
      {0xFF, 0x21, 0x01, 0x02},          {0xFF, 0x54, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05},
      {0xFF, 0x59, 0x02, 0xFD, 0x01},    {0xFF, 0x7F, 0x03, 0x00, 0x00, 0x41},
      {0xFF, 0x60, 0x02, 0x0A, 0x14},    {0xFF, 0x2F, 0x00}};
  for (const Bytes& bytes : metas) {
    cMidi_AppendEvent(&t[2], &n[2], 0, static_cast<u16>(bytes.size()), bytes.data());
  }
  return song;
}

TEST_F(ToolRun, MidicsvListsTheEventsOfWrittenSongs) {
  requireTool("midicsv");
  SongPtr built = everyKindOfEvent();
  // Two separate paths from one song must agree: through the writer and midicsv, and straight from
  // the events in memory.
  EXPECT_EQ(listWritten(built.get()), CsvRenderer().render(*built));

  SongPtr decoded = decode(realisticFile());
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(listWritten(decoded.get()), CsvRenderer().render(*decoded));

  // The expected lines are spelled out here, so this check does not depend on CsvRenderer.
  SongPtr smallest = makeSong({0, 96, {{{0, {0xFF, 0x2F, 0x00}}}}});
  EXPECT_EQ(listWritten(smallest.get()),
            (std::vector<std::string>{"0, 0, Header, 0, 1, 96", "1, 0, Start_track",
                                      "1, 0, End_track", "0, 0, End_of_file"}));
}

struct CsvCase {
  std::string name;
  std::string csv;
};

// Found by argument-dependent lookup; a failure then prints the case name and not the whole CSV
// text.
void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }

// Combines the directory and tool helpers of ToolRun with a test parameter.
class CsvmidiFiles : public ToolRun, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(CsvmidiFiles, DecodeToTheEventsOfTheirCsv) {
  requireTool("csvmidi");
  SongPtr song = decodeCsv(GetParam().csv);
  ASSERT_NE(song, nullptr) << std::hex << cError_GetLastError();
  // The decoded song is rendered back to CSV and must give the source text, so the cases have to
  // be written exactly in midicsv's own spelling, with a comma and one space between fields.
  EXPECT_EQ(CsvRenderer().render(*song), csvLines(GetParam().csv));
}

// The ticks are chosen for their deltas: from 200000 to 268635455 it is 268435455, or 0x0FFFFFFF,
// the largest one a file can hold. Pitch bend appears with both ends of its range, 0 and 16383.
// Neighbouring messages with the same status, such as the two Control_c lines, give csvmidi a
// chance to use running status, and the meta and system-exclusive events must decode beside them.
// The last case has a track that holds nothing but its end.
INSTANTIATE_TEST_SUITE_P(Interop, CsvmidiFiles,
                         ::testing::Values(CsvCase{"TwoTracksWithRunningStatus", R"(
0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Title_t, "Five Notes"
1, 0, Time_signature, 4, 2, 24, 8
1, 0, Tempo, 500000
1, 0, End_track
2, 0, Start_track
2, 0, Instrument_name_t, "Church Organ"
2, 0, Program_c, 1, 19
2, 0, Note_on_c, 1, 79, 81
2, 960, Note_on_c, 1, 79, 0
2, 960, Note_on_c, 1, 81, 81
2, 1920, Note_on_c, 1, 81, 0
2, 1920, Note_on_c, 1, 77, 81
2, 2880, Note_on_c, 1, 77, 0
2, 2880, Note_off_c, 1, 65, 0
2, 3840, End_track
0, 0, End_of_file
)"},
                                           CsvCase{"EveryKindInOneTrack", R"(
0, 0, Header, 0, 1, 96
1, 0, Start_track
1, 0, Sequence_number, 7
1, 0, Copyright_t, "Quenbrook"
1, 0, Key_signature, -3, "minor"
1, 0, Key_signature, 4, "major"
1, 0, SMPTE_offset, 1, 2, 3, 4, 5
1, 0, MIDI_port, 2
1, 0, Channel_prefix, 9
1, 0, Sequencer_specific, 3, 1, 2, 3
1, 0, Unknown_meta_event, 96, 2, 10, 20
1, 0, System_exclusive, 5, 126, 127, 9, 1, 247
1, 5, System_exclusive_packet, 2, 171, 205
1, 5, Control_c, 3, 7, 100
1, 5, Control_c, 3, 10, 64
1, 6, Pitch_bend_c, 3, 0
1, 7, Pitch_bend_c, 3, 16383
1, 8, Channel_aftertouch_c, 3, 9
1, 9, Channel_aftertouch_c, 3, 10
1, 200000, Poly_aftertouch_c, 0, 60, 10
1, 200000, Poly_aftertouch_c, 0, 61, 11
1, 268635455, Lyric_t, "la la"
1, 268635455, Marker_t, "Chorus"
1, 268635456, Cue_point_t, "Door"
1, 268635456, Text_t, "end"
1, 268635456, End_track
0, 0, End_of_file
)"},
                                           CsvCase{"IndependentTracks", R"(
0, 0, Header, 2, 3, 192
1, 0, Start_track
1, 0, Note_on_c, 9, 36, 100
1, 48, Note_on_c, 9, 36, 0
1, 48, End_track
2, 0, Start_track
2, 0, Program_c, 0, 0
2, 0, Program_c, 0, 1
2, 0, Note_on_c, 0, 60, 1
2, 16383, Note_off_c, 0, 60, 127
2, 16384, End_track
3, 0, Start_track
3, 0, End_track
0, 0, End_of_file
)"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
