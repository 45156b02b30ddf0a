// Packed blocks of the library's heap: many small blocks handed out side by
// side, each freed on its own, in any order and from any thread, and moved
// by a reallocation with its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cInternal.h"
#include "sonakit/cMem.h"

namespace {

// A block with the bytes it was filled with.
struct Filled {
  unsigned char* bytes;
  size_t size;
  unsigned char value;
};

Filled fill(cMemPack* pack, size_t size, unsigned char value) {
  auto* bytes = static_cast<unsigned char*>(pack->Alloc(size));
  if (bytes != nullptr) std::memset(bytes, value, size);
  return {bytes, size, value};
}

// Blocks of one to seven bytes, more than one chunk holds.
std::vector<Filled> fillMany(cMemPack* pack, size_t count, unsigned char salt) {
  std::vector<Filled> blocks;
  for (size_t i = 0; i < count; ++i) {
    blocks.push_back(fill(pack, 1 + i % 7, static_cast<unsigned char>(i * 31 + salt)));
  }
  return blocks;
}

bool holds(const Filled& block) {
  for (size_t k = 0; k < block.size; ++k) {
    if (block.bytes[k] != block.value) return false;
  }
  return true;
}

size_t countSpoiled(const std::vector<Filled>& blocks) {
  size_t spoiled = 0;
  for (const Filled& block : blocks) spoiled += block.bytes == nullptr || !holds(block);
  return spoiled;
}

TEST(PackedBlocks, NeverOverlapAcrossChunks) {
  cMemPack pack;
  const std::vector<Filled> blocks = fillMany(&pack, 60000, 1);
  EXPECT_EQ(countSpoiled(blocks), 0u);
  for (size_t i = 1; i < blocks.size(); i += 2) cMem_Free(blocks[i].bytes);
  for (size_t i = 0; i < blocks.size(); i += 2) cMem_Free(blocks[i].bytes);
}

TEST(PackedBlocks, ZeroBytesStillGiveDistinctBlocks) {
  cMemPack pack;
  void* first = pack.Alloc(0);
  void* second = pack.Alloc(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  cMem_Free(first);
  cMem_Free(second);
}

// The blocks freed while their pack still fills the chunk, and those freed
// after it, must not give the chunk back while one of its blocks lives.
TEST(PackedBlocks, AChunkStaysWhileOneOfItsBlocksLives) {
  std::vector<Filled> kept;
  {
    cMemPack pack;
    std::vector<Filled> blocks = fillMany(&pack, 40000, 2);
    kept = {blocks[5], blocks[20000], blocks.back()};
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (i != 5 && i != 20000 && i != blocks.size() - 1) cMem_Free(blocks[i].bytes);
    }
  }
  cMemPack later;
  const std::vector<Filled> reused = fillMany(&later, 80000, 3);
  EXPECT_EQ(countSpoiled(kept), 0u);
  EXPECT_EQ(countSpoiled(reused), 0u);
  for (const Filled& block : kept) cMem_Free(block.bytes);
  for (const Filled& block : reused) cMem_Free(block.bytes);
}

// A run of frees counts the blocks out of their chunk only as it moves on:
// the blocks it has not freed keep their bytes, and heap blocks and NULL go
// through it as through cMem_Free.
TEST(PackedBlocks, ARunOfFreesKeepsTheBlocksItHasNotFreed) {
  std::vector<Filled> kept;
  {
    cMemPack pack;
    const std::vector<Filled> blocks = fillMany(&pack, 40000, 7);
    kept = {blocks[5], blocks[20000], blocks.back()};
    cMemFreeRun run;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (i != 5 && i != 20000 && i != blocks.size() - 1) run.Free(blocks[i].bytes);
      if (i == 10000) {
        run.Free(cMem_Alloc(1000));
        run.Free(nullptr);
      }
    }
  }
  cMemPack later;
  const std::vector<Filled> reused = fillMany(&later, 80000, 8);
  EXPECT_EQ(countSpoiled(kept), 0u);
  EXPECT_EQ(countSpoiled(reused), 0u);
  cMemFreeRun run;
  for (const Filled& block : kept) run.Free(block.bytes);
  for (const Filled& block : reused) run.Free(block.bytes);
}

TEST(PackedBlocks, AnotherThreadFreesThemWhileThePackGoesOn) {
  cMemPack pack;
  const std::vector<Filled> handedOver = fillMany(&pack, 30000, 4);
  std::thread freer([&handedOver] {
    for (const Filled& block : handedOver) cMem_Free(block.bytes);
  });
  const std::vector<Filled> kept = fillMany(&pack, 30000, 5);
  freer.join();
  const std::vector<Filled> more = fillMany(&pack, 30000, 6);
  EXPECT_EQ(countSpoiled(kept), 0u);
  EXPECT_EQ(countSpoiled(more), 0u);
  for (const Filled& block : kept) cMem_Free(block.bytes);
  for (const Filled& block : more) cMem_Free(block.bytes);
}

struct MoveCase {
  std::string name;
  size_t size;
  size_t newSize;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class PackedBlockMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(PackedBlockMoves, KeepTheirBytesAndSpareTheirNeighbours) {
  const MoveCase& c = GetParam();
  cMemPack pack;
  const Filled before = fill(&pack, 3, 0x11);
  const Filled block = fill(&pack, c.size, 0x5A);
  const Filled after = fill(&pack, 3, 0x22);
  auto* moved = static_cast<unsigned char*>(cMem_Realloc(block.bytes, c.newSize));
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(holds({moved, std::min(c.size, c.newSize), 0x5A}));
  std::memset(moved, 0x77, c.newSize);
  EXPECT_TRUE(holds(before));
  EXPECT_TRUE(holds(after));
  cMem_Free(moved);
  cMem_Free(before.bytes);
  cMem_Free(after.bytes);
}

INSTANTIATE_TEST_SUITE_P(PackedBlocks, PackedBlockMoves,
                         ::testing::Values(MoveCase{"Grown", 3, 5000}, MoveCase{"Shrunk", 40, 2},
                                           MoveCase{"SameSize", 12, 12},
                                           MoveCase{"TooLargeToPack", 4000, 9000}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
