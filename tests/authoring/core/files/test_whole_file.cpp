// Files written piece by piece from a library writer replace their target
// only once every piece is on disk; reads give image blocks the library may
// take over.
#include <gtest/gtest.h>
#include <sonakit/cDlsDec.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DlsFixtures.h"
#include "files/CollectionFile.h"
#include "files/WholeFile.h"

using dls_fixtures::TempFolder;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

size_t FilesIn(const std::string& folder) {
  return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Hands "one", "two" and "three" to the write function, or stops with false
// after the first when `fails`.
PieceWriter ThreePieces(bool fails) {
  return [fails](cWriteFunction write, void* context) {
    for (const char* piece : {"one", "two", "three"}) {
      const auto* bytes = reinterpret_cast<const u8*>(piece);
      if (!write(context, bytes, u32(std::char_traits<char>::length(piece)))) return false;
      if (fails) return false;
    }
    return true;
  };
}

}  // namespace

TEST(WriteFileInPieces, ThePiecesInOrderReplaceTheTarget) {
  TempFolder folder;
  const std::string target = folder.File("out.bin");
  Write(target, "old");
  ASSERT_TRUE(WriteFileInPieces(target.c_str(), ThreePieces(false)));
  EXPECT_EQ(Read(target), "onetwothree");
  EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

TEST(WriteFileInPieces, AWriterThatFailsLeavesTheTargetAsItWas) {
  TempFolder folder;
  const std::string target = folder.File("out.bin");
  Write(target, "old");
  EXPECT_FALSE(WriteFileInPieces(target.c_str(), ThreePieces(true)));
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(FilesIn(folder.Path()), 1u);
  EXPECT_FALSE(WriteFileInPieces(folder.File("missing/out.bin").c_str(), ThreePieces(false)));
}

// A collection read from a file and written back in pieces is the file.
TEST(CollectionFile, ACanonicalCollectionComesBackByteForByte) {
  TempFolder folder;
  const std::string source = std::string(MELVANE_TEST_DATA) + "/dls/collection.dls";
  const std::string target = folder.File("copy.dls");
  for (bool lenient : {false, true}) {
    const LibraryPtr<cDlsRoot> collection = ReadCollectionFileOrThrow(source.c_str(), lenient);
    ASSERT_NE(collection, nullptr);
    ASSERT_TRUE(WriteCollectionFile(target.c_str(), collection.get()));
    EXPECT_EQ(Read(target), Read(source)) << "lenient " << lenient;
  }
}
