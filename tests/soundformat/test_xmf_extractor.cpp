/*
 * Tests a step-wise XMF extractor that finds the MIDI, DLS and text parts of an image held in
 * memory. Each walk builds an image, starts an eXmfState on it, calls eXmf_Process until it
 * returns zero and then reads the results through the getters. The state records pointers into the
 * image, so the image has to outlive every use of the state. Damaged images check that recorded
 * ranges stay within bounds, and the last test compares the results with the tree that cXmfDec
 * builds from the same bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sonakit/cXmfDec.h"
#include "sonakit/eXmf.h"
#include "xmf_support.h"

using namespace xmftest;

namespace {

bool start(eXmfState* s, const Bytes& image, bool lenient) {
  return eXmf_Start(s, image.data(), u32(image.size()), lenient ? 1 : 0) != 0;
}

// Runs the walk to its end and returns the number of calls made.
int walk(eXmfState* s) {
  // Starts at one because the call that returns zero ends the loop without being counted in it.
  int calls = 1;
  while (eXmf_Process(s)) ++calls;
  return calls;
}

// Copies the bytes a getter reports. A getter that fails and one that reports zero bytes both give
// an empty result, so comparisons made through this helper cannot tell a missing part from an
// empty one.
Bytes get(cBool (*getter)(const eXmfState*, const u8**, u32*), const eXmfState* s) {
  const u8* data = nullptr;
  u32 length = 0;
  if (!getter(s, &data, &length)) return {};
  return Bytes(data, data + length);
}

Node fileNode(Bytes content, u32 referenceType = 1) {
  return Node{{byteItem(3, {0, 0})}, 0, referenceType, std::move(content), {}, {}};
}

File withRoot(Node root) {
  File file;
  file.roots.push_back(std::move(root));
  return file;
}

File mobileFile(u32 revision) {
  File file = standardFile({}, smallMidi(), {});
  file.version = "2.00";
  file.revision = revision;
  return file;
}

TEST(XmfExtractorStart, AcceptsHeadersByMode) {
  struct Case {
    const char* name;
    Bytes image;
    bool strict;
    bool lenient;
  };
  File longer = standardFile({}, smallMidi(), {});
  // The extra byte makes the image one longer than the file length in its header, which both modes
  // must refuse.
  Bytes oneMore = encodeFile(longer);
  oneMore.push_back(0);
  Bytes wrongId = encodeFile(longer);
  wrongId[0] = 'Y';
  File otherType = mobileFile(1);
  otherType.fileType = 1;
  Bytes typeCut = text("XMF_2.00");
  // The image stops after the four bytes that follow the version, so the rest of the header is
  // missing.
  typeCut.insert(typeCut.end(), {0, 0, 0, 2});
  const Bytes small = encodeFile(withRoot(fileNode(smallMidi())));
  Bytes startAfterEnd = small;
  // In a version 1.00 image below 128 bytes each header number takes one byte: offset 8 holds the
  // file length, 10 the tree start and 11 the tree end. This patch puts the start one past the
  // end.
  startAfterEnd[10] = u8(startAfterEnd[11] + 1);
  Bytes endPastImage = small;
  endPastImage[11] = u8(small.size() + 1);
  Bytes endAtLength = small;
  // The tree end names the last byte of the tree, normally size - 1 at most. The value size is
  // thus one too far, and lenient mode still takes it, while size + 1 above is refused.
  endAtLength[11] = u8(small.size());
  const std::vector<Case> cases = {
      {"Version1", encodeFile(longer), false, true},
      {"Mobile", encodeFile(mobileFile(1)), true, true},
      {"MobileRevision0", encodeFile(mobileFile(0)), false, true},
      {"MobileType1", encodeFile(otherType), false, true},
      {"MobileTypeCut", typeCut, false, false},
      {"OneByteLonger", oneMore, false, false},
      {"WrongIdentifier", wrongId, false, false},
      {"Empty", {}, false, false},
      {"TreeStartAfterEnd", startAfterEnd, false, false},
      {"TreeEndPastImage", endPastImage, false, false},
      {"TreeEndAtImageLength", endAtLength, false, true},
  };
  for (const Case& c : cases) {
    for (bool lenient : {false, true}) {
      eXmfState s;
      EXPECT_EQ(start(&s, c.image, lenient), lenient ? c.lenient : c.strict)
          << c.name << (lenient ? " lenient" : " strict");
    }
  }
}

TEST(XmfExtractorStart, ClipsATreeEndingAtTheImageLength) {
  Bytes image = encodeFile(withRoot(fileNode(smallMidi())));
  image[11] = u8(image.size());
  eXmfState s;
  ASSERT_TRUE(start(&s, image, true));
  // Counted inclusively, an end equal to the image size would give a window one byte too long. The
  // cursor plus the bytes left must stop exactly at the image end.
  EXPECT_EQ(s.cursor + s.left, image.data() + image.size());
  walk(&s);
  EXPECT_EQ(get(eXmf_GetMidi, &s), smallMidi());
}

TEST(XmfExtractorWalk, VisitsNodesOfABuiltFileInOrder) {
  const Bytes image = encodeFile(standardFile(smallDls(10), smallMidi(), {byteItem(0, {0, 0})}));
  eXmfState s;
  ASSERT_TRUE(start(&s, image, true));
  // Four calls that return nonzero, plus the last one that returns zero.
  EXPECT_EQ(walk(&s), 5);
  EXPECT_EQ(get(eXmf_GetMidi, &s), smallMidi());
  EXPECT_EQ(get(eXmf_GetDls, &s), smallDls(10));
  EXPECT_TRUE(eXmf_Finish(&s));
}

TEST(XmfExtractorWalk, WalksToTheEndWhenMidiComesFirst) {
  // With the MIDI node first, the DLS node behind it is found only if the walk goes on after the
  // MIDI has been recorded.
  Node root{{}, 0, 1, {}, {fileNode(smallMidi()), fileNode(smallDls(2)), fileNode(text("other"))},
            {}};
  const Bytes image = encodeFile(withRoot(root));
  eXmfState s;
  ASSERT_TRUE(start(&s, image, true));
  EXPECT_EQ(walk(&s), 5);  // root, three nodes, and the call that finds the tree used up
  EXPECT_EQ(get(eXmf_GetMidi, &s), smallMidi());
  EXPECT_EQ(get(eXmf_GetDls, &s), smallDls(2));
  const Bytes tag = text("MThd");
  const auto first = std::search(image.begin(), image.end(), tag.begin(), tag.end());
  // The recorded pointer must be the address of the MThd tag in the image itself, not of a copy.
  EXPECT_EQ(s.smfData, image.data() + (first - image.begin()));
}

TEST(XmfExtractorWalk, FindsTextsOfTheFirstNodeWithMetadata) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::string title, copyright, comment;
  };
  const std::vector<Case> cases = {
      {"TitleAndComment", {textItem(8, "T"), textItem(10, "Note")}, "T", "", "Note"},
      {"All", {textItem(9, "(c)"), textItem(8, "Song"), textItem(10, "x")}, "Song", "(c)", "x"},
      {"LaterReplaces", {textItem(8, "One"), textItem(8, "Two")}, "Two", "", ""},
      {"StringIdIgnored",
       {Item{8, 0, text("no"), text("title"), 0}, textItem(9, "c")},
       "",
       "c",
       ""},
      {"EmptyText", {textItem(8, "")}, "", "", ""},
  };
  for (const Case& c : cases) {
    // The child carries a title of its own, which must not replace what the root gave, even when
    // the root gave no title.
    Node root{c.items, 0, 1, {}, {Node{{textItem(8, "child")}, 0, 1, smallMidi(), {}, {}}}, {}};
    const Bytes image = encodeFile(withRoot(root));
    eXmfState s;
    ASSERT_TRUE(start(&s, image, true)) << c.name;
    // A single call handles the root, so its texts are ready before any child is visited.
    eXmf_Process(&s);
    EXPECT_EQ(get(eXmf_GetTitle, &s), text(c.title)) << c.name;
    EXPECT_EQ(get(eXmf_GetCopyright, &s), text(c.copyright)) << c.name;
    EXPECT_EQ(get(eXmf_GetComment, &s), text(c.comment)) << c.name;
    walk(&s);
    EXPECT_EQ(get(eXmf_GetTitle, &s), text(c.title)) << c.name << " after the walk";
  }
}

TEST(XmfExtractorWalk, ResourcesByReferenceType) {
  // Reference type 2 at offset 100 of a 1000-byte image.
  Bytes offsetContent;
  putVarLen(offsetContent, 100);
  File inFile = withRoot(fileNode(offsetContent, 2));
  Bytes image = encodeFile(inFile);
  // Growing the tail can also widen the variable-length numbers in the header, so one resize may
  // overshoot. Each round corrects the tail by the remaining difference, up or down, until the
  // size is exactly 1000.
  while (image.size() != 1000) {
    inFile.tail.resize(inFile.tail.size() + 1000 - image.size());
    image = encodeFile(inFile);
  }
  ASSERT_EQ(image.size(), 1000u);
  const Bytes midi = smallMidi();
  std::copy(midi.begin(), midi.end(), image.begin() + 100);
  eXmfState s;
  ASSERT_TRUE(start(&s, image, true));
  walk(&s);
  const u8* data = nullptr;
  u32 length = 0;
  ASSERT_TRUE(eXmf_GetMidi(&s, &data, &length));
  EXPECT_EQ(data, image.data() + 100);
  // The reference gives an offset but no length, so the resource runs to the end of the image:
  // 1000 - 100 = 900, more than the MIDI data copied there.
  EXPECT_EQ(length, 900u);

  // An offset past the image, and a reference type without resource.
  Bytes far;
  putVarLen(far, 5000);
  for (const Node& node : {fileNode(far, 2), fileNode(smallMidi(), 3)}) {
    const Bytes other = encodeFile(withRoot(node));
    // The state still holds the MIDI found above, so this also relies on eXmf_Start clearing
    // earlier results.
    ASSERT_TRUE(start(&s, other, true));
    walk(&s);
    EXPECT_FALSE(eXmf_GetMidi(&s, &data, &length));
  }
}

TEST(XmfExtractorWalk, SkipsUnpackersPaddingAndFillers) {
  Node node = fileNode(smallMidi());
  node.unpackers = {9, 9, 9};
  node.padding = 2;
  Bytes image = encodeFile(withRoot(node));
  eXmfState s;
  ASSERT_TRUE(start(&s, image, true));
  walk(&s);
  EXPECT_EQ(get(eXmf_GetMidi, &s), smallMidi());

  // A zero byte where a node is expected: one call consumes it.
  Bytes withFiller = text("XMF_1.00");
  const Bytes tree = encodeNode(fileNode(smallMidi()));
  // Eight bytes of identifier and version, four header fields of one byte each, one filler byte
  // and the tree. The tree therefore starts at offset 12, on the filler, and ends at length - 1.
  const u32 length = u32(8 + 4 + 1 + tree.size());
  putVarLen(withFiller, length);
  withFiller.insert(withFiller.end(), {0, 12});
  putVarLen(withFiller, length - 1);
  withFiller.push_back(0);
  append(withFiller, tree);
  ASSERT_TRUE(start(&s, withFiller, true));
  const u32 before = s.left;
  EXPECT_TRUE(eXmf_Process(&s));
  EXPECT_EQ(s.left, before - 1);
  walk(&s);
  EXPECT_EQ(get(eXmf_GetMidi, &s), smallMidi());
}

// Every part and text recorded from a damaged image lies inside the image.
void expectInside(const eXmfState& s, const Bytes& image, const std::string& what) {
  const u8* begin = image.data();
  const u8* end = image.data() + image.size();
  const std::vector<std::pair<const u8*, u32>> parts = {
      {s.smfData, s.smfLength},         {s.dlsData, s.dlsLength},
      {s.titleData, s.titleLength},     {s.copyrightData, s.copyrightLength},
      {s.commentData, s.commentLength},
  };
  for (const auto& [data, length] : parts) {
    // A null pointer means the part was not found, so there is no range to check.
    if (data == nullptr) continue;
    // The pointer is compared with the end before the subtraction, which keeps end - data from
    // going negative. A pointer equal to the end passes only with length zero.
    EXPECT_TRUE(data >= begin && data <= end && length <= u32(end - data)) << what;
  }
}

TEST(XmfExtractorSafety, NeverRecordsBytesOutsideTheImage) {
  const Bytes good = encodeFile(withRoot(Node{{textItem(8, "T"), textItem(10, "C")},
                                              0,
                                              1,
                                              {},
                                              {fileNode(smallDls(2)), fileNode(smallMidi())},
                                              {}}));
  ASSERT_LT(good.size(), 128u);  // header fields of one byte each
  // Every truncation, with the file length and tree end patched so that starting succeeds.
  for (size_t cut = 13; cut < good.size(); ++cut) {
    Bytes image(good.begin(), good.begin() + cut);
    image[8] = u8(cut);
    image[11] = u8(cut - 1);
    eXmfState s;
    if (!start(&s, image, true)) continue;
    walk(&s);
    expectInside(s, image, "cut at " + std::to_string(cut));
    // The MIDI node comes last in the tree, so a cut must never leave a MIDI part of full length.
    EXPECT_FALSE(s.smfData != nullptr && s.smfLength == smallMidi().size() && cut < good.size())
        << "cut at " << cut;
  }
  // Every byte of the tree set to each of a few values.
  for (size_t at = 12; at < good.size(); ++at) {
    // 0x7F is the largest one-byte variable-length number, while 0x81 and 0xFF have the top bit
    // set and so run on into the next byte. That turns lengths and counts in the tree into zero,
    // large or overlong values.
    for (u8 value : {0x00, 0x7F, 0x81, 0xFF}) {
      Bytes image = good;
      image[at] = value;
      eXmfState s;
      if (!start(&s, image, true)) continue;
      walk(&s);
      expectInside(s, image, "byte " + std::to_string(at));
    }
  }
}

TEST(XmfExtractorSteps, ReadersKeepStateWhenShort) {
  const Bytes bytes = {0x81, 0x80, 0x00, 0x12, 0x34};
  const u8* cursor = bytes.data();
  // Both visible bytes have the continuation bit set, so the number is cut off and the reader must
  // leave cursor and count as they were.
  u32 left = 2;
  u32 value = 0, width = 0;
  EXPECT_FALSE(eXmf_Process_GetVarLen(&cursor, &left, &value, &width));
  EXPECT_EQ(cursor, bytes.data());
  EXPECT_EQ(left, 2u);
  left = 5;
  ASSERT_TRUE(eXmf_Process_GetVarLen(&cursor, &left, &value, &width));
  // Seven bits come from each byte: 1 << 14, plus 0 << 7, plus 0, gives 0x4000 from three bytes.
  EXPECT_EQ(value, 0x4000u);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(left, 2u);
  // Two bytes remain, too few for the integer or for a skip of three. Neither failed call may use
  // them up, as the next read expects 0x12.
  EXPECT_FALSE(eXmf_Process_GetIntBE(&cursor, &left, &value));
  EXPECT_FALSE(eXmf_Process_Skip(&cursor, &left, 3));
  EXPECT_EQ(left, 2u);
  u8 byte = 0;
  ASSERT_TRUE(eXmf_Process_GetByte(&cursor, &left, &byte));
  EXPECT_EQ(byte, 0x12);
  ASSERT_TRUE(eXmf_Process_Skip(&cursor, &left, 1));
  EXPECT_FALSE(eXmf_Process_GetByte(&cursor, &left, &byte));
  EXPECT_EQ(eXmf_Process_Initialise(nullptr), nullptr);
  const u8* data = nullptr;
  EXPECT_FALSE(eXmf_GetMidi(nullptr, &data, &left));
}

}  // namespace

namespace {

// The first file-node content of the model, depth first, that starts with `tag`.
Bytes firstContent(const cXmfNode* nodes, u32 count, const char* tag) {
  for (u32 i = 0; i < count; ++i) {
    const cXmfNode& n = nodes[i];
    // The length test comes first so that memcmp never reads past a short content. A match has at
    // least four bytes, which lets the recursion use an empty result to mean not found.
    if (n.itemCount == 0 && n.contentLength >= 4 && std::memcmp(n.content, tag, 4) == 0)
      return Bytes(n.content, n.content + n.contentLength);
    Bytes found = firstContent(n.children, n.childCount, tag);
    if (!found.empty()) return found;
  }
  return {};
}

// Needs a file with at least one root. A later item with the same field overwrites an earlier one,
// matching the extractor's rule for repeated texts.
Bytes rootText(const cXmfFile* file, u32 field) {
  Bytes found;
  const cXmfMetaData& meta = file->roots[0].meta;
  for (u32 i = 0; i < meta.metadataCount; ++i) {
    const cXmfMetaDataItem& item = meta.metadata[i];
    if (item.idLength == 0 && item.fieldId == field)
      found.assign(item.universal->data, item.universal->data + item.universal->length);
  }
  return found;
}

TEST(XmfExtractorAgreement, FindsWhatTheModelReaderFinds) {
  const std::vector<Item> texts = {textItem(8, "Title"), textItem(9, "(c) x"),
                                   textItem(10, std::string(200, 'c'))};
  File mobile = standardFile(smallDls(7), smallMidi(), texts);
  mobile.version = "2.00";
  const std::vector<Bytes> images = {
      encodeFile(standardFile(smallDls(10), smallMidi(), texts)),
      encodeFile(standardFile({}, smallMidi(), {textItem(8, "T")})),
      encodeFile(mobile),
      encodeFile(standardFile(smallDls(300), smallMidi(), {byteItem(0, {0, 0})})),
  };
  for (size_t i = 0; i < images.size(); ++i) {
    const Bytes& image = images[i];
    // The model is built from the same image and must be kept until all comparisons are done, then
    // released with cXmf_Delete.
    cXmfFile* file = cXmfDec(image.data(), u32(image.size()), 0, nullptr);
    ASSERT_NE(file, nullptr) << i;
    eXmfState s;
    ASSERT_TRUE(start(&s, image, true)) << i;
    walk(&s);
    EXPECT_EQ(get(eXmf_GetMidi, &s), firstContent(file->roots, file->rootCount, "MThd")) << i;
    EXPECT_EQ(get(eXmf_GetDls, &s), firstContent(file->roots, file->rootCount, "RIFF")) << i;
    EXPECT_EQ(get(eXmf_GetTitle, &s), rootText(file, 8)) << i;
    EXPECT_EQ(get(eXmf_GetCopyright, &s), rootText(file, 9)) << i;
    EXPECT_EQ(get(eXmf_GetComment, &s), rootText(file, 10)) << i;
    cXmf_Delete(file);
  }
}

}  // namespace
