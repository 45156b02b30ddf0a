/*
 * Works out how many milliseconds pass before each event of a MIDI song and finds the event of a
 * track at a given time. cMidiTime_GetTime checks the song, makes a zeroed record, walks all
 * tracks merged by tick under one shared tempo, then sums each track's times. The lookup reads
 * that record alone and needs no song. The caller owns the record and releases it with
 * cMidiTime_Delete.
 */
#include "sonakit/cMidiTime.h"

#include <cstdint>

#include "base/cInternal.h"
#include "midi/cMidiMerge.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kStartTempo = 120;
constexpr uint64_t kMillisecondsPerMinute = 60000;
constexpr uint64_t kLongest = 0xFFFFFFFFu;

cMidiTimeInfo* Fail(u32 code, cMidiTimeInfo* partial) {
  cMidiTime_Delete(partial);
  cError_SetError(code);
  return nullptr;
}

u32 Held(uint64_t value) { return static_cast<u32>(value > kLongest ? kLongest : value); }

// The record's arrays for the song; the failing allocation's error code, or
// 0 when all were made.
u32 MakeArrays(const cMidiSong* song, cMidiTimeInfo* timing) {
  const u16 trackCount = song->header->trackCount;
  // Set before any array is made, because cMidiTime_Delete goes by this count when it frees a
  // half-made record.
  timing->trackCount = trackCount;
  timing->counts = static_cast<u16*>(cMem_Calloc(trackCount, sizeof(u16)));
  timing->times = static_cast<u32**>(cMem_Calloc(trackCount, sizeof(u32*)));
  timing->durations = static_cast<u32*>(cMem_Calloc(trackCount, sizeof(u32)));
  if (timing->counts == nullptr || timing->times == nullptr || timing->durations == nullptr) {
    return C_ERROR(cMODULE_MIDITIME, cKIND_NO_MEMORY);
  }
  for (u16 t = 0; t < trackCount; ++t) {
    if (song->counts[t] == 0) continue;
    timing->times[t] = static_cast<u32*>(cMem_Calloc(song->counts[t], sizeof(u32)));
    if (timing->times[t] == nullptr) return C_ERROR(cMODULE_MIDI, cKIND_NO_MEMORY);
    timing->counts[t] = song->counts[t];
  }
  return 0;
}

// Each event's delta in milliseconds at the tempo in force when it is
// reached; an end-of-track event ends its track.
bool TimeEvents(const cMidiSong* song, cMidiTimeInfo* timing) {
  cMidiMerge merge;
  if (!merge.Start(song, true)) return false;
  const uint64_t division = song->header->division;
  u32 tempo = kStartTempo;
  cMidiMergeItem item;
  while (merge.Next(&item)) {
    const cMidiEvent& event = *item.event;
    // At 120 beats per minute and division 480, a delta of 480 gives 480 * 60000 / (120 * 480) =
    // 500 ms; fractions are dropped. Events behind an end-of-track are not visited and keep the 0
    // of their zeroed array.
    timing->times[item.track][item.index] =
        Held(event.delta * kMillisecondsPerMinute / (uint64_t{tempo} * division));
    // Read after the event is timed, so a tempo event's own delta still runs at the old tempo.
    if (cMidi_IsTempoEvent(event.bytes, event.byteCount)) {
      const u32 beatsPerMinute = cMidi_GetTempo(event.bytes, event.byteCount);
      // A tempo of 0 would make the next division one by zero, so the start tempo takes its place.
      tempo = beatsPerMinute == 0 ? kStartTempo : beatsPerMinute;
    }
  }
  return true;
}

void SumDurations(cMidiTimeInfo* timing) {
  timing->longest = 0;
  for (u16 t = 0; t < timing->trackCount; ++t) {
    uint64_t sum = 0;
    for (u16 i = 0; i < timing->counts[t]; ++i) sum += timing->times[t][i];
    timing->durations[t] = Held(sum);
    if (timing->durations[t] > timing->longest) timing->longest = timing->durations[t];
  }
}

}  // namespace

SONAKIT_API cMidiTimeInfo* cMidiTime_New(void) {
  auto* timing = static_cast<cMidiTimeInfo*>(cMem_Calloc(1, sizeof(cMidiTimeInfo)));
  if (timing == nullptr) cError_SetError(C_ERROR(cMODULE_MIDITIME, cKIND_NO_MEMORY));
  return timing;
}

SONAKIT_API void cMidiTime_Delete(cMidiTimeInfo* timing) {
  if (timing == nullptr) return;
  if (timing->times != nullptr) {
    for (u16 t = 0; t < timing->trackCount; ++t) cMem_Free(timing->times[t]);
  }
  cMem_Free(timing->times);
  cMem_Free(timing->counts);
  cMem_Free(timing->durations);
  cMem_Free(timing);
}

SONAKIT_API cMidiTimeInfo* cMidiTime_GetTime(const cMidiSong* song) {
  if (!cMidiMerge_HasTracks(song)) {
    return Fail(C_ERROR(cMODULE_MIDITIME, cMIDITIME_KIND_NO_SONG), nullptr);
  }
  if (song->header->format > 1) {
    return Fail(C_ERROR(cMODULE_MIDITIME, cMIDITIME_KIND_FORMAT_2), nullptr);
  }
  const u16 division = song->header->division;
  // The formula needs ticks per quarter note; a division with the top bit set counts SMPTE frames
  // instead.
  if (division == 0 || (division & 0x8000) != 0) {
    return Fail(C_ERROR(cMODULE_MIDITIME, cMIDITIME_KIND_BAD_DIVISION), nullptr);
  }
  cMidiTimeInfo* timing = cMidiTime_New();
  if (timing == nullptr) return nullptr;
  const u32 failure = MakeArrays(song, timing);
  if (failure != 0) return Fail(failure, timing);
  if (!TimeEvents(song, timing)) return Fail(C_ERROR(cMODULE_MIDITIME, cKIND_NO_MEMORY), timing);
  SumDurations(timing);
  return timing;
}

SONAKIT_API cBool cMidiTime_GetEventAtTime(const cMidiTimeInfo* timing, u32 time, u16 track,
                                           u16* index) {
  if (timing == nullptr || track >= timing->trackCount) {
    cError_SetError(C_ERROR(cMODULE_MIDITIME, cMIDITIME_KIND_NO_TIMING));
    return 0;
  }
  if (time > timing->durations[track]) {
    cError_SetError(C_ERROR(cMODULE_MIDITIME, cMIDITIME_KIND_BEYOND_TRACK));
    return 0;
  }
  const u16 count = timing->counts[track];
  uint64_t sum = 0;
  u16 at = 0;
  // Stops at the first event whose running time reaches the given one: with times 0, 500, 500,
  // time 500 gives index 1 and 600 gives 2. The check against the duration ensures that the sum
  // gets there; a track without events gives index 0.
  for (; at < count; ++at) {
    sum += timing->times[track][at];
    if (sum >= time) break;
  }
  *index = at;
  return 1;
}
