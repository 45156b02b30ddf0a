/*
 * Checks how kxByteBuffer keeps its size apart from its capacity, and how its bytes pass to and
 * from other flattenable objects. CountingAllocator stands between the buffer and the heap in the
 * last tests, where its counters show which allocator call each change makes and its failing flag
 * brings on out-of-memory results. Operations that can fail return 0 on success and -1 on failure,
 * and the tests look at size, capacity and contents after both.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxString.h"
#include "log_capture.h"

namespace {

// Takes storage from the heap and counts its calls; fails on demand.
class CountingAllocator : public kxBufferAllocator {
 public:
  void* Allocate(uint32 size) override {
    ++allocations;
    return failing ? nullptr : malloc(size);
  }
  // Expected only when the bytes must be kept; a resize that may drop them goes through Allocate
  // and Release. On failure the old block stays valid and still belongs to the buffer.
  void* Reallocate(void* block, uint32 newSize, uint32 oldSize, bool keepData) override {
    ++reallocations;
    lastOldSize = oldSize;
    EXPECT_TRUE(keepData);
    return failing ? nullptr : realloc(block, newSize);
  }
  // Works even while failing is set, so a buffer can still give back its block after a refused
  // request.
  void Release(void* block, uint32 size) override {
    ++releases;
    lastReleasedSize = size;
    free(block);
  }
  bool failing = false;
  int allocations = 0;
  int reallocations = 0;
  int releases = 0;
  uint32 lastOldSize = 0;
  uint32 lastReleasedSize = 0;
};

// Goes by the buffer's size and not by a terminator, so NUL bytes count in comparisons.
std::string Bytes(const kxByteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

TEST(ByteBuffer, ConstructionCopiesTheSourceBytes) {
  kxByteBuffer empty;
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Capacity(), 0u);
  EXPECT_EQ(empty.Data(), nullptr);
  kxByteBuffer filled(5, "hello");
  EXPECT_EQ(Bytes(filled), "hello");
  EXPECT_EQ(filled.Capacity(), 5u);
  // A null source sets the size but supplies no bytes, so only the size is checked.
  kxByteBuffer unset(8, nullptr);
  EXPECT_EQ(unset.Size(), 8u);
}

TEST(ByteBuffer, ResizeGrowsButNeverShrinksStorage) {
  kxByteBuffer buffer(4, "abcd");
  ASSERT_EQ(buffer.Resize(2, true), 0);
  EXPECT_EQ(buffer.Size(), 2u);
  EXPECT_EQ(buffer.Capacity(), 4u);
  ASSERT_EQ(buffer.Resize(4, false), 0);  // within the capacity: bytes stay
  EXPECT_EQ(Bytes(buffer), "abcd");
  ASSERT_EQ(buffer.Resize(64, true), 0);
  EXPECT_EQ(buffer.Capacity(), 64u);
  EXPECT_EQ(memcmp(buffer.Data(), "abcd", 4), 0);
  // Growth goes to exactly the size asked for, with no rounding up.
  ASSERT_EQ(buffer.Resize(100, false), 0);
  EXPECT_EQ(buffer.Size(), 100u);
  EXPECT_EQ(buffer.Capacity(), 100u);
}

TEST(ByteBuffer, ShrinkToFitBringsCapacityDownToSize) {
  kxByteBuffer buffer(64, nullptr);
  memcpy(buffer.Data(), "keep", 4);
  buffer.Resize(4, true);
  ASSERT_EQ(buffer.ShrinkToFit(), 0);
  EXPECT_EQ(buffer.Capacity(), 4u);
  EXPECT_EQ(Bytes(buffer), "keep");
  // Shrinking at size 0 gives up the block altogether, so Data is null again.
  buffer.Resize(0, true);
  ASSERT_EQ(buffer.ShrinkToFit(), 0);
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(ByteBuffer, ClearKeepsOrReleasesStorage) {
  kxByteBuffer buffer(10, "0123456789");
  buffer.Clear(false);
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(buffer.Capacity(), 10u);
  buffer.Clear(true);
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(ByteBuffer, AssignmentAndSetBufferReplaceTheBytes) {
  kxByteBuffer source(3, "xyz");
  kxByteBuffer target(10, "0123456789");
  target = source;
  EXPECT_EQ(Bytes(target), "xyz");
  kxByteBuffer& same = target;
  // Self-assignment must not empty the buffer before its bytes are copied.
  target = same;
  EXPECT_EQ(Bytes(target), "xyz");
  ASSERT_EQ(target.SetBuffer(2, "ok"), 0);
  EXPECT_EQ(Bytes(target), "ok");
  ASSERT_EQ(target.SetBuffer(0, nullptr), 0);
  EXPECT_EQ(target.Size(), 0u);
}

TEST(ByteBuffer, FlattensAsRawBytesAndAcceptsAnyType) {
  kxByteBuffer buffer(4, "RAW!");
  EXPECT_FALSE(buffer.IsFixedSize());
  EXPECT_EQ(buffer.TypeCode(), 0x52415754u);
  EXPECT_EQ(buffer.FlattenedSize(), 4u);
  uint8 image[4];
  // Flatten writes FlattenedSize bytes, so the image needs room for all four.
  buffer.Flatten(image);
  EXPECT_EQ(memcmp(image, "RAW!", 4), 0);
  for (uint32 code : {0u, 0x52415754u, kxTypeCode("CSTR"), 0xFFFFFFFFu}) {
    EXPECT_TRUE(buffer.AllowsTypeCode(code)) << code;
  }
  // Replaces the contents and grows from 4 to 8 bytes, so the old size sets no limit.
  ASSERT_EQ(buffer.Unflatten(reinterpret_cast<const uint8*>("12345678"), 8), 0);
  EXPECT_EQ(Bytes(buffer), "12345678");
  ASSERT_EQ(buffer.Unflatten(nullptr, 0), 0);
  EXPECT_EQ(buffer.Size(), 0u);
}

TEST(ByteBuffer, CopiesFromAndToOtherFlattenables) {
  kxString text("text");
  kxByteBuffer buffer;
  ASSERT_EQ(buffer.CopyFrom(text), 0);
  EXPECT_EQ(Bytes(buffer), std::string("text", 5));  // with the terminating NUL
  kxString back;
  ASSERT_EQ(buffer.CopyTo(back), 0);
  EXPECT_EQ(back, "text");
  kxByteBuffer other;
  ASSERT_EQ(buffer.CopyTo(other), 0);
  EXPECT_EQ(Bytes(other), Bytes(buffer));
}

TEST(ByteBuffer, AllocatorServesEveryStorageChange) {
  // Declared outside the inner scope because the buffer's destructor still calls it.
  CountingAllocator allocator;
  {
    kxByteBuffer buffer(8, "abcdefgh", &allocator);
    EXPECT_EQ(allocator.allocations, 1);
    ASSERT_EQ(buffer.Resize(16, true), 0);
    EXPECT_EQ(allocator.reallocations, 1);
    EXPECT_EQ(allocator.lastOldSize, 8u);
    EXPECT_EQ(memcmp(buffer.Data(), "abcdefgh", 8), 0);
    // The old bytes need not be kept, so a new block is allocated and the old one of 16 bytes is
    // released, with no reallocation.
    ASSERT_EQ(buffer.Resize(32, false), 0);
    EXPECT_EQ(allocator.allocations, 2);
    EXPECT_EQ(allocator.releases, 1);  // the old block
    EXPECT_EQ(allocator.lastReleasedSize, 16u);
    // 5 bytes fit in the capacity of 32, so the allocator is not called until ShrinkToFit.
    buffer.Resize(5, true);
    ASSERT_EQ(buffer.ShrinkToFit(), 0);
    EXPECT_EQ(allocator.reallocations, 2);
  }
  // The first release came from the resize to 32, the second from the destructor, which hands back
  // the block at its shrunk size of 5.
  EXPECT_EQ(allocator.releases, 2);
  EXPECT_EQ(allocator.lastReleasedSize, 5u);
}

TEST(ByteBuffer, OutOfMemoryLeavesTheBufferAsItWas) {
  CountingAllocator allocator;
  kxByteBuffer buffer(4, "abcd", &allocator);
  allocator.failing = true;
  LogCapture capture;
  const int32 kept = buffer.Resize(100, true);
  const int32 fresh = buffer.Resize(100, false);
  // Needs no storage, so it succeeds even now. The shrink from 4 to 2 then fails, which leaves the
  // capacity at 4 and the contents at "ab".
  buffer.Resize(2, true);
  const int32 shrunk = buffer.ShrinkToFit();
  std::string log = capture.Take();
  EXPECT_EQ(kept, -1);
  EXPECT_EQ(fresh, -1);
  EXPECT_EQ(shrunk, -1);
  EXPECT_EQ(buffer.Capacity(), 4u);
  EXPECT_EQ(Bytes(buffer), "ab");
  EXPECT_NE(log.find("ERROR--OUT OF MEMORY!  ("), std::string::npos) << log;

  struct Case {
    const char* what;
    int32 result;
  };
  LogCapture quiet;
  kxByteBuffer large(200, nullptr);
  // The calls run in the order listed, and each needs more than the 4 bytes at hand, so each has
  // to ask the failing allocator.
  const Case cases[] = {
      {"SetBuffer", buffer.SetBuffer(50, nullptr)},
      {"Unflatten", buffer.Unflatten(large.Data(), 200)},
      {"CopyFrom", buffer.CopyFrom(large)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  EXPECT_EQ(buffer.Size(), 0u);  // these start by emptying the buffer
  EXPECT_EQ(buffer.Capacity(), 4u);
  // The assignment's result is not looked at here; the size of 0 is what shows that nothing was
  // copied.
  buffer = large;
  EXPECT_EQ(buffer.Size(), 0u);
  allocator.failing = false;
}

}  // namespace
