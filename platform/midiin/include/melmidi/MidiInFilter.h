// Which incoming MIDI messages the program takes, and how it packs them for
// the synthesizer holder. Plain functions: no device involved.
#ifndef MELMIDI_MIDI_IN_FILTER_H
#define MELMIDI_MIDI_IN_FILTER_H

#include <cstdint>
#include <optional>

namespace melmidi {

// A short message arrives packed as status | data1 << 8 | data2 << 16 (the
// top byte is ignored). Only messages on the first channel pass, repacked as
// status << 24 | data1 << 16 | data2 << 8:
//   note off        0x80, key, 0 (the velocity is dropped)
//   note on         0x90, key, velocity; velocity 0 becomes a note off
//   control change  0xB0, controller, value, for controllers 1, 10, 33, 91, 93
//   channel press.  0xD0, pressure, 0
//   pitch bend      0xE0, LSB, MSB
// Anything else (other channels, other controllers, key pressure, program
// change, system messages) gives no word.
std::optional<uint32_t> RepackMidiInMessage(uint32_t shortMessage);

}  // namespace melmidi

#endif
