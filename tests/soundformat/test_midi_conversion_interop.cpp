// The format conversions checked against an independent MIDI reader: midicsv
// lists the same events at the same absolute ticks before and after
// converting a song from format 0 to 1 and back, whatever track they land in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "midi_support.h"
#include "sonakit/cMidiToMidi.h"

using namespace midi_test;
namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch directory, in which tickMultiset writes a song and lists it.
// tickMultiset is public because the free function below calls it through a reference to the
// fixture.
class ConversionOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps googletest from running the test body, so a missing tool is
    // reported once here.
    ASSERT_EQ(std::system("command -v midicsv >/dev/null 2>&1"), 0) << "midicsv is not installed";
    // The process id keeps test processes that run side by side apart.
    dir_ = fs::temp_directory_path() / ("sonakit_conv_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

 public:
  // midicsv's events of the written song as "tick, type, fields" without the
  // track number, sorted; track boundaries and the header are left out.
  std::vector<std::string> tickMultiset(const cMidiSong* song) {
    const Bytes image = writeFile(song);
    const fs::path mid = dir_ / "song.mid";
    const fs::path part = dir_ / "song.mid.part";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the rename.
    std::ofstream(part, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    fs::rename(part, mid);
    const fs::path csv = dir_ / "song.csv";
    const std::string command = "midicsv '" + mid.string() + "' '" + csv.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(csv);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
      // Cuts the track number: "2, 96, Note_on_c, 0, 60, 100" becomes "96, Note_on_c, 0, 60, 100",
      // which is the same whichever track holds the event.
      const size_t afterTrack = line.find(", ");
      if (afterTrack == std::string::npos) continue;
      const std::string rest = line.substr(afterTrack + 2);
      // Converting changes the number of tracks and the header's format, so these lines differ by
      // design. The names are searched in the whole rest of the line, so song texts must not
      // contain them.
      const bool boundary = rest.find("Start_track") != std::string::npos ||
                            rest.find("End_track") != std::string::npos ||
                            rest.find("Header") != std::string::npos ||
                            rest.find("End_of_file") != std::string::npos;
      if (!boundary) events.push_back(rest);
    }
    // Sorting is textual, with "10" before "9", which is enough for comparing two lists.
    // Duplicates stay, so a lost or doubled event shows.
    std::sort(events.begin(), events.end());
    return events;
  }

 private:
  fs::path dir_;
};

// A format 0 song of random channel messages on several channels, meta and
// system-exclusive events, with many events on equal ticks.
Song randomFormat0(unsigned seed) {
  // The standard fixes mt19937's output for a seed, so a failing seed gives the same song
  // everywhere.
  std::mt19937 random(seed);
  Track track;
  for (int i = 0; i < 400; ++i) {
    // About three of four events get delta 0 and share the tick of the event before.
    const u32 delta = random() % 4 == 0 ? random() % 300 : 0;
    // Gives channels 0, 3, 6, 9 and 12, leaving gaps between the used ones.
    const u8 channel = static_cast<u8>(random() % 5 * 3);
    const u8 key = static_cast<u8>(random() % 128);
    switch (random() % 6) {
      case 0:
        track.push_back({delta, {static_cast<u8>(0x90 | channel), key, 100}});
        break;
      case 1:
        track.push_back({delta, {static_cast<u8>(0x80 | channel), key, 0}});
        break;
      case 2:
        track.push_back({delta, {static_cast<u8>(0xC0 | channel), key}});
        break;
      case 3:
        track.push_back({delta, {static_cast<u8>(0xB0 | channel), 7, key}});
        break;
      case 4:
        track.push_back({delta, {0xFF, 0x01, 0x02, 'a', static_cast<u8>('a' + key % 26)}});
        break;
      default:
        track.push_back({delta, {0xF0, 0x03, 0x43, key, 0xF7}});
        break;
    }
  }
  // Left out by tickMultiset, so the song counts 400 events there.
  track.push_back({0, {0xFF, 0x2F, 0x00}});
  return {0, 96, {track}};
}

void expectKeptThroughFormat1AndBack(ConversionOracle& oracle, const cMidiSong* source,
                                     const std::vector<std::string>& expected) {
  // FormatApply replaces the song behind the pointer, so it works on a copy and the caller keeps
  // the source.
  cMidiSong* song = cMidi_Copy(source);
  ASSERT_TRUE(cMidiToMidi_FormatApply(&song, 1));
  EXPECT_EQ(song->header->format, 1);
  EXPECT_EQ(oracle.tickMultiset(song), expected) << "format 1";
  // Starts from the format 1 result, so the way back is tested on what the split really produced.
  ASSERT_TRUE(cMidiToMidi_FormatApply(&song, 0));
  EXPECT_EQ(song->header->trackCount, 1);
  EXPECT_EQ(oracle.tickMultiset(song), expected) << "format 0 again";
  cMidi_Delete(song);
}

TEST_F(ConversionOracle, Format0To1To0KeepsEveryEventAtItsTick) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SongPtr song = makeSong(randomFormat0(seed));
    const std::vector<std::string> expected = tickMultiset(song.get());
    // Guards against two empty lists comparing equal when the listing fails.
    ASSERT_EQ(expected.size(), 400u);
    expectKeptThroughFormat1AndBack(*this, song.get(), expected);
  }
}

TEST_F(ConversionOracle, SequencerFileKeepsEveryEventAtItsTick) {
  SongPtr decoded = decode(realisticFile());
  ASSERT_NE(decoded, nullptr);
  const std::vector<std::string> expected = tickMultiset(decoded.get());
  // FormatConvert returns a new song that the caller must delete, and decoded stays usable.
  cMidiSong* format0 = cMidiToMidi_FormatConvert(decoded.get(), 0);
  ASSERT_NE(format0, nullptr);
  EXPECT_EQ(tickMultiset(format0), expected);
  expectKeptThroughFormat1AndBack(*this, format0, expected);
  cMidi_Delete(format0);
}

}  // namespace
