// Builds Standard MIDI Files through sonakit's song model and writer, and
// XMF files through its builder, for the media player's tests and benchmark.
#ifndef TESTS_MEDIAPLAYER_SONG_MAKER_H
#define TESTS_MEDIAPLAYER_SONG_MAKER_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"
#include "sonakit/cXmf.h"
#include "sonakit/cXmfBld.h"

namespace songtest {

using Bytes = std::vector<uint8_t>;

// A format-0 song of one track; events are given at absolute ticks.
class SongMaker {
 public:
  // The division is in ticks per quarter note: at 480 and 120 bpm, 480 ticks last half a second.
  explicit SongMaker(uint16_t division = 480) : division_(division) {}

  // The lambda captures by value because it runs only in Smf, long after this call has returned,
  // when the delta time is known.
  void Tempo(uint32_t tick, uint16_t bpm) {
    Add(tick, [=](cMidiEvent* e, u32 d) { return cMidi_SetTempo(e, d, bpm); });
  }
  void Program(uint32_t tick, int channel, int program) {
    Add(tick, [=](cMidiEvent* e, u32 d) {
      return cMidi_SetProgramChange(e, d, U8(channel), U8(program));
    });
  }
  // A bank select takes effect with the next program change, so for the same tick call this before
  // Program; events of equal tick keep the order of the calls.
  void Bank(uint32_t tick, int channel, int msb, int lsb) {
    Add(tick, [=](cMidiEvent* e, u32 d) { return cMidi_SetBankMSB(e, d, U8(channel), U8(msb)); });
    Add(tick, [=](cMidiEvent* e, u32 d) { return cMidi_SetBankLSB(e, d, U8(channel), U8(lsb)); });
  }
  void Controller(uint32_t tick, int channel, int controller, int value) {
    Message(tick, {U8(0xB0 | channel), U8(controller), U8(value)});
  }
  // value 0-16383, 8192 the centre
  void PitchBend(uint32_t tick, int channel, int value) {
    // Splits the 14-bit value into two 7-bit data bytes, low one first: 8192 becomes 0 and 64.
    Message(tick, {U8(0xE0 | channel), U8(value & 0x7F), U8(value >> 7)});
  }
  // Registered parameter 0, the bend range.
  void BendRange(uint32_t tick, int channel, int semitones) {
    // Controllers 101 and 100 select the parameter, and 6 then sets it, so the order matters.
    Controller(tick, channel, 101, 0);
    Controller(tick, channel, 100, 0);
    Controller(tick, channel, 6, semitones);
  }
  void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity = 100) {
    Add(tick, [=](cMidiEvent* e, u32 d) {
      return cMidi_SetNoteOn(e, d, U8(channel), U8(key), U8(velocity));
    });
    // When one note ends on the tick where the same key starts again, add the earlier note first.
    // Its note-off then precedes the new note-on instead of cutting it short.
    Add(tick + length,
        [=](cMidiEvent* e, u32 d) { return cMidi_SetNoteOff(e, d, U8(channel), U8(key), 0); });
  }
  void End(uint32_t tick) { end_ = tick; }

  Bytes Smf() const {
    // Sorts a copy, so the song can be extended and written again. The sort must be stable, since
    // Bank and BendRange rely on call order within a tick.
    std::vector<Item> items = items_;
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.tick < b.tick; });
    cMidiSong* song = cMidi_New();
    song->header = cMidi_NewHeader();
    song->header->format = 0;
    song->header->trackCount = 1;
    song->header->division = division_;
    song->counts = cMidi_NewCount(1);
    song->tracks = cMidi_NewEvents(1);
    uint32_t previous = 0;
    for (const Item& item : items) {
      // Files store the distance from the previous event: ticks 0, 480 and 960 are written as 0,
      // 480 and 480.
      Append(song, item.tick - previous, item);
      previous = item.tick;
    }
    // An end before the last event is moved up to it; otherwise the unsigned subtraction would
    // wrap to a huge delta.
    Append(song, std::max(end_, previous) - previous,
           [](cMidiEvent* e, u32 d) { return cMidi_SetEndOfTrack(e, d); });
    u8* image = nullptr;
    u32 size = 0;
    cMidi_GetFile(song, &image, &size);
    // The image is copied out because its buffer must go back through cMem_Free.
    Bytes bytes(image, image + size);
    cMem_Free(image);
    cMidi_Delete(song);
    return bytes;
  }

 private:
  using Maker = std::function<cBool(cMidiEvent*, u32)>;
  // A message made by sonakit's event builder, or given as its bytes.
  struct Item {
    uint32_t tick;
    // Empty for a message given as bytes; Append uses that to choose between the two forms.
    Maker make;
    Bytes bytes;
  };

  static u8 U8(int value) { return static_cast<u8>(value); }
  void Add(uint32_t tick, Maker make) { items_.push_back({tick, std::move(make), {}}); }
  void Message(uint32_t tick, Bytes bytes) { items_.push_back({tick, nullptr, std::move(bytes)}); }
  static void Append(cMidiSong* song, uint32_t delta, const Maker& make) {
    cMidi_AddEvent(&song->tracks[0], &song->counts[0]);
    // Indexes the track only after the call above, which is given the addresses of both the track
    // pointer and the count and leaves the new event last.
    make(&song->tracks[0][song->counts[0] - 1], delta);
  }
  static void Append(cMidiSong* song, uint32_t delta, const Item& item) {
    if (item.make) {
      Append(song, delta, item.make);
    } else {
      cMidi_AppendEvent(&song->tracks[0], &song->counts[0], delta,
                        static_cast<u16>(item.bytes.size()), item.bytes.data());
    }
  }

  uint16_t division_;
  uint32_t end_ = 0;
  std::vector<Item> items_;
};

enum class XmfKind { kXmf1, kMobileXmf };

// An XMF file of the song and the collection, as the builder makes it with
// its default parameters; empty when the build fails.
inline Bytes BuildXmf(XmfKind kind, const Bytes& smf, const Bytes& dls) {
  // The builder takes the collection before the song, the reverse of this function's own
  // parameters.
  cXmfFile* xmf = kind == XmfKind::kXmf1
                      ? cXmfBld_Build_DefaultXmf1(dls.data(), static_cast<u32>(dls.size()),
                                                  smf.data(), static_cast<u32>(smf.size()))
                      : cXmfBld_Build_DefaultXmf2(dls.data(), static_cast<u32>(dls.size()),
                                                  smf.data(), static_cast<u32>(smf.size()));
  if (xmf == nullptr) return {};
  u8* image = nullptr;
  u32 size = 0;
  Bytes bytes;
  // If writing fails, the result stays empty, and the image and the file object are still released
  // below.
  if (cXmf_GetFile(xmf, &image, &size)) bytes.assign(image, image + size);
  cMem_Free(image);
  cXmf_Delete(xmf);
  return bytes;
}

}  // namespace songtest

#endif
