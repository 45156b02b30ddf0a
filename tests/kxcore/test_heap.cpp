// kxHeap: the first-fit allocator kept inside its block.
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "kernel_fixture.h"
#include "kxcore/kxHeap.h"
#include "log_capture.h"

namespace {

constexpr uint32 kHeapSize = 163840;

uint32 Field(const std::vector<uint32>& block, uint32 offset) { return block[offset / 4]; }

class HeapTest : public testing::Test {
 protected:
  HeapTest() : heap("test heap", memory.data(), kHeapSize) {}

  uint32 OffsetOf(const void* pointer) const {
    return static_cast<uint32>(static_cast<const char*>(pointer) -
                               reinterpret_cast<const char*>(memory.data()));
  }
  uint32 At(uint32 offset) const { return Field(memory, offset); }

  std::vector<uint32> memory = std::vector<uint32>(kHeapSize / 4);
  kxHeap heap;
};

TEST_F(HeapTest, FreshHeapIsOneFreeBlock) {
  EXPECT_EQ(heap.HeapSize(), kHeapSize);
  EXPECT_EQ(heap.FreeMemory(), 163808u);
  EXPECT_EQ(heap.MaxBlockSize(), 163808u);
  EXPECT_EQ(heap.HeapAddress(), reinterpret_cast<intptr_t>(memory.data()));
  EXPECT_EQ(At(0), kHeapSize);
  EXPECT_EQ(At(4), 163808u);
  EXPECT_EQ(At(8), 0u);    // no used block
  EXPECT_EQ(At(12), 16u);  // first free block
  EXPECT_EQ(At(16), 123456789u);
  EXPECT_EQ(At(20), 0u);
  EXPECT_EQ(At(24), 163808u);
  EXPECT_EQ(At(28), 987654321u);
}

TEST_F(HeapTest, MallocSplitsTheFirstFittingBlock) {
  void* p = heap.Malloc(10);
  EXPECT_EQ(OffsetOf(p), 32u);
  EXPECT_EQ(At(16 + 8), 12u);  // used block data size
  EXPECT_EQ(At(8), 16u);       // first used
  EXPECT_EQ(At(12), 44u);      // first free
  EXPECT_EQ(At(44 + 8), 163780u);
  EXPECT_EQ(heap.FreeMemory(), 163780u);
  heap.CheckIntegrity();
}

TEST_F(HeapTest, SizesAreRoundedUpToFour) {
  struct Case {
    uint32 wanted;
    uint32 dataSize;
  };
  const Case cases[] = {{1, 4}, {4, 4}, {5, 8}, {12, 12}, {13, 16}, {1000, 1000}, {0, 4}};
  for (const Case& c : cases) {
    void* p = heap.Malloc(c.wanted);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(At(OffsetOf(p) - 16 + 8), c.dataSize) << c.wanted;
  }
  heap.CheckIntegrity();
}

TEST_F(HeapTest, BlockWithASmallRemainderIsHandedOutWhole) {
  void* a = heap.Malloc(100);
  void* b = heap.Malloc(100);
  heap.Malloc(100);
  heap.Free(b);  // a free block of data size 100 between used ones
  const uint32 before = heap.FreeMemory();
  void* c = heap.Malloc(85);  // 100 - 85 < 20: no split
  EXPECT_EQ(c, b);
  EXPECT_EQ(At(OffsetOf(c) - 16 + 8), 100u);
  EXPECT_EQ(heap.FreeMemory(), before - 100);
  (void)a;
  heap.CheckIntegrity();
}

TEST_F(HeapTest, FreeingTheOnlyBlockRestoresOneFreeBlock) {
  heap.Free(heap.Malloc(5000));
  EXPECT_EQ(heap.FreeMemory(), kHeapSize - 32);
  EXPECT_EQ(heap.MaxBlockSize(), kHeapSize - 32);
  EXPECT_EQ(At(12), 16u);
  EXPECT_EQ(At(8), 0u);
}

TEST_F(HeapTest, FreeMergesWithAdjacentFreeNeighboursOnly) {
  void* a = heap.Malloc(64);
  void* b = heap.Malloc(64);
  void* c = heap.Malloc(64);
  void* d = heap.Malloc(64);
  heap.Free(a);
  heap.Free(b);  // free below: merges with a's block
  EXPECT_EQ(At(OffsetOf(a) - 16 + 8), 64u + 16 + 64);
  heap.Free(d);  // free above (the rest of the heap): merges with it
  heap.CheckIntegrity();
  const uint32 freeBefore = heap.FreeMemory();
  heap.Free(c);  // between two free blocks: all becomes one
  EXPECT_EQ(heap.FreeMemory(), freeBefore + 64 + 32);
  EXPECT_EQ(heap.FreeMemory(), kHeapSize - 32);
  EXPECT_EQ(heap.MaxBlockSize(), kHeapSize - 32);
}

TEST_F(HeapTest, FreeBetweenAFreeAndAUsedBlockMergesWithTheFreeOne) {
  void* a = heap.Malloc(64);
  void* b = heap.Malloc(64);
  void* c = heap.Malloc(64);
  heap.Free(a);
  heap.Free(b);
  EXPECT_EQ(At(12), OffsetOf(a) - 16);  // one free block where a and b were
  EXPECT_EQ(At(OffsetOf(a) - 16 + 8), 144u);
  EXPECT_EQ(At(8), OffsetOf(c) - 16);  // c stays the first used block
  heap.CheckIntegrity();
}

TEST_F(HeapTest, WrongPointersRaise) {
  void* p = heap.Malloc(32);
  int outside = 0;
  EXPECT_RAISES(heap.Free(&outside), KX_BAD_VALUE, "kxHeap : Wrong address.");
  EXPECT_RAISES(heap.Free(static_cast<char*>(p) + 4), KX_BAD_VALUE, "kxHeap : Wrong address.");
  heap.Free(p);
  EXPECT_RAISES(heap.Free(p), KX_BAD_VALUE, "kxHeap : Wrong address.");
  LogCapture quiet;
  EXPECT_RAISES(heap.Realloc(p, 8), KX_BAD_VALUE, "kxHeap : Wrong address");
}

TEST_F(HeapTest, MallocFailsSoftlyWhenNothingFits) {
  EXPECT_EQ(heap.Malloc(kHeapSize), nullptr);
  EXPECT_EQ(heap.Malloc(UINT32_MAX), nullptr);
  EXPECT_NE(heap.Malloc(kHeapSize - 32), nullptr);
  EXPECT_EQ(heap.Malloc(1), nullptr);
  EXPECT_EQ(heap.FreeMemory(), 0u);
  EXPECT_EQ(heap.MaxBlockSize(), 0u);
}

TEST_F(HeapTest, ReallocGrowsAndShrinksInPlaceWhenTheBlockBehindIsFree) {
  LogCapture quiet;
  char* p = static_cast<char*>(heap.Malloc(16));
  std::memcpy(p, "0123456789abcdef", 16);
  char* grown = static_cast<char*>(heap.Realloc(p, 1000));
  EXPECT_EQ(grown, p);
  EXPECT_EQ(std::memcmp(grown, "0123456789abcdef", 16), 0);
  EXPECT_EQ(At(OffsetOf(p) - 16 + 8), 1000u);
  char* shrunk = static_cast<char*>(heap.Realloc(p, 7));
  EXPECT_EQ(shrunk, p);
  EXPECT_EQ(At(OffsetOf(p) - 16 + 8), 8u);
  EXPECT_EQ(heap.FreeMemory(), kHeapSize - 32 - 16 - 8);
  heap.CheckIntegrity();
}

TEST_F(HeapTest, ReallocMovesABlockThatCannotGrowInPlace) {
  LogCapture quiet;
  char* p = static_cast<char*>(heap.Malloc(16));
  std::memcpy(p, "moving text here", 16);
  heap.Malloc(16);  // blocks growth in place
  char* moved = static_cast<char*>(heap.Realloc(p, 64));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, p);
  EXPECT_EQ(std::memcmp(moved, "moving text here", 16), 0);
  EXPECT_RAISES(heap.Free(p), KX_BAD_VALUE, "kxHeap : Wrong address.");
  heap.CheckIntegrity();
}

