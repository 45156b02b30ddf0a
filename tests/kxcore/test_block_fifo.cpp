// kxBlockFIFO: sizes and stretches, waits that run out, the end of the data,
// and a stream between two threads.
#include <cstring>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "kxcore/kxBlockFIFO.h"

namespace {

const char* kBadInit = "kxBlockFIFO : Bad init values for kxBlockFIFO";

// The byte at a position of the test streams.
uint8 PatternAt(uint64 position) { return static_cast<uint8>((position * 2654435761u) >> 13); }

std::vector<uint8> Pattern(uint64 first, size_t count) {
  std::vector<uint8> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = PatternAt(first + i);
  return bytes;
}

class BlockFifoTest : public KernelTest {};

TEST_F(BlockFifoTest, RefusesBadSizes) {
  struct Case {
    uint32 blockSize;
    int32 blocksPerWrite;
    int32 writesPerRing;
  };
  const Case cases[] = {
      {0, 4, 4},              // no block
      {1024, 0, 4},           // no block per write
      {1024, 4, 1},           // one write per ring
      {4096, 4096, 2},        // a ring of 32 MiB
      {0x10000, 0x10000, 2},  // a product that wraps in 32 bits
      {0x80000000u, 2, 2},    // likewise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.blockSize << "," << c.blocksPerWrite << "," << c.writesPerRing);
    EXPECT_RAISES(kxBlockFIFO(c.blockSize, c.blocksPerWrite, c.writesPerRing, KX_ANY_ADDRESS,
                              KX_NO_LOCK, "bad"),
                  KX_BAD_VALUE, kBadInit);
  }
}

TEST_F(BlockFifoTest, KeepsItsRingInANamedArea) {
  {
    kxBlockFIFO fifo(1024, 4, 4, KX_ANY_ADDRESS, KX_NO_LOCK, nullptr);
    const int32 area = find_area("FIFO(0x   400,4,4)");
    ASSERT_GE(area, 0);
    area_info info{};
    ASSERT_EQ(get_area_info(area, &info, sizeof(info)), KX_OK);
    EXPECT_EQ(info.size, 16384u);
    EXPECT_EQ(fifo.SizeAvailableToPut(), 16384);
    EXPECT_EQ(fifo.SizeAvailableToGet(), 0);
    EXPECT_EQ(fifo.InitCheck(), KX_OK);
  }
  EXPECT_EQ(find_area("FIFO(0x   400,4,4)"), KX_NAME_NOT_FOUND);
  // A ring that is not a whole number of pages gets its area rounded up.
  kxBlockFIFO odd(500, 2, 3, KX_ANY_ADDRESS, KX_NO_LOCK, "odd ring");
  area_info info{};
  ASSERT_EQ(get_area_info(find_area("odd ring"), &info, sizeof(info)), KX_OK);
  EXPECT_EQ(info.size, 4096u);
  EXPECT_EQ(odd.SizeAvailableToPut(), 3000);
}

TEST_F(BlockFifoTest, HandsOutStretchesWithinTheLimitsAndTheRing) {
  kxBlockFIFO fifo(1024, 4, 4, KX_ANY_ADDRESS, KX_NO_LOCK, "stretches");
  void* start = nullptr;
  ASSERT_EQ(fifo.BeginPut(&start, 10000, 0), 4096);
  ASSERT_EQ(fifo.CompletePut(false), KX_OK);
  void* where = nullptr;
  EXPECT_EQ(fifo.BeginGet(&where, 4096, 0), 1024);
  EXPECT_EQ(where, start);
  EXPECT_EQ(fifo.CompleteGet(), KX_OK);
  // Fill up to 15360, drain, then a write at 15360 stops at the ring's end.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(fifo.BeginPut(&where, 4096, 0), 4096);
    ASSERT_EQ(fifo.CompletePut(false), KX_OK);
  }
  ASSERT_EQ(fifo.BeginPut(&where, 3072, 0), 3072);
  ASSERT_EQ(fifo.CompletePut(false), KX_OK);
  std::vector<uint8> sink(15360 - 1024);
  ASSERT_EQ(fifo.CopyOut(sink.data(), static_cast<uint32>(sink.size()), 0), 15360 - 1024);
  EXPECT_EQ(fifo.BeginPut(&where, 4096, 0), 1024);
  EXPECT_EQ(where, static_cast<uint8*>(start) + 15360);
  ASSERT_EQ(fifo.CompletePut(false), KX_OK);
  EXPECT_EQ(fifo.BeginPut(&where, 4096, 0), 4096);
  EXPECT_EQ(where, start);
}

