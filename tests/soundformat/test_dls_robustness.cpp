// Hostile images: every prefix and many corrupted copies of a realistic
// collection must read without touching memory outside the image, and
// whatever is read must write back as a well-formed image.
#include <gtest/gtest.h>

#include <random>

#include "dls_images.h"
#include "sonakit/cDlsDec.h"

namespace {

using namespace dlstest;

RootPtr read(const u8* image, size_t size, bool lenient) {
  return RootPtr(cDlsDec(image, static_cast<u32>(size), lenient ? 1 : 0, nullptr));
}

Bytes write(cDlsRoot* root) {
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &buffer, &size, nullptr));
  BlockPtr owner(buffer);
  return Bytes(buffer, buffer + size);
}

// Reads the image in both modes (each from an exactly sized copy, so that the
// sanitizers catch any read beyond it) and checks what comes back.
void readAndCheck(const Bytes& image, const std::string& label) {
  for (bool lenient : {false, true}) {
    Bytes exact(image);
    RootPtr root = read(exact.data(), exact.size(), lenient);
    if (!root) continue;
    unsigned checksum = 0;
    EXPECT_EQ(countChunks(root.get(), checksum), root->chunksRead) << label;
    // What was read writes as an image that reads strictly and writes back
    // unchanged.
    const Bytes written = write(root.get());
    RootPtr again = read(written.data(), written.size(), false);
    ASSERT_NE(again, nullptr) << label;
    EXPECT_EQ(write(again.get()), written) << label;
  }
}

TEST(DlsReaderHostileImages, EveryPrefixOfACollectionReadsCleanly) {
  const Bytes image = collectionFixture();
  ASSERT_FALSE(image.empty());
  for (size_t length = 0; length <= image.size(); ++length) {
    const Bytes prefix(image.begin(), image.begin() + length);
    readAndCheck(prefix, "prefix " + std::to_string(length));
    RootPtr lenient = read(prefix.data(), prefix.size(), true);
    EXPECT_EQ(lenient != nullptr, length >= 12) << length;
    RootPtr strict = read(prefix.data(), prefix.size(), false);
    EXPECT_EQ(strict != nullptr, length == image.size()) << length;
  }
}

TEST(DlsReaderHostileImages, SeededByteFlipsReadCleanly) {
  const Bytes image = collectionFixture();
  ASSERT_FALSE(image.empty());
  std::mt19937 random(20261214);
  std::uniform_int_distribution<size_t> position(0, image.size() - 1);
  std::uniform_int_distribution<int> flips(1, 8);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 10000; ++round) {
    Bytes damaged(image);
    for (int i = flips(random); i > 0; --i)
      damaged[position(random)] = static_cast<u8>(value(random));
    readAndCheck(damaged, "round " + std::to_string(round));
  }
}

TEST(DlsReaderHostileImages, SizeFieldsNearTheTopOfTheRangeDoNotWrap) {
  const u32 sizes[] = {0xFFFFFFFF, 0xFFFFFFFC, 0xFFFFFFF8, 0xFFFFFFF7, 0x80000000, 0x7FFFFFFF};
  for (u32 size : sizes) {
    const Bytes images[] = {
        concat({text("RIFF"), le32({size}), text("DLS "), text("colh"), le32({size})}),
        concat(
            {text("RIFF"), le32({size}), text("DLS "), text("LIST"), le32({size}), text("lins")}),
        riff("DLS ",
             {concat({text("LIST"), le32({size}), text("lins"), text("abcd"), le32({size})})}),
    };
    for (const Bytes& image : images) readAndCheck(image, "size " + std::to_string(size));
  }
}

}  // namespace
