#include "melmidi/MidiInFilter.h"

namespace melmidi {
namespace {

uint32_t Word(uint32_t status, uint32_t data1, uint32_t data2) {
  return status << 24 | data1 << 16 | data2 << 8;
}

bool IsTakenController(uint32_t controller) {
  switch (controller) {
    case 1:   // modulation
    case 10:  // pan
    case 33:  // modulation, fine
    case 91:  // reverb send
    case 93:  // chorus send
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<uint32_t> RepackMidiInMessage(uint32_t shortMessage) {
  const uint32_t status = shortMessage & 0xFF;
  const uint32_t data1 = (shortMessage >> 8) & 0xFF;
  const uint32_t data2 = (shortMessage >> 16) & 0xFF;
  switch (status) {
    case 0x80:
      return Word(0x80, data1, 0);
    case 0x90:
      return data2 == 0 ? Word(0x80, data1, 0) : Word(0x90, data1, data2);
    case 0xB0:
      if (!IsTakenController(data1)) return std::nullopt;
      return Word(0xB0, data1, data2);
    case 0xD0:
      return Word(0xD0, data1, 0);
    case 0xE0:
      return Word(0xE0, data1, data2);
    default:
      return std::nullopt;
  }
}

}  // namespace melmidi
