#include "BlockOutput.h"

namespace melplayer {
namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kFrameBytes = kChannels * sizeof(int16_t);

}  // namespace

std::unique_ptr<BlockOutput> BlockOutput::Open(uint32_t sampleRate, std::atomic<uint64_t>& played) {
  std::unique_ptr<BlockOutput> output(new BlockOutput(played));
  const melwave::Format format{melwave::kFormatPcm,      kChannels,   sampleRate,
                               sampleRate * kFrameBytes, kFrameBytes, 16};
  if (melwave::WaveOut_Open(&output->device_, &format, &BlockOutput::OnDone, output.get()) !=
      melwave::kOk) {
    output->device_ = nullptr;
    return nullptr;
  }
  for (Block& block : output->blocks_) {
    block.samples.assign(static_cast<size_t>(kBlockFrames) * kChannels, 0);
    block.header.data = block.samples.data();
  }
  return output;
}

int16_t* BlockOutput::NextFree() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return interrupted_ || freeCount_ > 0; });
  return interrupted_ ? nullptr : blocks_[static_cast<size_t>(nextIndex_)].samples.data();
}

void BlockOutput::Queue(int frames, uint64_t endFrame) {
  Block* block = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    block = &blocks_[static_cast<size_t>(nextIndex_)];
    nextIndex_ = (nextIndex_ + 1) % kBlockCount;
    --freeCount_;
  }
  block->endFrame = endFrame;
  block->header.length = static_cast<uint32_t>(frames) * kFrameBytes;
  const bool queued = frames > 0 &&
                      melwave::WaveOut_Prepare(device_, &block->header) == melwave::kOk &&
                      melwave::WaveOut_Write(device_, &block->header) == melwave::kOk;
  if (!queued) OnDone(this, &block->header);  // nothing to play: done at once
}

bool BlockOutput::AwaitAllPlayed() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return interrupted_ || freeCount_ == kBlockCount; });
  return !interrupted_;
}

void BlockOutput::Interrupt() {
  std::lock_guard<std::mutex> guard(lock_);
  interrupted_ = true;
  changed_.notify_all();
}

void BlockOutput::Close() {
  if (device_ == nullptr) return;
  Interrupt();
  melwave::WaveOut_Reset(device_);
  for (Block& block : blocks_) melwave::WaveOut_Unprepare(device_, &block.header);
  melwave::WaveOut_Close(device_);
  device_ = nullptr;
}

void BlockOutput::OnDone(void* instance, melwave::Header* header) {
  auto* output = static_cast<BlockOutput*>(instance);
  std::lock_guard<std::mutex> guard(output->lock_);
  for (const Block& block : output->blocks_) {
    if (&block.header == header && !output->interrupted_) output->played_ = block.endFrame;
  }
  ++output->freeCount_;
  output->changed_.notify_all();
}

}  // namespace melplayer
