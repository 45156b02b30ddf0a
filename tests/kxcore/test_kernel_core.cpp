// Kernel core: clock, atomic operations, team identity, the global kernel
// lock, the identifier scheme of the packed tables, start-up and shut-down.
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../../kxcore/src/kernel/kxKernelTables.h"
#include "kernel_fixture.h"
#include "log_capture.h"

namespace {

using KernelCoreTest = KernelTest;

TEST_F(KernelCoreTest, SystemTimeIsMonotonicMicroseconds) {
  const int64 first = system_time();
  const int64 second = system_time();
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
  timespec pause{0, 2000000};  // 2 ms
  nanosleep(&pause, nullptr);
  EXPECT_GE(system_time() - second, 2000);
}

TEST_F(KernelCoreTest, TeamIdIsTheProcessId) { EXPECT_EQ(kx_get_team_id(), getpid()); }

TEST(KernelAtomics, ReturnTheValueBeforeAndStoreTheResult) {
  struct Case {
    int32 (*operation)(int32*, int32);
    int32 start;
    int32 operand;
    int32 after;
  };
  const Case cases[] = {
      {atomic_add, 5, 3, 8},
      {atomic_add, 5, -7, -2},
      {atomic_add, INT32_MAX, 1, INT32_MIN},
      {atomic_and, 0x0F0F, 0x00FF, 0x000F},
      {atomic_and, -1, 0x1234, 0x1234},
      {atomic_or, 0x0F00, 0x00F0, 0x0FF0},
      {atomic_or, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32 value = c.start;
    EXPECT_EQ(c.operation(&value, c.operand), c.start);
    EXPECT_EQ(value, c.after);
  }
}

TEST(KernelAtomics, MixedOperationsFromSeveralThreadsLoseNothing) {
  int32 counter = 0;
  int32 flags = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int32 bit = 1 << t;
      for (int i = 0; i < kRounds; ++i) {
        atomic_add(&counter, 1);
        atomic_or(&flags, bit);
        atomic_and(&flags, ~bit);
      }
      atomic_or(&flags, bit);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(flags, (1 << kThreads) - 1);
}

TEST_F(KernelCoreTest, GlobalLockIsRecursiveAndExcludesOtherThreads) {
  _GlobalSemLock();
  _GlobalSemLock();
  _GlobalSemLock();
  std::atomic<bool> otherGotIt{false};
  std::thread other([&] {
    _GlobalSemLock();
    otherGotIt = true;
    _GlobalSemUnlock();
  });
  _GlobalSemUnlock();
  _GlobalSemUnlock();
  // Still held once: the other thread must not get in.
  timespec pause{0, 20000000};
  nanosleep(&pause, nullptr);
  EXPECT_FALSE(otherGotIt);
  _GlobalSemUnlock();
  other.join();
  EXPECT_TRUE(otherGotIt);
}

TEST_F(KernelCoreTest, GivingTheGlobalLockWithoutHoldingItRaises) {
  const char* wrongOwner =
      "_GlobalSemUnlock() : Wrong owner. A thread has attempted to unlock a locker that it "
      "didn't own.";
  EXPECT_RAISES(_GlobalSemUnlock(), KX_ERROR, wrongOwner);
  _GlobalSemLock();
  std::thread other([&] { EXPECT_RAISES(_GlobalSemUnlock(), KX_ERROR, wrongOwner); });
  other.join();
  _GlobalSemUnlock();
}

TEST_F(KernelCoreTest, GlobalLockKeepsMutualExclusionUnderContention) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  int64 unguarded = 0;  // a data race if exclusion fails
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        _GlobalSemLock();
        _GlobalSemLock();
        ++unguarded;
        _GlobalSemUnlock();
        _GlobalSemUnlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unguarded, kThreads * kRounds);
}

// A packed table over memory of its own, as the area and port tables use it.
struct TestEntry {
  int32 id;
  int32 payload;
};

class PackedTableTest : public testing::Test {
 protected:
  static constexpr kxTableTexts kTexts = {KX_NO_MORE_AREAS, "full",   "no ids",
                                          KX_BAD_AREA_ID,   "bad id", "bad index"};
  PackedTableTest() : table(&header, entries.data(), kTexts) { table.Reset(); }

  int32 Add(int32 payload) { return table.Add(TestEntry{-1, payload}); }

