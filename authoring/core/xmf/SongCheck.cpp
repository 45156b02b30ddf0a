#include "xmf/SongCheck.h"

#include <sonakit/cMidiDec.h>

namespace {

constexpr u8 kStatusBit = 0x80;

// The message's bytes after its first, which the lead and the rest hold in
// turn.
u8 ByteAfterFirst(const cMidiDecEvent& event, u32 i) {
  const u32 inLead = event.leadCount - 1u;
  return i < inLead ? event.lead[1 + i] : event.rest[i - inLead];
}

// Keeps the first channel message that holds a data byte with the status
// bit set.
void FindFirstFault(void* context, const cMidiDecEvent* event) {
  auto* first = static_cast<std::optional<SongFault>*>(context);
  if (first->has_value() || event->leadCount == 0 ||
      cMidiDec_GetMessageType(event->lead[0]) != cMIDIDEC_CHANNEL) {
    return;
  }
  const u32 dataBytes = event->leadCount - 1u + event->restCount;
  for (u32 i = 0; i < dataBytes; ++i) {
    const u8 byte = ByteAfterFirst(*event, i);
    if ((byte & kStatusBit) != 0) {
      *first = SongFault{event->track + 1u, event->index + 1u, byte};
      return;
    }
  }
}

}  // namespace

// The song is walked as the library's reader reads it, without keeping its
// events.
std::optional<SongFault> FindSongFault(const u8* image, u32 size) {
  std::optional<SongFault> first;
  if (!cMidiDec_Walk(image, size, FindFirstFault, &first)) return std::nullopt;
  return first;
}

CheckedSong ReadCheckedSong(const u8* image, u32 size) {
  cMidiDecFault fault{};
  CheckedSong checked;
  checked.song.reset(cMidiDec_NotingFault(image, size, nullptr, &fault));
  if (fault.found != 0)
    checked.fault = SongFault{fault.track + 1u, fault.index + 1u, fault.dataByte};
  return checked;
}
