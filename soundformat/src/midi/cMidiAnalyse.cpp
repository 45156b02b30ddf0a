#include "sonakit/cMidiAnalyse.h"

#include "base/cInternal.h"
#include "midi/cMidiMerge.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidiToMidi.h"

namespace {

// The patch in force while a track is walked. Bank selects wait for the
// next program change, which takes them together with its program.
struct PatchState {
  cMidiPatch patch = {0, cMIDIANALYSE_DEFAULT_BANK_LSB, cMIDIANALYSE_DEFAULT_BANK_MSB};
  cMidiPatch selected = patch;  // the bank the next program change takes
  bool programChanged = false;

  // Follows the event; true when it is a program change.
  bool Follow(const cMidiEvent& event) {
    if (cMidi_IsBankSelectLSB(event.bytes, event.byteCount)) {
      selected.bankLsb = event.bytes[2];
    } else if (cMidi_IsBankSelectMSB(event.bytes, event.byteCount)) {
      selected.bankMsb = event.bytes[2];
    } else if (cMidi_IsProgramChange(event.bytes, event.byteCount)) {
      patch = selected;
      patch.program = cMidi_GetProgramChange(event.bytes, event.byteCount);
      programChanged = true;
      return true;
    }
    return false;
  }
};

// Walks the tracks and lists their patches into patches (when not NULL);
// returns how many there are.
u32 ListPatches(const cMidiSong* song, cMidiPatch* patches) {
  u32 count = 0;
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    PatchState state;
    bool defaultListed = false;
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      bool listed = state.Follow(event);
      if (!state.programChanged && !defaultListed &&
          cMidi_IsNoteOnEvent(event.bytes, event.byteCount)) {
        listed = defaultListed = true;
      }
      if (listed && patches != nullptr) patches[count] = state.patch;
      if (listed) ++count;
    }
  }
  return count;
}

bool SamePatch(const cMidiPatch& a, const cMidiPatch& b) {
  return a.program == b.program && a.bankLsb == b.bankLsb && a.bankMsb == b.bankMsb;
}

bool PlaysInRange(const cMidiSong* song, const cMidiPatch& patch, s32 lowest, s32 highest) {
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    PatchState state;
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      if (state.Follow(event) || !cMidi_IsNoteOnEvent(event.bytes, event.byteCount)) continue;
      const s32 key = event.bytes[1];
      if (SamePatch(state.patch, patch) && key >= lowest && key <= highest) return true;
    }
  }
  return false;
}

using Predicate = cBool (*)(const u8*, u16);

const cMidiEvent* FindCue(const cMidiSong* song, Predicate isCue) {
  if (!cMidiMerge_HasTracks(song)) return nullptr;
  const cMidiEvent* found = nullptr;
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      if (isCue(event.bytes, event.byteCount)) {
        found = &event;
        break;
      }
    }
  }
  return found;
}

}  // namespace

SONAKIT_API void cMidiAnalyse_GetPatch(const cMidiSong* song, cMidiPatch** patches, u32* count) {
  *patches = nullptr;
  *count = 0;
  cMidiSong* split = cMidiToMidi_FormatConvert(song, 1);
  if (split == nullptr) return;
  const u32 listed = ListPatches(split, nullptr);
  if (listed > 0) {
    *patches = static_cast<cMidiPatch*>(cMem_Calloc(listed, sizeof(cMidiPatch)));
    if (*patches != nullptr) *count = ListPatches(split, *patches);
  }
  cMidi_Delete(split);
}

SONAKIT_API cBool cMidiAnalyse_IsRangeUsed(const cMidiSong* song, cMidiPatch patch, s32 lowest,
                                           s32 highest) {
  if (cMidiMerge_HasTracks(song) && song->header->format == 1) {
    return PlaysInRange(song, patch, lowest, highest);
  }
  // The answer leaves the error word as it was, even when the song cannot be
  // converted.
  const u32 errorWord = cError_GetLastError();
  cMidiSong* split = cMidiToMidi_FormatConvert(song, 1);
  const bool used = split != nullptr && PlaysInRange(split, patch, lowest, highest);
  cMidi_Delete(split);
  cError_SetError(errorWord);
  return used;
}

SONAKIT_API const cMidiEvent* cMidiAnalyse_CueStart(const cMidiSong* song) {
  return FindCue(song, cMidi_IsCuePointStart);
}

SONAKIT_API const cMidiEvent* cMidiAnalyse_CueStop(const cMidiSong* song) {
  return FindCue(song, cMidi_IsCuePointStop);
}

SONAKIT_API const cMidiEvent* cMidiAnalyse_MFiCueStart(const cMidiSong* song) {
  return FindCue(song, cMidi_IsMFiCuePointStart);
}

SONAKIT_API const cMidiEvent* cMidiAnalyse_MFiCueStop(const cMidiSong* song) {
  return FindCue(song, cMidi_IsMFiCuePointStop);
}
