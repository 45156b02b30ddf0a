// Sound files for the XMF tool tests, made here from plain descriptions:
// Standard MIDI Files, DLS collections (written as RIFF bytes, then put in
// the library's own canonical form), NRV sample files; and the notes a song
// plays, for comparing songs that went through a conversion.
#ifndef MELVANE_TESTS_SOUNDFIXTURES_H
#define MELVANE_TESTS_SOUNDFIXTURES_H

#include <sonakit/cDls.h>
#include <sonakit/cDlsArt.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cMem.h>
#include <sonakit/cMidi.h>
#include <sonakit/cMidiDec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline void Le16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Le32(Bytes& out, uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}
inline void Be16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void Be32(Bytes& out, uint32_t v) {
  Be16(out, v >> 16);
  Be16(out, v & 0xFFFF);
}
inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
inline void Tag(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

inline Bytes Chunk(const char* id, const Bytes& data) {
  Bytes out;
  Tag(out, id);
  Le32(out, uint32_t(data.size()));
  Append(out, data);
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

inline Bytes List(const char* listId, const char* type, const std::vector<Bytes>& items) {
  Bytes body;
  Tag(body, type);
  for (const Bytes& item : items) Append(body, item);
  Bytes out;
  Tag(out, listId);
  Le32(out, uint32_t(body.size()));
  Append(out, body);
  return out;
}

// ---- Standard MIDI Files ---------------------------------------------------

// One track of a format 1 song: a program change, then its keys one after
// the other, each held `ticks` ticks.
struct Part {
  uint8_t channel = 0;
  uint8_t program = 0;
  std::vector<uint8_t> keys;
  uint32_t ticks = 96;
};

inline void VarLen(Bytes& out, uint32_t value) {
  Bytes groups{uint8_t(value & 0x7F)};
  while ((value >>= 7) != 0) groups.insert(groups.begin(), uint8_t(0x80 | (value & 0x7F)));
  Append(out, groups);
}

inline Bytes SongFile(const std::vector<Part>& parts) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  Be16(out, uint32_t(parts.size()));
  Be16(out, 96);
  for (const Part& part : parts) {
    Bytes track{0, uint8_t(0xC0 | part.channel), part.program};
    for (const uint8_t key : part.keys) {
      Append(track, {0, uint8_t(0x90 | part.channel), key, 100});
      VarLen(track, part.ticks);
      Append(track, {uint8_t(0x80 | part.channel), key, 0});
    }
    Append(track, {0, 0xFF, 0x2F, 0});
    Tag(out, "MTrk");
    Be32(out, uint32_t(track.size()));
    Append(out, track);
  }
  return out;
}

// A song of about `bytes` bytes on 16 channels.
inline Bytes LargeSong(size_t bytes) {
  std::vector<Part> parts;
  const size_t notesPerPart = bytes / 16 / 9 + 1;
  for (uint8_t channel = 0; channel < 16; ++channel) {
    Part part{channel, uint8_t(channel % 2), {}, 200};
    for (size_t i = 0; i < notesPerPart; ++i) part.keys.push_back(uint8_t(36 + (i * 7) % 48));
    parts.push_back(part);
  }
  return SongFile(parts);
}

// A played note: when (absolute tick), where and how.
using PlayedNote = std::tuple<uint32_t, uint8_t, uint8_t, uint8_t>;

// The notes a song plays, in order of time; empty when it cannot be read.
inline std::vector<PlayedNote> NotesOf(const Bytes& smf) {
  std::vector<PlayedNote> notes;
  cMidiSong* song = cMidiDec(smf.data(), uint32_t(smf.size()), "notes");
  if (song == nullptr) return notes;
  for (uint16_t t = 0; t < song->header->trackCount; ++t) {
    uint32_t tick = 0;
    for (uint16_t i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      tick += event.delta;
      if (event.byteCount == 3 && (event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] != 0) {
        notes.emplace_back(tick, event.bytes[0] & 0x0F, event.bytes[1], event.bytes[2]);
      }
    }
  }
  cMidi_Delete(song);
  std::sort(notes.begin(), notes.end());
  return notes;
}

// ---- DLS collections -------------------------------------------------------

struct Wave {
  uint32_t frames = 200;
  bool releaseLoop = false;  // its own wave sample holds a loop of type 1
};

struct Region {
  uint16_t keyLow = 0;
  uint16_t keyHigh = 127;
  uint32_t wave = 0;
};

struct Instrument {
  uint8_t program = 0;
  std::vector<Region> regions;
  // Mod LFO to Gain at 12 dB, above the Tesk 4.4 player's 6 dB.
  bool loudTremolo = false;
  uint32_t bank = 0;  // the header's bank word: MSB << 8 | LSB, kDrumKit for a kit
};

constexpr uint32_t kDrumKit = 0x80000000;

struct Collection {
  std::vector<Instrument> instruments;
  std::vector<Wave> waves;
};

inline Bytes ArticulationChunk(uint32_t templateId, double value) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(templateId);
  Bytes data;
  Le32(data, 8);
  Le32(data, 1);
  Le16(data, info->source);
  Le16(data, info->control);
  Le16(data, info->destination);
  Le16(data, cDlsArt_GetusTransform(info));
  Le32(data, uint32_t(cDlsArt_GetScale(value, templateId)));
  return Chunk("art1", data);
}

