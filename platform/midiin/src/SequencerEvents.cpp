#include "SequencerEvents.h"

#include <algorithm>

namespace melmidi {
namespace {

uint32_t Message(uint32_t status, uint32_t channel, uint32_t data1, uint32_t data2) {
  return (status | (channel & 0x0F)) | (data1 & 0x7F) << 8 | (data2 & 0x7F) << 16;
}

}  // namespace

std::optional<uint32_t> ShortMessageOf(const snd_seq_event_t& event) {
  const snd_seq_ev_note_t& note = event.data.note;
  const snd_seq_ev_ctrl_t& control = event.data.control;
  switch (event.type) {
    case SND_SEQ_EVENT_NOTEOFF:
      return Message(0x80, note.channel, note.note, note.velocity);
    case SND_SEQ_EVENT_NOTEON:
      return Message(0x90, note.channel, note.note, note.velocity);
    case SND_SEQ_EVENT_KEYPRESS:
      return Message(0xA0, note.channel, note.note, note.velocity);
    case SND_SEQ_EVENT_CONTROLLER:
      return Message(0xB0, control.channel, control.param, static_cast<uint32_t>(control.value));
    case SND_SEQ_EVENT_PGMCHANGE:
      return Message(0xC0, control.channel, static_cast<uint32_t>(control.value), 0);
    case SND_SEQ_EVENT_CHANPRESS:
      return Message(0xD0, control.channel, static_cast<uint32_t>(control.value), 0);
    case SND_SEQ_EVENT_PITCHBEND: {
      const auto bend = static_cast<uint32_t>(std::clamp(control.value, -8192, 8191) + 8192);
      return Message(0xE0, control.channel, bend, bend >> 7);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace melmidi
