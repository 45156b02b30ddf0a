// The recording device: a WAV file written next to its final name and renamed
// into place when the device closes, so a failed recording never replaces an
// older file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "Sinks.h"

namespace melwave {
namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF size field must hold 36 + the data size.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

std::vector<uint8_t> WavHeader(const Format& format, uint32_t dataBytes) {
  std::vector<uint8_t> header;
  PutId(header, "RIFF");
  Put32(header, 36 + dataBytes);
  PutId(header, "WAVE");
  PutId(header, "fmt ");
  Put32(header, 16);
  Put16(header, format.formatTag);
  Put16(header, format.channels);
  Put32(header, format.samplesPerSecond);
  Put32(header, format.averageBytesPerSecond);
  Put16(header, format.blockAlign);
  Put16(header, format.bitsPerSample);
  PutId(header, "data");
  Put32(header, dataBytes);
  return header;
}

bool WriteAll(int fd, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

class RecordSink final : public Sink {
 public:
  RecordSink(const Format& format, std::string path, std::string temporary, int fd)
      : pace_(format),
        format_(format),
        path_(std::move(path)),
        temporary_(std::move(temporary)),
        fd_(fd) {
    failed_ = !WriteAll(fd_, WavHeader(format_, 0).data(), kHeaderBytes);
  }
  ~RecordSink() override {
    if (!finished_) Finish();
  }
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;

  const char* Name() const override { return "record"; }

  void Play(const void* data, uint32_t length) override {
    // A recording too long for the format keeps what fits.
    if (!failed_ && dataBytes_ + length <= kMaxDataBytes) {
      failed_ = !WriteAll(fd_, data, length);
      dataBytes_ += length;
    }
    pace_.Play(data, length);
  }

  void Interrupt() override { pace_.Interrupt(); }

  // Completes the header and renames the file into place; a recording that
  // failed anywhere is removed and the older file stays.
  bool Finish() override {
    finished_ = true;
    const std::vector<uint8_t> header = WavHeader(format_, static_cast<uint32_t>(dataBytes_));
    bool kept = !failed_ && lseek(fd_, 0, SEEK_SET) == 0 &&
                WriteAll(fd_, header.data(), header.size()) && fsync(fd_) == 0;
    kept = close(fd_) == 0 && kept;
    kept = kept && std::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!kept) unlink(temporary_.c_str());
    return kept;
  }

 private:
  PacedSink pace_;
  const Format format_;
  const std::string path_;
  const std::string temporary_;
  const int fd_;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Sink> OpenRecordSink(const Format& format, const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return nullptr;
  fchmod(fd, 0644);  // a recording, not a secret
  return std::make_unique<RecordSink>(format, path, std::move(temporary), fd);
}

}  // namespace melwave
