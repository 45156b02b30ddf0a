// Kernel memory areas: create, clone, find, look up by address, delete.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "log_capture.h"

namespace {

constexpr uint32 kReadWrite = KX_READ_AREA | KX_WRITE_AREA;

class AreaTest : public KernelTest {
 protected:
  int32 Make(const char* name, uint32 size, void** address, uint32 lock = KX_NO_LOCK) {
    return create_area(lock, name, address, KX_ANY_ADDRESS, size, kReadWrite);
  }
};

TEST_F(AreaTest, CreatedAreaIsZeroedWritableAndRecorded) {
  void* address = nullptr;
  const int32 id = Make("my area", 8192, &address);
  ASSERT_GE(id, 0);
  ASSERT_NE(address, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(address);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[8191], 0);
  std::memset(address, 0xAB, 8192);
  area_info info{};
  ASSERT_EQ(get_area_info(id, &info, sizeof(info)), KX_OK);
  EXPECT_EQ(info.area, id);
  EXPECT_STREQ(info.name, "my area");
  EXPECT_EQ(info.size, 8192u);
  EXPECT_EQ(info.lock, KX_NO_LOCK);
  EXPECT_EQ(info.protection, kReadWrite);
  EXPECT_EQ(info.team, kx_get_team_id());
  EXPECT_EQ(info.address, address);
  EXPECT_EQ(delete_area(id), KX_OK);
  EXPECT_EQ(get_area_info(id, &info, sizeof(info)), KX_BAD_AREA_ID);
  EXPECT_EQ(delete_area(id), KX_BAD_AREA_ID);
}

TEST_F(AreaTest, NamesAreCutToThirtyOneCharacters) {
  void* address = nullptr;
  const int32 id = Make("0123456789012345678901234567890123456789", 4096, &address);
  area_info info{};
  get_area_info(id, &info, sizeof(info));
  EXPECT_STREQ(info.name, "0123456789012345678901234567890");
  EXPECT_EQ(find_area("0123456789012345678901234567890"), id);
  delete_area(id);
  const int32 unnamed = Make(nullptr, 4096, &address);
  get_area_info(unnamed, &info, sizeof(info));
  EXPECT_STREQ(info.name, "");
  delete_area(unnamed);
}

TEST_F(AreaTest, LockedAreaRecordsTheLockItGot) {
  // Locking into memory may exceed the process's quota; the area is made
  // either way and records 0 then.
  for (uint32 lock : {KX_LAZY_LOCK, KX_FULL_LOCK}) {
    void* address = nullptr;
    const int32 id = Make("locked", 4096, &address, lock);
    ASSERT_GE(id, 0);
    area_info info{};
    get_area_info(id, &info, sizeof(info));
    EXPECT_TRUE(info.lock == KX_FULL_LOCK || info.lock == KX_NO_LOCK) << info.lock;
    delete_area(id);
  }
}

TEST_F(AreaTest, RefusedArgumentsRaise) {
  void* address = reinterpret_cast<void*>(1);
  struct Case {
    uint32 lock;
    uint32 addressSpec;
    uint32 size;
    uint32 protection;
    int32 code;
    const char* message;
  };
  const Case cases[] = {
      {KX_NO_LOCK, KX_BASE_ADDRESS, 4096, kReadWrite, KX_BAD_VALUE,
       "AREA : only KX_ANY_ADDRESS flag supported."},
      {KX_NO_LOCK, 1, 4096, kReadWrite, KX_BAD_VALUE, "AREA : only KX_ANY_ADDRESS flag supported."},
      {KX_CONTIGUOUS, KX_ANY_ADDRESS, 4096, kReadWrite, KX_BAD_VALUE,
       "AREA : KX_CONTIGUOUS not supported."},
      {KX_LOMEM, KX_ANY_ADDRESS, 4096, kReadWrite, KX_BAD_VALUE, "AREA : KX_LOMEM not supported."},
      {KX_NO_LOCK, KX_ANY_ADDRESS, 4096, KX_WRITE_AREA, KX_BAD_VALUE,
       "Quarl Kernel : Bad area protection."},
      {KX_NO_LOCK, KX_ANY_ADDRESS, 4096, 0, KX_BAD_VALUE, "Quarl Kernel : Bad area protection."},
      {KX_NO_LOCK, KX_ANY_ADDRESS, 0, kReadWrite, KX_ERROR, "Quarl kernel : Can't map new area"},
  };
  for (const Case& c : cases) {
    LogCapture quiet;
    EXPECT_RAISES(create_area(c.lock, "refused", &address, c.addressSpec, c.size, c.protection),
                  c.code, c.message);
  }
  EXPECT_EQ(find_area("refused"), KX_NAME_NOT_FOUND);
}

TEST_F(AreaTest, ReadOnlyAreaMapsForReading) {
  void* address = nullptr;
  const int32 id = create_area(KX_NO_LOCK, "ro", &address, KX_ANY_ADDRESS, 4096, KX_READ_AREA);
  ASSERT_GE(id, 0);
  EXPECT_EQ(static_cast<const char*>(address)[100], 0);
  delete_area(id);
}

TEST_F(AreaTest, CloneSharesTheSourcesMemory) {
  void* original = nullptr;
  const int32 source = Make("source", 16384, &original);
  std::strcpy(static_cast<char*>(original), "shared text");
  void* copy = nullptr;
  const int32 clone = clone_area(source, "clone", &copy, KX_ANY_ADDRESS, kReadWrite);
  ASSERT_GE(clone, 0);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(static_cast<const char*>(copy), "shared text");
  static_cast<char*>(copy)[0] = 'S';
  EXPECT_EQ(static_cast<const char*>(original)[0], 'S');
  area_info info{};
  get_area_info(clone, &info, sizeof(info));
  EXPECT_EQ(info.size, 16384u);
  EXPECT_STREQ(info.name, "clone");
  // The clone outlives its source.
  EXPECT_EQ(delete_area(source), KX_OK);
  EXPECT_EQ(static_cast<const char*>(copy)[1], 'h');
  EXPECT_EQ(delete_area(clone), KX_OK);
}

TEST_F(AreaTest, CloneFailures) {
  void* address = nullptr;
  EXPECT_EQ(clone_area(123456, "none", &address, KX_ANY_ADDRESS, kReadWrite), KX_BAD_AREA_ID);
  const int32 source = Make("src", 4096, &address);
  EXPECT_RAISES(clone_area(source, "c", &address, KX_BASE_ADDRESS, kReadWrite), KX_BAD_VALUE,
                "Quarl Kernel : KX_BASE_ADDRESS flag not supported");
  EXPECT_RAISES(clone_area(source, "c", &address, KX_ANY_ADDRESS, 2), KX_BAD_VALUE,
                "Quarl Kernel : Bad area protection.");
  delete_area(source);
}

// Makes, clones and shares an area of a megabyte under a file-size limit of
// 4 KiB, with the limit's signal left to end the process; exits 0 when all
// of it worked. The limit holds the test program's output too when that goes
// to a file: what the program has buffered is written before the limit is
// set, and the process ends without writing more.
[[noreturn]] void ShareAnAreaUnderAFileSizeLimit() {
  constexpr uint32 kSize = 1u << 20;
  std::fflush(nullptr);
  const rlimit limit{4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  void* original = nullptr;
  const int32 source =
      create_area(KX_NO_LOCK, "large", &original, KX_ANY_ADDRESS, kSize, kReadWrite);
  void* copy = nullptr;
  const int32 clone = clone_area(source, "view", &copy, KX_ANY_ADDRESS, KX_READ_AREA);
  if (source < 0 || clone < 0) _exit(1);
  static_cast<char*>(original)[kSize - 1] = 'x';
  const bool shared = static_cast<const char*>(copy)[kSize - 1] == 'x';
  delete_area(clone);
  delete_area(source);
  _exit(shared ? 0 : 2);
}

// Areas are no files: the limit holds none of them.
TEST_F(AreaTest, AFileSizeLimitHoldsNoArea) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShareAnAreaUnderAFileSizeLimit(), testing::ExitedWithCode(0), "");
}

