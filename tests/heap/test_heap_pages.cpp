// The heap grown in large steps and advised for large pages: where blocks
// land after the call, read from the kernel's own account of the mappings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "melheap/HeapPages.h"

namespace {

// The heap is set once per process, as the program does.
bool SetUpHeap() {
  static const bool applied = melheap::UseLargeHeapPages();
  return applied;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

TEST(HeapPages, ASanitizersAllocatorIsLeftAlone) { EXPECT_FALSE(SetUpHeap()); }

#else

namespace {

struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string flags;  // the kernel's two-letter flags; "hg": advised for large pages
};

// The mapping that holds `address`, from /proc/self/smaps.
Mapping MappingOf(const void* address) {
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  Mapping current;
  bool holds = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("VmFlags:", 0) == 0) {
      if (holds) {
        current.flags = line.substr(8);
        return current;
      }
      continue;
    }
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      current = {start, end, {}};
      holds = start <= wanted && wanted < end;
    }
  }
  return {};
}

bool AdvisedForLargePages(const Mapping& mapping) {
  return mapping.flags.find(" hg") != std::string::npos;
}

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<void, FreeBlock>;

}  // namespace

// The heap's top is advised and a step long; blocks that the older, small
// part of the heap cannot hold come from the advised step.
TEST(HeapPages, TheGrownHeapHoldsLargeBlocksInLargePages) {
  ASSERT_TRUE(SetUpHeap());
  const Mapping top = MappingOf(static_cast<char*>(sbrk(0)) - 1);
  EXPECT_TRUE(AdvisedForLargePages(top)) << top.flags;
  EXPECT_GE(top.end - top.start, melheap::kHeapStep);
  for (const std::size_t size : {std::size_t(256) << 10, std::size_t(8) << 20}) {
    const Block block(std::malloc(size));
    ASSERT_NE(block, nullptr);
    const Mapping mapping = MappingOf(block.get());
    EXPECT_TRUE(AdvisedForLargePages(mapping)) << size << " bytes, flags" << mapping.flags;
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(block.get()) + size, mapping.end) << size;
  }
}

#endif
