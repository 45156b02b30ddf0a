// MIDI input from the ALSA sequencer: the ports MIDI can be read from, and a
// connection to one of them that forwards every message the program takes
// (see MidiInFilter.h), packed for the synthesizer holder.
//
// Threads: list, open and close from one thread (the program's GUI thread).
// The forward function runs on the connection's own thread, one word at a
// time; it must not open or close its own MidiIn. Once Close returns, it is
// not called again.
#ifndef MELMIDI_MIDI_IN_H
#define MELMIDI_MIDI_IN_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace melmidi {

struct MidiInPort {
  int client;
  int port;
  std::string name;  // "client name: port name"
};

// The ports of other sequencer clients that MIDI can be read from, in the
// sequencer's order; empty when there is no sequencer.
std::vector<MidiInPort> ListMidiInPorts();

class MidiIn {
 public:
  using Forward = std::function<void(uint32_t word)>;

  MidiIn();
  ~MidiIn();  // closes
  MidiIn(const MidiIn&) = delete;
  MidiIn& operator=(const MidiIn&) = delete;

  // Connects to `port` and starts forwarding. False when already open, when
  // `forward` is empty, when there is no sequencer, or when the port cannot
  // be connected to.
  bool Open(const MidiInPort& port, Forward forward);
  // Stops forwarding and disconnects. False when not open.
  bool Close();
  bool IsOpen() const;

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace melmidi

#endif
