// The priority of a thread that feeds a sound device: what is asked of the
// system and what a refusal leaves, through requests that refuse as told,
// and on real threads as root and as an ordinary user.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "WithoutRoot.h"
#include "melpriority/ThreadPriority.h"

using melpriority::Priority;

namespace {

struct RequestCase {
  const char* name;
  int realTimeAnswer;  // 0 or the error number of a refusal
  int niceAnswer;
  Priority expected;
  bool niceAsked;  // only after real time was refused
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// What the requests were asked, and how they answer.
struct Asked {
  static inline const RequestCase* answers = nullptr;
  static inline std::vector<int> realTime, nice;

  static int RealTime(int priority) {
    realTime.push_back(priority);
    return answers->realTimeAnswer;
  }
  static int Nice(int value) {
    nice.push_back(value);
    return answers->niceAnswer;
  }
};

class Requests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(Requests, AskForRealTimeThenANiceValueAndTellWhatWasGranted) {
  const RequestCase& c = GetParam();
  Asked::answers = &c;
  Asked::realTime.clear();
  Asked::nice.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(melpriority::RaiseCallingThread({&Asked::RealTime, &Asked::Nice}), c.expected);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a refusal is not reported";
  EXPECT_EQ(Asked::realTime, std::vector<int>{melpriority::kRealTimePriority});
  EXPECT_EQ(Asked::nice,
            c.niceAsked ? std::vector<int>{melpriority::kRaisedNice} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Requests,
    ::testing::Values(RequestCase{"RealTimeGranted", 0, 0, Priority::kRealTime, false},
                      RequestCase{"RealTimeRefusedNiceGranted", EPERM, 0, Priority::kRaised, true},
                      RequestCase{"BothRefused", EPERM, EACCES, Priority::kNormal, true},
                      RequestCase{"RealTimeUnknownBothRefused", EINVAL, EPERM, Priority::kNormal,
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// How a thread is scheduled.
struct Scheduling {
  int policy = -1;
  int priority = -1;
  int nice = 0;
};

Scheduling SchedulingOfThisThread() {
  Scheduling scheduling;
  sched_param parameters{};
  pthread_getschedparam(pthread_self(), &scheduling.policy, &parameters);
  scheduling.priority = parameters.sched_priority;
  errno = 0;
  scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  return scheduling;
}

// Raises a new thread and reads how it is then scheduled.
std::pair<Priority, Scheduling> RaiseANewThread() {
  std::pair<Priority, Scheduling> result;
  std::thread([&] {
    result.first = melpriority::RaiseCallingThread();
    result.second = SchedulingOfThisThread();
  }).join();
  return result;
}

// The system grants root real-time scheduling; only the raised thread gets it.
TEST(ThreadPriority, RootGetsRealTimeRoundRobinForThatThreadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "real-time scheduling is granted to root only";
  const Scheduling before = SchedulingOfThisThread();
  const auto [granted, scheduling] = RaiseANewThread();
  EXPECT_EQ(granted, Priority::kRealTime);
  EXPECT_EQ(scheduling.policy, SCHED_RR);
  EXPECT_EQ(scheduling.priority, melpriority::kRealTimePriority);
  const Scheduling after = SchedulingOfThisThread();
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.nice, before.nice);
}

// An ordinary user whose limits allow neither real time nor a lower nice
// value: the thread runs on as it was, and nothing is printed.
TEST(ThreadPriority, AnOrdinaryUserIsRefusedQuietlyAndRunsAsBefore) {
  if (RanAsNobody()) return;
  const rlimit none{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_RTPRIO, &none), 0);
  ASSERT_EQ(setrlimit(RLIMIT_NICE, &none), 0);
  const Scheduling before = SchedulingOfThisThread();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const auto [granted, scheduling] = RaiseANewThread();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(granted, Priority::kNormal);
  EXPECT_EQ(scheduling.policy, SCHED_OTHER);
  EXPECT_EQ(scheduling.nice, before.nice);
}

}  // namespace
