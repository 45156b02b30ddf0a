/*
 * Merges the tracks of a song by tick, builds new songs event by event, and on top of these
 * converts songs between formats 0, 1 and 2 and between divisions. Format conversions read the
 * source through cMidiMerge, or track by track for format 2, and write through cMidiMergeOutput,
 * which copies every message, so source and result share no memory. End-of-track events are taken
 * out on the way and written anew at the end of each track. Division changes rewrite deltas in
 * place, after checking that all of them fit.
 */
#include "sonakit/cMidiToMidi.h"

#include <algorithm>
#include <cstring>

#include "base/cInternal.h"
#include "midi/cMidiMerge.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

// Song walks shared with the other MIDI modules.

namespace {

constexpr u8 kEndOfTrack[] = {0xFF, 0x2F, 0x00};
// Event counts are u16, so a track cannot count more than this.
constexpr u32 kMaxTrackEvents = 0xFFFF;
constexpr u32 kFirstTrackCapacity = 16;
constexpr u8 kMaxTargetTracks = 16;
constexpr int kChannels = 16;

bool IsEndOfTrack(const cMidiEvent& event) {
  return cMidi_IsEndOfTrackEvent(event.bytes, event.byteCount);
}

}  // namespace

bool cMidiMerge_IsWalkable(const cMidiSong* song) {
  if (song == nullptr || song->header == nullptr) return false;
  const u16 trackCount = song->header->trackCount;
  if (trackCount == 0) return true;
  if (song->tracks == nullptr || song->counts == nullptr) return false;
  for (u16 t = 0; t < trackCount; ++t) {
    const cMidiEvent* events = song->tracks[t];
    // A track without events may have a null array, and an event without bytes a null message;
    // code behind this check must look at the count before the pointer.
    if (song->counts[t] > 0 && events == nullptr) return false;
    for (u16 i = 0; i < song->counts[t]; ++i) {
      if (events[i].byteCount > 0 && events[i].bytes == nullptr) return false;
    }
  }
  return true;
}

bool cMidiMerge_HasTracks(const cMidiSong* song) {
  return cMidiMerge_IsWalkable(song) && song->header->trackCount > 0;
}

int cMidiMerge_ChannelOf(const cMidiEvent& event) {
  // The byte count comes first because an empty message may have no bytes to look at.
  if (event.byteCount == 0 || !cMidi_IsChannelMessage(event.bytes)) return -1;
  return event.bytes[0] & 0x0F;
}

cMidiMerge::~cMidiMerge() {
  cMem_Free(positions_);
  cMem_Free(heap_);
}

// Keeps a pointer to the song, whose arrays and counts must stay as they are until the walk is
// over. Starting again drops the earlier walk's arrays.
bool cMidiMerge::Start(const cMidiSong* song, bool endOfTrackEnds) {
  song_ = song;
  endOfTrackEnds_ = endOfTrackEnds;
  heapSize_ = 0;
  const u16 trackCount = song->header->trackCount;
  cMem_Free(positions_);
  cMem_Free(heap_);
  // One entry more than there are tracks, so that a song without tracks does not ask for an empty
  // block and a null result can only mean failure.
  positions_ = static_cast<u16*>(cMem_Calloc(trackCount + 1u, sizeof(u16)));
  heap_ = static_cast<Head*>(cMem_Calloc(trackCount + 1u, sizeof(Head)));
  if (positions_ == nullptr || heap_ == nullptr) return false;
  for (u16 t = 0; t < trackCount; ++t) {
    // Each unfinished track has exactly one entry in the heap, its next event. Tick 480 on track 2
    // gets the key 480 * 65536 + 2 = 31457282, just ahead of the same tick on track 5.
    if (song->counts[t] > 0) Push(MakeHead(song->tracks[t][0].delta, t));
  }
  return true;
}

bool cMidiMerge::Next(cMidiMergeItem* item) {
  if (heapSize_ == 0) return false;
  // Copied out, since ReplaceTop overwrites the top below.
  const Head head = heap_[0];
  const u16 track = head.track();
  const u16 index = positions_[track];
  const cMidiEvent* event = &song_->tracks[track][index];
  *item = {event, head.time(), track, index};
  const bool ends = endOfTrackEnds_ && IsEndOfTrack(*event);
  const u16 next = static_cast<u16>(index + 1);
  if (!ends && next < song_->counts[track]) {
    positions_[track] = next;
    // The track's next tick is never earlier than the one just visited, so its new key can only
    // sink from the top.
    ReplaceTop(MakeHead(head.time() + song_->tracks[track][next].delta, track));
  } else {
    // The size drops first, so the last entry moves to the top of a heap that no longer counts its
    // old place. With one track left it is put onto itself and the heap is empty.
    ReplaceTop(heap_[--heapSize_]);
  }
  return true;
}

