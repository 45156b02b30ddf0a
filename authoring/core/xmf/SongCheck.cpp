#include "xmf/SongCheck.h"

#include <sonakit/cMidiDec.h>

#include "files/LibraryDelete.h"

namespace {

constexpr u8 kStatusBit = 0x80;

bool IsChannelMessage(const cMidiEvent& event) {
  return event.byteCount > 0 && event.bytes != nullptr &&
         cMidiDec_GetMessageType(event.bytes[0]) == cMIDIDEC_CHANNEL;
}

// The first data byte of a channel message that has the status bit set.
std::optional<u8> BadDataByte(const cMidiEvent& event) {
  if (!IsChannelMessage(event)) return std::nullopt;
  for (u16 i = 1; i < event.byteCount; ++i) {
    if ((event.bytes[i] & kStatusBit) != 0) return event.bytes[i];
  }
  return std::nullopt;
}

}  // namespace

std::optional<SongFault> FindSongFault(const u8* image, u32 size) {
  const LibraryPtr<cMidiSong> song(cMidiDec(image, size, nullptr));
  if (song == nullptr || song->header == nullptr) return std::nullopt;
  for (u16 track = 0; track < song->header->trackCount; ++track) {
    const cMidiEvent* events = song->tracks[track];
    for (u16 event = 0; events != nullptr && event < song->counts[track]; ++event) {
      if (const std::optional<u8> bad = BadDataByte(events[event])) {
        return SongFault{track + 1u, event + 1u, *bad};
      }
    }
  }
  return std::nullopt;
}