TEST_F(HeapTest, IntegrityCheckFindsDamage) {
  struct Case {
    uint32 fieldOfUsedBlock;  // offset inside the block header
    uint32 value;
    const char* message;
  };
  const Case cases[] = {
      {0, 1, "USED : Bad guard values !!"},
      {12, 1, "USED : Bad guard values !!"},
      {8, 0, "USED : Size greater than Heap size or NULL !!"},
      {8, kHeapSize + 1, "USED : Size greater than Heap size or NULL !!"},
  };
  for (const Case& c : cases) {
    std::vector<uint32> block(1024);
    kxHeap damaged("damaged", block.data(), 4096);
    void* p = damaged.Malloc(40);
    const uint32 header =
        static_cast<uint32>(static_cast<char*>(p) - 16 - reinterpret_cast<char*>(block.data()));
    block[(header + c.fieldOfUsedBlock) / 4] = c.value;
    LogCapture log;
    EXPECT_RAISES(damaged.CheckIntegrity(), KX_BAD_VALUE, c.message);
    EXPECT_NE(log.Take().find("kxHeap [damaged]"), std::string::npos);
  }
  std::vector<uint32> block(1024);
  kxHeap damaged("damaged", block.data(), 4096);
  block[12 / 4] = 5000;  // first free block beyond the heap
  LogCapture quiet;
  EXPECT_RAISES(damaged.CheckIntegrity(), KX_BAD_VALUE, "FREE : Offset greater than Heap size !!");
}