void cMidiMerge::Push(Head head) {
  u32 at = heapSize_++;
  // Moves larger parents down and writes the new head once, where the gap ends up.
  while (at > 0) {
    const u32 parent = (at - 1) / 2;
    if (heap_[parent].key <= head.key) break;
    heap_[at] = heap_[parent];
    at = parent;
  }
  heap_[at] = head;
}

void cMidiMerge::ReplaceTop(Head head) {
  u32 at = 0;
  for (;;) {
    u32 child = 2 * at + 1;
    if (child >= heapSize_) break;
    // The smaller child has to move up, or it would end up below a larger sibling.
    if (child + 1 < heapSize_ && heap_[child + 1].key < heap_[child].key) ++child;
    if (heap_[child].key >= head.key) break;
    heap_[at] = heap_[child];
    at = child;
  }
  heap_[at] = head;
}

cMidiSong* cMidiMerge_NewSongLike(const cMidiSong* source, u16 format, u16 trackCount) {
  cMidiSong* song = cMidi_New();
  if (song == nullptr) return nullptr;
  song->header = cMidi_NewHeader();
  song->tracks = cMidi_NewEvents(trackCount);
  song->counts = cMidi_NewCount(trackCount);
  if (source->name != nullptr) song->name = cMidi_NewName(source->name);
  // A missing name is a failure only when the source has one. Whatever was made until then goes
  // with the song.
  if (song->header == nullptr || song->tracks == nullptr || song->counts == nullptr ||
      (source->name != nullptr && song->name == nullptr)) {
    cMidi_Delete(song);
    return nullptr;
  }
  *song->header = {format, trackCount, source->header->division};
  return song;
}

// Must not touch the song: conversions that fail delete it while their output is still in scope.
cMidiMergeOutput::~cMidiMergeOutput() { cMem_Free(capacities_); }

bool cMidiMergeOutput::Append(u16 track, u32 delta, const cMidiEvent& event) {
  return Append(track, delta, event.byteCount, event.bytes);
}

bool cMidiMergeOutput::AppendEndOfTrack(u16 track, u32 delta) {
  return Append(track, delta, sizeof kEndOfTrack, kEndOfTrack);
}

// Copies the message and makes room before the count is raised, so a failed call adds no event.
// The song owns the copy.
bool cMidiMergeOutput::Append(u16 track, u32 delta, u16 byteCount, const u8* bytes) {
  auto* copy = static_cast<u8*>(cMem_Alloc(byteCount));
  if (copy == nullptr) return false;
  // An empty message may come with a null pointer, which memcpy must not be given even for 0
  // bytes.
  if (byteCount != 0) std::memcpy(copy, bytes, byteCount);
  if (!Reserve(track)) {
    cMem_Free(copy);
    return false;
  }
  song_->tracks[track][song_->counts[track]++] = {delta, byteCount, copy};
  return true;
}

bool cMidiMergeOutput::Reserve(u16 track) {
  // Made at the first append because the constructor has no way to report a failure.
  if (capacities_ == nullptr) {
    capacities_ = static_cast<u32*>(cMem_Calloc(song_->header->trackCount, sizeof(u32)));
    if (capacities_ == nullptr) return false;
  }
  const u32 count = song_->counts[track];
  if (count < capacities_[track]) return true;
  if (count >= kMaxTrackEvents) return false;
  // Room goes 16, 32, 64 and so on up to 32768, then 65535 instead of 65536.
  const u32 grown = std::min(std::max(2 * count, kFirstTrackCapacity), kMaxTrackEvents);
  auto* events = static_cast<cMidiEvent*>(
      cMem_Realloc(song_->tracks[track], static_cast<size_t>(grown) * sizeof(cMidiEvent)));
  if (events == nullptr) return false;
  song_->tracks[track] = events;
  capacities_[track] = grown;
  return true;
}

// Format and division conversions.

