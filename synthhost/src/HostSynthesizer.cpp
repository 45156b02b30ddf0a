/*
 * Forwards a loading program's calls to one engine adapter, which exists from a successful Open
 * until Close, and turns both forms of MIDI input into events for it. Packed words are first
 * flattened into a byte stream, so SendMidiBytes does the filtering for both. A version picked
 * with SetVersion is only stored; Open reads it. Calls that need an engine answer false or 0 while
 * none is open.
 */
#include "HostSynthesizer.h"

#include <new>
#include <vector>

namespace keltone {
namespace {

struct EngineVersion {
  short major, minor;
  const GUID* classId;
};
constexpr EngineVersion kEngineVersions[] = {{2, 0, &CLSID_Engine20},
                                             {3, 0, &CLSID_Engine30},
                                             {4, 0, &CLSID_Engine40},
                                             {4, 1, &CLSID_Engine41},
                                             {4, 4, &CLSID_Engine44}};

constexpr int kHighestControlValue = 7;

// Bytes of a channel message by its status: program change and channel
// pressure have one data byte, the others two.
size_t MessageLength(uint8_t status) {
  // The low four bits are the channel: 0xC5 gives kind 0xC0 and length 2, 0x95 gives 0x90 and
  // length 3.
  const int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// Whether the engine takes a channel message: note off and on, program change,
// and the controllers bank select (MSB and LSB), volume and pan.
bool EngineTakes(const uint8_t* message) {
  switch (message[0] & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xC0:
      return true;
    case 0xB0:
      return message[1] == 0 || message[1] == 7 || message[1] == 10 || message[1] == 32;
    default:
      return false;
  }
}

}  // namespace

HostSynthesizer::HostSynthesizer() : engineClassId_(CLSID_Engine44) {}

HostSynthesizer::~HostSynthesizer() = default;  // the engine shuts down as it goes

bool HostSynthesizer::SetVersion(short major, short minor) {
  for (const EngineVersion& version : kEngineVersions) {
    if (version.major == major && version.minor == minor) {
      engineClassId_ = *version.classId;
      return true;
    }
  }
  // An unlisted pair such as 4.2 leaves the earlier choice in place.
  return false;
}

bool HostSynthesizer::SetControlValue(short value) {
  if (!engine_ || value < 0 || value > kHighestControlValue) return false;
  return engine_->SetControlValue(value) == S_OK;
}

bool HostSynthesizer::Open() {
  // An engine still open is destroyed before the new one is built, so the two never hold COM and
  // the engine's interfaces at the same time.
  engine_.reset();
  engine_.reset(new (std::nothrow) SynthEngine());
  if (!engine_) return false;
  // Init can fail halfway; destroying the adapter runs its Shutdown, which undoes the steps that
  // did succeed.
  if (engine_->Init(&engineClassId_) != S_OK) {
    engine_.reset();
    return false;
  }
  return true;
}

void HostSynthesizer::Close() {
  if (!engine_) return;
  engine_->Shutdown();
  engine_.reset();
}

bool HostSynthesizer::Start() { return engine_ && engine_->StartThread() >= 0; }

void HostSynthesizer::Stop() {
  if (engine_) engine_->StopThread();
}

bool HostSynthesizer::LoadDls(const void* data, unsigned size) {
  return engine_ && engine_->LoadDls(data, size) >= 0;
}

int HostSynthesizer::SendMidiMessages(const uint32_t* words, unsigned count) {
  if (words == nullptr) return 0;
  std::vector<uint8_t> bytes;
  unsigned messages = 0;
  try {
    // No message is longer than three bytes, so the inserts below never reallocate.
    bytes.reserve(static_cast<size_t>(count) * 3);
    for (unsigned i = 0; i < count; ++i) {
      const auto status = static_cast<uint8_t>(words[i] >> 24);
      // Words without a status bit and system messages are skipped. 0x903C6400 becomes the bytes
      // 90 3C 64, while 0xC0050000 becomes only C0 05.
      if (status < 0x80 || status >= 0xF0) continue;
      const uint8_t message[3] = {status, static_cast<uint8_t>(words[i] >> 16),
                                  static_cast<uint8_t>(words[i] >> 8)};
      bytes.insert(bytes.end(), message, message + MessageLength(status));
      ++messages;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return SendMidiBytes(bytes.data(), static_cast<unsigned>(bytes.size()), messages);
}

int HostSynthesizer::SendMidiBytes(const uint8_t* bytes, unsigned length, unsigned) {
  if (!engine_ || bytes == nullptr) return 0;
  std::vector<MidiEvent> events;
  try {
    size_t offset = 0;
    while (offset < length) {
      const uint8_t status = bytes[offset];
      if (status < 0x80 || status >= 0xF0) {
        ++offset;  // a stray data byte or a system message's status
        continue;
      }
      const size_t messageLength = MessageLength(status);
      // A message cut off by the end of the buffer is dropped, not kept for the next call. This
      // check also keeps the data byte reads below inside the buffer.
      if (length - offset < messageLength) break;
      if (EngineTakes(bytes + offset)) {
        MidiEvent event{{status, bytes[offset + 1], 0}, static_cast<uint8_t>(messageLength)};
        if (messageLength == 3) event.bytes[2] = bytes[offset + 2];
        events.push_back(event);
      }
      offset += messageLength;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Read before the vector is moved from.
  const auto queued = static_cast<int>(events.size());
  engine_->QueueEvents(std::move(events));
  return queued;
}

}  // namespace keltone
