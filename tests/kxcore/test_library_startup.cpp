// The library's start-up when it is loaded and its shut-down when it is
// unloaded, each seen from a fresh process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../authoring/support/WithoutRoot.h"
#include "kxcore/kxException.h"
#include "kxcore/kxKernel.h"
#include "kxcore/kxLog.h"
#include "kxcore/kxPort.h"
#include "kxcore/kxThread.h"

namespace {

// Each check below runs in a process of its own, started afresh, so that the
// tables hold exactly what start-up made.
class LibraryStartup : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

std::string AreaNames() {
  std::string names;
  int32 cookie = 0;
  area_info info{};
  while (get_next_area_info(kx_get_team_id(), &cookie, &info, sizeof info) == KX_OK) {
    names += std::to_string(info.area) + ":" + info.name + " ";
  }
  return names;
}

std::string SemIds() {
  std::string ids;
  sem_info info{};
  for (int32 id = 0; id < 8; ++id) {
    try {
      if (get_sem_info(id, &info, sizeof info) == KX_OK) ids += std::to_string(id) + " ";
    } catch (const kxException&) {  // no semaphore has that id
    }
  }
  return ids;
}

int32 PortCount() {
  int32 position = 0;
  int32 count = 0;
  port_info info{};
  for (; get_next_port_info(&position, &info, sizeof info) == KX_OK; ++position) ++count;
  return count;
}

void* LibraryBase() {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&_InitRoot), &info) != 0 ? info.dli_fbase : nullptr;
}

void ReportStartUpFacts() {
  const kxThread* main = kxThread::This();
  std::fprintf(
      stderr, "team %s; areas %s; sems %s; ports %d; main %s %s; root %s\n",
      kx_get_team_id() == getpid() ? "is the process" : "wrong", AreaNames().c_str(),
      SemIds().c_str(), PortCount(), main != nullptr ? main->Name().c_str() : "none",
      kxThread::IsMain() ? "is main" : "not main",
      kxGetRootHandle() == LibraryBase() && LibraryBase() != nullptr ? "is the library" : "wrong");
  std::exit(0);
}

TEST_F(LibraryStartup, LoadingTheLibraryBuildsTheKernelLayer) {
  EXPECT_EXIT(ReportStartUpFacts(), testing::ExitedWithCode(0),
              "team is the process; areas 0:__Quarl_Ports__ 1:__Quarl_Ports_Messages__ ; "
              "sems 0 1 ; ports 0; main Main Thread is main; root is the library");
}

// Writes every log line to the error stream, where the death test reads.
class ErrorStreamReceiver : public kxLogCallback {
 public:
  void Log(const kxDateTime&, int32, const char* format, va_list args) override {
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
  }
};

void LeaveAPortOpenAndExit() {
  kxLogManager::AddLogCallback(new ErrorStreamReceiver);  // lives until the process ends
  if (create_port(4, "left open") < 0) std::exit(2);
  std::exit(0);
}

TEST_F(LibraryStartup, UnloadingTheLibraryReportsWhatOwnersLeft) {
  EXPECT_EXIT(LeaveAPortOpenAndExit(), testing::ExitedWithCode(0),
              "WARNING : Port \\[left open\\] wasn't deleted !\n"
              "WARNING : Semaphore \\[left open\\] wasn't deleted !\n"
              "WARNING : Semaphore \\[left open\\] wasn't deleted !\n$");
}

void ExitCleanly() {
  kxLogManager::AddLogCallback(new ErrorStreamReceiver);
  std::fputs("end\n", stderr);
  std::exit(0);
}

TEST_F(LibraryStartup, UnloadingAfterOwnersCleanedUpReportsNothing) {
  EXPECT_EXIT(ExitCleanly(), testing::ExitedWithCode(0), "^end\n$");
}

// ---- A start-up that fails ends the process ----------------------------------

struct Outcome {
  std::string output;
  int status;
};

// The program started by the shell after `limits` (shell commands that set
// the process's limits), failing at start-up step `step` (0: none).
Outcome RunStartUp(int step, const std::string& limits = std::string()) {
  const std::string command = limits + "KX_STARTUP_FAULT_STEP=" + std::to_string(step) + " '" +
                              KX_STARTUP_FAULT_PROGRAM + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  Outcome outcome{"", 0};
  char block[512];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) outcome.output.append(block, got);
  const int wait = pclose(pipe);
  outcome.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return outcome;
}

TEST(LibraryStartupFailure, WithoutTheGlobalLockTheProcessEndsWithTheSystemsCode) {
  const Outcome outcome = RunStartUp(1);
  EXPECT_EQ(outcome.status, ENOMEM);
  const std::string systemText = kxSysErrorMsg(ENOMEM);
  for (const std::string& expected :
       {systemText + "\nCan't create global semaphore!\n",
        "kxcore library startup error: " + systemText + "\nCan't create global semaphore!\n"}) {
    EXPECT_NE(outcome.output.find(expected), std::string::npos) << outcome.output;
  }
  EXPECT_EQ(outcome.output.find("started"), std::string::npos);
}

TEST(LibraryStartupFailure, AnyOtherFailedStepEndsTheProcessWithTheMessage) {
  for (int step : {2, 3, 4, 5}) {
    const Outcome outcome = RunStartUp(step);
    EXPECT_EQ(outcome.status, EXIT_FAILURE) << "step " << step;
    EXPECT_NE(
        outcome.output.find("kxcore library startup error: Quarl Kernel : Start-up step failed.\n"),
        std::string::npos)
        << "step " << step << ": " << outcome.output;
    EXPECT_EQ(outcome.output.find("started"), std::string::npos) << "step " << step;
  }
}

TEST(LibraryStartupFailure, WithoutAFaultTheProgramRuns) {
  const Outcome outcome = RunStartUp(0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, "started\n");
}

}  // namespace

// The shared tables of start-up are memory, which no file-size limit holds:
// a memory file would be sized past the limit, and its signal would end the
// process before main.
TEST(LibraryStartupUnderLimits, AFileSizeLimitNeitherEndsNorFailsTheStartUp) {
  if (RanAsNobody()) return;
  const Outcome outcome = RunStartUp(0, "ulimit -f 1; ");
  EXPECT_EQ(outcome.status, 0) << "ended by a signal or a failure: " << outcome.output;
  EXPECT_EQ(outcome.output, "started\n");
}
