#include "xmf/SongCheck.h"

#include <sonakit/cMidiDec.h>

namespace {

std::optional<SongFault> FaultOf(const cMidiDecFault& fault) {
  SongFault::Kind kind;
  switch (fault.kind) {
    case cMIDIDEC_FAULT_DATA_BYTE:
      kind = SongFault::Kind::DataByte;
      break;
    case cMIDIDEC_FAULT_LONG_DELTA:
      kind = SongFault::Kind::LongDelta;
      break;
    case cMIDIDEC_FAULT_LONG_LENGTH:
      kind = SongFault::Kind::LongLength;
      break;
    case cMIDIDEC_FAULT_CARRIED_STATUS:
      kind = SongFault::Kind::CarriedStatus;
      break;
    default:
      return std::nullopt;
  }
  return SongFault{kind,         fault.track + 1u, fault.index + 1u,
                   fault.status, fault.dataByte,   fault.quantityBytes};
}

bool EndsWithEndOfTrack(const cMidiSong& song, u16 track) {
  const u16 count = song.counts[track];
  if (count == 0) return false;
  const cMidiEvent& last = song.tracks[track][count - 1];
  return cMidi_IsEndOfTrackEvent(last.bytes, last.byteCount) != 0;
}

std::optional<u32> TrackWithoutEnd(const cMidiSong* song) {
  if (song == nullptr) return std::nullopt;
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    if (!EndsWithEndOfTrack(*song, t)) return t + 1u;
  }
  return std::nullopt;
}

}  // namespace

CheckedSong ReadCheckedSong(const u8* image, u32 size) {
  cMidiDecFault fault{};
  CheckedSong checked;
  checked.song.reset(cMidiDec_NotingFault(image, size, nullptr, &fault));
  checked.fault = FaultOf(fault);
  checked.trackWithoutEnd = TrackWithoutEnd(checked.song.get());
  return checked;
}