  kxTableHeader header{};
  std::vector<TestEntry> entries = std::vector<TestEntry>(KX_KERNEL_TABLE_ENTRIES);
  kxPackedTable<TestEntry> table;
};

TEST_F(PackedTableTest, IdentifiersCountUpAndEntriesStayPacked) {
  EXPECT_EQ(Add(10), 0);
  EXPECT_EQ(Add(11), 1);
  EXPECT_EQ(Add(12), 2);
  table.Remove(1);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.At(0).payload, 10);
  EXPECT_EQ(table.At(1).payload, 12);
  EXPECT_EQ(Add(13), 3);  // never reused before the wrap
  EXPECT_EQ(table.Find(2)->payload, 12);
  EXPECT_EQ(table.Find(1), nullptr);
}

TEST_F(PackedTableTest, AfterTheWrapLiveIdentifiersAreSkipped) {
  Add(0);  // id 0
  Add(1);  // id 1
  header.nextId = kxPackedTable<TestEntry>::kIdLimit - 1;
  EXPECT_EQ(Add(2), 2147483646);
  EXPECT_EQ(header.neverWrapped, 0);
  EXPECT_EQ(Add(3), 2);  // 0 and 1 are live
  table.Remove(0);
  header.nextId = 0;
  EXPECT_EQ(Add(4), 0);
}

TEST_F(PackedTableTest, FailuresRaiseTheTablesCodesAndTexts) {
  EXPECT_RAISES(table.Remove(7), KX_BAD_AREA_ID, "bad id");
  EXPECT_RAISES(table.At(0), KX_BAD_VALUE, "bad index");
  EXPECT_RAISES(table.At(-1), KX_BAD_VALUE, "bad index");
  for (int32 i = 0; i < KX_KERNEL_TABLE_ENTRIES; ++i) Add(i);
  EXPECT_RAISES(Add(0), KX_NO_MORE_AREAS, "full");
}

TEST(KernelStartup, ShutDownReportsWhatWasLeftAndStartUpRebuilds) {
  _InitRoot();
  _InitRoot();  // a second start-up changes nothing
  const int32 sem = create_sem(1, "left sem");
  void* address = nullptr;
  const int32 area = create_area(KX_NO_LOCK, "left area", &address, KX_ANY_ADDRESS, 4096,
                                 KX_READ_AREA | KX_WRITE_AREA);
  ASSERT_GE(sem, 0);
  ASSERT_GE(area, 0);
  LogCapture log;
  _DestroyRoot();
  _DestroyRoot();  // a second shut-down changes nothing
  const std::string logged = log.Take();
  EXPECT_NE(logged.find("WARNING : Semaphore [left sem] wasn't deleted !"), std::string::npos);
  EXPECT_NE(logged.find("WARNING : Area [left area] wasn't deleted !"), std::string::npos);
  // The left area's memory stays until the process ends.
  static_cast<volatile char*>(address)[4095] = 'm';
  EXPECT_EQ(static_cast<volatile char*>(address)[4095], 'm');
  _InitRoot();
  // Fresh tables count from 0 again; the main thread object holds 0 and 1.
  EXPECT_EQ(create_sem(0, nullptr), 2);
  EXPECT_EQ(delete_sem(2), KX_OK);
}

// Once the identifiers have wrapped around, a semaphore left in a slot above
// the next identifier is still found.
TEST(KernelStartup, ShutDownAfterTheWrapReportsSemaphoresInEverySlot) {
  _InitRoot();
  // Identifiers count up until they wrap; each is freed at once but one
  // near the top of the table.
  const int32 highSlot = KX_KERNEL_TABLE_ENTRIES - 10;
  int32 last = -1;
  for (int i = 0; i < 2 * KX_KERNEL_TABLE_ENTRIES; ++i) {
    const int32 id = create_sem(0, last + 1 == highSlot ? "high sem" : nullptr);
    ASSERT_GE(id, 0);
    const bool wrapped = id < last;
    last = id;
    if (id != highSlot) {
      ASSERT_EQ(delete_sem(id), KX_OK);
    }
    if (wrapped) break;
  }
  ASSERT_LT(last, highSlot);
  LogCapture log;
  _DestroyRoot();
  EXPECT_NE(log.Take().find("WARNING : Semaphore [high sem] wasn't deleted !"), std::string::npos);
  _InitRoot();
}
}  // namespace
