// A connection: the sequencer, a port of ours subscribed to the chosen port,
// and a thread that waits for events or for the wake-up that ends it.
#include "melmidi/MidiIn.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Sequencer.h"
#include "SequencerEvents.h"
#include "melmidi/MidiInFilter.h"

namespace melmidi {

class MidiIn::Connection {
 public:
  Connection(const MidiInPort& source, Forward forward)
      : source_(source), forward_(std::move(forward)) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Null when a step fails; what was set up is undone.
  static std::unique_ptr<Connection> Open(const MidiInPort& source, Forward forward);

 private:
  bool Connect();
  void Run();
  void ForwardPending();

  const MidiInPort source_;
  const Forward forward_;
  snd_seq_t* sequencer_ = nullptr;
  int ownPort_ = -1;
  bool connected_ = false;
  int stopEvent_ = -1;  // an eventfd that ends the thread
  std::thread thread_;
};

std::unique_ptr<MidiIn::Connection> MidiIn::Connection::Open(const MidiInPort& source,
                                                             Forward forward) {
  auto connection = std::make_unique<Connection>(source, std::move(forward));
  if (!connection->Connect()) return nullptr;
  connection->stopEvent_ = eventfd(0, EFD_CLOEXEC);
  if (connection->stopEvent_ < 0) return nullptr;
  connection->thread_ = std::thread(&Connection::Run, connection.get());
  return connection;
}

bool MidiIn::Connection::Connect() {
  sequencer_ = OpenSequencer();
  if (sequencer_ == nullptr) return false;
  ownPort_ = snd_seq_create_simple_port(
      sequencer_, "Melvane MIDI in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  connected_ = ownPort_ >= 0 && snd_seq_nonblock(sequencer_, 1) >= 0 &&
               snd_seq_connect_from(sequencer_, ownPort_, source_.client, source_.port) >= 0;
  return connected_;
}

MidiIn::Connection::~Connection() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // Adding one to an eventfd counter far from its limit does not fail.
    [[maybe_unused]] const ssize_t written = write(stopEvent_, &one, sizeof one);
    thread_.join();
  }
  if (stopEvent_ >= 0) close(stopEvent_);
  if (connected_) snd_seq_disconnect_from(sequencer_, ownPort_, source_.client, source_.port);
  if (sequencer_ != nullptr) snd_seq_close(sequencer_);
}

void MidiIn::Connection::Run() {
  const int count = snd_seq_poll_descriptors_count(sequencer_, POLLIN);
  std::vector<pollfd> waits(1 + static_cast<size_t>(count));
  waits[0] = {stopEvent_, POLLIN, 0};
  snd_seq_poll_descriptors(sequencer_, waits.data() + 1, static_cast<unsigned>(count), POLLIN);
  for (;;) {
    if (poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[0].revents != 0) return;
    ForwardPending();
  }
}

void MidiIn::Connection::ForwardPending() {
  for (;;) {
    snd_seq_event_t* event = nullptr;
    const int result = snd_seq_event_input(sequencer_, &event);
    if (result == -ENOSPC) continue;  // events were lost; go on with the next ones
    if (result < 0) return;           // nothing more for now
    const std::optional<uint32_t> message = ShortMessageOf(*event);
    if (!message) continue;
    if (const std::optional<uint32_t> word = RepackMidiInMessage(*message)) forward_(*word);
  }
}

MidiIn::MidiIn() = default;

MidiIn::~MidiIn() { Close(); }

bool MidiIn::Open(const MidiInPort& port, Forward forward) {
  if (connection_ || !forward) return false;
  try {
    connection_ = Connection::Open(port, std::move(forward));
  } catch (const std::exception&) {
    return false;  // no memory or no thread; what was set up is undone
  }
  return connection_ != nullptr;
}

bool MidiIn::Close() {
  if (!connection_) return false;
  connection_.reset();
  return true;
}

bool MidiIn::IsOpen() const { return connection_ != nullptr; }

}  // namespace melmidi
