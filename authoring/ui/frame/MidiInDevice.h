// The program's MIDI-input facility: the system's input ports, each of which
// can be opened so that its short messages, filtered and repacked, reach a
// forward function on the GUI thread.
#ifndef MELVANE_UI_FRAME_MIDIINDEVICE_H
#define MELVANE_UI_FRAME_MIDIINDEVICE_H

#include <melmidi/MidiIn.h>

#include <cstdint>
#include <memory>
#include <vector>

struct MidiInDevice {
  melmidi::MidiInPort port;
  std::unique_ptr<melmidi::MidiIn> handle;  // null while closed
  void (*forward)(uint32_t word) = nullptr;
};

using MidiInDeviceList = std::vector<std::unique_ptr<MidiInDevice>>;

// Hands a repacked word to the main frame (OnPlayerNotify) when one exists.
void ForwardMidiIn(uint32_t word);

#endif  // MELVANE_UI_FRAME_MIDIINDEVICE_H