namespace {

// Shared by all later conversions to format 2. cMidiToMidi_SetNTracks keeps it between 1 and 16,
// so ShareOut never divides by 0.
u8 gTargetTracks = 1;

cMidiSong* FailSong(u32 kind, cMidiSong* partial) {
  cMidi_Delete(partial);
  cError_SetError(C_ERROR(cMODULE_MIDITOMIDI, kind));
  return nullptr;
}

// The delta of an event at the given tick after the destination's previous
// event; false when it does not fit 32 bits.
bool DeltaSince(uint64_t time, uint64_t* previous, u32* delta) {
  const uint64_t gap = time > *previous ? time - *previous : 0;
  // Single deltas fit, but gaps can add up: two deltas of 0x80000000 with no event kept between
  // them make 0x100000000. A failure leaves previous and delta as they were.
  if (gap > 0xFFFFFFFFu) return false;
  *delta = static_cast<u32>(gap);
  *previous = time;
  return true;
}

// Ends every track with FF 2F 00; the one that ends last (the lowest of
// equals) keeps the time from its last event to the source's end, so that the
// song lasts as long as its source, its closing rest included.
bool EndEveryTrack(cMidiMergeOutput& output, cMidiSong* song, const uint64_t* lastTimes,
                   uint64_t end) {
  const u16 trackCount = song->header->trackCount;
  // max_element returns the first of equal maxima. With last times 0, 960, 960 and an end of 1920,
  // track 1 closes with delta 960 and tracks 0 and 2 with 0.
  const u16 lastEnding =
      static_cast<u16>(std::max_element(lastTimes, lastTimes + trackCount) - lastTimes);
  for (u16 t = 0; t < trackCount; ++t) {
    uint64_t previous = lastTimes[t];
    u32 delta = 0;
    if (t == lastEnding && !DeltaSince(end, &previous, &delta)) return false;
    if (!output.AppendEndOfTrack(t, delta)) return false;
  }
  return true;
}

// Format 0 from a format 0 or 1 song: all tracks merged into one.
cMidiSong* MergeIntoOneTrack(const cMidiSong* source) {
  cMidiSong* song = cMidiMerge_NewSongLike(source, 0, 1);
  cMidiMerge merge;
  if (song == nullptr || !merge.Start(source, true)) return FailSong(cKIND_NO_MEMORY, song);
  cMidiMergeOutput output(song);
  uint64_t previous = 0;
  uint64_t end = 0;
  cMidiMergeItem item;
  while (merge.Next(&item)) {
    // Taken before end-of-track events are skipped, so their ticks still count towards the song's
    // end. Events at 0 and 480 with an end at 960, merged with an event at 240, give deltas 0,
    // 240, 240 and a closing 480.
    end = item.time;
    if (IsEndOfTrack(*item.event)) continue;
    u32 delta = 0;
    if (!DeltaSince(item.time, &previous, &delta)) {
      return FailSong(cMIDITOMIDI_KIND_NO_SONG, song);
    }
    if (!output.Append(0, delta, *item.event)) return FailSong(cKIND_NO_MEMORY, song);
  }
  if (!EndEveryTrack(output, song, &previous, end)) return FailSong(cKIND_NO_MEMORY, song);
  return song;
}

// Format 0 from a format 2 song: the tracks one after the other, each one
// starting right after the last event of the one before; the song ends as
// the last of them does.
cMidiSong* AppendTracks(const cMidiSong* source) {
  cMidiSong* song = cMidiMerge_NewSongLike(source, 0, 1);
  if (song == nullptr) return FailSong(cKIND_NO_MEMORY, song);
  cMidiMergeOutput output(song);
  u32 closingRest = 0;
  for (u16 t = 0; t < source->header->trackCount; ++t) {
    for (u16 i = 0; i < source->counts[t]; ++i) {
      const cMidiEvent& event = source->tracks[t][i];
      // Stays set only when the event is an end-of-track, so after the loops it holds the rest of
      // the last track that has events. Tracks with deltas 10, 20, end 30 and 40, end 50 become 0,
      // 20, 0, end 50.
      closingRest = i == 0 ? 0 : event.delta;
      if (IsEndOfTrack(event)) break;
      closingRest = 0;
      if (!output.Append(0, i == 0 ? 0 : event.delta, event)) {
        return FailSong(cKIND_NO_MEMORY, song);
      }
    }
  }
  if (!output.AppendEndOfTrack(0, closingRest)) return FailSong(cKIND_NO_MEMORY, song);
  return song;
}

cMidiSong* ToFormat0(const cMidiSong* source) {
  // Tracks of a format 2 song are independent sequences without a common timeline, so they cannot
  // be merged by tick.
  return source->header->format == 2 ? AppendTracks(source) : MergeIntoOneTrack(source);
}

// Destination track of each channel (0 for a channel without events), from
// the channel messages the merge reaches; the number of used channels.
bool AssignChannelTracks(const cMidiSong* source, u16 trackOf[kChannels], u16* usedChannels) {
  bool used[kChannels] = {};
  cMidiMerge merge;
  if (!merge.Start(source, true)) return false;
  cMidiMergeItem item;
  while (merge.Next(&item)) {
    const int channel = cMidiMerge_ChannelOf(*item.event);
    if (channel >= 0) used[channel] = true;
  }
  *usedChannels = 0;
  for (int channel = 0; channel < kChannels; ++channel) {
    // Tracks follow channel numbers, not the order of appearance: channels 0, 3 and 9 get tracks
    // 1, 2 and 3.
    trackOf[channel] = used[channel] ? ++*usedChannels : 0;
  }
  return true;
}

// Format 1 from a format 0 or 1 song: one track per used channel after
// track 0, which takes every other event. A MIDI channel prefix sends it and
// the following non-channel events to its channel's track.
cMidiSong* SplitByChannel(const cMidiSong* source) {
  u16 trackOf[kChannels];
  u16 usedChannels = 0;
  if (!AssignChannelTracks(source, trackOf, &usedChannels))
    return FailSong(cKIND_NO_MEMORY, nullptr);
  cMidiSong* song = cMidiMerge_NewSongLike(source, 1, static_cast<u16>(1 + usedChannels));
  cMidiMerge merge;
  // Walks with the same end-of-track rule as AssignChannelTracks, so every channel met here has
  // already been given a track.
  if (song == nullptr || !merge.Start(source, true)) return FailSong(cKIND_NO_MEMORY, song);
  cMidiMergeOutput output(song);
  // Each destination track measures deltas from its own last event: channel 0 at ticks 0 and 480
  // and channel 1 at 240 give deltas 0, 480 on one track and 240 on the other.
  uint64_t previous[1 + kChannels] = {};
  uint64_t end = 0;
  u16 otherTrack = 0;
  cMidiMergeItem item;
  while (merge.Next(&item)) {
    const cMidiEvent& event = *item.event;
    end = item.time;
    if (IsEndOfTrack(event)) continue;
    const int channel = cMidiMerge_ChannelOf(event);
    if (cMidi_IsMidiChannelPrefix(event.bytes, event.byteCount)) {
      // Set before the track is chosen, so the prefix itself goes along. The mask keeps the index
      // within the 16 entries, and a channel without messages leads back to track 0.
      otherTrack = trackOf[event.bytes[3] & 0x0F];
    }
    const u16 track = channel >= 0 ? trackOf[channel] : otherTrack;
    u32 delta = 0;
    if (!DeltaSince(item.time, &previous[track], &delta)) {
      return FailSong(cMIDITOMIDI_KIND_NO_SONG, song);
    }
    if (!output.Append(track, delta, event)) return FailSong(cKIND_NO_MEMORY, song);
  }
  if (!EndEveryTrack(output, song, previous, end)) return FailSong(cKIND_NO_MEMORY, song);
  return song;
}

cMidiSong* ToFormat1(const cMidiSong* source) {
  if (source->header->format != 2) return SplitByChannel(source);
  cMidiSong* merged = AppendTracks(source);
  if (merged == nullptr) return nullptr;
  cMidiSong* song = SplitByChannel(merged);
  // The split copied all it needs, so the intermediate song goes whether or not the split
  // succeeded.
  cMidi_Delete(merged);
  return song;
}

// Format 2: the events of the format 0 track (its end-of-track counted)
// shared out in order, the first tracks taking one more when they do not
// divide evenly. The track that takes the end-of-track keeps its delta, the
// song's closing rest.
cMidiSong* ShareOut(const cMidiSong* merged, u16 trackCount) {
  cMidiSong* song = cMidiMerge_NewSongLike(merged, 2, trackCount);
  if (song == nullptr) return FailSong(cKIND_NO_MEMORY, song);
  cMidiMergeOutput output(song);
  const u16 n = merged->counts[0];
  u16 next = 0;
  for (u16 t = 0; t < trackCount; ++t) {
    // Ten events on four tracks are shared out as 3, 3, 2, 2. With fewer events than tracks the
    // last ones get a share of 0 and hold just their end-of-track.
    const u16 share = static_cast<u16>(n / trackCount + (t < n % trackCount ? 1 : 0));
    u32 closingRest = 0;
    for (u16 k = 0; k < share; ++k, ++next) {
      const cMidiEvent& event = merged->tracks[0][next];
      if (IsEndOfTrack(event)) {
        closingRest = event.delta;
        continue;
      }
      if (!output.Append(t, event.delta, event)) return FailSong(cKIND_NO_MEMORY, song);
    }
    if (!output.AppendEndOfTrack(t, closingRest)) return FailSong(cKIND_NO_MEMORY, song);
  }
  return song;
}

cMidiSong* ToFormat2(const cMidiSong* source) {
  cMidiSong* merged = ToFormat0(source);
  // For one track the format 0 song already has the right shape and only its header changes. After
  // a failure the error is already stored.
  if (merged == nullptr || gTargetTracks == 1) {
    if (merged != nullptr) merged->header->format = 2;
    return merged;
  }
  cMidiSong* song = ShareOut(merged, gTargetTracks);
  cMidi_Delete(merged);
  return song;
}

bool IsUsableDivision(u16 division) { return division != 0 && (division & 0x8000) == 0; }

// Every delta of the song rescaled to the new division fits 32 bits.
bool RescaledDeltasFit(const cMidiSong* song, u16 division) {
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const uint64_t scaled =
          uint64_t{division} * song->tracks[t][i].delta / song->header->division;
      if (scaled > 0xFFFFFFFFu) return false;
    }
  }
  return true;
}