TEST_F(BlockFifoTest, RefusesCallsOutOfTurn) {
  kxBlockFIFO fifo(1024, 4, 4, KX_ANY_ADDRESS, KX_NO_LOCK, "out of turn");
  void* where = nullptr;
  EXPECT_EQ(fifo.CompleteGet(), KX_ERROR);
  EXPECT_EQ(fifo.CompletePut(false), KX_ERROR);
  EXPECT_EQ(fifo.BeginGet(nullptr, 10, 0), KX_BAD_VALUE);
  EXPECT_EQ(fifo.BeginPut(nullptr, 10, 0), KX_BAD_VALUE);
  EXPECT_EQ(fifo.BeginGet(&where, 0, 0), KX_BAD_VALUE);
  EXPECT_EQ(fifo.CopyOut(nullptr, 10, 0), KX_BAD_VALUE);
  EXPECT_EQ(fifo.CopyIn(nullptr, 10, 0, false), KX_BAD_VALUE);
  uint8 byte = 0;
  EXPECT_EQ(fifo.CopyIn(&byte, 0x80000000u, 0, false), KX_BAD_VALUE);
  EXPECT_EQ(fifo.CopyIn(&byte, 0, 0, false), 0);
  EXPECT_EQ(fifo.CopyOut(&byte, 0, 0), 0);
  EXPECT_EQ(fifo.SizeAvailableToPut(), 16384);
}

TEST_F(BlockFifoTest, TellsAFullRingFromAnEmptyOne) {
  kxBlockFIFO fifo(500, 2, 3, KX_ANY_ADDRESS, KX_NO_LOCK, "full");
  const std::vector<uint8> data = Pattern(0, 3000);
  ASSERT_EQ(fifo.CopyIn(data.data(), 3000, 0, false), 3000);
  EXPECT_EQ(fifo.SizeAvailableToGet(), 3000);
  EXPECT_EQ(fifo.SizeAvailableToPut(), 0);
  void* where = nullptr;
  EXPECT_EQ(fifo.BeginPut(&where, 1, 1000), KX_TIMED_OUT);
  std::vector<uint8> out(3000);
  ASSERT_EQ(fifo.CopyOut(out.data(), 3000, 0), 3000);
  EXPECT_EQ(out, data);
  EXPECT_EQ(fifo.SizeAvailableToGet(), 0);
  EXPECT_EQ(fifo.SizeAvailableToPut(), 3000);
  EXPECT_EQ(fifo.BeginGet(&where, 1, 1000), KX_TIMED_OUT);
}

TEST_F(BlockFifoTest, AWaitThatRunsOutTakesNothing) {
  kxBlockFIFO fifo(1024, 1, 4, KX_ANY_ADDRESS, KX_NO_LOCK, "partial");
  const std::vector<uint8> data = Pattern(0, 1024);
  void* where = nullptr;
  // Half a block is there: a read of a whole block runs out and leaves the
  // half for the next one.
  ASSERT_EQ(fifo.CopyIn(data.data(), 500, 0, false), 500);
  EXPECT_EQ(fifo.BeginGet(&where, 1024, 1000), KX_TIMED_OUT);
  EXPECT_EQ(fifo.SizeAvailableToGet(), 500);
  ASSERT_EQ(fifo.CopyIn(data.data() + 500, 524, 0, false), 524);
  ASSERT_EQ(fifo.BeginGet(&where, 1024, 0), 1024);
  EXPECT_EQ(std::memcmp(where, data.data(), 1024), 0);
  ASSERT_EQ(fifo.CompleteGet(), KX_OK);
  // The same for a write that finds less room than it asks for.
  std::vector<uint8> filler(3500);
  ASSERT_EQ(fifo.CopyIn(filler.data(), 3500, 0, false), 3500);
  EXPECT_EQ(fifo.BeginPut(&where, 1024, 1000), KX_TIMED_OUT);
  EXPECT_EQ(fifo.SizeAvailableToPut(), 596);
  ASSERT_EQ(fifo.CopyOut(filler.data(), 428, 0), 428);
  EXPECT_EQ(fifo.BeginPut(&where, 1024, 0), 1024);
}

