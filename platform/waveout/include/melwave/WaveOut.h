// Wave output: a device that plays prepared blocks of PCM samples in the
// order they are queued and hands each block back through a completion
// callback, called on a thread of the device.
//
// The device is chosen by the environment variable MELVANE_WAVE_OUTPUT:
//   alsa         the default ALSA playback device;
//   silent       a device that consumes blocks in real time and plays nothing;
//   record:PATH  like silent, and every block is also written to the WAV file
//                PATH (through a temporary file renamed into place when the
//                device is closed; an old file stays until then);
//   unset/empty  ALSA when a device opens, else silent.
#ifndef MELWAVE_WAVE_OUT_H
#define MELWAVE_WAVE_OUT_H

#include <cstdint>

#define MELWAVE_API extern "C" __attribute__((visibility("default")))

namespace melwave {

inline constexpr const char* kDeviceVariable = "MELVANE_WAVE_OUTPUT";

inline constexpr uint16_t kFormatPcm = 1;

// The sample rates a device opens with.
inline constexpr uint32_t kMinSamplesPerSecond = 1000;
inline constexpr uint32_t kMaxSamplesPerSecond = 192000;

struct Format {
  uint16_t formatTag;  // kFormatPcm
  uint16_t channels;   // 1 or 2
  uint32_t samplesPerSecond;
  uint32_t averageBytesPerSecond;  // samplesPerSecond x blockAlign
  uint16_t blockAlign;             // channels x bitsPerSample / 8
  uint16_t bitsPerSample;          // 8 or 16
};

// Header flags; the device keeps them, read them with HeaderFlags.
inline constexpr uint32_t kHeaderDone = 0x1;
inline constexpr uint32_t kHeaderPrepared = 0x2;
inline constexpr uint32_t kHeaderQueued = 0x10;

// A block: the caller owns the header and its data; while queued the device
// reads the data, so neither may change until the block is done.
struct Header {
  const void* data;
  uint32_t length;  // bytes, a whole number of frames
  uint32_t flags;   // guarded by the device
};

enum Result : int {
  kOk = 0,
  kBadArgument = 1,
  kBadFormat = 2,
  kNoDevice = 3,
  kNotPrepared = 4,
  kStillPlaying = 5,
  kNoMemory = 6,
  kWriteFailed = 7,  // Close: the recording could not be written; the older file stays
};

struct Device;

// Called on the device's thread once for every block that is done (played or
// returned by Reset). It must not call Reset or Close of its own device. The
// thread runs ahead of ordinary work where the system allows (real-time
// scheduling for root), so the callback does little and never waits long.
using DoneCallback = void (*)(void* instance, Header* header);

// Called on the device's thread as a block starts to play; for measurements.
using PlayObserver = void (*)(void* context, const void* data, uint32_t length);

MELWAVE_API Result WaveOut_Open(Device** device, const Format* format, DoneCallback callback,
                                void* instance);
// Fails with kStillPlaying while blocks are queued (Reset first). The device
// is closed whatever else it returns; kWriteFailed tells that its recording
// was lost.
MELWAVE_API Result WaveOut_Close(Device* device);
MELWAVE_API Result WaveOut_Prepare(Device* device, Header* header);
// Fails with kStillPlaying while the block is queued; unprepared: nothing to do.
MELWAVE_API Result WaveOut_Unprepare(Device* device, Header* header);
// Queues a prepared block (its length a whole number of frames).
MELWAVE_API Result WaveOut_Write(Device* device, Header* header);
// Pause: the block playing ends, no further one starts. Resume: play again.
MELWAVE_API Result WaveOut_Pause(Device* device);
MELWAVE_API Result WaveOut_Resume(Device* device);
// Returns every queued block (done) and waits until their callbacks ran.
MELWAVE_API Result WaveOut_Reset(Device* device);
MELWAVE_API uint32_t WaveOut_HeaderFlags(Device* device, const Header* header);
// "alsa", "silent" or "record".
MELWAVE_API const char* WaveOut_DeviceName(const Device* device);
// One observer for the process; null removes it.
MELWAVE_API void WaveOut_SetPlayObserver(PlayObserver observer, void* context);

}  // namespace melwave

#endif
