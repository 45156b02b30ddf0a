// Whether a message of the model starts or ends a note, inline for the
// walks over every event of a song; cMidi_IsNoteOnEvent and
// cMidi_IsNoteOffEvent answer with these. Nothing here is exported.
#ifndef SONAKIT_CMIDINOTES_H
#define SONAKIT_CMIDINOTES_H

#include "sonakit/cTypes.h"

// 9n with a velocity other than 0.
inline bool cMidiNotes_IsOn(const u8* bytes, u16 byteCount) {
  return bytes != nullptr && byteCount >= 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0;
}

// 8n, or 9n with velocity 0.
inline bool cMidiNotes_IsOff(const u8* bytes, u16 byteCount) {
  if (bytes == nullptr || byteCount == 0) return false;
  const u8 kind = bytes[0] & 0xF0;
  return kind == 0x80 || (kind == 0x90 && byteCount >= 3 && bytes[2] == 0);
}

#endif