TEST_F(BlockFifoTest, DrainsTheRestAfterTheEndMark) {
  kxBlockFIFO fifo(1024, 4, 4, KX_ANY_ADDRESS, KX_NO_LOCK, "end");
  const std::vector<uint8> data = Pattern(0, 100);
  ASSERT_EQ(fifo.CopyIn(data.data(), 100, 0, true), 100);
  std::vector<uint8> out(200);
  ASSERT_EQ(fifo.CopyOut(out.data(), 200, KX_INFINITE_TIMEOUT), 100);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  void* where = nullptr;
  EXPECT_EQ(fifo.BeginGet(&where, 10, KX_INFINITE_TIMEOUT), 0);
  EXPECT_EQ(fifo.BeginPut(&where, 10, 0), KX_NOT_ALLOWED);
  EXPECT_EQ(fifo.CopyIn(data.data(), 10, 0, false), KX_NOT_ALLOWED);
  // Reset opens it again, empty.
  EXPECT_EQ(fifo.Reset(), KX_OK);
  EXPECT_EQ(fifo.SizeAvailableToPut(), 16384);
  EXPECT_EQ(fifo.BeginGet(&where, 10, 1000), KX_TIMED_OUT);
  ASSERT_EQ(fifo.CopyIn(data.data(), 100, 0, false), 100);
  EXPECT_EQ(fifo.CopyOut(out.data(), 100, 0), 100);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

// A reader already waiting for more than the writer will send gets the tail
// when the end is marked, whether with the last bytes or on its own.
TEST_F(BlockFifoTest, AWaitingReaderGetsTheTail) {
  for (const bool markWithData : {true, false}) {
    SCOPED_TRACE(markWithData ? "marked with the data" : "marked alone");
    kxBlockFIFO fifo(1024, 4, 4, KX_ANY_ADDRESS, KX_NO_LOCK, "tail");
    const std::vector<uint8> data = Pattern(7, 100);
    std::vector<uint8> out(1000);
    int32 received = 0;
    std::thread reader([&] { received = fifo.CopyOut(out.data(), 1000, KX_INFINITE_TIMEOUT); });
    timespec pause{0, 20000000};  // lets the reader reach its wait
    nanosleep(&pause, nullptr);
    ASSERT_EQ(fifo.CopyIn(data.data(), 100, 0, markWithData), 100);
    if (!markWithData) {
      EXPECT_EQ(fifo.CopyIn(data.data(), 0, 0, true), 0);
    }
    reader.join();
    ASSERT_EQ(received, 100);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  }
}

// Several megabytes through a 3000-byte ring: the writer alternates between
// copying and filling stretches in place, the reader between copying out and
// reading in place, each with its own odd sizes; every byte arrives once, in
// order.
TEST_F(BlockFifoTest, StreamsEveryByteBetweenTwoThreads) {
  constexpr uint64 kTotal = 6 * 1024 * 1024 + 17;
  // Long enough never to run out; a side that fails leaves the other one waiting
  // this long, not for ever.
  constexpr int64 kStreamTimeout = 20000000;
  kxBlockFIFO fifo(500, 2, 3, KX_ANY_ADDRESS, KX_NO_LOCK, "stream");
  std::thread writer([&] {
    uint64 sent = 0;
    for (uint32 round = 0; sent < kTotal; ++round) {
      const uint32 want =
          static_cast<uint32>(std::min<uint64>(kTotal - sent, 1 + (round * 389) % 1700));
      const bool last = sent + want == kTotal;
      if (round % 2 == 0) {
        const std::vector<uint8> chunk = Pattern(sent, want);
        ASSERT_EQ(fifo.CopyIn(chunk.data(), want, kStreamTimeout, last), static_cast<int32>(want));
        sent += want;
      } else {
        void* where = nullptr;
        const int32 count = fifo.BeginPut(&where, want, kStreamTimeout);
        ASSERT_GT(count, 0);
        const std::vector<uint8> chunk = Pattern(sent, static_cast<size_t>(count));
        std::memcpy(where, chunk.data(), chunk.size());
        sent += static_cast<uint64>(count);
        ASSERT_EQ(fifo.CompletePut(sent == kTotal), KX_OK);
      }
    }
  });
  uint64 received = 0;
  uint64 mismatches = 0;
  std::vector<uint8> buffer(2000);
  for (uint32 round = 0;; ++round) {
    const uint32 want = 1 + (round * 251) % 1999;
    const uint8* bytes = buffer.data();
    int32 count = 0;
    void* where = nullptr;
    if (round % 3 == 0) {
      count = fifo.BeginGet(&where, want, kStreamTimeout);
      bytes = static_cast<const uint8*>(where);
    } else {
      count = fifo.CopyOut(buffer.data(), want, kStreamTimeout);
    }
    ASSERT_GE(count, 0);
    if (count == 0) break;
    for (int32 i = 0; i < count; ++i) mismatches += bytes[i] != PatternAt(received + i);
    received += static_cast<uint64>(count);
    if (round % 3 == 0) {
      ASSERT_EQ(fifo.CompleteGet(), KX_OK);
    }
  }
  writer.join();
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(fifo.SizeAvailableToGet(), 0);
}

}  // namespace