TEST_F(AreaTest, FindGivesTheFirstAreaOfThatName) {
  void* address = nullptr;
  const int32 first = Make("twin", 4096, &address);
  const int32 second = Make("twin", 4096, &address);
  EXPECT_EQ(find_area("twin"), first);
  EXPECT_EQ(find_area("Twin"), KX_NAME_NOT_FOUND);
  delete_area(first);
  EXPECT_EQ(find_area("twin"), second);
  delete_area(second);
  EXPECT_EQ(find_area("twin"), KX_NAME_NOT_FOUND);
}

TEST_F(AreaTest, AreaForFindsTheAreaHoldingAnAddress) {
  void* address = nullptr;
  const int32 id = Make("range", 8192, &address);
  char* start = static_cast<char*>(address);
  EXPECT_EQ(area_for(start), id);
  EXPECT_EQ(area_for(start + 8191), id);
  // Just outside, the address may belong to a neighbouring area, never to this one.
  EXPECT_NE(area_for(start + 8192), id);
  EXPECT_NE(area_for(start - 1), id);
  int onStack = 0;
  EXPECT_EQ(area_for(&onStack), -1);
  delete_area(id);
  EXPECT_EQ(area_for(start), -1);
}

TEST_F(AreaTest, IdentifiersCountUpIndependentlyOfSemaphores) {
  void* address = nullptr;
  const int32 first = Make("a", 4096, &address);
  const int32 sem = create_sem(0, nullptr);
  const int32 second = Make("b", 4096, &address);
  EXPECT_EQ(second, first + 1);
  delete_area(first);
  const int32 third = Make("c", 4096, &address);
  EXPECT_EQ(third, second + 1);
  delete_area(second);
  delete_area(third);
  delete_sem(sem);
}

