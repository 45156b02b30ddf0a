#include "Playback.h"

#include <algorithm>
#include <new>

namespace melsound {
namespace {

// Blocks of a twentieth of a second: short enough to stop at once, long
// enough to keep the device's thread idle most of the time.
constexpr uint32_t kBlocksPerSecond = 20;

uint32_t BlockBytes(const melwave::Format& format) {
  return std::max<uint32_t>(1, format.samplesPerSecond / kBlocksPerSecond) * format.blockAlign;
}

// A looping part at least a block long, so that a tiny loop does not keep the
// device's thread busy with tiny blocks.
std::vector<uint8_t> Repeated(std::vector<uint8_t> samples, uint32_t atLeast) {
  if (samples.empty() || samples.size() >= atLeast) return samples;
  std::vector<uint8_t> repeated;
  while (repeated.size() < atLeast) repeated.insert(repeated.end(), samples.begin(), samples.end());
  return repeated;
}

}  // namespace

std::unique_ptr<Playback> Playback::Start(const melwave::Format& format, PcmSamples leadIn,
                                          PcmSamples main, bool loop) {
  std::unique_ptr<Playback> playback(new Playback(std::move(leadIn), std::move(main)));
  if (melwave::WaveOut_Open(&playback->device_, &format, OnDone, playback.get()) != melwave::kOk) {
    return nullptr;
  }
  playback->preparer_ =
      std::thread([playback = playback.get(), format, loop] { playback->Prepare(format, loop); });
  return playback;
}

Playback::Playback(PcmSamples leadIn, PcmSamples main)
    : leadIn_(std::move(leadIn)), main_(std::move(main)) {}

Playback::~Playback() {
  cancelled_ = true;
  if (preparer_.joinable()) preparer_.join();
  if (device_ == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ending_ = true;
  }
  melwave::WaveOut_Reset(device_);
  melwave::WaveOut_Close(device_);
}

// Runs on the preparer thread. A part that cannot be converted (out of
// memory, or the playback ends first) leaves the device silent.
void Playback::Prepare(const melwave::Format& format, bool loop) {
  try {
    if (!IntoFormat(leadIn_, format) || !IntoFormat(main_, format)) return;
    const uint32_t blockBytes = BlockBytes(format);
    if (loop) main_.bytes = Repeated(std::move(main_.bytes), blockBytes);
    CutIntoBlocks(leadIn_.bytes, blockBytes, false);
    CutIntoBlocks(main_.bytes, blockBytes, loop);
  } catch (const std::bad_alloc&) {
    return;
  }
  QueueAll();
}

bool Playback::IntoFormat(PcmSamples& part, const melwave::Format& format) const {
  if (part.bytes.empty() || SameFormat(part.format, format)) return true;
  const PcmView view{part.format, part.bytes.data(), part.bytes.size()};
  std::vector<uint8_t> converted;
  if (!ConvertPcm(view, format, converted, &cancelled_)) return false;
  part = PcmSamples{format, std::move(converted)};
  return true;
}

void Playback::CutIntoBlocks(const std::vector<uint8_t>& samples, uint32_t blockBytes,
                             bool repeats) {
  for (size_t at = 0; at < samples.size(); at += blockBytes) {
    const auto length = static_cast<uint32_t>(std::min<size_t>(blockBytes, samples.size() - at));
    blocks_.push_back({{samples.data() + at, length, 0}, repeats});
  }
}

// Stops at the first block the device refuses, and when the playback ends.
void Playback::QueueAll() {
  for (Block& block : blocks_) {
    if (cancelled_ || melwave::WaveOut_Prepare(device_, &block.header) != melwave::kOk ||
        melwave::WaveOut_Write(device_, &block.header) != melwave::kOk) {
      return;
    }
  }
}

void Playback::Requeue(Block& block) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!ending_) melwave::WaveOut_Write(device_, &block.header);
}

void Playback::OnDone(void* instance, melwave::Header* header) {
  auto* block = reinterpret_cast<Block*>(header);
  if (block->repeats) static_cast<Playback*>(instance)->Requeue(*block);
}

}  // namespace melsound
