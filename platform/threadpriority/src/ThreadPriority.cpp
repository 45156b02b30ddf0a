/*
 * Asks for real-time scheduling first and for a lower nice value only if that is refused, stopping
 * at the first request that returns 0. The requests come in as function pointers, so a caller can
 * substitute its own.
 */
#include "melpriority/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace melpriority {
namespace {

int RequestRealTime(int priority) {
  sched_param parameters{};
  parameters.sched_priority = priority;
  // The pthread call returns its error number directly, whereas setpriority reports through errno.
  return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
}

// On Linux the nice value of a thread id is the thread's own.
int RequestNice(int value) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), value) == 0 ? 0 : errno;
}

}  // namespace

const PriorityRequests& SystemRequests() {
  static const PriorityRequests requests{&RequestRealTime, &RequestNice};
  return requests;
}

Priority RaiseCallingThread(const PriorityRequests& requests) {
  if (requests.realTime(kRealTimePriority) == 0) return Priority::kRealTime;
  if (requests.nice(kRaisedNice) == 0) return Priority::kRaised;
  return Priority::kNormal;
}

}  // namespace melpriority
