// A song ready to play: the channel messages the player acts on, each at its
// time in sample frames after the song's tempo map, the song's length, and
// the DLS collection an XMF file carries.
#ifndef MELPLAYER_SONG_H
#define MELPLAYER_SONG_H

#include <cstdint>
#include <string>
#include <vector>

#include "melplayer/MediaPlayer.h"
#include "sonakit/cMidi.h"

namespace melplayer {

struct SongEvent {
  uint64_t frame;
  uint8_t status;  // 0x80, 0x90, 0xB0, 0xC0, 0xD0 or 0xE0 with the channel
  uint8_t data1;
  uint8_t data2;  // 0 for a program change and channel pressure
};

struct Song {
  std::vector<SongEvent> events;  // in time order; equal times in file order
  uint64_t lengthFrames = 0;      // to the last end of track
  std::vector<uint8_t> dls;       // empty when the file carries none
};

// Times the song's channel messages by its tempo map (or its SMPTE timing).
// False for a song without header or tracks.
bool BuildTimeline(const cMidiSong& midi, uint32_t sampleRate, Song& song);

// Reads a Standard MIDI File or an XMF file (taken apart leniently) from disk.
Result ReadSongFile(const std::string& path, uint32_t sampleRate, Song& song);

}  // namespace melplayer

#endif
