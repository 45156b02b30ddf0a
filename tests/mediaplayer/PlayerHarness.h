// The media player driven as the convertor drives it, its reports collected,
// and its sound taken from the recording wave device: reading the recording
// and measuring onsets, pitch and peaks in it.
#ifndef TESTS_MEDIAPLAYER_PLAYER_HARNESS_H
#define TESTS_MEDIAPLAYER_PLAYER_HARNESS_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SongMaker.h"
#include "TempFolder.h"
#include "melplayer/MediaPlayer.h"
#include "melwave/WaveOut.h"

namespace playertest {

using songtest::Bytes;
constexpr double kRate = 44100;

// The reports a player made, in order.
class ReportLog {
 public:
  void Add(const melplayer::Report& report) {
    std::lock_guard<std::mutex> guard(lock_);
    reports_.push_back(report);
    changed_.notify_all();
  }
  int Count(melplayer::Report::Kind kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    int count = 0;
    for (const melplayer::Report& report : reports_) count += report.kind == kind;
    return count;
  }
  std::vector<melplayer::Report> All() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reports_;
  }
  bool WaitFor(melplayer::Report::Kind kind, int count = 1,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
      int seen = 0;
      for (const melplayer::Report& report : reports_) seen += report.kind == kind;
      return seen >= count;
    });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<melplayer::Report> reports_;
};

// A player whose wave output records into a file of the temporary folder.
class Recorder {
 public:
  Recorder() : player([this](const melplayer::Report& r) { reports.Add(r); }) {
    setenv(melwave::kDeviceVariable, ("record:" + recording()).c_str(), 1);
  }
  ~Recorder() { unsetenv(melwave::kDeviceVariable); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  std::string recording() const { return folder.File("recording.wav"); }

  // Opens the file, plays it to its end and returns the left channel heard.
  std::vector<double> PlayToEnd(const std::string& path) {
    EXPECT_EQ(player.SetFileName(path), melplayer::Result::kOk);
    return PlayOpenedToEnd();
  }
  std::vector<double> PlayOpenedToEnd() {
    const int ended = reports.Count(melplayer::Report::kEnded);
    EXPECT_EQ(player.Play(), melplayer::Result::kOk);
    EXPECT_TRUE(reports.WaitFor(melplayer::Report::kEnded, ended + 1));
    return ReadRecording();
  }

  // The left channel of the last recording, in full-scale units; no sample
  // of it may clip.
  std::vector<double> ReadRecording() const {
    std::ifstream in(recording(), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_GE(bytes.size(), 44u) << "no recording";
    std::vector<double> left;
    int clipped = 0;
    for (size_t i = 44; i + 4 <= bytes.size(); i += 4) {
      const auto l = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
      const auto r = static_cast<int16_t>(bytes[i + 2] | bytes[i + 3] << 8);
      clipped += l == INT16_MAX || l == INT16_MIN || r == INT16_MAX || r == INT16_MIN;
      left.push_back(l / 32768.0);
    }
    EXPECT_EQ(clipped, 0) << "clipped samples";
    return left;
  }

  TempFolder folder;
  ReportLog reports;
  melplayer::MediaPlayer player;
};

// How long the end of a song rings on at most after notes whose release is
// instant, as the sines of the test collections have: two engine steps.
constexpr double kInstantReleaseMs = 2 * 64 * 1000 / kRate;

inline size_t Frame(double ms) { return static_cast<size_t>(std::lround(ms * kRate / 1000)); }

// Times in ms where the sound rises above `threshold` after at least 50 ms
// below it (or at its start).
inline std::vector<double> Onsets(const std::vector<double>& s, double threshold = 0.02) {
  std::vector<double> onsets;
  std::optional<size_t> lastLoud;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) < threshold) continue;
    if (!lastLoud || i - *lastLoud >= Frame(50))
      onsets.push_back(static_cast<double>(i) * 1000 / kRate);
    lastLoud = i;
  }
  return onsets;
}

// Frequency from the rising zero crossings between two times (ms).
inline double Frequency(const std::vector<double>& s, double fromMs, double toMs) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = Frame(fromMs); i + 1 < std::min(Frame(toMs), s.size()); ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      const double t = static_cast<double>(i) + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * kRate / (last - first);
}

inline double Peak(const std::vector<double>& s, double fromMs, double toMs) {
  double peak = 0;
  for (size_t i = Frame(fromMs); i < std::min(Frame(toMs), s.size()); ++i) {
    peak = std::max(peak, std::fabs(s[i]));
  }
  return peak;
}

}  // namespace playertest

#endif
