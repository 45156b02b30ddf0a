// The song's tracks merged by tick and timed: a tick lasts the tempo in force
// (microseconds per quarter note) divided by the division; the tempo starts
// at 120 beats per minute. Times are kept exact in microsecond-ticks, so that
// no rounding builds up over a long song.
#include <algorithm>

#include "Song.h"

namespace melplayer {
namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note
constexpr uint64_t kMicroseconds = 1000000;
constexpr uint16_t kSmpteDivision = 0x8000;

struct Placed {
  uint64_t tick;
  const cMidiEvent* event;
};

// Ticks per quarter note, or, for SMPTE timing, ticks per second with the
// tempo fixed at one second per "quarter".
struct Timing {
  uint64_t ticksPerQuarter;
  bool smpte;
};

bool ReadTiming(uint16_t division, Timing& timing) {
  if ((division & kSmpteDivision) == 0) {
    timing = {division, false};
    return division != 0;
  }
  const auto framesPerSecond = static_cast<uint64_t>(256 - (division >> 8));  // 24, 25, 29, 30
  const uint64_t ticksPerFrame = division & 0xFF;
  timing = {(framesPerSecond == 29 ? 30 : framesPerSecond) * ticksPerFrame, true};
  return ticksPerFrame != 0;
}

// Every event up to its track's end, and the latest track end.
std::vector<Placed> PlaceEvents(const cMidiSong& midi, uint64_t& endTick) {
  std::vector<Placed> placed;
  endTick = 0;
  for (uint16_t t = 0; t < midi.header->trackCount; ++t) {
    const cMidiEvent* events = midi.tracks[t];
    uint64_t tick = 0;
    for (uint16_t i = 0; events != nullptr && i < midi.counts[t]; ++i) {
      tick += events[i].delta;
      if (cMidi_IsEndOfTrackEvent(events[i].bytes, events[i].byteCount)) break;
      placed.push_back({tick, &events[i]});
    }
    endTick = std::max(endTick, tick);
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.tick < b.tick; });
  return placed;
}

// The channel messages the player acts on; data bytes are masked to 7 bits.
bool PlayerMessage(const cMidiEvent& event, SongEvent& out) {
  if (event.bytes == nullptr || event.byteCount < 2) return false;
  const uint8_t status = event.bytes[0];
  const uint8_t kind = status & 0xF0;
  const bool twoData = kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0;
  const bool oneData = kind == 0xC0 || kind == 0xD0;
  if (!(twoData || oneData) || (twoData && event.byteCount < 3)) return false;
  out.status = status;
  out.data1 = event.bytes[1] & 0x7F;
  out.data2 = twoData ? event.bytes[2] & 0x7F : 0;
  return true;
}

class Clock {
 public:
  Clock(const Timing& timing, uint32_t sampleRate)
      : timing_(timing),
        sampleRate_(sampleRate),
        tempo_(timing.smpte ? kMicroseconds : kDefaultTempo) {}

  // The frame of a tick at or after the one asked before.
  uint64_t FrameAt(uint64_t tick) {
    elapsed_ += static_cast<unsigned __int128>(tick - tick_) * tempo_;
    tick_ = tick;
    const unsigned __int128 frame =
        elapsed_ * sampleRate_ /
        (static_cast<unsigned __int128>(timing_.ticksPerQuarter) * kMicroseconds);
    return frame > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(frame);
  }

  void TakeTempo(const cMidiEvent& event) {
    if (timing_.smpte || !cMidi_IsTempoEvent(event.bytes, event.byteCount) || event.byteCount < 6) {
      return;
    }
    const uint32_t tempo = static_cast<uint32_t>(event.bytes[3]) << 16 |
                           static_cast<uint32_t>(event.bytes[4]) << 8 | event.bytes[5];
    if (tempo != 0) tempo_ = tempo;
  }

 private:
  const Timing timing_;
  const uint32_t sampleRate_;
  uint64_t tempo_;
  uint64_t tick_ = 0;
  unsigned __int128 elapsed_ = 0;  // microseconds x ticks per quarter
};

}  // namespace

bool BuildTimeline(const cMidiSong& midi, uint32_t sampleRate, Song& song) {
  if (midi.header == nullptr || midi.header->trackCount == 0 || midi.tracks == nullptr ||
      midi.counts == nullptr) {
    return false;
  }
  Timing timing{};
  if (!ReadTiming(midi.header->division, timing)) return false;
  uint64_t endTick = 0;
  const std::vector<Placed> placed = PlaceEvents(midi, endTick);
  Clock clock(timing, sampleRate);
  song.events.clear();
  for (const Placed& item : placed) {
    SongEvent event{};
    event.frame = clock.FrameAt(item.tick);
    if (PlayerMessage(*item.event, event)) {
      song.events.push_back(event);
    } else {
      clock.TakeTempo(*item.event);
    }
  }
  song.lengthFrames = clock.FrameAt(endTick);
  return true;
}

}  // namespace melplayer
