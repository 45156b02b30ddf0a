#include "Sequencer.h"
#include "melmidi/MidiIn.h"

namespace melmidi {
namespace {

constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

bool IsInputPort(const snd_seq_port_info_t* port) {
  return (snd_seq_port_info_get_capability(port) & kReadable) == kReadable &&
         (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
}

}  // namespace

snd_seq_t* OpenSequencer() {
  snd_seq_t* sequencer = nullptr;
  if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_INPUT, 0) < 0) return nullptr;
  snd_seq_set_client_name(sequencer, "Melvane");
  return sequencer;
}

std::vector<MidiInPort> ListMidiInPorts() {
  std::vector<MidiInPort> ports;
  snd_seq_t* sequencer = OpenSequencer();
  if (sequencer == nullptr) return ports;
  const int self = snd_seq_client_id(sequencer);
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(sequencer, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // The system client announces clients and ports; it sends no music.
    if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(sequencer, port) >= 0) {
      if (!IsInputPort(port)) continue;
      ports.push_back({id, snd_seq_port_info_get_port(port),
                       std::string(snd_seq_client_info_get_name(client)) + ": " +
                           snd_seq_port_info_get_name(port)});
    }
  }
  snd_seq_close(sequencer);
  return ports;
}

}  // namespace melmidi
