// Helpers of the MIDI tests: songs built from plain byte lists, decoding and
// writing into vectors, and comparison of songs as plain values.
#ifndef MELVANE_TESTS_MIDI_SUPPORT_H
#define MELVANE_TESTS_MIDI_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"
#include "sonakit/cMidiDec.h"

namespace midi_test {

using Bytes = std::vector<uint8_t>;

struct Event {
  uint32_t delta;
  Bytes bytes;
  bool operator==(const Event&) const = default;
};

using Track = std::vector<Event>;

// A song as plain values, for building and comparing.
struct Song {
  uint16_t format = 1;
  uint16_t division = 96;
  std::vector<Track> tracks;
  bool operator==(const Song&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& event) {
  out << "{" << event.delta << ":";
  for (uint8_t b : event.bytes) out << " " << std::hex << int{b} << std::dec;
  return out << "}";
}

inline std::ostream& operator<<(std::ostream& out, const Song& song) {
  out << "format " << song.format << " division " << song.division;
  for (size_t t = 0; t < song.tracks.size(); ++t) {
    out << "\n track " << t << ":";
    for (const Event& event : song.tracks[t]) out << " " << event;
  }
  return out;
}

struct SongDeleter {
  void operator()(cMidiSong* song) const { cMidi_Delete(song); }
};
using SongPtr = std::unique_ptr<cMidiSong, SongDeleter>;

// Builds a library song holding the plain song's events.
inline SongPtr makeSong(const Song& plain) {
  SongPtr song(cMidi_New());
  song->header = cMidi_NewHeader();
  song->header->format = plain.format;
  song->header->division = plain.division;
  song->header->trackCount = static_cast<uint16_t>(plain.tracks.size());
  song->tracks = cMidi_NewEvents(song->header->trackCount);
  song->counts = cMidi_NewCount(song->header->trackCount);
  for (size_t t = 0; t < plain.tracks.size(); ++t) {
    for (const Event& event : plain.tracks[t]) {
      cMidi_AppendEvent(&song->tracks[t], &song->counts[t], event.delta,
                        static_cast<uint16_t>(event.bytes.size()), event.bytes.data());
    }
  }
  return song;
}

inline Track toTrack(const cMidiEvent* events, uint16_t count) {
  Track track;
  for (uint16_t i = 0; i < count; ++i) {
    track.push_back(
        {events[i].delta, Bytes(events[i].bytes, events[i].bytes + events[i].byteCount)});
  }
  return track;
}

// The library song as plain values.
inline Song toPlain(const cMidiSong& song) {
  Song plain;
  plain.format = song.header->format;
  plain.division = song.header->division;
  for (uint16_t t = 0; t < song.header->trackCount; ++t) {
    plain.tracks.push_back(toTrack(song.tracks[t], song.counts[t]));
  }
  return plain;
}

inline SongPtr decode(const Bytes& image, const char* name = "song") {
  return SongPtr(cMidiDec(image.data(), static_cast<uint32_t>(image.size()), name));
}

// Writes the song; an empty vector when the writer fails.
inline Bytes writeFile(const cMidiSong* song) {
  uint8_t* image = nullptr;
  uint32_t size = 0;
  if (!cMidi_GetFile(song, &image, &size)) return {};
  Bytes bytes(image, image + size);
  cMem_Free(image);
  return bytes;
}

inline void append(Bytes& out, std::initializer_list<Bytes> parts) {
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
}

inline Bytes bigEndian32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// "MThd" chunk with the given fields.
inline Bytes headerChunk(uint16_t format, uint16_t trackCount, uint16_t division) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          static_cast<uint8_t>(format >> 8),
          static_cast<uint8_t>(format),
          static_cast<uint8_t>(trackCount >> 8),
          static_cast<uint8_t>(trackCount),
          static_cast<uint8_t>(division >> 8),
          static_cast<uint8_t>(division)};
}

// "MTrk" chunk holding the data, with its true length.
inline Bytes trackChunk(const Bytes& data) {
  Bytes out{'M', 'T', 'r', 'k'};
  append(out, {bigEndian32(static_cast<uint32_t>(data.size())), data});
  return out;
}

// "MTrk" chunk holding the data under a declared length of its own.
inline Bytes trackChunkDeclaring(uint32_t length, const Bytes& data) {
  Bytes out{'M', 'T', 'r', 'k'};
  append(out, {bigEndian32(length), data});
  return out;
}

inline Bytes file(uint16_t format, uint16_t division, std::initializer_list<Bytes> trackData) {
  Bytes out = headerChunk(format, static_cast<uint16_t>(trackData.size()), division);
  for (const Bytes& data : trackData) append(out, {trackChunk(data)});
  return out;
}

inline void appendVarLen(Bytes& out, uint32_t value) {
  Bytes groups{static_cast<uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0)
    groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  append(out, {groups});
}

// A three-track song laid out as sequencers save it: running status through
// long note runs (also across a meta event and after a bank select), system
// exclusive events of both kinds, controllers, pitch bend and two-byte deltas.
inline Bytes realisticFile() {
  const Bytes conductor = {0x00, 0xFF, 0x03, 0x05, 'S',  'o',  'n',  'g',  'A',  0x00,
                           0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51,
                           0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x06, 0x05, 'V',
                           'e',  'r',  's',  'e',  0x00, 0xFF, 0x2F, 0x00};
  Bytes piano = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0xB0, 0x00,
                 0x00, 0x00, 0x20, 0x00, 0x00, 0x07, 0x64, 0x00, 0xC0, 0x05};
  for (int i = 0; i < 48; ++i) {
    const uint8_t key = static_cast<uint8_t>(48 + (i * 7) % 24);
    if (i == 0) {
      append(piano, {{0x00, 0x90, key, 0x50}});
    } else {
      appendVarLen(piano, static_cast<uint32_t>(i % 5 == 0 ? 200 : 24));
      append(piano, {{key, 0x50}});
    }
    append(piano, {{0x60, key, 0x00}});
    if (i == 20) append(piano, {{0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c'}});
  }
  append(piano, {{0x00, 0xE0, 0x00, 0x40, 0x10, 0x10, 0x50, 0x10, 0x00, 0x40,
                  0x00, 0xF7, 0x03, 0xF0, 0x43, 0x12, 0x00, 0xFF, 0x2F, 0x00}});
  Bytes drums = {0x00, 0xFF, 0x20, 0x01, 0x09, 0x00, 0x99, 0x24, 0x64};
  for (int i = 0; i < 32; ++i) {
    append(drums, {{0x30, static_cast<uint8_t>(i % 2 == 0 ? 0x26 : 0x2A), 0x64, 0x00, 0x89, 0x24,
                    0x40, 0x00, 0x99, 0x24, 0x64}});
  }
  append(drums, {{0x00, 0xA9, 0x24, 0x10, 0x00, 0xD9, 0x30, 0x00, 0xFF, 0x2F, 0x00}});
  return file(1, 480, {conductor, piano, drums});
}

constexpr uint32_t decError(uint32_t kind) { return C_ERROR(cMODULE_MIDIDEC, kind); }
constexpr uint32_t midiError(uint32_t kind) { return C_ERROR(cMODULE_MIDI, kind); }

}  // namespace midi_test

// Deltas of a removed event and of the next event kept, and the delta that
// the kept event gets: their sum, held at the largest delta where it would
// pass 32 bits.
struct CarriedDelta {
  uint32_t first, second, expected;
};
inline constexpr CarriedDelta kCarriedDeltas[] = {
    {5, 7, 12},
    {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF},
    {0xFFFFFFF0, 0x20, 0xFFFFFFFF},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
};

#endif