TEST(Heap, RefusesMisalignedAddressesAndTooSmallBlocks) {
  std::vector<uint32> block(64);
  char* misaligned = reinterpret_cast<char*>(block.data()) + 2;
  const char* message = "kxHeap : heap address must be 4-bytes aligned.";
  EXPECT_RAISES(kxHeap("h", misaligned, 100), KX_BAD_VALUE, message);
  EXPECT_RAISES(kxHeap("h", misaligned), KX_BAD_VALUE, message);
  kxHeap later("h");
  EXPECT_EQ(later.Malloc(4), nullptr);
  EXPECT_RAISES(later.OpenHeap(misaligned), KX_BAD_VALUE, message);
  EXPECT_RAISES(later.CreateHeap(block.data(), 31), KX_BAD_VALUE, "kxHeap : heap size too small.");
}

TEST(Heap, OpenedHeapSharesTheBlock) {
  std::vector<uint32> block(1024);
  kxHeap creator("creator", block.data(), 4096);
  void* p = creator.Malloc(100);
  kxHeap opener("opener", block.data());
  EXPECT_EQ(opener.FreeMemory(), creator.FreeMemory());
  opener.Free(p);
  EXPECT_EQ(creator.FreeMemory(), 4096u - 32);
  kxHeap copy(creator);
  EXPECT_EQ(copy.HeapAddress(), creator.HeapAddress());
}

// Random allocations, reallocations and frees against a record of what is
// live: blocks never overlap, keep their contents, and the heap stays whole.
TEST_F(HeapTest, RandomUseKeepsTheHeapConsistent) {
  LogCapture log;
  std::mt19937 random(1234);
  std::map<char*, std::pair<uint32, uint8>> live;  // pointer -> size, fill byte
  auto check = [&](char* p, uint32 size, uint8 fill) {
    for (uint32 i = 0; i < size; ++i) ASSERT_EQ(static_cast<uint8>(p[i]), fill);
  };
  for (int step = 0; step < 4000; ++step) {
    const int action = static_cast<int>(random() % 10);
    if (action < 5 || live.empty()) {
      const uint32 size = random() % 2000;
      char* p = static_cast<char*>(heap.Malloc(size));
      if (p == nullptr) continue;
      const auto fill = static_cast<uint8>(random());
      std::memset(p, fill, size);
      live[p] = {size, fill};
    } else {
      auto item = live.begin();
      std::advance(item, random() % live.size());
      check(item->first, item->second.first, item->second.second);
      if (action < 8) {
        heap.Free(item->first);
        live.erase(item);
      } else {
        const uint32 size = random() % 3000;
        const auto [oldSize, fill] = item->second;
        char* p = static_cast<char*>(heap.Realloc(item->first, size));
        if (p == nullptr) continue;
        live.erase(item);
        check(p, std::min(oldSize, size), fill);
        std::memset(p, fill, size);
        live[p] = {size, fill};
      }
    }
    ASSERT_NO_THROW(heap.CheckIntegrity());
    uint32 end = 0;
    for (const auto& [p, record] : live) {
      const uint32 offset = OffsetOf(p);
      ASSERT_GE(offset, end);
      end = offset + record.first;
      ASSERT_LE(end, kHeapSize);
    }
    heap.FreeMemory();  // logs when its record and its blocks disagree
  }
  EXPECT_EQ(log.Take().find("bad free mem value"), std::string::npos);
}

}  // namespace
