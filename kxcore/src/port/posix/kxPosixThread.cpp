// Threads on POSIX systems: detached start, priorities as nice values,
// processor masks and thread names.
#include <dirent.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "port/kxKernelPlatform.h"

namespace kxplat {

namespace {

// Heap-allocated by StartThread and freed by RunThread, because it has to outlive the StartThread
// call that made it.
struct StartRecord {
  ThreadEntry entry;
  void* argument;
};

// The record is copied and freed before the entry runs, so nothing is left behind when the entry
// ends the thread through EndThread and control does not come back here.
void* RunThread(void* raw) {
  const StartRecord start = *static_cast<StartRecord*>(raw);
  delete static_cast<StartRecord*>(raw);
  start.entry(start.argument);
  return nullptr;
}

// The nice value that stands for each relative priority.
int NiceValue(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::kIdle:
      return 19;
    case ThreadPriority::kLowest:
      return 10;
    case ThreadPriority::kBelowNormal:
      return 5;
    case ThreadPriority::kNormal:
      return 0;
    case ThreadPriority::kAboveNormal:
      return -5;
    case ThreadPriority::kHighest:
      return -10;
    // Leaves the switch for the -20 below, the strongest nice value, which also serves a value
    // outside the enumeration.
    case ThreadPriority::kTimeCritical:
      break;
  }
  return -20;
}

constexpr int kMaskBits = 64;

}  // namespace

// The record belongs to this function until pthread_create succeeds; from then on RunThread frees
// it, so it must not be touched here on that path.
bool StartThread(ThreadEntry entry, void* argument, size_t stackSize) {
  auto* start = new (std::nothrow) StartRecord{entry, argument};
  if (start == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  bool ready = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;
  // A stackSize of 0 keeps the system's default. Smaller requests are raised to PTHREAD_STACK_MIN,
  // since pthread_attr_setstacksize refuses anything below it.
  if (ready && stackSize > 0) {
    const size_t least = static_cast<size_t>(PTHREAD_STACK_MIN);
    ready = pthread_attr_setstacksize(&attributes, stackSize < least ? least : stackSize) == 0;
  }
  pthread_t thread;
  const bool started = ready && pthread_create(&thread, &attributes, RunThread, start) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) delete start;
  return started;
}

void EndThread() { pthread_exit(nullptr); }

bool ThreadExists(int32_t threadId, bool* failed) {
  *failed = false;
  if (threadId <= 0) return false;
  // Signal 0 checks the target without delivering anything. Naming this process as the thread
  // group makes an id from another process count as absent.
  if (syscall(SYS_tgkill, getpid(), threadId, 0) == 0) return true;
  *failed = errno != ESRCH && errno != EINVAL;
  return false;
}

PriorityResult SetThreadPriority(int32_t threadId, ThreadPriority priority) {
  bool failed = false;
  if (!ThreadExists(threadId, &failed)) {
    return failed ? PriorityResult::kFailed : PriorityResult::kNoThread;
  }
  // On Linux this call accepts a thread id and changes the nice value of that thread alone. The
  // thread can still end after the check above, hence the ESRCH case below.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceValue(priority)) == 0) {
    return PriorityResult::kSet;
  }
  switch (errno) {
    case EACCES:
    case EPERM:
      return PriorityResult::kDenied;
    case ESRCH:
      return PriorityResult::kNoThread;
    default:
      return PriorityResult::kFailed;
  }
}

void NameThread(const char* name) {
  // Linux allows 16 bytes for a thread name with its NUL and refuses longer ones, so the name is
  // cut to 15 characters.
  char shortName[16] = {};
  for (size_t i = 0; i + 1 < sizeof(shortName) && name[i] != '\0'; ++i) shortName[i] = name[i];
  pthread_setname_np(pthread_self(), shortName);
}

void YieldThread() { sched_yield(); }

int32_t ProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf reports failure as -1, which becomes one processor.
  return count < 1 ? 1 : static_cast<int32_t>(count);
}

bool ProcessorMasks(uint64_t* processMask, uint64_t* systemMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
  *processMask = 0;
  *systemMask = 0;
  const int32_t count = ProcessorCount();
  for (int bit = 0; bit < kMaskBits; ++bit) {
    if (CPU_ISSET(bit, &set)) *processMask |= uint64_t{1} << bit;
    // The low count bits are set: 4 processors give 0xF. Processors past the 64th have no bit in
    // either mask.
    if (bit < count) *systemMask |= uint64_t{1} << bit;
  }
  return true;
}

// Affinity belongs to each thread on this platform: every thread of the
// process gets the mask, and threads started later inherit it.
bool SetProcessorMask(uint64_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int bit = 0; bit < kMaskBits; ++bit) {
    if ((mask & (uint64_t{1} << bit)) != 0) CPU_SET(bit, &set);
  }
  DIR* tasks = opendir("/proc/self/task");
  // Without the task list just the calling thread can be reached.
  if (tasks == nullptr) return sched_setaffinity(0, sizeof(set), &set) == 0;
  bool allSet = true;
  while (const dirent* task = readdir(tasks)) {
    // The entries "." and ".." turn into 0 and are skipped by the id test.
    const pid_t id = static_cast<pid_t>(std::atoi(task->d_name));
    // A thread that ended after it was listed gives ESRCH, which is no failure.
    if (id > 0 && sched_setaffinity(id, sizeof(set), &set) != 0 && errno != ESRCH) allSet = false;
  }
  closedir(tasks);
  return allSet;
}

}  // namespace kxplat
