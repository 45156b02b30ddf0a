#include "xmf/SongCheck.h"

#include <sonakit/cMidiDec.h>

CheckedSong ReadCheckedSong(const u8* image, u32 size) {
  cMidiDecFault fault{};
  CheckedSong checked;
  checked.song.reset(cMidiDec_NotingFault(image, size, nullptr, &fault));
  if (fault.found != 0)
    checked.fault = SongFault{fault.track + 1u, fault.index + 1u, fault.dataByte};
  return checked;
}
