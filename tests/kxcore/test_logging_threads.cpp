#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kxcore/kxLog.h"
#include "log_receiver.h"

namespace {

// A receiver that logs again from inside its Log, on the same thread.
class EchoingReceiver : public kxLogCallback {
 public:
  void Log(const kxDateTime&, int32 level, const char* format, va_list args) override {
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    if (level == KX_LOG_DEBUG && std::string(text).rfind("echo", 0) != 0) {
      kxLog(KX_LOG_DEBUG, "echo %s", text);
    }
  }
};

}  // namespace

TEST(LogThreads, ConcurrentLinesReachEveryReceiverWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  // From this line on, thread 3 sends its lines to a receiver of its own.
  constexpr int kOwnFrom = 251;
  // Thread 0 switches all logging off around its lines 0, 100, ... 400.
  constexpr int kLastGlobalMute = 400;
  ScopedReceiver all;
  EchoingReceiver echo;
  kxLogManager::AddLogCallback(&echo);
  std::atomic<int> mutedLines{0};
  // Thread 3 takes its own receiver only once thread 0 has switched all
  // logging off for the last time, so none of its own lines is dropped.
  std::atomic<bool> globalMutesDone{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mutedLines, &globalMutesDone] {
      RecordingReceiver own;
      const std::string name = "thread" + std::to_string(t);
      for (int i = 0; i < kLines; ++i) {
        if (i % 50 == 0) {
          {
            kxLogNull quiet(i % 100 == 0 && t == 0);
            kxLogDebug("%s muted %d", name.c_str(), i);
          }
          ++mutedLines;
          if (t == 0 && i == kLastGlobalMute) globalMutesDone = true;
          continue;
        }
        if (t == 3 && i == kOwnFrom) {
          while (!globalMutesDone) std::this_thread::yield();
          kxLogManager::SetThreadLogCallback(kxLogThreadId(), &own);
        }
        kxLogDebug("%s line %d", name.c_str(), i);
      }
      kxLogManager::SetThreadLogCallback(kxLogThreadId(), nullptr);
      if (t == 3) {
        EXPECT_EQ(own.Lines().size(), 245u);
        for (const LoggedLine& line : own.Lines()) EXPECT_EQ(line.thread, kxLogThreadId());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  kxLogManager::RemoveLogCallback(&echo, false);
  kxLogDebug("after all");

  // Each thread's lines arrive whole and in order; muted ones never.
  std::vector<int> next(kThreads, 0);
  int echoes = 0;
  int plain = 0;
  for (const std::string& text : all.Texts()) {
    if (text.rfind("echo ", 0) == 0) {
      ++echoes;
      continue;
    }
    if (text == "after all") continue;
    int thread = -1;
    int line = -1;
    ASSERT_EQ(sscanf(text.c_str(), "thread%d line %d", &thread, &line), 2) << text;
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << text;
    EXPECT_GE(line, next[thread]) << text;
    if (thread == 3) {
      EXPECT_LT(line, kOwnFrom) << text;
    }
    EXPECT_NE(line % 50, 0) << text;
    next[thread] = line + 1;
    ++plain;
  }
  // Every line that reached the list reached the echoing receiver, which
  // logged again from inside the lock.
  EXPECT_GT(plain, 0);
  EXPECT_LE(plain, kThreads * (kLines - kLines / 50) - 245);
  EXPECT_EQ(echoes, plain);
  EXPECT_EQ(mutedLines.load(), kThreads * (kLines / 50));
  EXPECT_EQ(all.Texts().back(), "after all");
}
