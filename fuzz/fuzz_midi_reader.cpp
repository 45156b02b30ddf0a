// Reads arbitrary bytes as a Standard MIDI File. Whatever decodes must be a
// sound song: it writes, the written file decodes to the same events, and
// the decoded file writes again into the same bytes. A walk over the bytes
// takes what the reader takes and meets the events the reader stores; the
// reading that notes faults stores the same song and notes the first fault
// the walk finds: a delta or a length longer than four bytes, or a channel
// message with a status bit in its data. The SP-MIDI conversion written
// over the song writes what a converted copy writes, and the Mobile XMF
// builder takes the bytes without harm, building the same file from a song
// read before.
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
  cMidiDecFault fault{};
};

// The bytes of the variable-length quantity that starts the bytes.
u32 quantityBytes(const u8* bytes, u32 count) {
  u32 n = 0;
  while (n < count && (bytes[n++] & 0x80) != 0) {
  }
  return n;
}

// The event's fault, found again from what the walk hands over.
cMidiDecFault faultOf(const cMidiDecEvent& event) {
  cMidiDecFault fault{cMIDIDEC_FAULT_NONE, event.track, event.index, event.lead[0], 0, 0};
  const bool channel = cMidiDec_GetMessageType(event.lead[0]) == cMIDIDEC_CHANNEL;
  const u32 lengthBytes = channel ? 0 : quantityBytes(event.rest, event.restCount);
  if (event.deltaBytes > cMIDIDEC_LONGEST_QUANTITY) {
    fault.kind = cMIDIDEC_FAULT_LONG_DELTA;
    fault.quantityBytes = event.deltaBytes;
  } else if (event.carriedStatus) {
    fault.kind = cMIDIDEC_FAULT_CARRIED_STATUS;
  } else if (lengthBytes > cMIDIDEC_LONGEST_QUANTITY) {
    fault.kind = cMIDIDEC_FAULT_LONG_LENGTH;
    fault.quantityBytes = lengthBytes;
  }
  for (u32 i = 0; channel && i < event.restCount && fault.kind == cMIDIDEC_FAULT_NONE; ++i) {
    if ((event.rest[i] & 0x80) != 0) {
      fault.kind = cMIDIDEC_FAULT_DATA_BYTE;
      fault.dataByte = event.rest[i];
    }
  }
  return fault;
}

void noteFault(cMidiDecFault* fault, const cMidiDecEvent& event) {
  if (fault->kind != cMIDIDEC_FAULT_NONE) return;
  const cMidiDecFault found = faultOf(event);
  if (found.kind != cMIDIDEC_FAULT_NONE) *fault = found;
}

void checkVisit(void* context, const cMidiDecEvent* event) {
  auto* check = static_cast<WalkCheck*>(context);
  ++check->visited;
  noteFault(&check->fault, *event);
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
  cMidiDecFault fault{};
  cMidiSong* noting = cMidiDec_NotingFault(data, static_cast<u32>(size), nullptr, &fault);
  if (noting == nullptr || !sameEvents(*song, *noting)) __builtin_trap();
  if (fault.kind != check.fault.kind || fault.track != check.fault.track ||
      fault.index != check.fault.index || fault.status != check.fault.status ||
      fault.dataByte != check.fault.dataByte || fault.quantityBytes != check.fault.quantityBytes) {
    __builtin_trap();
  }
  cMidi_Delete(noting);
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

// Writes the model's file, if there is a model, and deletes the model.
void writeModel(cXmfFile* file, Written* out) {
  if (file != nullptr && !cXmf_GetFile(file, &out->image, &out->size)) __builtin_trap();
  cXmf_Delete(file);
}

void checkBuild(const uint8_t* data, size_t size) {
  const auto length = static_cast<u32>(size);
  Written fromImage(nullptr);
  writeModel(cXmfBld_Build_DefaultXmf2(nullptr, 0, data, length), &fromImage);
  if (fromImage.image != nullptr && !cXmfBld_CheckXmfAlignment(fromImage.image, fromImage.size)) {
    __builtin_trap();
  }
  cMidiSong* song = cMidiDec_NotingFault(data, length, nullptr, nullptr);
  Written fromSong(nullptr);
  writeModel(cXmfBld_BuildSong_Xmf2(nullptr, 0, data, length, song, cXmfBld_GetDefaultParamXmf2()),
             &fromSong);
  if (!(fromSong == fromImage)) __builtin_trap();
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
