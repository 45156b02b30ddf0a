#include "sonakit/cMidiCRC.h"

#include "base/cInternal.h"
#include "midi/cMidiMerge.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// The first track's events start after the 14-byte header chunk and the
// track's id and length.
constexpr u32 kFirstTrackData = 22;

cBool Fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_MIDICRC, kind));
  return 0;
}

}  // namespace

SONAKIT_API cBool cMidiCRC(cMidiSong* song) {
  if (!cMidiMerge_HasTracks(song) || song->counts[0] == 0) return Fail(cMIDICRC_KIND_BAD_SONG);
  u8* image = nullptr;
  u32 size = 0;
  if (!cMidi_GetFile(song, &image, &size)) return Fail(cKIND_NO_MEMORY);
  const u32 crc = cCrc_Compute(image + kFirstTrackData, size - kFirstTrackData);
  cMem_Free(image);

  const u8 message[] = {0xFF,
                        0x02,
                        0x04,
                        static_cast<u8>(crc >> 24),
                        static_cast<u8>(crc >> 16),
                        static_cast<u8>(crc >> 8),
                        static_cast<u8>(crc)};
  auto* bytes = static_cast<u8*>(cMem_Alloc(sizeof message));
  if (bytes == nullptr) return Fail(cKIND_NO_MEMORY);
  for (u32 i = 0; i < sizeof message; ++i) bytes[i] = message[i];
  cMidiEvent* event = cMidi_InsertEvent(&song->tracks[0], &song->counts[0], 0);
  if (event == nullptr) {
    cMem_Free(bytes);
    return Fail(cMIDICRC_KIND_BAD_SONG);
  }
  *event = {0, sizeof message, bytes};
  return 1;
}