TEST_F(AreaTest, WalkOverTheAreasOfATeam) {
  void* address = nullptr;
  const int32 a = Make("walk a", 4096, &address);
  const int32 b = Make("walk b", 4096, &address);
  std::vector<std::string> seen;
  int32 cookie = 0;
  area_info info{};
  while (get_next_area_info(kx_get_team_id(), &cookie, &info, sizeof(info)) == KX_OK) {
    seen.push_back(info.name);
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), "walk a"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "walk b"), seen.end());
  cookie = 0;
  EXPECT_EQ(get_next_area_info(-5, &cookie, &info, sizeof(info)), KX_BAD_VALUE);
  delete_area(a);
  delete_area(b);
}

TEST_F(AreaTest, ResizeAndProtectionChangesAreNotImplemented) {
  EXPECT_RAISES(resize_area(0, 10), KX_NOT_IMPLEMENTED,
                "Quarl Kernel : resize_area() not yet implemented.");
  EXPECT_RAISES(set_area_protection(0, KX_READ_AREA), KX_NOT_IMPLEMENTED,
                "Quarl Kernel : set_area_protection() not yet implemented.");
}

// Several threads create, clone, find and delete areas at once; every lookup
// sees whole entries.
TEST_F(AreaTest, CloneAndFindFromSeveralThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string name = "worker " + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        void* address = nullptr;
        const int32 source = Make(name.c_str(), 4096, &address);
        static_cast<int*>(address)[0] = t * 1000 + i;
        void* copy = nullptr;
        const int32 clone = clone_area(source, "clone", &copy, KX_ANY_ADDRESS, kReadWrite);
        if (clone < 0 || static_cast<int*>(copy)[0] != t * 1000 + i) ++failures;
        if (find_area(name.c_str()) != source) ++failures;
        if (area_for(static_cast<char*>(copy) + 4095) != clone) ++failures;
        area_info info{};
        if (get_area_info(source, &info, sizeof(info)) != KX_OK || info.address != address) {
          ++failures;
        }
        if (delete_area(source) != KX_OK || delete_area(clone) != KX_OK) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
