// Reads arbitrary bytes as a Standard MIDI File. Whatever decodes must be a
// sound song: it writes, the written file decodes to the same events, and
// the decoded file writes again into the same bytes. A walk over the bytes
// takes what the reader takes and meets the events the reader stores. The
// SP-MIDI conversion written over the song writes what a converted copy
// writes, and the Mobile XMF builder takes the bytes without harm.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"
#include "sonakit/cMidiDec.h"
#include "sonakit/cMidiToSpm.h"
#include "sonakit/cXmf.h"
#include "sonakit/cXmfBld.h"

namespace {

bool sameEvents(const cMidiSong& a, const cMidiSong& b) {
  if (a.header->trackCount != b.header->trackCount) return false;
  for (u16 t = 0; t < a.header->trackCount; ++t) {
    if (a.counts[t] != b.counts[t]) return false;
    for (u16 i = 0; i < a.counts[t]; ++i) {
      const cMidiEvent& x = a.tracks[t][i];
      const cMidiEvent& y = b.tracks[t][i];
      if (x.delta != y.delta || x.byteCount != y.byteCount ||
          std::memcmp(x.bytes, y.bytes, x.byteCount) != 0) {
        return false;
      }
    }
  }
  return true;
}

void checkRewrite(const cMidiSong& song) {
  u8* image = nullptr;
  u32 size = 0;
  if (!cMidi_GetFile(&song, &image, &size)) __builtin_trap();
  cMidiSong* again = cMidiDec(image, size, nullptr);
  if (again == nullptr || !sameEvents(song, *again)) __builtin_trap();
  u8* second = nullptr;
  u32 secondSize = 0;
  if (!cMidi_GetFile(again, &second, &secondSize)) __builtin_trap();
  if (secondSize != size || std::memcmp(second, image, size) != 0) __builtin_trap();
  cMem_Free(second);
  cMidi_Delete(again);
  cMem_Free(image);
}

// The events a walk meets, held against a decoded song (or none).
struct WalkCheck {
  const cMidiSong* song;
  u32 visited = 0;
};

void checkVisit(void* context, const cMidiDecEvent* event) {
  auto* check = static_cast<WalkCheck*>(context);
  ++check->visited;
  const cMidiSong* song = check->song;
  if (song == nullptr) return;
  if (event->track >= song->header->trackCount || event->index >= song->counts[event->track]) {
    __builtin_trap();
  }
  const cMidiEvent& stored = song->tracks[event->track][event->index];
  if (stored.delta != event->delta || stored.byteCount != event->leadCount + event->restCount ||
      std::memcmp(stored.bytes, event->lead, event->leadCount) != 0 ||
      std::memcmp(stored.bytes + event->leadCount, event->rest, event->restCount) != 0) {
    __builtin_trap();
  }
}

void checkWalk(const uint8_t* data, size_t size, const cMidiSong* song) {
  WalkCheck check{song};
  const bool read = cMidiDec_Walk(data, static_cast<u32>(size), checkVisit, &check) != 0;
  if (read != (song != nullptr)) __builtin_trap();
  if (song == nullptr) return;
  u32 events = 0;
  for (u16 t = 0; t < song->header->trackCount; ++t) events += song->counts[t];
  if (check.visited != events) __builtin_trap();
}

// The song's file, or an empty one when it does not write.
struct Written {
  u8* image = nullptr;
  u32 size = 0;
  explicit Written(const cMidiSong* song) {
    if (song != nullptr && !cMidi_GetFile(song, &image, &size)) image = nullptr;
  }
  ~Written() { cMem_Free(image); }
  bool operator==(const Written& other) const {
    return size == other.size && (size == 0 || std::memcmp(image, other.image, size) == 0);
  }
};

void checkSpMidi(const uint8_t* data, size_t size) {
  cMidiSong* applied = cMidiDec(data, static_cast<u32>(size), "fuzz");
  if (applied == nullptr) return;
  cMidiSong* converted = cMidiToSpm_Convert(applied, 0, 2);
  const bool inPlace = cMidiToSpm_Apply(&applied, 0, 2) != 0;
  if (inPlace != (converted != nullptr)) __builtin_trap();
  if (inPlace && !(Written(applied) == Written(converted))) __builtin_trap();
  cMidi_Delete(converted);
  cMidi_Delete(applied);
}

void checkBuild(const uint8_t* data, size_t size) {
  cXmfFile* file = cXmfBld_Build_DefaultXmf2(nullptr, 0, data, static_cast<u32>(size));
  if (file == nullptr) return;
  u8* image = nullptr;
  u32 length = 0;
  if (!cXmf_GetFile(file, &image, &length) || !cXmfBld_CheckXmfAlignment(image, length)) {
    __builtin_trap();
  }
  cXmf_FreeFile(image);
  cXmf_Delete(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  cMidiSong* song = cMidiDec(data, static_cast<u32>(size), "fuzz");
  if (song != nullptr) checkRewrite(*song);
  checkWalk(data, size, song);
  cMidi_Delete(song);
  checkSpMidi(data, size);
  checkBuild(data, size);
  return 0;
}
