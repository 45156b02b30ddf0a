// What a user waits for: one job run in a process of its own, from files to
// file, on memory the process has never touched, timed from start to exit
// with the process's peak resident size. A benchmark program names its jobs
// in a table; `RunJobIfAsked` at the top of its main runs one when the
// program is started as "PROGRAM --job NAME ARG...". Benchmarks of the
// warm kind loop in their own process and reuse its memory.
#ifndef MELVANE_BENCH_FRESH_PROCESS_H
#define MELVANE_BENCH_FRESH_PROCESS_H

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

// A whole file's bytes, mapped from the system's file cache rather than
// copied into fresh memory: how a program that cares hands a large file to
// the library, which reads from memory.
class FileImage {
 public:
  FileImage() = default;
  ~FileImage() { Release(); }
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  bool Map(const std::string& path) {
    Release();
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) return false;
    struct stat status {};
    if (fstat(file, &status) == 0 && status.st_size > 0 && status.st_size <= UINT32_MAX) {
      void* bytes = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, file, 0);
      if (bytes != MAP_FAILED) {
        bytes_ = static_cast<const uint8_t*>(bytes);
        size_ = uint32_t(status.st_size);
      }
    }
    close(file);
    return bytes_ != nullptr;
  }

  void Release() {
    if (bytes_ != nullptr) munmap(const_cast<uint8_t*>(bytes_), size_);
    bytes_ = nullptr;
    size_ = 0;
  }

  const uint8_t* bytes() const { return bytes_; }
  uint32_t size() const { return size_; }

 private:
  const uint8_t* bytes_ = nullptr;
  uint32_t size_ = 0;
};

// Writes through a temporary file and a rename, as the program does.
inline bool WriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

// A folder of its own under the system's temporary folder, removed with it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "melvane-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One job of a benchmark program: its name and what it does with its
// arguments; returns whether it succeeded.
struct Job {
  const char* name;
  std::function<bool(const std::vector<std::string>& args)> run;
};

// The job every program has: it does nothing, and so measures what a
// process of the program costs before any work.
constexpr const char* kIdleJob = "idle";

// The process's own peak resident size in bytes. Read by the process
// itself: the system's account for a child started by fork also counts what
// the parent held before the child's program was loaded.
inline double OwnPeakBytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %lf", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes * 1024.0;
}

// In main, before the benchmark library sees the arguments. A job prints
// its process's peak resident size when it succeeds.
inline bool RunJobIfAsked(int argc, char** argv, const std::vector<Job>& jobs, int* status) {
  if (argc < 3 || std::strcmp(argv[1], "--job") != 0) return false;
  const std::vector<std::string> args(argv + 3, argv + argc);
  *status = std::strcmp(argv[2], kIdleJob) == 0 ? 0 : 2;
  for (const Job& job : jobs) {
    if (job.name == std::string(argv[2])) *status = job.run(args) ? 0 : 1;
  }
  if (*status == 0) std::printf("%.0f\n", OwnPeakBytes());
  return true;
}

inline std::string OwnPath() {
  char path[4096] = {};
  if (readlink("/proc/self/exe", path, sizeof path - 1) <= 0) std::abort();
  return path;
}

struct ProcessRun {
  bool succeeded = false;
  double seconds = 0;     // from the start of the process to its exit
  double cpuSeconds = 0;  // user and system time it took, which waits for
                          // other processes on a busy machine do not count
  double peakBytes = 0;   // its largest resident size, for jobs of this program
};

