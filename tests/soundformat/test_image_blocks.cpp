// Image blocks that readers and builders refer into instead of copying, and
// the writers that hand a file's bytes over in pieces: what a tree or a
// model made from an image block holds is what one made from a copy holds,
// whatever is freed or changed afterwards, and pieces written in order make
// the same file as the writers of whole images.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dls_images.h"
#include "midi_support.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"
#include "sonakit/cXmfBld.h"
#include "xmf_build_support.h"

namespace {

using dlstest::BlockPtr;
using dlstest::Bytes;
using dlstest::RootPtr;
using xmfbuild::XmfPtr;

// The fixture collection with a chunk of `extra` bytes at its end, large
// enough for an image block of its own; an odd `extra` gets no pad byte, so
// that the image is of odd length.
Bytes largeCollection(u32 extra) {
  Bytes image = dlstest::collectionFixture();
  dlstest::appendTag(image, "junk");
  dlstest::appendLE(image, extra);
  for (u32 i = 0; i < extra; ++i) image.push_back(u8(i * 7));
  const u32 riffSize = u32(image.size() - 8);
  for (int i = 0; i < 4; ++i) image[4 + i] = u8(riffSize >> (8 * i));
  return image;
}

// The bytes in a block of cMem_AllocImage: one the library refers into when
// large enough, else a plain block of its heap.
u8* blockWith(const Bytes& bytes) {
  u8* block = cMem_AllocImage(u32(bytes.size()));
  if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

Bytes written(cDlsRoot* root) {
  u8* image = nullptr;
  u32 size = 0;
  if (!cDls_GetFile(root, &image, &size, nullptr)) return {};
  const BlockPtr held(image);
  return Bytes(image, image + size);
}

// ---- A tree that takes an image over -----------------------------------------

// A large image and a small one, which is a plain block of the heap.
TEST(DlsTakeImage, TheTreeHoldsWhatAReadOfACopyHolds) {
  for (const Bytes& image : {largeCollection(300000), dlstest::collectionFixture()}) {
    for (u8 lenient : {0, 1}) {
      RootPtr copied(cDlsDec(image.data(), u32(image.size()), lenient, nullptr));
      RootPtr taken(cDlsDec_TakeImage(blockWith(image), u32(image.size()), lenient, nullptr));
      ASSERT_NE(taken, nullptr) << image.size() << " bytes";
      EXPECT_EQ(dlstest::describe(taken.get()), dlstest::describe(copied.get()));
      EXPECT_EQ(written(taken.get()), written(copied.get()));
    }
  }
}

// Chunks removed one by one, in an order unlike the file's, and a wave's
// samples replaced: the chunks left keep their bytes to the last.
TEST(DlsTakeImage, ChunksKeepTheirBytesWhileOthersAreFreedOrReplaced) {
  const Bytes image = largeCollection(300000);
  RootPtr copied(cDlsDec(image.data(), u32(image.size()), 0, nullptr));
  RootPtr taken(cDlsDec_TakeImage(blockWith(image), u32(image.size()), 0, nullptr));
  ASSERT_NE(taken, nullptr);
  const Bytes samples(1001, 0x42);
  for (cDlsRoot* root : {copied.get(), taken.get()}) {
    ASSERT_TRUE(cDlsWav_SetData(cDls_GetWaveList(root, 0), samples.data(), u32(samples.size())));
  }
  // Writing puts a pool table back when there is none; the count of chunks
  // removed is fixed.
  for (u32 removals = taken->chunkCount; removals != 0; --removals) {
    const u32 middle = taken->chunkCount / 2;
    ASSERT_TRUE(cDls_RemoveChunk(taken.get(), middle));
    ASSERT_TRUE(cDls_RemoveChunk(copied.get(), middle));
    EXPECT_EQ(written(taken.get()), written(copied.get())) << taken->chunkCount << " chunks left";
  }
}

TEST(DlsTakeImage, AnImageThatIsNoCollectionIsReleasedWithNothingRead) {
  Bytes noise(400000, 0x33);
  EXPECT_EQ(cDlsDec_TakeImage(blockWith(noise), u32(noise.size()), 0, nullptr), nullptr);
  EXPECT_EQ(cDlsDec_TakeImage(nullptr, 0, 1, nullptr), nullptr);
}

// ---- The XMF builder and the caller's image blocks ---------------------------

// Even and odd collections (an odd one is re-serialised by the builder): the
// caller's blocks are left as they were, may be released at once, and the
// model writes the bytes a build from plain memory writes.
TEST(XmfBuilderImages, CallersBlocksStayUnchangedAndMayBeReleasedAtOnce) {
  const Bytes midi = midi_test::realisticFile();
  for (u32 extra : {300000u, 300001u}) {
    const Bytes dls = largeCollection(extra);
    XmfPtr plain(
        cXmfBld_Build_DefaultXmf2(dls.data(), u32(dls.size()), midi.data(), u32(midi.size())));
    ASSERT_NE(plain, nullptr);
    u8* dlsBlock = blockWith(dls);
    u8* midiBlock = blockWith(midi);
    XmfPtr fromBlocks(
        cXmfBld_Build_DefaultXmf2(dlsBlock, u32(dls.size()), midiBlock, u32(midi.size())));
    ASSERT_NE(fromBlocks, nullptr);
    EXPECT_EQ(Bytes(dlsBlock, dlsBlock + dls.size()), dls) << "odd " << extra % 2;
    cMem_Free(dlsBlock);
    cMem_Free(midiBlock);
    EXPECT_EQ(xmfbuild::serialise(fromBlocks.get()), xmfbuild::serialise(plain.get()));
  }
}

// ---- Writers that hand the file over in pieces -------------------------------

// Collects the pieces; refuses the piece numbered `refuseAt` (from 1) and
// counts the calls after it.
struct Pieces {
  Bytes bytes;
  u32 calls = 0;
  u32 refuseAt = 0;
  u32 callsAfterRefusal = 0;

  static cBool Take(void* context, const u8* bytes, u32 count) {
    auto* pieces = static_cast<Pieces*>(context);
    ++pieces->calls;
    if (pieces->refuseAt != 0 && pieces->calls > pieces->refuseAt) ++pieces->callsAfterRefusal;
    if (pieces->calls == pieces->refuseAt) return 0;
    pieces->bytes.insert(pieces->bytes.end(), bytes, bytes + count);
    return 1;
  }
};

struct PieceWriter {
  std::string name;
  // The whole file from the writer of whole images, and the writer of
  // pieces into `pieces`.
  std::function<Bytes()> whole;
  std::function<bool(Pieces&)> inPieces;
};

void PrintTo(const PieceWriter& writer, std::ostream* out) { *out << writer.name; }

class PiecesInOrder : public testing::TestWithParam<PieceWriter> {};

TEST_P(PiecesInOrder, MakeTheWholeFile) {
  Pieces pieces;
  ASSERT_TRUE(GetParam().inPieces(pieces));
  EXPECT_GT(pieces.calls, 1u);
  EXPECT_EQ(pieces.bytes, GetParam().whole());
}

TEST_P(PiecesInOrder, ARefusedPieceStopsTheWriting) {
  Pieces pieces;
  pieces.refuseAt = 2;
  EXPECT_FALSE(GetParam().inPieces(pieces));
  EXPECT_EQ(pieces.calls, 2u);
  EXPECT_EQ(pieces.callsAfterRefusal, 0u);
}

// Pieces of either size the writers handle: larger and smaller than their
// buffer.
const Bytes& pieceCollection() {
  static const Bytes image = largeCollection(600000);
  return image;
}

RootPtr pieceTree() {
  return RootPtr(cDlsDec(pieceCollection().data(), u32(pieceCollection().size()), 0, nullptr));
}

XmfPtr pieceModel() {
  const Bytes midi = midi_test::realisticFile();
  return XmfPtr(cXmfBld_Build_DefaultXmf1(pieceCollection().data(), u32(pieceCollection().size()),
                                          midi.data(), u32(midi.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PiecesInOrder,
    testing::Values(PieceWriter{"DlsCollection", [] { return written(pieceTree().get()); },
                                [](Pieces& pieces) {
                                  return cDls_WriteFile(pieceTree().get(), Pieces::Take, &pieces,
                                                        nullptr) != 0;
                                }},
                    PieceWriter{"XmfFile", [] { return xmfbuild::serialise(pieceModel().get()); },
                                [](Pieces& pieces) {
                                  return cXmf_WriteFile(pieceModel().get(), Pieces::Take,
                                                        &pieces) != 0;
                                }}),
    [](const testing::TestParamInfo<PieceWriter>& info) { return info.param.name; });

TEST(PieceWriters, MissingArgumentsWriteNothing) {
  Pieces pieces;
  EXPECT_FALSE(cDls_WriteFile(nullptr, Pieces::Take, &pieces, nullptr));
  EXPECT_FALSE(cDls_WriteFile(pieceTree().get(), nullptr, &pieces, nullptr));
  EXPECT_FALSE(cXmf_WriteFile(nullptr, Pieces::Take, &pieces));
  EXPECT_FALSE(cXmf_WriteFile(pieceModel().get(), nullptr, &pieces));
  EXPECT_EQ(pieces.calls, 0u);
}

}  // namespace