inline Bytes InstrumentList(const Instrument& instrument) {
  Bytes insh;
  Le32(insh, uint32_t(instrument.regions.size()));
  Le32(insh, instrument.bank);
  Le32(insh, instrument.program);
  std::vector<Bytes> regions;
  for (const Region& region : instrument.regions) {
    Bytes rgnh, wlnk;
    for (uint32_t v : {uint32_t(region.keyLow), uint32_t(region.keyHigh), 0u, 127u, 0u, 0u}) {
      Le16(rgnh, v);
    }
    Le32(wlnk, 0);
    Le32(wlnk, 1);
    Le32(wlnk, region.wave);
    regions.push_back(List("LIST", "rgn ", {Chunk("rgnh", rgnh), Chunk("wlnk", wlnk)}));
  }
  std::vector<Bytes> items{Chunk("insh", insh), List("LIST", "lrgn", regions)};
  if (instrument.loudTremolo) {
    items.push_back(List("LIST", "lart", {ArticulationChunk(35, 12.0)}));
  }
  return List("LIST", "ins ", items);
}

inline Bytes WaveList(const Wave& wave, uint32_t index) {
  Bytes fmt;
  for (uint32_t v : {1u, 1u}) Le16(fmt, v);
  Le32(fmt, 22050);
  Le32(fmt, 44100);
  Le16(fmt, 2);
  Le16(fmt, 16);
  Bytes data;
  for (uint32_t i = 0; i < wave.frames; ++i) Le16(data, (i * 37 + index * 1000) & 0xFFFF);
  std::vector<Bytes> items{Chunk("fmt ", fmt)};
  if (wave.releaseLoop) {
    Bytes wsmp;
    Le32(wsmp, 20);
    Le16(wsmp, 60);
    Le16(wsmp, 0);
    Le32(wsmp, 0);
    Le32(wsmp, 0);
    Le32(wsmp, 1);
    for (uint32_t v : {16u, 1u, 0u, wave.frames / 2}) Le32(wsmp, v);
    items.push_back(Chunk("wsmp", wsmp));
  }
  items.push_back(Chunk("data", data));
  return List("LIST", "wave", items);
}

// The collection as the library writes it, so that a library round trip of
// it gives the same bytes.
inline Bytes DlsFile(const Collection& collection) {
  std::vector<Bytes> instruments, waves;
  for (const Instrument& instrument : collection.instruments) {
    instruments.push_back(InstrumentList(instrument));
  }
  for (size_t i = 0; i < collection.waves.size(); ++i) {
    waves.push_back(WaveList(collection.waves[i], uint32_t(i)));
  }
  Bytes colh, ptbl;
  Le32(colh, uint32_t(collection.instruments.size()));
  Le32(ptbl, 8);
  Le32(ptbl, uint32_t(waves.size()));
  // Each wave's offset from the first byte after the pool's list type.
  uint32_t offset = 0;
  for (const Bytes& wave : waves) {
    Le32(ptbl, offset);
    offset += uint32_t(wave.size());
  }
  const Bytes raw = List("RIFF", "DLS ",
                         {Chunk("colh", colh), List("LIST", "lins", instruments),
                          Chunk("ptbl", ptbl), List("LIST", "wvpl", waves)});
  cDlsRoot* root = cDlsDec(raw.data(), uint32_t(raw.size()), 0, nullptr);
  uint8_t* image = nullptr;
  uint32_t size = 0;
  if (root == nullptr || !cDls_GetFile(root, &image, &size, nullptr)) {
    cDls_Delete(root);
    return {};
  }
  Bytes canonical(image, image + size);
  cMem_Free(image);
  cDls_Delete(root);
  return canonical;
}

// Two instruments (programs 0 and 1), each on a wave of its own.
inline Collection TwoInstruments() {
  return {{{0, {{0, 127, 0}}, false}, {1, {{0, 127, 1}}, false}}, {{300}, {400}}};
}

// What the Tesk 4.4 player does not take, all at once: a long wave,
// overlapping regions, a release loop and a tremolo beyond its range.
inline Collection BeyondTesk() {
  return {{{0, {{0, 80, 0}, {60, 127, 1}}, true}}, {{16375}, {300, true}}};
}

// The collection after a library pass: decoded, changed by `step`,
// written again.
template <typename Step>
Bytes Rewritten(const Bytes& dls, Step step) {
  cDlsRoot* root = cDlsDec(dls.data(), uint32_t(dls.size()), 0, nullptr);
  if (root == nullptr) return {};
  step(root);
  uint8_t* image = nullptr;
  uint32_t size = 0;
  Bytes out;
  if (cDls_GetFile(root, &image, &size, nullptr)) out.assign(image, image + size);
  cMem_Free(image);
  cDls_Delete(root);
  return out;
}

// ---- NRV sample files ------------------------------------------------------

// A usable 8-bit mono NRV file of 100 samples at 22050 Hz, unity note 60.
inline Bytes NrvFile() {
  Bytes out{0, 0, 0};
  Be16(out, 1);
  Be32(out, 22050);
  Be16(out, 8);
  Be16(out, 100);
  out.insert(out.end(), 100, 0x10);
  Be16(out, 0x8000);
  Be16(out, 10);
  Be16(out, 80);
  const uint32_t tuning =
      uint32_t(std::llround(22050 * 1048576.0 * std::pow(2.0, 69.0 / 12.0) / 44100.0));
  Be16(out, tuning & 0xFFFF);
  Be16(out, tuning >> 16);
  Bytes parameters(32, 0);
  parameters[0] = 0xFF;
  parameters[1] = 0xC0;
  Append(out, parameters);
  return out;
}

// ---- Files -----------------------------------------------------------------

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fixtures

#endif  // MELVANE_TESTS_SOUNDFIXTURES_H