cBool Rescale(cMidiSong* song, u16 division) {
  if (!cMidiMerge_IsWalkable(song) || song->header->division == 0) {
    cError_SetError(C_ERROR(cMODULE_MIDITOMIDI, cMIDITOMIDI_KIND_NO_SONG));
    return 0;
  }
  if (!IsUsableDivision(division)) {
    cError_SetError(C_ERROR(cMODULE_MIDITOMIDI, cMIDITOMIDI_KIND_BAD_DIVISION));
    return 0;
  }
  // All deltas are checked before the first is changed, so a refused song keeps its old timing
  // throughout.
  if (!RescaledDeltasFit(song, division)) {
    cError_SetError(C_ERROR(cMODULE_MIDITOMIDI, cMIDITOMIDI_KIND_NO_SONG));
    return 0;
  }
  const u16 old = song->header->division;
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      cMidiEvent& event = song->tracks[t][i];
      // The same formula as in RescaledDeltasFit, so the cast cuts nothing off. Fractions are
      // dropped: from 480 to 96, a delta of 100 becomes 20 and one of 7 becomes 1.
      event.delta = static_cast<u32>(uint64_t{division} * event.delta / old);
    }
  }
  song->header->division = division;
  return 1;
}

}  // namespace

SONAKIT_API cMidiSong* cMidiToMidi_FormatConvert(const cMidiSong* song, u8 format) {
  if (!cMidiMerge_IsWalkable(song)) return FailSong(cMIDITOMIDI_KIND_NO_SONG, nullptr);
  switch (format) {
    case 0:
      return ToFormat0(song);
    case 1:
      return ToFormat1(song);
    case 2:
      return ToFormat2(song);
    default:
      return FailSong(cMIDITOMIDI_KIND_BAD_FORMAT, nullptr);
  }
}

