// Files written piece by piece from a library writer replace their target
// only once every piece is on disk; reads give image blocks the library may
// take over.
#include <gtest/gtest.h>
#include <sonakit/cDlsDec.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "DlsFixtures.h"
#include "NotAFile.h"
#include "files/CollectionFile.h"
#include "files/WholeFile.h"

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

namespace {

struct PreparedReadCase {
  const char* name;
  size_t preparedBytes;  // the size of the file memory was prepared for
  size_t readBytes;      // the size of the file read then
};

void PrintTo(const PreparedReadCase& c, std::ostream* out) { *out << c.name; }

std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 4093);
  return bytes;
}

class PreparedRead : public ::testing::TestWithParam<PreparedReadCase> {};

}  // namespace

// Memory made ready for a file never shows in what is read: a read of any
// size gives the file's bytes, and so does the read after it.
TEST_P(PreparedRead, TheReadGivesTheFilesBytes) {
  const PreparedReadCase& c = GetParam();
  TempFolder folder;
  const std::string prepared = folder.File("prepared.dls");
  const std::string read = folder.File("read.dls");
  Write(prepared, Pattern(c.preparedBytes, 'p'));
  Write(read, Pattern(c.readBytes, 'r'));
  PrepareToReadWholeFile(prepared.c_str());
  for (const std::string& path : {read, prepared}) {
    ByteImage image;
    ASSERT_TRUE(ReadWholeFile(path.c_str(), image)) << path;
    const std::string expected = Read(path);
    ASSERT_EQ(image.Size(), expected.size()) << path;
    EXPECT_EQ(std::memcmp(image.Data(), expected.data(), expected.size()), 0) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WholeFile, PreparedRead,
    ::testing::Values(PreparedReadCase{"SameSize", 1u << 20, 1u << 20},
                      PreparedReadCase{"ReadFileLarger", 1u << 20, (1u << 20) + 5},
                      PreparedReadCase{"ReadFileSmaller", (1u << 20) + 5, 1u << 20},
                      PreparedReadCase{"SmallReadBetween", 1u << 20, 1000},
                      PreparedReadCase{"TooSmallToPrepare", 1000, 1000}),
    [](const ::testing::TestParamInfo<PreparedReadCase>& info) { return info.param.name; });

// A file that cannot be sized prepares nothing and reads fail as before.
TEST(PreparedRead, AMissingFilePreparesNothing) {
  TempFolder folder;
  PrepareToReadWholeFile(folder.File("missing.dls").c_str());
  ByteImage image;
  EXPECT_FALSE(ReadWholeFile(folder.File("missing.dls").c_str(), image));
  EXPECT_EQ(image.Data(), nullptr);
}

// The program prepares for the collection on its command line before its
// window shows: a FIFO named there neither waits for a writer nor is read.
TEST(PreparedRead, AFifoIsNeitherWaitedForNorRead) {
  TempFolder folder;
  const std::string path = MakeFifoIn(folder, "x.dls");
  PrepareToReadWholeFile(path.c_str());
  ByteImage image;
  EXPECT_FALSE(ReadWholeFile(path.c_str(), image));
  EXPECT_EQ(image.Data(), nullptr);
}
