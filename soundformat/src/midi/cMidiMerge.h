// Walks over songs shared by the MIDI conversions and analyses: the check
// that a song's arrays can be walked, the merge of all tracks by absolute
// tick, and the making of empty songs shaped like another. Nothing here is
// exported.
#ifndef SONAKIT_CMIDIMERGE_H
#define SONAKIT_CMIDIMERGE_H

#include <cstdint>

#include "sonakit/cMidi.h"

// True when the song has a header and its arrays can be walked (so the
// writer can serialise it): tracks and counts present, an event array for
// every track that counts events, and message bytes for every event that
// counts bytes. A song without tracks is walkable.
bool cMidiMerge_IsWalkable(const cMidiSong* song);

// True when the song is walkable and has at least one track.
bool cMidiMerge_HasTracks(const cMidiSong* song);

// The channel of a channel message; -1 for any other message.
int cMidiMerge_ChannelOf(const cMidiEvent& event);

// One event of the merge, with its absolute tick.
struct cMidiMergeItem {
  const cMidiEvent* event;
  uint64_t time;
  u16 track;
  u16 index;
};

// Visits the events of all tracks in order of absolute tick; on equal ticks
// the lower track goes first. A track without events takes no part; with
// endOfTrackEnds an end-of-track event is visited and finishes its track.
class cMidiMerge {
 public:
  cMidiMerge() = default;
  cMidiMerge(const cMidiMerge&) = delete;
  cMidiMerge& operator=(const cMidiMerge&) = delete;
  ~cMidiMerge();

  // False when memory runs out (no error word is stored).
  bool Start(const cMidiSong* song, bool endOfTrackEnds);
  // False when every track is finished.
  bool Next(cMidiMergeItem* item);

 private:
  // A track's next tick and the track in one key, ordered as the merge
  // visits them. A tick is a sum of at most 65535 32-bit deltas, so it
  // takes at most 48 bits.
  struct Head {
    uint64_t key;
    uint64_t time() const { return key >> 16; }
    u16 track() const { return static_cast<u16>(key); }
  };
  static Head MakeHead(uint64_t time, u16 track) { return {time << 16 | track}; }
  void Push(Head head);
  // Puts the head in the top's place and sifts it down to where it belongs.
  void ReplaceTop(Head head);

  const cMidiSong* song_ = nullptr;
  bool endOfTrackEnds_ = false;
  u16* positions_ = nullptr;  // per track: index of its next event
  Head* heap_ = nullptr;      // tracks not finished, by their keys
  u32 heapSize_ = 0;
};

// A new song with the format, division and name of the source, trackCount
// tracks without events and a zeroed counts array; NULL when memory runs out
// (the model's error word is stored).
cMidiSong* cMidiMerge_NewSongLike(const cMidiSong* source, u16 format, u16 trackCount);

// The sum of two deltas, held at the largest delta when it does not fit: an
// event that takes over a removed event's delta never wraps to an earlier
// time.
inline u32 cMidiMerge_AddDeltas(u32 first, u32 second) {
  return second > UINT32_MAX - first ? UINT32_MAX : first + second;
}

// Appends events to the tracks of a song that cMidiMerge_NewSongLike made,
// growing each track's array geometrically, so that a song of many events is
// built in few reallocations. While it lives, nothing else may grow the
// song's tracks.
class cMidiMergeOutput {
 public:
  explicit cMidiMergeOutput(cMidiSong* song) : song_(song) {}
  cMidiMergeOutput(const cMidiMergeOutput&) = delete;
  cMidiMergeOutput& operator=(const cMidiMergeOutput&) = delete;
  ~cMidiMergeOutput();

  // Appends a copy of the event's message with the given delta; false when
  // memory runs out or the track is full.
  bool Append(u16 track, u32 delta, const cMidiEvent& event);
  // Appends FF 2F 00 with the given delta; false as Append.
  bool AppendEndOfTrack(u16 track, u32 delta);

 private:
  bool Append(u16 track, u32 delta, u16 byteCount, const u8* bytes);
  // Room for one more event in the track.
  bool Reserve(u16 track);

  cMidiSong* song_;
  u32* capacities_ = nullptr;  // per track: events its array holds room for
};

#endif
