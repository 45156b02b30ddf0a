// ALSA sequencer events as the short MIDI messages they stand for.
#ifndef MELMIDI_SEQUENCER_EVENTS_H
#define MELMIDI_SEQUENCER_EVENTS_H

#include <alsa/asoundlib.h>

#include <cstdint>
#include <optional>

namespace melmidi {

// A channel voice event (note on and off, key and channel pressure, control
// and program change, pitch bend) packed as status | data1 << 8 | data2 << 16;
// data bytes keep their low 7 bits, a pitch bend is clamped to its range.
// Other events give no message.
std::optional<uint32_t> ShortMessageOf(const snd_seq_event_t& event);

}  // namespace melmidi

#endif