SONAKIT_API cBool cMidiToMidi_FormatApply(cMidiSong** song, u8 format) {
  if (song == nullptr) return FailSong(cMIDITOMIDI_KIND_NO_SONG, nullptr) != nullptr;
  cMidiSong* converted = cMidiToMidi_FormatConvert(*song, format);
  if (converted == nullptr) return 0;
  // The old song is released only once the new one exists; after a failure the caller still holds
  // it unchanged.
  cMidi_Delete(*song);
  *song = converted;
  return 1;
}

SONAKIT_API cMidiSong* cMidiToMidi_DivisionConvert(const cMidiSong* song, u16 division) {
  // Checked before copying, as the song's arrays have to be present for the copy. Rescale works on
  // the copy and stores its own error.
  if (!cMidiMerge_IsWalkable(song)) return FailSong(cMIDITOMIDI_KIND_NO_SONG, nullptr);
  cMidiSong* copy = cMidi_Copy(song);
  if (copy == nullptr) return FailSong(cKIND_NO_MEMORY, nullptr);
  if (!Rescale(copy, division)) {
    cMidi_Delete(copy);
    return nullptr;
  }
  return copy;
}

SONAKIT_API cBool cMidiToMidi_DivisionApply(cMidiSong* song, u16 division) {
  return Rescale(song, division);
}

SONAKIT_API u8 cMidiToMidi_SetNTracks(u8 trackCount) {
  // 0 is held as 1 and 20 as 16, but the return value is the number as it was passed in.
  gTargetTracks =
      trackCount == 0 ? 1 : (trackCount > kMaxTargetTracks ? kMaxTargetTracks : trackCount);
  return trackCount;
}
