// The player: the song and its sequencer, the thread that renders blocks
// into the wave output while playing, and the reports it makes.
#include "melplayer/MediaPlayer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "BlockOutput.h"
#include "Sequencer.h"
#include "Song.h"
#include "melpriority/ThreadPriority.h"

namespace melplayer {
namespace {

constexpr uint64_t kRate = Sequencer::kSampleRate;
constexpr uint64_t kReportFrames = kRate / 10;  // a position report every 100 ms

uint64_t MsOf(uint64_t frames) { return frames / kRate * 1000 + frames % kRate * 1000 / kRate; }
uint64_t FramesOf(uint64_t ms) { return ms > UINT64_MAX / kRate ? UINT64_MAX : ms * kRate / 1000; }

}  // namespace

class MediaPlayer::Impl {
 public:
  explicit Impl(ReportCallback onReport) : report_(std::move(onReport)) {}
  ~Impl() {
    std::lock_guard<std::mutex> guard(control_);
    StopThread();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Result SetFileName(const std::string& path) {
    std::lock_guard<std::mutex> guard(control_);
    StopThread();
    {
      std::lock_guard<std::mutex> nameGuard(nameLock_);
      fileName_ = path;
    }
    sequencer_.reset();
    duration_ = 0;
    position_ = 0;
    Song song;
    const Result read = ReadSongFile(path, Sequencer::kSampleRate, song);
    if (read != Result::kOk) return read;
    sequencer_ = Sequencer::Create(std::move(song));
    if (!sequencer_) return Result::kBadInstruments;
    duration_ =
        static_cast<int32_t>(std::min<uint64_t>(MsOf(sequencer_->lengthFrames()), INT32_MAX));
    return Result::kOk;
  }

  std::string FileName() const {
    std::lock_guard<std::mutex> guard(nameLock_);
    return fileName_;
  }

  Result Play() {
    std::lock_guard<std::mutex> guard(control_);
    return playing_ ? Result::kOk : StartThread();
  }

  void Stop() {
    std::lock_guard<std::mutex> guard(control_);
    StopThread();
  }

  Result Seek(uint64_t positionMs) {
    std::lock_guard<std::mutex> guard(control_);
    if (!sequencer_) return Result::kNoSong;
    const bool resume = playing_;
    StopThread();
    sequencer_->Seek(FramesOf(positionMs));
    position_ = sequencer_->position();
    return resume ? StartThread() : Result::kOk;
  }

  int32_t Duration() const { return duration_; }
  uint64_t Position() const { return MsOf(position_); }
  bool IsPlaying() const { return playing_; }

 private:
  Result StartThread() {
    if (thread_.joinable()) thread_.join();  // it ended at the song's end
    if (!sequencer_) return Result::kNoSong;
    output_ = BlockOutput::Open(Sequencer::kSampleRate, position_);
    if (!output_) return Result::kNoDevice;
    stopping_ = false;
    playing_ = true;
    thread_ = std::thread(&Impl::Run, this);
    return Result::kOk;
  }

  // After this no report of the playback is made.
  void StopThread() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(reportLock_);
      stopping_ = true;
    }
    output_->Interrupt();
    thread_.join();
    output_.reset();
    if (playing_) {
      // The sequencer rendered ahead of what was heard: go back to the sound.
      sequencer_->Seek(position_);
      playing_ = false;
    }
  }

  // Renders a block whenever the device has one free, so its work between
  // waits is one block's; it runs ahead of ordinary work where the system
  // allows, so that a busy machine does not leave the device without sound.
  void Run() {
    melpriority::RaiseCallingThread();
    Deliver(Report::kPlaying);
    uint64_t nextReport = position_ + kReportFrames;
    while (!sequencer_->AtEnd()) {
      int16_t* samples = output_->NextFree();
      if (samples == nullptr) return;
      const int frames = sequencer_->Render(samples, BlockOutput::kBlockFrames);
      output_->Queue(frames, sequencer_->position());
      if (position_ >= nextReport) {
        Deliver(Report::kPosition);
        nextReport = position_ + kReportFrames;
      }
    }
    if (!output_->AwaitAllPlayed()) return;
    output_->Close();
    Finish();
  }

  // At the song's end: back to the start, stopped, and the end reported.
  void Finish() {
    std::lock_guard<std::mutex> guard(reportLock_);
    if (stopping_) return;
    const uint64_t end = position_;
    sequencer_->Seek(0);
    position_ = 0;
    playing_ = false;
    report_(Report{Report::kEnded, MsOf(end)});
  }

  void Deliver(Report::Kind kind) {
    std::lock_guard<std::mutex> guard(reportLock_);
    if (!stopping_) report_(Report{kind, MsOf(position_)});
  }

  const ReportCallback report_;
  std::mutex control_;  // serialises the operations
  mutable std::mutex nameLock_;
  std::string fileName_;
  std::unique_ptr<Sequencer> sequencer_;  // used by the thread while it runs
  std::unique_ptr<BlockOutput> output_;
  std::thread thread_;
  std::mutex reportLock_;  // held while a report is made
  bool stopping_ = false;  // guarded by reportLock_
  std::atomic<int32_t> duration_{0};
  std::atomic<uint64_t> position_{0};  // frames played
  std::atomic<bool> playing_{false};
};

MediaPlayer::MediaPlayer(ReportCallback onReport)
    : impl_(std::make_unique<Impl>(std::move(onReport))) {}
MediaPlayer::~MediaPlayer() = default;
Result MediaPlayer::SetFileName(const std::string& path) { return impl_->SetFileName(path); }
std::string MediaPlayer::FileName() const { return impl_->FileName(); }
int32_t MediaPlayer::Duration() const { return impl_->Duration(); }
Result MediaPlayer::Play() { return impl_->Play(); }
void MediaPlayer::Stop() { impl_->Stop(); }
Result MediaPlayer::Seek(uint64_t positionMs) { return impl_->Seek(positionMs); }
uint64_t MediaPlayer::Position() const { return impl_->Position(); }
bool MediaPlayer::IsPlaying() const { return impl_->IsPlaying(); }

}  // namespace melplayer