// Starts the command (no shell) with its standard output sent to
// `outputPath` when one is given, waits for it and measures it.
inline ProcessRun RunProcess(const std::vector<std::string>& command,
                             const std::string& outputPath = "") {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (!outputPath.empty()) {
      const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (output < 0 || dup2(output, 1) < 0) _exit(127);
      close(output);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProcessRun run;
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs a job of this program in a new process and reads the peak it printed.
inline ProcessRun RunJob(const std::string& job, const std::vector<std::string>& args) {
  static const ScratchFolder folder;
  const std::string printed = folder.File("peak");
  std::vector<std::string> command = {OwnPath(), "--job", job};
  command.insert(command.end(), args.begin(), args.end());
  ProcessRun run = RunProcess(command, printed);
  FILE* file = std::fopen(printed.c_str(), "r");
  if (file == nullptr || std::fscanf(file, "%lf", &run.peakBytes) != 1) run.succeeded = false;
  if (file != nullptr) std::fclose(file);
  return run;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The peak figures of a set of our runs: the median peak resident size in
// MB, and how far it lies above an idle process of the same program, as a
// multiple of `fileBytes`.
inline void ReportPeak(benchmark::State& state, const std::vector<double>& peaks, double idlePeak,
                       double fileBytes) {
  const double peak = Median(peaks);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_x_file"] = fileBytes > 0 ? (peak - idlePeak) / fileBytes : 0;
}

// Collects the runs of one benchmark and reports the process figures:
// manual time per iteration, bytes per second of `bytesPerRun`, the median
// peak resident size in MB, and how far the job raised it above an idle
// process of the same program, as a multiple of `fileBytes`.
class ProcessFigures {
 public:
  ProcessFigures(benchmark::State& state, double bytesPerRun, double fileBytes)
      : state_(state),
        bytesPerRun_(bytesPerRun),
        fileBytes_(fileBytes),
        idlePeak_(RunJob(kIdleJob, {}).peakBytes) {}

  bool Add(const ProcessRun& run) {
    if (!run.succeeded) {
      state_.SkipWithError("the job's process failed");
      return false;
    }
    state_.SetIterationTime(run.seconds);
    peaks_.push_back(run.peakBytes);
    return true;
  }

  ~ProcessFigures() {
    state_.SetBytesProcessed(static_cast<int64_t>(bytesPerRun_ * state_.iterations()));
    ReportPeak(state_, peaks_, idlePeak_, fileBytes_);
  }

 private:
  benchmark::State& state_;
  double bytesPerRun_;
  double fileBytes_;
  double idlePeak_;
  std::vector<double> peaks_;
};

// Runs `ours` and `theirs` in turn, one after the other, and reports the
// median time of each, the median of the ratios pair by pair, so that the
// comparison holds while the machine's speed drifts, the same ratio of the
// processor time each took ("cpu_ratio": on a busy machine the wall times
// also hold the waits for other processes), and our peak figures for files
// of `fileBytes`.
inline void ComparePair(benchmark::State& state, const std::function<ProcessRun()>& ours,
                        const std::function<ProcessRun()>& theirs, const char* theirName,
                        double fileBytes) {
  const double idlePeak = RunJob(kIdleJob, {}).peakBytes;
  std::vector<double> ourTimes, theirTimes, ratios, cpuRatios, peaks;
  for (auto _ : state) {
    const ProcessRun a = ours();
    const ProcessRun b = theirs();
    if (!a.succeeded || !b.succeeded) {
      state.SkipWithError("a compared process failed");
      return;
    }
    state.SetIterationTime(a.seconds);
    ourTimes.push_back(a.seconds);
    theirTimes.push_back(b.seconds);
    ratios.push_back(a.seconds / b.seconds);
    if (b.cpuSeconds > 0) cpuRatios.push_back(a.cpuSeconds / b.cpuSeconds);
    peaks.push_back(a.peakBytes);
  }
  state.counters["ours_ms"] = Median(ourTimes) * 1e3;
  state.counters[std::string(theirName) + "_ms"] = Median(theirTimes) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["cpu_ratio"] = Median(cpuRatios);
  ReportPeak(state, peaks, idlePeak, fileBytes);
}

}  // namespace bench

// The main of a benchmark program with jobs.
#define BENCH_MAIN_WITH_JOBS(jobs)                                      \
  int main(int argc, char** argv) {                                     \
    int status = 0;                                                     \
    if (bench::RunJobIfAsked(argc, argv, jobs, &status)) return status; \
    benchmark::Initialize(&argc, argv);                                 \
    benchmark::RunSpecifiedBenchmarks();                                \
    benchmark::Shutdown();                                              \
    return 0;                                                           \
  }

#endif
