// MIDI input through the ALSA sequencer: clean failure without one, and,
// where the machine has a sequencer, a round trip from a port of the test.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "melmidi/MidiIn.h"

using melmidi::ListMidiInPorts;
using melmidi::MidiIn;
using melmidi::MidiInPort;
using namespace std::chrono_literals;

namespace {

// ALSA reads its configuration from ALSA_CONFIG_PATH; an empty one names no
// sequencer, as on a machine without sound devices.
class NoSequencer {
 public:
  // An empty file rather than a missing one, so that ALSA finds a configuration to read but no
  // definition of a "default" sequencer in it. The variable acts on the whole process, so an
  // object of this class must live through every call that should fail.
  NoSequencer() {
    std::ofstream(path_).close();
    setenv("ALSA_CONFIG_PATH", path_.c_str(), 1);
  }
  ~NoSequencer() {
    unsetenv("ALSA_CONFIG_PATH");
    std::filesystem::remove(path_);
  }
  NoSequencer(const NoSequencer&) = delete;
  NoSequencer& operator=(const NoSequencer&) = delete;

 private:
  // The process ID keeps test programs that run at the same time from sharing, and removing, each
  // other's file.
  const std::string path_ = (std::filesystem::temp_directory_path() /
                             ("melmidi-empty-" + std::to_string(getpid()) + ".conf"))
                                .string();
};

void Ignore(uint32_t) {}

TEST(MidiIn, WithoutSequencerNothingIsListedAndOpenFails) {
  NoSequencer none;
  EXPECT_TRUE(ListMidiInPorts().empty());
  MidiIn in;
  EXPECT_FALSE(in.Open({20, 0, "keyboard"}, Ignore));
  EXPECT_FALSE(in.IsOpen());
  EXPECT_FALSE(in.Close()) << "nothing to close";
}

TEST(MidiIn, PortThatDoesNotExistIsNotOpened) {
  MidiIn in;
  EXPECT_FALSE(in.Open({250, 77, "gone"}, Ignore));
  EXPECT_FALSE(in.IsOpen());
}

TEST(MidiIn, OpenWithoutForwardFunctionIsRefused) {
  MidiIn in;
  EXPECT_FALSE(in.Open({20, 0, "keyboard"}, nullptr));
  EXPECT_FALSE(in.IsOpen());
}

// A port of the test that MidiIn reads from.
class SourcePort {
 public:
  // A failed open leaves the handle null and the port at -1. Exists() then answers false, and the
  // destructor has nothing to close.
  SourcePort() {
    if (snd_seq_open(&sequencer_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
      sequencer_ = nullptr;
      return;
    }
    // The read capability lets other clients take events from the port, the subscription
    // capability lets them connect to it; a reader such as MidiIn needs both.
    port_ = snd_seq_create_simple_port(sequencer_, "test keyboard",
                                       SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC);
  }
  ~SourcePort() {
    if (sequencer_ != nullptr) snd_seq_close(sequencer_);
  }
  SourcePort(const SourcePort&) = delete;
  SourcePort& operator=(const SourcePort&) = delete;

  bool Exists() const { return sequencer_ != nullptr && port_ >= 0; }
  MidiInPort Port() const { return {snd_seq_client_id(sequencer_), port_, ""}; }

  // The event comes by value, so the addressing below changes only this copy. It goes to whoever
  // subscribes to the port, without a queue or an output buffer, so no later flush is needed.
  void Send(snd_seq_event_t event) {
    snd_seq_ev_set_source(&event, port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_event_output_direct(sequencer_, &event);
  }

 private:
  snd_seq_t* sequencer_ = nullptr;
  int port_ = -1;
};

snd_seq_event_t NoteOn(int channel, int key, int velocity) {
  snd_seq_event_t event{};
  snd_seq_ev_set_noteon(&event, channel, key, velocity);
  return event;
}

snd_seq_event_t Controller(int channel, unsigned controller, int value) {
  snd_seq_event_t event{};
  snd_seq_ev_set_controller(&event, channel, controller, value);
  return event;
}

// What the forward function has received. The lock guards the words, as they are added while the
// test waits for them.
struct Received {
  std::mutex lock;
  std::condition_variable more;
  std::vector<uint32_t> words;
};

TEST(MidiIn, MessagesFromAPortAreForwardedFilteredAndPacked) {
  SourcePort source;
  if (!source.Exists()) GTEST_SKIP() << "this machine has no ALSA sequencer";
  bool listed = false;
  for (const MidiInPort& port : ListMidiInPorts()) {
    listed = listed || (port.client == source.Port().client && port.port == source.Port().port);
  }
  EXPECT_TRUE(listed);

  // Declared before the MidiIn, and so destroyed after it, because the forward function keeps a
  // reference to it.
  Received received;
  MidiIn in;
  ASSERT_TRUE(in.Open(source.Port(), [&received](uint32_t word) {
    std::lock_guard<std::mutex> guard(received.lock);
    received.words.push_back(word);
    received.more.notify_all();
  }));
  EXPECT_FALSE(in.Open(source.Port(), Ignore)) << "already open";
  source.Send(NoteOn(0, 60, 100));
  source.Send(NoteOn(1, 61, 100));    // another channel: dropped
  source.Send(Controller(0, 7, 90));  // a controller the program leaves: dropped
  source.Send(Controller(0, 91, 40));
  source.Send(NoteOn(0, 60, 0));
  {
    std::unique_lock<std::mutex> guard(received.lock);
    // Five messages are sent and two are dropped. The last one sent is among those taken, so the
    // third word also shows that the dropped ones before it have gone by.
    ASSERT_TRUE(received.more.wait_for(guard, 10s, [&] { return received.words.size() >= 3; }));
  }
  EXPECT_TRUE(in.Close());
  // Read without the lock, which relies on Close() having ended the forwarding. Controller 91
  // (0x5B) at 40 (0x28) gives 0xB05B2800, and the note-on with velocity 0 arrives as a note-off,
  // 0x803C0000.
  EXPECT_EQ(received.words, (std::vector<uint32_t>{0x903C6400, 0xB05B2800, 0x803C0000}));
}

}  // namespace
