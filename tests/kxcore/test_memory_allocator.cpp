/*
 * Drives the proxy allocators and reads back what reaches the allocator behind them.
 * RecordingAllocator writes requests, returns, flag changes and its own deletion into a list owned
 * by the test, so that order and arguments can be compared. The plain proxy hands calls on, while
 * the limiting one applies its own limit first and passes on only what fits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcore/kxMemoryAllocator.h"

namespace {

// Records the calls that reach it.
class RecordingAllocator : public kxMemoryAllocator {
 public:
  explicit RecordingAllocator(std::vector<std::string>* calls) : m_calls(calls) {}
  // The list is borrowed and must outlive the allocator, because even the destructor writes to it.
  ~RecordingAllocator() override { m_calls->push_back("deleted"); }
  int32 Request(uint32 first, uint32 second) override {
    Record("request", first, second);
    return 7;
  }
  void GiveBack(uint32 first, uint32 second) override { Record("give-back", first, second); }
  void Release(uint32 first, uint32 second) override { Record("release", first, second); }
  void SetFlag(bool value) override {
    kxMemoryAllocator::SetFlag(value);
    m_calls->push_back(value ? "flag on" : "flag off");
  }
  uint32 Maximum() override { return 5000; }
  uint32 Remaining(uint32 used) override { return 3000 - used; }

 private:
  void Record(const char* what, uint32 first, uint32 second) {
    m_calls->push_back(std::string(what) + " " + std::to_string(first) + " " +
                       std::to_string(second));
  }
  std::vector<std::string>* m_calls;
};

TEST(MemoryAllocator, ProxyForwardsToItsSlave) {
  std::vector<std::string> calls;
  {
    kxProxyMemoryAllocator proxy(kxRef<kxMemoryAllocator>(new RecordingAllocator(&calls)));
    EXPECT_FALSE(proxy.Flag());
    EXPECT_EQ(proxy.Request(1, 2), 7);
    proxy.GiveBack(3, 4);
    proxy.Release(5, 6);
    proxy.SetFlag(false);
    EXPECT_FALSE(proxy.Flag());
    proxy.SetFlag(true);
    EXPECT_TRUE(proxy.Flag());
    EXPECT_EQ(proxy.Maximum(), 5000u);
    EXPECT_EQ(proxy.Remaining(1000), 2000u);
  }
  // Release raises the slave's flag before it forwards, which gives the first "flag on"; GiveBack
  // alone raises none, as the next test shows.
  const std::vector<std::string> expected = {
      "request 1 2", "give-back 3 4", "flag on", "release 5 6", "flag off", "flag on", "deleted"};
  EXPECT_EQ(calls, expected);  // the counted slave went with the proxy
}

TEST(MemoryAllocator, UncountedSlaveOutlivesTheProxy) {
  std::vector<std::string> calls;
  RecordingAllocator slave(&calls);
  {
    // With false the reference does not count, so the end of the proxy must not delete the stack
    // object.
    kxProxyMemoryAllocator proxy(kxRef<kxMemoryAllocator>(&slave, false));
    proxy.GiveBack(1, 1);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"give-back 1 1"}));
}

TEST(MemoryAllocator, ProxyWithoutSlave) {
  // The braces keep this from being read as a function declaration. Without a slave Request
  // answers 0, and both size queries answer the largest uint32.
  kxProxyMemoryAllocator proxy{kxRef<kxMemoryAllocator>()};
  EXPECT_EQ(proxy.Request(10, 10), 0);
  proxy.GiveBack(1, 1);
  proxy.Release(1, 1);
  EXPECT_EQ(proxy.Maximum(), 0xFFFFFFFFu);
  EXPECT_EQ(proxy.Remaining(5), 0xFFFFFFFFu);
}

TEST(MemoryAllocator, UsageLimitRefusesRequestsBeyondIt) {
  kxUsageLimitProxyMemoryAllocator limited(kxRef<kxMemoryAllocator>(), 1000);
  struct Case {
    uint32 used;
    uint32 size;
    int32 result;
  };
  // The size alone must stay below 1000, while used plus size may equal it: 0+1000 is refused but
  // 500+500 passes. In 32 bits 0xFFFFFFF0+20 wraps to 4, so a plain sum would let that request
  // through.
  const Case requests[] = {{0, 999, 0},  {0, 1000, -1},         {500, 501, -1},      {500, 500, 0},
                           {1000, 0, 0}, {0xFFFFFFF0u, 20, -1}, {1, 0xFFFFFFFFu, -1}};
  for (const Case& c : requests) {
    EXPECT_EQ(limited.Request(c.used, c.size), c.result) << c.used << "+" << c.size;
  }
  EXPECT_EQ(limited.Maximum(), 1000u);
  // Usage beyond the limit leaves 0 instead of wrapping round: 2000 used of 1000 gives 0.
  const uint32 remaining[][2] = {{400, 600}, {1000, 0}, {2000, 0}, {0, 1000}};
  for (const auto& r : remaining) EXPECT_EQ(limited.Remaining(r[0]), r[1]) << r[0];
}

TEST(MemoryAllocator, UsageLimitTakesTheSmallerOfItsLimitAndTheSlaves) {
  std::vector<std::string> calls;
  kxUsageLimitProxyMemoryAllocator limited(kxRef<kxMemoryAllocator>(new RecordingAllocator(&calls)),
                                           4000);
  EXPECT_EQ(limited.Maximum(), 4000u);        // slave: 5000
  EXPECT_EQ(limited.Remaining(500), 2500u);   // slave: 3000 - 500, own: 3500
  EXPECT_EQ(limited.Remaining(2000), 1000u);  // slave: 1000, own: 2000
  EXPECT_EQ(limited.Request(100, 200), 7);
  // 3900+200 is 4100, over the limit of 4000, so the slave never hears of it and the list keeps
  // one entry.
  EXPECT_EQ(limited.Request(3900, 200), -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"request 100 200"}));
}

}  // namespace
