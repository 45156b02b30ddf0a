/*
 * Exercises reading, writing, building and copying of XMF models through the library's C
 * functions. Most cases describe a file with the helpers' node and item values, encode it to
 * bytes, then pass it through decode() and, for round trips, back through encode(). Malformed
 * images come from patching single bytes of a good one or from laying the bytes out by hand, so
 * the fixed offsets depend on header numbers that fit in one byte. The library's last-error value
 * is state shared by all tests, so it is cleared before any call whose error code is checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cXmf.h"
#include "sonakit/cXmfDec.h"
#include "xmf_support.h"

using namespace xmftest;

namespace {

// Each refused image in the table must report this same code, whatever the reason for refusal.
constexpr u32 kReaderBadData = 0x02110080;
constexpr u32 kWriterFailure = 0x02200001;

// Sole owner of a decoded or newly made file. Copying is disabled because two owners would delete
// the same pointer twice. The pointer may be null after a refused decode, which cXmf_Delete
// accepts.
struct Model {
  explicit Model(cXmfFile* f) : file(f) {}
  ~Model() { cXmf_Delete(file); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  cXmfFile* file;
};

// The result is null when the image is refused; callers wrap it in a Model at once so that it is
// released on every path, including an early return from a failed ASSERT.
cXmfFile* decode(const Bytes& image, bool lenient) {
  return cXmfDec(image.data(), u32(image.size()), lenient ? 1 : 0, nullptr);
}

// Copies the library's buffer into the vector before giving it back through cXmf_FreeFile. On
// failure it returns before touching `out`, so the caller's bytes stay as they were.
bool encode(const cXmfFile* file, Bytes* out) {
  u8* image = nullptr;
  u32 length = 0;
  if (!cXmf_GetFile(file, &image, &length)) return false;
  out->assign(image, image + length);
  cXmf_FreeFile(image);
  return true;
}

// Tests rely on the order and number of these root items: index 1 is the title, and the tree test
// expects exactly three. The bank content smallDls(9) is also compared byte for byte there.
Bytes standardImage() {
  return encodeFile(
      standardFile(smallDls(9), smallMidi(),
                   {byteItem(0, {0, 0}), textItem(8, "Title"), textItem(10, "Comment")}));
}

// A node without children, so it carries content. Its one metadata item makes the header long
// enough for the data-length case in readCases() to find something to damage.
Node fileNode(Bytes content) {
  return Node{{byteItem(3, {0, 0})}, 0, 1, std::move(content), {}, {}};
}

File withRoot(Node root) {
  File file;
  file.roots.push_back(std::move(root));
  return file;
}

// Wraps a file node in `depth` folders, which gives depth + 1 levels: 63 makes 64 levels, the
// deepest tree accepted, and 64 makes 65, which is refused.
Bytes deepImage(u32 depth) {
  Node node = fileNode(smallMidi());
  // The braces copy the current node into the child list before the assignment replaces it, so
  // each pass adds one level on the outside.
  for (u32 i = 0; i < depth; ++i) node = Node{{}, 0, 1, {}, {node}, {}};
  return encodeFile(withRoot(node));
}

// ---------------------------------------------------------------------------
// Writer: the bytes of models built by hand.

TEST(XmfWriter, EmptyModelIsTwelveBytes) {
  // Four identifier bytes, four version bytes that are 0 in a new model, then four one-byte
  // numbers: file length, types table length, tree start and tree end. The file length is written
  // as 0 although 12 bytes come out, so the writer does not work it out for such a model.
  Model m(cXmf_New());
  ASSERT_NE(m.file, nullptr);
  Bytes out;
  ASSERT_TRUE(encode(m.file, &out));
  EXPECT_EQ(out, (Bytes{'X', 'M', 'F', '_', 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The type and revision are set in every case but may appear only for 2.00, as two four-byte
// big-endian fields between the version and the file length. That makes 8 + 4 + 4 + 4 = 20 bytes
// against 12 for the others. 0x312E3031 is the text "1.01" and shows that the two fields are not
// added for just any version other than 1.00.
TEST(XmfWriter, TypeAndRevisionOnlyForVersionTwo) {
  struct Case {
    u32 version;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {cXMF_VERSION_2_00,
       {'X', 'M', 'F', '_', '2', '.', '0', '0', 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}},
      {cXMF_VERSION_1_00, {'X', 'M', 'F', '_', '1', '.', '0', '0', 0, 0, 0, 0}},
      {0x312E3031u, {'X', 'M', 'F', '_', '1', '.', '0', '1', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Model m(cXmf_New());
    m.file->header.version = c.version;
    m.file->header.fileTypeId = 2;
    m.file->header.fileTypeRevision = 1;
    Bytes out;
    ASSERT_TRUE(encode(m.file, &out));
    EXPECT_EQ(out, c.expected) << std::hex << c.version;
  }
}

TEST(XmfWriter, InternationalContentsFailAndLeaveOutputsAlone) {
  Model m(decode(standardImage(), false));
  ASSERT_NE(m.file, nullptr);
  // Changing only the count on the title item is enough to make the writer refuse the model.
  m.file->roots[0].meta.metadata[1].versionCount = 1;
  // The outputs start with recognisable values, a pointer to a local byte and 77, so a write to
  // either one before the failure would show up.
  u8 marker = 0;
  u8* image = &marker;
  u32 length = 77;
  cError_SetError(0);
  EXPECT_FALSE(cXmf_GetFile(m.file, &image, &length));
  EXPECT_EQ(cError_GetLastError(), kWriterFailure);
  EXPECT_EQ(image, &marker);
  EXPECT_EQ(length, 77u);
}

// ---------------------------------------------------------------------------
// Reader: acceptance in both modes, and what it keeps.

struct ReadCase {
  const char* name;
  Bytes image;
  bool strict;   // read strictly
  // No row is accepted strictly yet refused leniently: lenient reading only widens what strict
  // reading takes.
  bool lenient;  // read leniently
};

// A file of one file node laid out by hand, every number in one byte except
// the one named, which is written with a needless leading 0x80 byte (and
// every length counts that byte): the node holds a title item and a song.
enum class LongNumber { kNone, kFileLength, kNodeLength, kItemLength };

// The prefix 0x80 carries seven zero bits and a continuation flag, so the value is unchanged: 5
// becomes 0x80 0x05 instead of 0x05.
Bytes numberIn(u32 value, bool longForm) {
  Bytes out;
  if (longForm) out.push_back(0x80);
  putVarLen(out, value);
  return out;
}

Bytes handImage(LongNumber longNumber) {
  const Bytes title = text("Song");
  Bytes item = {0, 8, 0};  // numbered field 8 (title), no versions
  // The data length counts the format byte as well as the text: "Song" gives 4 + 1 = 5.
  append(item, numberIn(u32(title.size()) + 1, longNumber == LongNumber::kItemLength));
  item.push_back(0);  // text format
  append(item, title);
  Bytes afterNodeLength = {0};  // item count: a file node
  const u32 nodeLengthWidth = longNumber == LongNumber::kNodeLength ? 2 : 1;
  // Header length is measured from the node's first byte, so it includes the node-length field
  // itself. The terms are node length, item count, header length, metadata length, the items and
  // the unpackers length: with the 9-byte title item, 1 + 1 + 1 + 1 + 9 + 1 = 14, or 15 when the
  // node length takes two bytes.
  const u32 headerLength = nodeLengthWidth + 1 + 1 + 1 + u32(item.size()) + 1;
  afterNodeLength.push_back(u8(headerLength));
  afterNodeLength.push_back(u8(item.size()));
  append(afterNodeLength, item);
  afterNodeLength.push_back(0);  // no unpackers
  afterNodeLength.push_back(1);  // content in line
  append(afterNodeLength, smallMidi());
  // Node length also counts its own field, which is why the width is chosen before the number is
  // written.
  Bytes node = numberIn(nodeLengthWidth + u32(afterNodeLength.size()),
                        longNumber == LongNumber::kNodeLength);
  append(node, afterNodeLength);

  const u32 lengthWidth = longNumber == LongNumber::kFileLength ? 2 : 1;
  // Eight bytes of identifier and version, the file length, then three one-byte numbers: the tree
  // starts at 12, or at 13 with the long file length.
  const u32 treeStart = 8 + lengthWidth + 3;
  const u32 length = treeStart + u32(node.size());
  Bytes image = text("XMF_1.00");
  append(image, numberIn(length, longNumber == LongNumber::kFileLength));
  // These are stored as raw bytes, which is valid only below 128, since a set high bit would mean
  // that another byte follows. The tree end is the index of the last byte, not one past it.
  image.insert(image.end(), {0, u8(treeStart), u8(length - 1)});
  append(image, node);
  return image;
}

// An XMF 1.00 file whose tree (fewer than 100 bytes) starts `gap` bytes
// after the header.
Bytes imageAround(const Bytes& tree, u32 gap) {
  Bytes image = text("XMF_1.00");
  // Twelve is the eight bytes of identifier and version plus four one-byte numbers. The gap lies
  // before the declared tree start, unlike filler bytes, which are part of the tree.
  const u32 treeStart = 12 + gap;
  const u32 length = treeStart + u32(tree.size());
  image.insert(image.end(), {u8(length), 0, u8(treeStart), u8(length - 1)});
  image.insert(image.end(), gap, 0);
  append(image, tree);
  return image;
}

// Builds the table shared by the acceptance test and the round-trip test. A row marked strict must
// therefore also be written back unchanged, not merely be readable.
std::vector<ReadCase> readCases() {
  const Bytes good = standardImage();
  File longer = standardFile({}, smallMidi(), {});
  longer.fileLengthDelta = 1;
  File zeroLength = standardFile({}, smallMidi(), {});
  // The delta is added to the true length, so subtracting the whole size stores 0.
  zeroLength.fileLengthDelta = -int(encodeFile(zeroLength).size());
  Bytes wrongId = good;
  wrongId[3] = 'X';
  // The fifth member is the version count. Setting it to 1 announces international contents, which
  // both modes refuse.
  File versioned =
      withRoot(Node{{Item{8, 0, text("x"), {}, 1}}, 0, 1, {}, {fileNode(smallMidi())}, {}});
  File unpacked = withRoot(fileNode(smallMidi()));
  unpacked.roots[0].unpackers = {1, 2};
  File shortFormat = withRoot(fileNode(smallMidi()));
  Bytes badDataLength = encodeFile(shortFormat);
  // The resource-format item's data length (3) becomes 0: shorter than its format field.
  for (size_t i = 0; i + 2 < badDataLength.size(); ++i)
    if (badDataLength[i] == 3 && badDataLength[i + 1] == 6 && badDataLength[i + 2] == 0) {
      badDataLength[i] = 0;
      break;
    }
  Bytes contentTooLong = encodeFile(withRoot(fileNode(smallMidi())));
  // Byte 10 holds the tree start, so the inner lookup gives the offset of the root node and the
  // outer one reaches its first byte, the node length.
  contentTooLong[contentTooLong[10]] += 1;  // node length one more than the tree holds
  const Bytes small = encodeFile(withRoot(fileNode(smallMidi())));
  Bytes treeOutside = small;
  treeOutside[11] = u8(treeOutside.size());  // tree end one past the image
  Bytes startAfterEnd = small;
  // Byte 11 is the tree end. Only the order of the two bounds is wrong here; the end still lies
  // inside the image.
  startAfterEnd[10] = u8(startAfterEnd[11] + 1);
  File mobile = standardFile({}, smallMidi(), {});
  mobile.version = "2.00";
  // Version 2.00 needs a four-byte file type next, and only three bytes follow.
  Bytes truncatedMobile = text("XMF_2.00");
  truncatedMobile.insert(truncatedMobile.end(), {0, 0, 0});
  const Bytes node = encodeNode(fileNode(smallMidi()));
  Bytes withFiller = {0};
  append(withFiller, node);
  Bytes oddPadding = encodeNode(Node{{}, 1, 1, smallMidi(), {}, {}});
  // With no metadata, bytes 0 to 4 are node length, item count, header length, metadata length and
  // unpacker length, so the single padding byte is at index 5. Lenient reading accepts a value
  // other than zero there.
  oddPadding[5] = 0x55;  // the padding byte after the unpacker length
  return {
      {"Standard", good, true, true},
      {"Mobile", encodeFile(mobile), true, true},
      {"FileLengthTooLarge", encodeFile(longer), false, true},
      {"FileLengthZero", encodeFile(zeroLength), false, true},
      {"WrongIdentifier", wrongId, false, false},
      {"TruncatedHeader", Bytes(good.begin(), good.begin() + 6), false, false},
      {"TruncatedMobileType", truncatedMobile, false, false},
      {"Empty", {}, false, false},
      {"VersionCount", encodeFile(versioned), false, false},
      {"Unpackers", encodeFile(unpacked), false, false},
      {"DataShorterThanFormat", badDataLength, false, false},
      {"ContentPastTree", contentTooLong, false, false},
      {"TreeEndPastImage", treeOutside, false, false},
      {"TreeStartAfterEnd", startAfterEnd, false, false},
      {"NestingAtLimit", deepImage(63), true, true},
      {"NestingTooDeep", deepImage(64), false, false},
      {"TruncatedTree", Bytes(good.begin(), good.end() - 1), false, false},
      {"HandMade", handImage(LongNumber::kNone), true, true},
      {"LongFileLength", handImage(LongNumber::kFileLength), false, true},
      {"LongNodeLength", handImage(LongNumber::kNodeLength), false, true},
      {"LongItemLength", handImage(LongNumber::kItemLength), false, true},
      {"FillerBeforeNode", imageAround(withFiller, 0), false, true},
      {"FillersOnly", imageAround({0, 0, 0}, 0), false, true},
      {"GapBeforeTree", imageAround(node, 1), false, true},
      {"PaddingNotZero", imageAround(oddPadding, 0), false, true},
  };
}

TEST(XmfReader, AcceptsAndRefusesInBothModes) {
  for (const ReadCase& c : readCases()) {
    for (bool lenient : {false, true}) {
      // Cleared on each pass; otherwise the code left by an earlier refusal could satisfy the
      // check below.
      cError_SetError(0);
      Model m(decode(c.image, lenient));
      const bool expected = lenient ? c.lenient : c.strict;
      EXPECT_EQ(m.file != nullptr, expected) << c.name << (lenient ? " lenient" : " strict");
      if (!expected) {
        EXPECT_EQ(cError_GetLastError(), kReaderBadData) << c.name;
      }
    }
  }
}

TEST(XmfReader, RewritesEveryAcceptedImageByteForByte) {
  for (const ReadCase& c : readCases()) {
    // Rows that only lenient reading accepts are left out: they hold things such as overlong
    // numbers, gaps and wrong file lengths, for which no identical rewrite is required.
    if (!c.strict) continue;
    Model m(decode(c.image, false));
    ASSERT_NE(m.file, nullptr) << c.name;
    Bytes out;
    ASSERT_TRUE(encode(m.file, &out)) << c.name;
    EXPECT_EQ(out, c.image) << c.name;
  }
}

TEST(XmfReader, BuildsTheTreeWithParentsAndCounts) {
  Model m(decode(standardImage(), false));
  ASSERT_NE(m.file, nullptr);
  const cXmfFile& f = *m.file;
  EXPECT_EQ(f.header.version, u32(cXMF_VERSION_1_00));
  // Counts nodes at every level: the root, its two folders and one file node in each folder.
  EXPECT_EQ(f.nodeCount, 5u);
  EXPECT_EQ(f.tailLength, 0u);
  ASSERT_EQ(f.rootCount, 1u);
  const cXmfNode& root = f.roots[0];
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_EQ(root.meta.metadataCount, 3u);
  ASSERT_EQ(root.childCount, 2u);
  const cXmfNode& bank = root.children[0];
  EXPECT_EQ(bank.parent, &root);
  ASSERT_EQ(bank.childCount, 1u);
  const cXmfNode& dls = bank.children[0];
  EXPECT_EQ(dls.parent, &bank);
  EXPECT_EQ(dls.itemCount, 0u);
  EXPECT_EQ(dls.referenceType, 1u);
  EXPECT_EQ(Bytes(dls.content, dls.content + dls.contentLength), smallDls(9));
  const cXmfMetaDataItem& name = bank.meta.metadata[0];
  EXPECT_EQ(name.fieldId, 1u);
  EXPECT_EQ(name.universal->format, 0u);
  // The contents' length excludes the format field, unlike the data length stored in the image,
  // which includes it.
  EXPECT_EQ(Bytes(name.universal->data, name.universal->data + name.universal->length),
            text("Bank Files"));
}

TEST(XmfReader, KeepsPaddingFillersTailAndTypesTable) {
  Node node = fileNode(smallMidi());
  node.padding = 3;
  File file = withRoot(node);
  // The table is its length, the entry count, then the entries. Here 5 covers the bytes 1, 7, 8,
  // 1, 0xAA: one entry with the numbers 7 and 8 and one data byte.
  file.typesTable = {5, 1, 7, 8, 1, 0xAA};
  file.tail = {1, 2, 3};
  Bytes image = encodeFile(file);
  Model m(decode(image, false));
  ASSERT_NE(m.file, nullptr);
  EXPECT_EQ(m.file->roots[0].padding, 3u);
  // Bytes after the tree end are kept even in strict mode, and must be written back for the image
  // to match.
  EXPECT_EQ(m.file->tailLength, 3u);
  ASSERT_EQ(m.file->header.typesTable.count, 1u);
  EXPECT_EQ(m.file->header.typesTable.entries[0].number1, 7u);
  EXPECT_EQ(m.file->header.typesTable.entries[0].data[0], 0xAA);
  Bytes out;
  ASSERT_TRUE(encode(m.file, &out));
  EXPECT_EQ(out, image);
}

TEST(XmfReader, CountsALongNodeLengthFieldInTheNode) {
  // The node-length field written in two bytes (0x80 prefix), read leniently:
  // the content is still the rest of the node, not one byte more.
  Node node = fileNode(smallMidi());
  Bytes tree = encodeNode(node);
  tree.insert(tree.begin(), 0x80);
  // Node length and header length are both measured from the node's start, so each grows by the
  // inserted byte. After the insertion the item count sits at index 2 and the header length at
  // index 3.
  tree[1] = u8(tree[1] + 1);
  tree[3] = u8(tree[3] + 1);  // header length grows by the extra byte
  Bytes image = text("XMF_1.00");
  const u32 length = u32(image.size() + 4 + tree.size());
  putVarLen(image, length);
  image.push_back(0);
  putVarLen(image, 12);
  putVarLen(image, length - 1);
  append(image, tree);
  Model m(decode(image, true));
  ASSERT_NE(m.file, nullptr);
  const cXmfNode& root = m.file->roots[0];
  // A reader that took the length field to be one byte wide would misplace the end of the header,
  // which would show as padding or as shifted content.
  EXPECT_EQ(root.padding, 0u);
  EXPECT_EQ(Bytes(root.content, root.content + root.contentLength), smallMidi());
}

TEST(XmfReader, LenientTreeOfFillersHasNoRoots) {
  Bytes zeroTree = text("XMF_1.00");
  // Total length 8 + 4 + 3 = 15, an empty types table, and a tree from 12 to 14 inclusive, which
  // is the three zero bytes. Such a file is accepted with no roots, so code using a lenient result
  // must check rootCount before reading roots[0].
  zeroTree.insert(zeroTree.end(), {15, 0, 12, 14, 0, 0, 0});
  Model empty(decode(zeroTree, true));
  ASSERT_NE(empty.file, nullptr);
  EXPECT_EQ(empty.file->rootCount, 0u);
}

TEST(XmfReader, LenientReadingSkipsFillerBytesBetweenNodes) {
  const Bytes node = encodeNode(fileNode(smallMidi()));
  Bytes tree = {0};
  append(tree, node);
  tree.push_back(0);
  append(tree, node);
  tree.push_back(0);
  Bytes image = text("XMF_1.00");
  const u32 length = u32(image.size() + 4 + tree.size());
  putVarLen(image, length);
  image.push_back(0);
  putVarLen(image, 12);
  putVarLen(image, length - 1);
  append(image, tree);
  // Holds only if the four header numbers took one byte each. Should the two nodes grow the file
  // to 128 bytes or more, the wider numbers would shift the tree away from 12, and this stops the
  // test before it misleads.
  ASSERT_EQ(image.size(), length);
  Model m(decode(image, true));
  ASSERT_NE(m.file, nullptr);
  EXPECT_EQ(m.file->rootCount, 2u);
  EXPECT_EQ(m.file->nodeCount, 2u);
}

// ---------------------------------------------------------------------------
// Title and copyright of the first root.

TEST(XmfText, TitleAndCopyrightOfTheFirstRoot) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    u32 field;
    bool found;
    u32 length;
  };
  // Longer than the 256 bytes the getters may write, so the clipped result must report 256 and not
  // 300.
  const std::string longTitle(300, 'a');
  const std::vector<Case> cases = {
      {"Title", {textItem(8, "Song")}, 8, true, 4},
      {"LongTitleClipped", {textItem(8, longTitle)}, 8, true, 256},
      {"Copyright", {textItem(10, "c"), textItem(9, "(c)")}, 9, true, 3},
      {"NoTitle", {textItem(9, "(c)")}, 8, false, 0},
      {"EmptyTitleSkipped", {textItem(8, ""), textItem(8, "Second")}, 8, true, 6},
      {"StringIdentifierIgnored", {Item{8, 0, text("x"), text("title"), 0}}, 8, false, 0},
      {"NoMetadata", {}, 8, false, 0},
  };
  for (const Case& c : cases) {
    Model m(
        decode(encodeFile(withRoot(Node{c.items, 0, 1, {}, {fileNode(smallMidi())}, {}})), false));
    ASSERT_NE(m.file, nullptr) << c.name;
    u8 buffer[300] = {};
    u32 length = 0;
    const cBool found = c.field == 8 ? cXmf_GetTitle(m.file, buffer, &length)
                                     : cXmf_GetCopyright(m.file, buffer, &length);
    EXPECT_EQ(found != 0, c.found) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
    // Index 256 is the first byte past the limit. The buffer starts zeroed, so a clipped copy that
    // ran one byte too far would leave an 'a' here.
    EXPECT_EQ(buffer[256], 0) << c.name;
  }
  u8 buffer[256];
  u32 length = 0;
  EXPECT_FALSE(cXmf_GetTitle(nullptr, buffer, &length));
  Model none(cXmf_New());
  EXPECT_FALSE(cXmf_GetTitle(none.file, buffer, &length));
}

// ---------------------------------------------------------------------------
// Construction, copy and release.

TEST(XmfModel, CopiesHeaderWithItsTypesTable) {
  File file = withRoot(fileNode(smallMidi()));
  // The length 9 covers a count of 2, then the entry 1, 2 with no data and the entry 3, 4 with the
  // two bytes 0xBB, 0xCC. The empty entry checks that copying copes with a data length of 0.
  file.typesTable = {9, 2, 1, 2, 0, 3, 4, 2, 0xBB, 0xCC};
  Model m(decode(encodeFile(file), false));
  ASSERT_NE(m.file, nullptr);
  cXmfHeader* copy = cXmf_NewHeader();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(cXmf_CopyHeader(&m.file->header, copy), copy);
  EXPECT_EQ(copy->fileLength, m.file->header.fileLength);
  EXPECT_EQ(copy->treeStart, m.file->header.treeStart);
  EXPECT_EQ(copy->treeEnd, m.file->header.treeEnd);
  ASSERT_EQ(copy->typesTable.count, 2u);
  // The copy must have its own entry array and its own data blocks, because both headers are
  // deleted separately and shared memory would be released twice.
  EXPECT_NE(copy->typesTable.entries, m.file->header.typesTable.entries);
  EXPECT_EQ(copy->typesTable.entries[0].dataLength, 0u);
  EXPECT_EQ(copy->typesTable.entries[1].number1, 3u);
  ASSERT_NE(copy->typesTable.entries[1].data, m.file->header.typesTable.entries[1].data);
  EXPECT_EQ(copy->typesTable.entries[1].data[1], 0xCC);
  EXPECT_EQ(cXmf_CopyHeader(nullptr, copy), nullptr);
  EXPECT_EQ(cXmf_CopyHeader(&m.file->header, nullptr), nullptr);
  cXmf_DeleteHeader(copy);
  cXmf_DeleteHeader(nullptr);
}

TEST(XmfModel, AddsNodesItemsAndContents) {
  Model m(cXmf_New());
  // Takes the addresses of an array and its count, so the same call serves the file's roots and
  // any node's children. The count goes up with each node added.
  cXmfNode* root = cXmf_AddNode(&m.file->roots, &m.file->rootCount);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(m.file->rootCount, 1u);
  cXmfMetaDataItem* item = cXmf_AddMetaDataItem(&root->meta);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(root->meta.metadataCount, 1u);
  // New items get their contents by plain assignment. Nothing in this test releases them, the item
  // or the child; the only release is the Model's cXmf_Delete at the end.
  item->universal = cXmf_NewMDIContentU();
  item->international = cXmf_NewMDIContentI();
  ASSERT_NE(item->universal, nullptr);
  ASSERT_NE(item->international, nullptr);
  EXPECT_EQ(item->international->value1, 0u);
  cXmfNode* child = cXmf_AddNode(&root->children, &root->childCount);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->nodeLength, 0u);
  EXPECT_EQ(cXmf_AddNode(nullptr, nullptr), nullptr);
  EXPECT_EQ(cXmf_AddMetaDataItem(nullptr), nullptr);
  cXmf_DeleteNode(nullptr);
  cXmf_Delete(nullptr);
}

}  // namespace
