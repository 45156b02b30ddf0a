/*
 * Plays sample blocks through a ring of ten buffers on a wave output device. Free blocks are
 * counted twice, by the semaphore that WaitForBuffer takes from and by freeCount_, which Write
 * lowers. A caller therefore waits once before each Write, and GiveBack restores both counts when
 * the device finishes a block or refuses it. The device starts paused, so blocks can be queued
 * before Restart.
 */
#include "WaveOutput.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace keltone {

// Two 16-bit channels make 4 bytes a frame, so 512 frames give blocks of 2048 bytes.
WaveOutput::WaveOutput(int sampleRate, int blockFrames)
    : blockSize_(static_cast<unsigned>(blockFrames) * 4) {
  const melwave::Format format{melwave::kFormatPcm,
                               2,
                               static_cast<uint32_t>(sampleRate),
                               static_cast<uint32_t>(sampleRate) * 4,
                               4,
                               16};
  if (melwave::WaveOut_Open(&device_, &format, &WaveOutput::OnWaveOutDone, this) != melwave::kOk) {
    device_ = nullptr;
    return;
  }
  for (Block& block : blocks_) {
    block.buffer.assign(blockSize_, 0);
    block.header.data = block.buffer.data();
    block.header.length = blockSize_;
  }
  // Ten counts, to match the initial freeCount_.
  for (int i = 0; i < kBlockCount; ++i) semaphore_.Release();
  melwave::WaveOut_Pause(device_);
  state_ = kPaused;
}

WaveOutput::~WaveOutput() {
  if (device_ == nullptr) return;
  // Queued blocks must come back before their headers are unprepared and the device is closed.
  melwave::WaveOut_Reset(device_);
  for (Block& block : blocks_) melwave::WaveOut_Unprepare(device_, &block.header);
  melwave::WaveOut_Close(device_);
}

void WaveOutput::Write(const int16_t* samples, unsigned bytes) {
  if (bytes != blockSize_ || device_ == nullptr) return;
  // After a successful WaitForBuffer a block is already free, because GiveBack raises freeCount_
  // before it releases the semaphore. The lock is dropped while sleeping so that the callback can
  // get in.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (freeCount_ > 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Block* block = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    block = &blocks_[static_cast<size_t>(nextIndex_)];
    --freeCount_;
    nextIndex_ = (nextIndex_ + 1) % kBlockCount;
  }
  melwave::WaveOut_Unprepare(device_, &block->header);
  std::memcpy(block->buffer.data(), samples, bytes);
  block->header.length = blockSize_;
  if (melwave::WaveOut_Prepare(device_, &block->header) != melwave::kOk ||
      melwave::WaveOut_Write(device_, &block->header) != melwave::kOk) {
    GiveBack();  // never queued: free again at once
  }
}

bool WaveOutput::WaitForBuffer(const StopEvent& stop) { return semaphore_.TakeUnless(stop); }

void WaveOutput::Restart() {
  if (state_ != kPaused) return;
  melwave::WaveOut_Resume(device_);
  state_ = kPlaying;
}

void WaveOutput::Reset() {
  if (state_ != kPlaying) return;
  melwave::WaveOut_Reset(device_);
  state_ = kPaused;
}

void WaveOutput::OnWaveOutDone(void* instance, melwave::Header*) {
  static_cast<WaveOutput*>(instance)->GiveBack();
}

void WaveOutput::GiveBack() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++freeCount_;
  }
  semaphore_.Release();
}

}  // namespace keltone
