#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dls_images.h"
#include "midi_support.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsInst.h"
#include "sonakit/cDlsOpt.h"
#include "sonakit/cError.h"
#include "sonakit/cMidiDec.h"
#include "sonakit/cMidiToBtnk.h"
#include "sonakit/cMidiToMidi.h"
#include "sonakit/cMidiToSpm.h"
#include "sonakit/cXmfBld.h"
#include "sonakit/cXmfDec.h"
#include "sonakit/eXmf.h"
#include "xmf_build_support.h"
#include "xmf_support.h"

using namespace xmfbuild;

namespace {

constexpr u32 builderError(u32 kind) { return C_ERROR(cMODULE_XMFBLD, kind); }

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A text of `length` letters that holds no tag the alignment test looks for.
Bytes letters(u32 length) {
  Bytes out;
  for (u32 i = 0; i < length; ++i) out.push_back(u8('a' + i % 26));
  return out;
}

Bytes collection() { return dlstest::collectionFixture(); }

// The collection with one more top-level chunk of one byte and no pad byte:
// a strictly readable image of odd length.
Bytes oddCollection() {
  Bytes image = collection();
  image.insert(image.end(), {'j', 'u', 'n', 'k', 1, 0, 0, 0, 'x'});
  const u32 riffSize = u32(image.size() - 8);
  for (int i = 0; i < 4; ++i) image[4 + i] = u8(riffSize >> (8 * i));
  return image;
}

Bytes song() { return midi_test::realisticFile(); }

struct SongDeleter {
  void operator()(cMidiSong* s) const { cMidi_Delete(s); }
};
struct CollectionDeleter {
  void operator()(cDlsRoot* r) const { cDls_Delete(r); }
};
using SongPtr = std::unique_ptr<cMidiSong, SongDeleter>;
using CollectionPtr = std::unique_ptr<cDlsRoot, CollectionDeleter>;

CollectionPtr decodeDls(const Bytes& image) {
  return CollectionPtr(image.empty() ? nullptr
                                     : cDlsDec(image.data(), u32(image.size()), 0, nullptr));
}

Bytes writeSong(const cMidiSong* s) {
  u8* image = nullptr;
  u32 length = 0;
  if (!cMidi_GetFile(s, &image, &length)) return {};
  Bytes out(image, image + length);
  cMem_Free(image);
  return out;
}

Bytes writeCollection(cDlsRoot* root) {
  u8* image = nullptr;
  u32 length = 0;
  if (!cDls_GetFile(root, &image, &length, nullptr)) return {};
  Bytes out(image, image + length);
  cMem_Free(image);
  return out;
}

XmfPtr build1(const Bytes& dls, const Bytes& midi, const cXmfBldParamXmf1& p) {
  return XmfPtr(cXmfBld_Build_Xmf1(dls.empty() ? nullptr : dls.data(), u32(dls.size()),
                                   midi.empty() ? nullptr : midi.data(), u32(midi.size()), &p));
}

XmfPtr build2(const Bytes& dls, const Bytes& midi, const cXmfBldParamXmf2& p) {
  return XmfPtr(cXmfBld_Build_Xmf2(dls.empty() ? nullptr : dls.data(), u32(dls.size()),
                                   midi.empty() ? nullptr : midi.data(), u32(midi.size()), &p));
}

cXmfBldParamXmf1 plain1() {
  cXmfBldParamXmf1 p;
  cXmfBld_CopyDefaultParamXmf1(&p);
  p.bankPrefix = 0;
  return p;
}

cXmfBldParamXmf2 plain2() {
  cXmfBldParamXmf2 p;
  cXmfBld_CopyDefaultParamXmf2(&p);
  p.spMidi = 0;
  p.addContentDescription = 0;
  return p;
}

// The metadata item of a node with the given field, or NULL.
const cXmfMetaDataItem* findItem(const cXmfNode& node, u32 field) {
  for (u32 i = 0; i < node.meta.metadataCount; ++i) {
    if (node.meta.metadata[i].fieldId == field) return &node.meta.metadata[i];
  }
  return nullptr;
}

Bytes itemData(const cXmfMetaDataItem* item) {
  if (item == nullptr || item->universal == nullptr) return {};
  return Bytes(item->universal->data, item->universal->data + item->universal->length);
}

// ---- The worked example -------------------------------------------------------

TEST(XmfBuilder, ReproducesTheSmallestXmf1FileByteForByte) {
  cXmfBldParamXmf1 p = plain1();
  p.hasComment = 0;
  p.smfFormat = cXMFBLD_KEEP_FORMAT;
  ASSERT_TRUE(cXmfBld_SetTitleXmf1(&p, reinterpret_cast<const u8*>("T"), 1));
  const Bytes midi = xmftest::smallMidi();
  ASSERT_EQ(midi.size(), 26u);
  XmfPtr file = build1({}, midi, p);
  ASSERT_NE(file, nullptr);

  Bytes expected = {0x58, 0x4D, 0x46, 0x5F, 0x31, 0x2E, 0x30, 0x30, 0x5C, 0x00, 0x0C, 0x5B,
                    // root
                    0x50, 0x01, 0x12, 0x0D, 0x00, 0x00, 0x00, 0x03, 0x06, 0x00, 0x00, 0x00, 0x08,
                    0x00, 0x02, 0x00, 0x54, 0x00, 0x01,
                    // "MIDI Files" folder with one padding byte
                    0x3D, 0x01, 0x15, 0x0F, 0x00, 0x01, 0x00, 0x0B, 0x00};
  const Bytes name = textBytes("MIDI Files");
  expected.insert(expected.end(), name.begin(), name.end());
  expected.insert(expected.end(),
                  {0x00, 0x00, 0x01,
                   // MIDI file node
                   0x27, 0x00, 0x0C, 0x07, 0x00, 0x03, 0x00, 0x03, 0x06, 0x00, 0x00, 0x00, 0x01});
  ASSERT_EQ(expected.size(), 66u);
  expected.insert(expected.end(), midi.begin(), midi.end());
  EXPECT_EQ(serialise(file.get()), expected);
  EXPECT_EQ(file->roots[0].children[0].padding, 1u);
}

// ---- Parameter blocks -----------------------------------------------------------

TEST(XmfBuilderParams, DefaultsWriteTheFileTypeAndCommentOnly) {
  cXmfBldParamXmf1 p1;
  cXmfBldParamXmf2 p2;
  std::memset(&p1, 0xAB, sizeof p1);
  std::memset(&p2, 0xAB, sizeof p2);
  ASSERT_TRUE(cXmfBld_CopyDefaultParamXmf1(&p1));
  ASSERT_TRUE(cXmfBld_CopyDefaultParamXmf2(&p2));
  auto text = [](const u8* data, u32 length) { return std::string(data, data + length); };
  EXPECT_EQ(text(p1.title, p1.titleLength), "Untitled");
  EXPECT_EQ(text(p1.copyright, p1.copyrightLength), "Quenbrook");
  EXPECT_EQ(text(p1.comment, p1.commentLength), "Created By Quenbrook");
  EXPECT_EQ(text(p2.comment, p2.commentLength), "Created By Quenbrook");
  for (const auto& flags : {std::vector<u8>{p1.addFileType, p1.hasTitle, p1.hasCopyright,
                                            p1.hasComment, p1.padDls, p1.bankPrefix, p1.smfFormat},
                            std::vector<u8>{p2.addFileType, p2.hasTitle, p2.hasCopyright,
                                            p2.hasComment, p2.padDls, p2.spMidi, p2.smfFormat}})
    EXPECT_EQ(flags, (std::vector<u8>{1, 0, 0, 1, 1, 1, 0xFF}));
  EXPECT_EQ(p2.addContentDescription, 1);
  EXPECT_FALSE(cXmfBld_CopyDefaultParamXmf1(nullptr));
  EXPECT_FALSE(cXmfBld_CopyDefaultParamXmf2(nullptr));

  // A default build carries the comment and no title or copyright.
  XmfPtr file(cXmfBld_Build_DefaultXmf1(nullptr, 0, song().data(), u32(song().size())));
  ASSERT_NE(file, nullptr);
  const cXmfNode& root = file->roots[0];
  EXPECT_NE(findItem(root, cXMF_FIELD_FILE_TYPE), nullptr);
  EXPECT_EQ(findItem(root, cXMF_FIELD_TITLE), nullptr);
  EXPECT_EQ(findItem(root, cXMF_FIELD_COPYRIGHT), nullptr);
  EXPECT_EQ(itemData(findItem(root, cXMF_FIELD_COMMENT)), textBytes("Created By Quenbrook"));
}

TEST(XmfBuilderParams, TheBuiltInBlocksAreSharedAndWritable) {
  cXmfBldParamXmf2* shared = cXmfBld_GetDefaultParamXmf2();
  ASSERT_EQ(shared, cXmfBld_GetDefaultParamXmf2());
  const cXmfBldParamXmf2 saved = *shared;
  ASSERT_TRUE(cXmfBld_SetTitleXmf2(shared, reinterpret_cast<const u8*>("Shared"), 6));
  shared->spMidi = 0;
  shared->addContentDescription = 0;
  cXmfBldParamXmf2 copy;
  cXmfBld_CopyDefaultParamXmf2(&copy);
  EXPECT_EQ(std::string(copy.title, copy.title + copy.titleLength), "Shared");
  XmfPtr file(cXmfBld_Build_DefaultXmf2(nullptr, 0, song().data(), u32(song().size())));
  *shared = saved;
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(itemData(findItem(file->roots[0], cXMF_FIELD_TITLE)), textBytes("Shared"));
  EXPECT_EQ(cXmfBld_GetDefaultParamXmf1(), cXmfBld_GetDefaultParamXmf1());
}

TEST(XmfBuilderParams, SettersKeepOneTo255BytesAndClearAnythingElse) {
  const Bytes long256 = letters(256);
  struct Case {
    const char* name;
    const u8* text;
    u32 length;
    bool kept;
  };
  const Case cases[] = {
      {"one byte", long256.data(), 1, true},
      {"255 bytes", long256.data(), 255, true},
      {"256 bytes", long256.data(), 256, false},
      {"empty", long256.data(), 0, false},
      {"no text", nullptr, 5, false},
  };
  using Setter1 = cBool (*)(cXmfBldParamXmf1*, const u8*, u32);
  struct Field {
    Setter1 set;
    size_t text, length, flag;
  };
  const Field fields[] = {
      {cXmfBld_SetTitleXmf1, offsetof(cXmfBldParamXmf1, title),
       offsetof(cXmfBldParamXmf1, titleLength), offsetof(cXmfBldParamXmf1, hasTitle)},
      {cXmfBld_SetCopyrightXmf1, offsetof(cXmfBldParamXmf1, copyright),
       offsetof(cXmfBldParamXmf1, copyrightLength), offsetof(cXmfBldParamXmf1, hasCopyright)},
      {cXmfBld_SetCommentXmf1, offsetof(cXmfBldParamXmf1, comment),
       offsetof(cXmfBldParamXmf1, commentLength), offsetof(cXmfBldParamXmf1, hasComment)},
  };
  for (const Field& field : fields) {
    for (const Case& c : cases) {
      cXmfBldParamXmf1 p;
      std::memset(&p, 0x5A, sizeof p);
      ASSERT_TRUE(field.set(&p, c.text, c.length)) << c.name;
      const u8* bytes = reinterpret_cast<const u8*>(&p);
      u32 length = 0;
      std::memcpy(&length, bytes + field.length, 4);
      EXPECT_EQ(bytes[field.flag], c.kept ? 1 : 0) << c.name;
      EXPECT_EQ(length, c.kept ? c.length : 0) << c.name;
      const Bytes stored(bytes + field.text, bytes + field.text + 256);
      Bytes expected(256, 0);
      if (c.kept) {
        expected.assign(256, 0x5A);  // only the text's own bytes are written
        std::copy(c.text, c.text + c.length, expected.begin());
      }
      EXPECT_EQ(stored, expected) << c.name;
    }
    EXPECT_FALSE(field.set(nullptr, long256.data(), 3));
  }
  EXPECT_FALSE(cXmfBld_SetTitleXmf2(nullptr, long256.data(), 3));
}

TEST(XmfBuilderParams, CopyrightAndCommentSettersServeBothBlocks) {
  cXmfBldParamXmf1 p1{};
  cXmfBldParamXmf2 p2{};
  const u8* text = reinterpret_cast<const u8*>("(c) me");
  // Each kind's setter applied to the other kind of block.
  ASSERT_TRUE(cXmfBld_SetCopyrightXmf1(reinterpret_cast<cXmfBldParamXmf1*>(&p2), text, 6));
  ASSERT_TRUE(cXmfBld_SetCommentXmf2(reinterpret_cast<cXmfBldParamXmf2*>(&p1), text, 3));
  ASSERT_TRUE(cXmfBld_SetTitleXmf2(&p2, text, 2));
  EXPECT_EQ(std::string(p2.copyright, p2.copyright + p2.copyrightLength), "(c) me");
  EXPECT_EQ(p2.hasCopyright, 1);
  EXPECT_EQ(std::string(p1.comment, p1.comment + p1.commentLength), "(c)");
  EXPECT_EQ(p1.hasComment, 1);
  EXPECT_EQ(std::string(p2.title, p2.title + p2.titleLength), "(c");
  EXPECT_EQ(p2.addContentDescription, 0);
}

// ---- Alignment test --------------------------------------------------------------

Bytes withTagAt(size_t offset, const Bytes& tag, size_t size = 40) {
  Bytes image(size, 0x11);
  std::copy(tag.begin(), tag.end(), image.begin() + long(offset));
  return image;
}

const Bytes kMthd = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
const Bytes kDlsForm = {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'D', 'L', 'S', ' '};

TEST(XmfBuilderAlignment, ChecksTheFirstMidiHeaderAndDlsForm) {
  Bytes both = withTagAt(2, kDlsForm);
  std::copy(kMthd.begin(), kMthd.end(), both.begin() + 20);
  Bytes oddDls = both;
  oddDls.insert(oddDls.begin(), 0);
  std::copy(kMthd.begin(), kMthd.end(), oddDls.begin() + 30);
  Bytes wrongLength = withTagAt(4, {'M', 'T', 'h', 'd', 0, 0, 0, 7});
  Bytes laterMidi = wrongLength;
  std::copy(kMthd.begin(), kMthd.end(), laterMidi.begin() + 20);
  Bytes otherForm = withTagAt(3, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  std::copy(kMthd.begin(), kMthd.end(), otherForm.begin() + 20);
  Bytes secondMidiOdd = withTagAt(4, kMthd);
  std::copy(kMthd.begin(), kMthd.end(), secondMidiOdd.begin() + 21);
  struct Case {
    const char* name;
    Bytes image;
    bool aligned;
  };
  const std::vector<Case> cases = {
      {"midi even, no dls", withTagAt(6, kMthd), true},
      {"midi odd", withTagAt(5, kMthd), false},
      {"no midi", withTagAt(2, kDlsForm), false},
      {"both even", both, true},
      {"dls odd", oddDls, false},
      {"midi length not 6", wrongLength, false},
      {"a later header counts", laterMidi, true},
      {"other forms are no dls", otherForm, true},
      {"only the first header counts", secondMidiOdd, true},
      {"midi tag at the very end", withTagAt(32, kMthd), true},
      {"three bytes", Bytes{'M', 'T', 'h'}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cXmfBld_CheckXmfAlignment(c.image.data(), u32(c.image.size())) != 0, c.aligned)
        << c.name;
  }
  EXPECT_FALSE(cXmfBld_CheckXmfAlignment(nullptr, 40));
}

// ---- Builds over a table of parameters ------------------------------------------

enum class Dls { None, Even, OddPadded, OddKept };
const char* const kDlsNames[] = {"NoDls", "EvenDls", "OddDlsPadded", "OddDlsKept"};

struct BuildCase {
  bool mobile;
  Dls dls;
  u32 titleLength;
  int preparation;  // 0: none, 1: bank prefixes or SP-MIDI, 2: format 0 conversion
};

std::string caseName(const BuildCase& c) {
  return std::string(c.mobile ? "Mobile" : "Xmf1") + "_" + kDlsNames[int(c.dls)] + "_Title" +
         std::to_string(c.titleLength) + "_Prep" + std::to_string(c.preparation);
}

void PrintTo(const BuildCase& c, std::ostream* out) { *out << caseName(c); }

std::vector<BuildCase> allCases() {
  std::vector<BuildCase> cases;
  for (bool mobile : {false, true})
    for (Dls dls : {Dls::None, Dls::Even, Dls::OddPadded, Dls::OddKept})
      for (u32 title : {1u, 127u, 128u, 255u})
        for (int prep : {0, 1, 2}) cases.push_back({mobile, dls, title, prep});
  return cases;
}

class XmfBuilds : public testing::TestWithParam<BuildCase> {
 protected:
  Bytes DlsInput() const {
    switch (GetParam().dls) {
      case Dls::None:
        return {};
      case Dls::Even:
        return collection();
      default:
        return oddCollection();
    }
  }
  bool PadDls() const { return GetParam().dls != Dls::OddKept; }

  // What the file must carry: the collection made even when asked, and the
  // song after the preparation the parameters name.
  Bytes ExpectedDls() const {
    const Bytes input = DlsInput();
    if (GetParam().dls != Dls::OddPadded) return input;
    return writeCollection(decodeDls(input).get());
  }

  Bytes ExpectedMidi() const {
    const Bytes input = song();
    const int prep = GetParam().preparation;
    if (prep == 0) return input;
    SongPtr s(cMidiDec(input.data(), u32(input.size()), nullptr));
    cMidiSong* raw = s.release();
    bool ok = true;
    if (prep == 2) ok = cMidiToMidi_FormatApply(&raw, 0);
    if (prep == 1 && GetParam().mobile) ok = cMidiToSpm_Apply(&raw, 0, 2);
    if (prep == 1 && !GetParam().mobile) {
      CollectionPtr dls = decodeDls(DlsInput());
      ok = cMidiToBtnk_Apply(&raw, dls.get());
    }
    s.reset(raw);
    EXPECT_TRUE(ok);
    return writeSong(s.get());
  }

  // With `decodedBefore`, the builder is handed the song as the reader
  // read it, with its image.
  XmfPtr Build(bool decodedBefore = false) const {
    const BuildCase& c = GetParam();
    const Bytes midi = song();
    cMidiSong* decoded = decodedBefore ? cMidiDec(midi.data(), u32(midi.size()), nullptr) : nullptr;
    const Bytes title = letters(c.titleLength);
    const Bytes dls = DlsInput();
    if (c.mobile) {
      cXmfBldParamXmf2 p = plain2();
      p.padDls = PadDls();
      p.addFileType = c.preparation != 2;
      p.spMidi = c.preparation == 1;
      p.addContentDescription = c.preparation == 1;
      p.smfFormat = c.preparation == 2 ? 0 : cXMFBLD_KEEP_FORMAT;
      cXmfBld_SetTitleXmf2(&p, title.data(), u32(title.size()));
      cXmfBld_SetCopyrightXmf2(&p, reinterpret_cast<const u8*>("(c) 2026"), 8);
      if (!decodedBefore) return build2(dls, midi, p);
      return XmfPtr(cXmfBld_BuildSong_Xmf2(dls.empty() ? nullptr : dls.data(), u32(dls.size()),
                                           midi.data(), u32(midi.size()), decoded, &p));
    }
    cXmfBldParamXmf1 p = plain1();
    p.padDls = PadDls();
    p.addFileType = c.preparation != 2;
    p.bankPrefix = c.preparation == 1;
    // With bank prefixes the format is left to them.
    p.smfFormat = c.preparation == 0 ? cXMFBLD_KEEP_FORMAT : 0;
    cXmfBld_SetTitleXmf1(&p, title.data(), u32(title.size()));
    if (!decodedBefore) return build1(dls, midi, p);
    return XmfPtr(cXmfBld_BuildSong_Xmf1(dls.empty() ? nullptr : dls.data(), u32(dls.size()),
                                         midi.data(), u32(midi.size()), decoded, &p));
  }
};

// The parts and texts a model holds, found by walking its nodes.
struct Parts {
  Bytes midi, dls, title, copyright, comment;
};

void collectContents(const cXmfNode& node, Parts& parts) {
  if (node.itemCount == 0) {
    const Bytes content(node.content, node.content + node.contentLength);
    if (content.size() >= 4 && std::memcmp(content.data(), "MThd", 4) == 0) parts.midi = content;
    if (content.size() >= 12 && std::memcmp(content.data(), "RIFF", 4) == 0) parts.dls = content;
  }
  for (u32 i = 0; i < node.childCount; ++i) collectContents(node.children[i], parts);
}

Parts modelParts(const cXmfFile& file) {
  Parts parts;
  collectContents(file.roots[0], parts);
  u8 buffer[256];
  u32 length = 0;
  if (cXmf_GetTitle(&file, buffer, &length)) parts.title.assign(buffer, buffer + length);
  if (cXmf_GetCopyright(&file, buffer, &length)) parts.copyright.assign(buffer, buffer + length);
  parts.comment = itemData(findItem(file.roots[0], cXMF_FIELD_COMMENT));
  return parts;
}

Parts extractedParts(const Bytes& image, int* calls) {
  Parts parts;
  eXmfState state;
  if (!eXmf_Start(&state, image.data(), u32(image.size()), 1)) return parts;
  *calls = 1;
  while (eXmf_Process(&state)) ++*calls;
  auto take = [&](cBool (*get)(const eXmfState*, const u8**, u32*), Bytes& out) {
    const u8* data = nullptr;
    u32 length = 0;
    if (get(&state, &data, &length)) out.assign(data, data + length);
  };
  take(eXmf_GetMidi, parts.midi);
  take(eXmf_GetDls, parts.dls);
  take(eXmf_GetTitle, parts.title);
  take(eXmf_GetCopyright, parts.copyright);
  take(eXmf_GetComment, parts.comment);
  eXmf_Finish(&state);
  return parts;
}

TEST_P(XmfBuilds, AreConsistentMinimalAlignedAndReadBackUnchanged) {
  const BuildCase& c = GetParam();
  cError_SetError(0x12345678);
  XmfPtr file = Build();
  ASSERT_NE(file, nullptr) << std::hex << cError_GetLastError();
  EXPECT_EQ(cError_GetLastError(), 0x12345678u) << "a success leaves the error word alone";
  const Bytes image = serialise(file.get());
  ASSERT_FALSE(image.empty());

  // Every length field consistent and minimal; both images at even offsets.
  std::vector<Content> contents;
  LayoutWalker walker(image);
  ASSERT_TRUE(walker.Walk(&contents)) << walker.error();
  const bool hasDls = c.dls != Dls::None;
  ASSERT_EQ(contents.size(), hasDls ? 2u : 1u);
  for (const Content& content : contents) EXPECT_EQ(content.offset % 2, 0u);
  EXPECT_TRUE(cXmfBld_CheckXmfAlignment(image.data(), u32(image.size())));

  // The strict reader reads the file back and the writer rewrites it.
  XmfPtr read(cXmfDec(image.data(), u32(image.size()), 0, nullptr));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->tailLength, 0u);
  EXPECT_EQ(serialise(read.get()), image);

  // The contents are the prepared images; extractor and reader agree.
  Parts expected;
  expected.midi = ExpectedMidi();
  expected.dls = ExpectedDls();
  expected.title = letters(c.titleLength);
  expected.copyright = c.mobile ? textBytes("(c) 2026") : Bytes{};
  expected.comment = textBytes("Created By Quenbrook");
  const Parts fromModel = modelParts(*read);
  int calls = 0;
  const Parts extracted = extractedParts(image, &calls);
  for (const Parts* parts : {&fromModel, &extracted}) {
    EXPECT_EQ(parts->midi, expected.midi);
    EXPECT_EQ(parts->dls, expected.dls);
    EXPECT_EQ(parts->title, expected.title);
    EXPECT_EQ(parts->copyright, expected.copyright);
    EXPECT_EQ(parts->comment, expected.comment);
  }
  if (c.dls == Dls::OddPadded) {
    EXPECT_EQ(expected.dls.size() % 2, 0u);
  }
  // Nodes in tree order; a MIDI node after a DLS one ends the walk, else the
  // walk ends with the tree.
  EXPECT_EQ(calls, c.mobile ? 3 : (hasDls ? 5 : 4));

  // File type and resource formats.
  const cXmfNode& root = read->roots[0];
  const u8 midiFormat = expected.midi[9];
  const Bytes fileType = itemData(findItem(root, cXMF_FIELD_FILE_TYPE));
  const Bytes expectedType = c.mobile ? Bytes{2, 0} : Bytes{midiFormat, 0};
  EXPECT_EQ(fileType, c.preparation == 2 ? Bytes{} : expectedType);
  const cXmfNode& midiParent = root.children[root.childCount - 1];
  const cXmfNode& midiNode = c.mobile ? midiParent : midiParent.children[0];
  EXPECT_EQ(itemData(findItem(midiNode, cXMF_FIELD_RESOURCE_FORMAT)), (Bytes{0, midiFormat}));
  EXPECT_EQ(findItem(midiNode, cXMF_FIELD_CONTENT_DESCRIPTION) != nullptr,
            c.mobile && c.preparation == 1);
  if (hasDls) {
    const cXmfNode& dlsNode = c.mobile ? root.children[0] : root.children[0].children[0];
    EXPECT_EQ(itemData(findItem(dlsNode, cXMF_FIELD_RESOURCE_FORMAT)),
              (Bytes{0, u8(c.mobile ? 5 : 4)}));
  }
  if (c.mobile) {
    EXPECT_EQ(read->header.version, u32(cXMF_VERSION_2_00));
    EXPECT_EQ(read->header.fileTypeId, 2u);
    EXPECT_EQ(read->header.fileTypeRevision, 1u);
  } else {
    EXPECT_EQ(read->header.version, u32(cXMF_VERSION_1_00));
  }
}

// A caller that read the song already hands it over instead of having it
// read again; the file is the same.
TEST_P(XmfBuilds, ASongReadBeforeBuildsTheSameFile) {
  XmfPtr fromImage = Build();
  XmfPtr fromSong = Build(true);
  ASSERT_NE(fromImage, nullptr);
  ASSERT_NE(fromSong, nullptr) << std::hex << cError_GetLastError();
  EXPECT_EQ(serialise(fromSong.get()), serialise(fromImage.get()));
}

// A one-track song that counts an event it has no record of, or (with
// `withRecord`) an event of three bytes it has no bytes for.
cMidiSong* songThatCannotBeWalked(bool withRecord) {
  cMidiSong* s = cMidi_New();
  s->header = cMidi_NewHeader();
  s->header->trackCount = 1;
  s->header->division = 96;
  s->counts = cMidi_NewCount(1);
  s->tracks = cMidi_NewEvents(1);
  cMidi_AddEvent(&s->tracks[0], &s->counts[0]);
  s->tracks[0][0].byteCount = 3;
  if (!withRecord) {
    cMidi_DeleteEvents(s->tracks, 1, s->counts);
    s->tracks = cMidi_NewEvents(1);
  }
  return s;
}

// A handed song is taken over whatever the outcome (the leak checker sees
// one kept), and one whose arrays cannot be walked is refused, not walked.
TEST(XmfBuilderErrors, AHandedSongThatCannotBeWalkedIsABadMidiImage) {
  const Bytes midi = song();
  const cXmfBldParamXmf2 p = plain2();
  for (bool withRecord : {false, true}) {
    SCOPED_TRACE(withRecord ? "no message bytes" : "no event record");
    cError_SetError(0);
    EXPECT_EQ(cXmfBld_BuildSong_Xmf2(nullptr, 0, midi.data(), u32(midi.size()),
                                     songThatCannotBeWalked(withRecord), &p),
              nullptr);
    EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_BAD_MIDI));
  }
  cError_SetError(0);
  cMidiSong* handed = cMidiDec(midi.data(), u32(midi.size()), nullptr);
  EXPECT_EQ(cXmfBld_BuildSong_Xmf2(nullptr, 0, nullptr, 0, handed, &p), nullptr);
  EXPECT_EQ(cError_GetLastError(), C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_BAD_MIDI));
}

INSTANTIATE_TEST_SUITE_P(Table, XmfBuilds, testing::ValuesIn(allCases()),
                         [](const auto& info) { return caseName(info.param); });

// ---- Edge cases of the inputs ---------------------------------------------------

TEST(XmfBuilder, AnEmptyDlsMeansNoDlsAndAnEvenOneIsCopiedAsItIs) {
  const Bytes midi = song();
  const Bytes dls = collection();
  cXmfBldParamXmf1 p = plain1();
  XmfPtr none(cXmfBld_Build_Xmf1(dls.data(), 0, midi.data(), u32(midi.size()), &p));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->roots[0].itemCount, 1u);
  // Unchanged bytes: the even image is never re-serialised.
  Bytes evenNotCanonical = dls;
  evenNotCanonical.insert(evenNotCanonical.end(), {'j', 'u', 'n', 'k', 2, 0, 0, 0, 'x', 'y'});
  const u32 riffSize = u32(evenNotCanonical.size() - 8);
  std::memcpy(&evenNotCanonical[4], &riffSize, 4);
  XmfPtr with = build1(evenNotCanonical, midi, p);
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(with->roots[0].itemCount, 2u);
  const cXmfNode& dlsNode = with->roots[0].children[0].children[0];
  EXPECT_EQ(Bytes(dlsNode.content, dlsNode.content + dlsNode.contentLength), evenNotCanonical);
}

TEST(XmfBuilder, LengthsStayConsistentForEveryTextLength) {
  const Bytes midi = song();
  for (u32 length = 1; length <= 255; ++length) {
    cXmfBldParamXmf2 p = plain2();
    const Bytes text = letters(255);
    cXmfBld_SetTitleXmf2(&p, text.data(), length);
    cXmfBld_SetCommentXmf2(&p, text.data(), 256 - length);
    XmfPtr file = build2({}, midi, p);
    ASSERT_NE(file, nullptr) << length << std::hex << " 0x" << cError_GetLastError();
    const Bytes image = serialise(file.get());
    std::vector<Content> contents;
    LayoutWalker walker(image);
    ASSERT_TRUE(walker.Walk(&contents)) << length << ": " << walker.error();
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents[0].offset % 2, 0u) << length;
  }
  // A title of 127 bytes takes a 133-byte item: its data length 128 needs two bytes.
  cXmfBldParamXmf1 p = plain1();
  p.hasComment = 0;
  p.addFileType = 0;
  const Bytes text = letters(127);
  cXmfBld_SetTitleXmf1(&p, text.data(), 127);
  XmfPtr file = build1({}, midi, p);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->roots[0].meta.metadataLength, 133u);
}

// ---- Content description ----------------------------------------------------------

// A format-0 song: channel 0 plays program 0 of bank 0/0 (the collection's
// piano) one note at a time; channel 1, when asked, plays program 5 (not in
// the collection) two notes at a time; channel 2 only changes its program.
Bytes describedSong(bool withChannel1) {
  Bytes track = {0x00, 0xB0, 0x00, 0x00, 0x00, 0xB0, 0x20, 0x00, 0x00, 0xC0, 0x00,
                 0x00, 0xC2, 0x07, 0x00, 0x90, 0x40, 0x60, 0x10, 0x80, 0x40, 0x00};
  if (withChannel1) {
    track.insert(track.end(), {0x00, 0xC1, 0x05, 0x00, 0x91, 0x30, 0x60, 0x00, 0x91, 0x34, 0x60,
                               0x10, 0x81, 0x30, 0x00, 0x00, 0x81, 0x34, 0x00});
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  return midi_test::file(0, 96, {track});
}

u32 pianoKilobytes() {
  CollectionPtr dls = decodeDls(collection());
  cDlsInventory* inventory = cDlsInst_GetInstruments(dls.get());
  const u32 kilobytes = cDlsInst_GetConsumption(inventory, 0);
  cDlsInst_Delete(inventory);
  return kilobytes;
}

Bytes varLen(u32 value) {
  Bytes out;
  xmftest::putVarLen(out, value);
  return out;
}

TEST(XmfBuilderContentDescription, DescribesFoundAndMissingInstruments) {
  const u32 kb = pianoKilobytes();
  const Bytes kbBytes = varLen(kb);
  auto concat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  struct Case {
    const char* name;
    bool withDls;
    bool channel1;
    Bytes expected;
  };
  // MIP entries in channel order: channel 0 (MIP 1) and, with channel 1, whose
  // notes follow channel 0's, (MIP 2).
  const std::vector<Case> cases = {
      {"all found", true, false,
       concat({{0x00, 0x01, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x02, 0x01}, kbBytes})},
      {"none found without dls", false, true, {0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02}},
      {"some found", true, true,
       concat({{0x00, 0x02, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x01},
               kbBytes,
               {0x02, 0x01},
               kbBytes})},
  };
  for (const Case& c : cases) {
    cXmfBldParamXmf2 p = plain2();
    p.spMidi = 1;
    p.addContentDescription = 1;
    XmfPtr file = build2(c.withDls ? collection() : Bytes{}, describedSong(c.channel1), p);
    ASSERT_NE(file, nullptr) << c.name << std::hex << " " << cError_GetLastError();
    const cXmfNode& root = file->roots[0];
    const cXmfMetaDataItem* item =
        findItem(root.children[root.childCount - 1], cXMF_FIELD_CONTENT_DESCRIPTION);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->universal->format, 6u);
    EXPECT_EQ(itemData(item), c.expected) << c.name;
  }
  // All found: 9 + N + the kilobyte widths.
  EXPECT_EQ(cases[0].expected.size(), 9 + 1 + kbBytes.size());
}

// A channel is looked up at the bank it plays: the first bank select values
// it sends, and bank 0/0, the MIDI default, for a value it never sends. Its
// status agrees with the optimiser's choice: a found channel is one whose
// instrument the optimiser keeps, a missing one leaves it nothing to keep.
struct BankLookupCase {
  const char* name;
  u8 pianoMsb, pianoLsb;  // where the collection's piano (program 0) stands
  Bytes bankSelects;      // channel 0's, before its program change
  u8 program;
  bool found;
};
void PrintTo(const BankLookupCase& c, std::ostream* os) { *os << c.name; }

// The fixture with its piano moved to the case's bank and its kit out of
// the way at program 99, so that only the piano can be found.
Bytes collectionWithPianoAt(const BankLookupCase& c) {
  CollectionPtr root = decodeDls(collection());
  if (root == nullptr || !cDls_SetMidiLocale(root.get(), 0, c.pianoMsb, c.pianoLsb, 0, 0) ||
      !cDls_SetMidiLocale(root.get(), 1, 0, 0, 99, 1)) {
    return {};
  }
  return writeCollection(root.get());
}

// Channel 0 sends its bank selects and program change and plays one note.
Bytes bankLookupSong(const BankLookupCase& c) {
  Bytes track = c.bankSelects;
  track.insert(track.end(), {0x00, 0xC0, c.program, 0x00, 0x90, 0x3C, 0x60, 0x10, 0x80, 0x3C, 0x00,
                             0x00, 0xFF, 0x2F, 0x00});
  return midi_test::file(0, 96, {track});
}

// Whether the content description finds channel 0, the song's only channel
// with notes: the layout says "all found" or "none found".
testing::AssertionResult describedAsFound(const Bytes& dls, const Bytes& midi, bool& found) {
  cXmfBldParamXmf2 p = plain2();
  p.spMidi = 1;
  p.addContentDescription = 1;
  XmfPtr file = build2(dls, midi, p);
  if (file == nullptr) return testing::AssertionFailure() << "the build failed";
  const cXmfNode& root = file->roots[0];
  const Bytes data =
      itemData(findItem(root.children[root.childCount - 1], cXMF_FIELD_CONTENT_DESCRIPTION));
  if (data.size() < 3 || (data[2] != 0x01 && data[2] != 0x02)) {
    return testing::AssertionFailure() << "no description of one channel";
  }
  found = data[2] == 0x02;
  return testing::AssertionSuccess();
}

// Whether the optimiser keeps the piano for the song.
bool optimiserKeepsThePiano(const Bytes& dls, const Bytes& midi) {
  CollectionPtr root = decodeDls(dls);
  const SongPtr song(cMidiDec(midi.data(), u32(midi.size()), "lookup"));
  if (root == nullptr || song == nullptr ||
      !cDlsOpt_RemoveUselessInstrument(root.get(), song.get())) {
    ADD_FAILURE() << "the optimisation failed";
    return false;
  }
  u32 count = 0;
  cDls_GetInsCount(root.get(), &count);
  for (s32 i = 0; i < s32(count); ++i) {
    u8 msb = 0, lsb = 0, program = 0, drums = 0;
    cDls_GetMidiLocale(root.get(), i, &msb, &lsb, &program, &drums);
    if (program == 0 && drums == 0) return true;
  }
  return false;
}

class XmfBuilderBankLookup : public testing::TestWithParam<BankLookupCase> {};

TEST_P(XmfBuilderBankLookup, FindsTheChannelsTheOptimiserKeepsAnInstrumentFor) {
  const BankLookupCase& c = GetParam();
  const Bytes dls = collectionWithPianoAt(c);
  ASSERT_FALSE(dls.empty());
  const Bytes midi = bankLookupSong(c);
  bool found = false;
  ASSERT_TRUE(describedAsFound(dls, midi, found));
  EXPECT_EQ(found, c.found) << "the description";
  EXPECT_EQ(optimiserKeepsThePiano(dls, midi), c.found) << "the optimiser";
}

INSTANTIATE_TEST_SUITE_P(
    Table, XmfBuilderBankLookup,
    testing::Values(
        BankLookupCase{"NoBankSelectPlaysBankZero", 0, 0, {}, 0, true},
        BankLookupCase{"NoBankSelectMissingProgram", 0, 0, {}, 5, false},
        BankLookupCase{"NoBankSelectIsNotAnotherBank", 1, 0, {}, 0, false},
        BankLookupCase{
            "BothBankSelects", 1, 2, {0x00, 0xB0, 0x00, 0x01, 0x00, 0xB0, 0x20, 0x02}, 0, true},
        BankLookupCase{"AnMsbAloneIsOnLsbZero", 1, 0, {0x00, 0xB0, 0x00, 0x01}, 0, true},
        BankLookupCase{"AnLsbAloneIsOnMsbZero", 0, 2, {0x00, 0xB0, 0x20, 0x02}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Failures ----------------------------------------------------------------------

// A collection without instruments ("lins" empty) or without its lists.
Bytes emptyCollection(bool withLins) {
  using namespace dlstest;
  if (!withLins) return riff("DLS ", {chunk("colh", le32({0}))});
  return riff("DLS ", {chunk("colh", le32({0})), list("lins", {}), list("wvpl", {})});
}

// A title whose bytes are a MIDI header at an odd offset of the file.
cXmfBldParamXmf1 fakeMidiTitle(u32 prefix) {
  cXmfBldParamXmf1 p = plain1();
  Bytes title(prefix, 'x');
  title.insert(title.end(), kMthd.begin(), kMthd.end());
  cXmfBld_SetTitleXmf1(&p, title.data(), u32(title.size()));
  return p;
}

TEST(XmfBuilderErrors, EachFailureHasItsOwnCodeWhateverTheWordHeldBefore) {
  const Bytes midi = song();
  const Bytes format2 = midi_test::file(2, 96, {{0x00, 0xFF, 0x2F, 0x00}});
  const Bytes noMip = describedSong(false);
  struct Case {
    const char* name;
    u32 stale;
    std::function<cXmfFile*()> build;
    u32 expected;
  };
  cXmfBldParamXmf1 prefixes = plain1();
  prefixes.bankPrefix = 1;
  cXmfBldParamXmf2 describe = plain2();
  describe.addContentDescription = 1;
  const cXmfBldParamXmf1 plain = plain1();
  // The fake header is at an odd offset with no or with one prefix byte.
  const cXmfBldParamXmf1 fake0 = fakeMidiTitle(0), fake1 = fakeMidiTitle(1);
  const Bytes garbage = textBytes("not a file at all");
  const Bytes bareDls = emptyCollection(false), emptyDls = emptyCollection(true);
  const std::vector<Case> cases = {
      {"no midi", 0x1320081u, [&] { return build1({}, {}, plain).release(); }, builderError(0x81)},
      {"unreadable midi", 0x2150082u, [&] { return build1({}, garbage, plain).release(); },
       builderError(0x81)},
      {"bank prefixes refuse format 2", C_ERROR(cMODULE_MIDITOBTNK, 0x81),
       [&] { return build1({}, format2, prefixes).release(); }, builderError(0x81)},
      {"unreadable dls", 0x2150081u, [&] { return build1(garbage, midi, plain).release(); },
       builderError(0x82)},
      {"bank prefixes without inventory", C_ERROR(cMODULE_MIDITOBTNK, 0x82),
       [&] { return build1(bareDls, midi, prefixes).release(); }, builderError(0x82)},
      {"description without a collection's lists", C_ERROR(cMODULE_DLSINST, 0x81),
       [&] { return build2(bareDls, midi, describe).release(); }, builderError(0x82)},
      {"description without MIP table", C_ERROR(cMODULE_DLSINST, 0x81),
       [&] { return build2({}, noMip, describe).release(); }, builderError(0x83)},
      {"description without instruments", C_ERROR(cMODULE_DLSINST, 0x80),
       [&] { return build2(emptyDls, noMip, describe).release(); }, builderError(0x84)},
      {"alignment", 0,
       [&] {
         // One of the two prefixes puts the header at an odd offset.
         XmfPtr even = build1({}, midi, fake0);
         return even == nullptr ? nullptr : build1({}, midi, fake1).release();
       },
       builderError(0x80)},
  };
  for (const Case& c : cases) {
    cError_SetError(c.stale);
    XmfPtr file(c.build());
    EXPECT_EQ(file, nullptr) << c.name;
    EXPECT_EQ(cError_GetLastError(), c.expected)
        << c.name << std::hex << " got 0x" << cError_GetLastError();
  }
}

// Runs in the child: caps the address space just above what the process
// maps already (a huge read-only area included) and builds from that area.
[[noreturn]] void buildUnderCap() {
  constexpr size_t kHuge = size_t{1} << 30;
  void* area = mmap(nullptr, kHuge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) std::_Exit(2);
  std::ifstream status("/proc/self/status");
  std::string line;
  unsigned long long kilobytes = 0;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stoull(line.substr(7));
  }
  const rlim_t cap = rlim_t(kilobytes) * 1024 + (rlim_t{256} << 20);
  const rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  const Bytes midi = song();
  cError_SetError(0x2220084);
  cXmfFile* file = cXmfBld_Build_DefaultXmf1(static_cast<const u8*>(area), u32(kHuge), midi.data(),
                                             u32(midi.size()));
  std::_Exit(file == nullptr && cError_GetLastError() == builderError(1) ? 0 : 1);
}

// The builder's copy of a large collection fails when the address space is
// capped; the cap is set in a child process that reports the error word.
TEST(XmfBuilderErrors, OutOfMemoryForACopyIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* variable : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* old = std::getenv(variable);
    const std::string value =
        std::string(old != nullptr ? old : "") + ":allocator_may_return_null=1";
    setenv(variable, value.c_str(), 1);
  }
  EXPECT_EXIT(buildUnderCap(), testing::ExitedWithCode(0), "");
}

// ---- Padding ---------------------------------------------------------------------

// A title holding a MIDI header at an odd offset keeps the build padding: the
// header moves only when a length field before it grows by a byte (the file
// length and tree end fields grow together and move it by two). Songs are
// sized so that the root's node length reaches 16384, and its length field a
// third byte, at the 100th or the 101st padding.
TEST(XmfBuilderAlignmentSteps, SucceedsAtTheHundredthPaddingAndFailsAfterIt) {
  auto songOfSize = [](u32 textLength) {
    Bytes track = {0x00, 0xFF, 0x01};
    Bytes lengthBytes = varLen(textLength);
    track.insert(track.end(), lengthBytes.begin(), lengthBytes.end());
    track.insert(track.end(), textLength, 't');
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return midi_test::file(0, 96, {track});
  };
  // Which prefix puts the fake header at an odd offset, and the file length
  // before any padding for a reference song.
  cXmfBldParamXmf1 fake = fakeMidiTitle(0);
  const Bytes reference = songOfSize(8000);
  XmfPtr probe = build1({}, reference, fake);
  if (probe != nullptr) fake = fakeMidiTitle(1);  // the header was even: shift it
  cXmfBldParamXmf1 plainTitle = fake;
  std::memset(plainTitle.title, 'x', plainTitle.titleLength);
  XmfPtr unpadded = build1({}, reference, plainTitle);
  ASSERT_NE(unpadded, nullptr);
  const u32 rootBefore = unpadded->roots[0].nodeLength - unpadded->roots[0].children[0].padding;
  for (u32 steps : {100u, 101u}) {
    const u32 textLength = 8000 + (16384 - steps) - rootBefore;
    XmfPtr file = build1({}, songOfSize(textLength), fake);
    if (steps == 100) {
      ASSERT_NE(file, nullptr) << std::hex << cError_GetLastError();
      EXPECT_EQ(file->roots[0].children[0].padding, 100u);
      EXPECT_GE(file->roots[0].nodeLength, 16384u);
    } else {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(cError_GetLastError(), builderError(0x80));
    }
  }
}

// The collection with the bytes of a MIDI header in its first wave's data,
// `shift` bytes into the samples.
Bytes collectionWithMidiTagInSamples(size_t shift) {
  Bytes image = collection();
  const char kData[] = {'d', 'a', 't', 'a'};
  const auto data = std::search(image.begin(), image.end(), kData, kData + 4);
  EXPECT_NE(data, image.end());
  if (data == image.end() || image.end() - data < long(8 + shift + kMthd.size())) return image;
  std::copy(kMthd.begin(), kMthd.end(), data + 8 + long(shift));
  return image;
}

// Offset of the first occurrence of `part` in `whole`, or -1.
long offsetOf(const Bytes& whole, const Bytes& part) {
  const auto found = std::search(whole.begin(), whole.end(), part.begin(), part.end());
  return found == whole.end() ? -1 : long(found - whole.begin());
}

// Sample data that holds "MThd" and the length 6 is no song header: the song
// and the collection start at even offsets wherever the tag lies, for both
// kinds of file and for texts that move everything by one byte.
TEST(XmfBuilderAlignment, MidiTagInWaveDataIsNotTakenForTheSong) {
  const Bytes midi = song();
  for (size_t shift : {0, 1}) {
    const Bytes dls = collectionWithMidiTagInSamples(shift);
    ASSERT_EQ(dls.size() % 2, 0u);
    for (u32 titleLength : {1u, 2u}) {
      const Bytes title = letters(titleLength);
      cXmfBldParamXmf1 p1 = plain1();
      cXmfBld_SetTitleXmf1(&p1, title.data(), titleLength);
      cXmfBldParamXmf2 p2 = plain2();
      cXmfBld_SetTitleXmf2(&p2, title.data(), titleLength);
      for (bool mobile : {false, true}) {
        const std::string name = std::string(mobile ? "mobile" : "xmf1") + " shift " +
                                 std::to_string(shift) + " title " + std::to_string(titleLength);
        XmfPtr file = mobile ? build2(dls, midi, p2) : build1(dls, midi, p1);
        ASSERT_NE(file, nullptr) << name;
        const Bytes image = serialise(file.get());
        const long dlsAt = offsetOf(image, dls), midiAt = offsetOf(image, midi);
        ASSERT_GE(dlsAt, 0) << name;
        ASSERT_GT(midiAt, dlsAt) << name;
        EXPECT_EQ(dlsAt % 2, 0) << name;
        EXPECT_EQ(midiAt % 2, 0) << name;
        EXPECT_TRUE(file->roots[0].children[0].padding + file->roots[0].children[1].padding <= 2)
            << name;
      }
    }
  }
}

}  // namespace

// ---- Independent readers ---------------------------------------------------------

namespace interop {

int runTool(const std::string& command, std::string* output) {
  // The probe is built with the sanitizers too; what libinstpatch keeps for
  // the process's lifetime is not a leak of ours.
  FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char block[4096];
  size_t got = 0;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) output->append(block, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes through a temporary file and a rename.
std::string save(const u8* data, u32 length, const std::string& name) {
  const std::string path = testing::TempDir() + name;
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(length));
  }
  std::rename(temporary.c_str(), path.c_str());
  return path;
}

}  // namespace interop

// Ticks from the start of the song to the end of its longest track.
uint64_t songLength(const u8* image, u32 length) {
  const midi_test::SongPtr song = midi_test::decode(Bytes(image, image + length));
  if (song == nullptr) return 0;
  uint64_t longest = 0;
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    uint64_t ticks = 0;
    for (u16 i = 0; i < song->counts[t]; ++i) ticks += song->tracks[t][i].delta;
    longest = std::max(longest, ticks);
  }
  return longest;
}

// A ringtone loops at its end, so a rest after its last note is part of it.
TEST(XmfBuilder, AConvertedSongKeepsItsClosingRest) {
  const Bytes kEot = {0xFF, 0x2F, 0x00};
  const midi_test::Song withRest = {
      1,
      96,
      {{{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {0, kEot}},
       {{0, {0xC0, 0x00}}, {0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}, {288, kEot}}}};
  const Bytes midi = midi_test::writeFile(midi_test::makeSong(withRest).get());
  ASSERT_EQ(songLength(midi.data(), u32(midi.size())), 384u);
  const Bytes dls = collection();
  for (u8 format : {u8{0}, u8{1}, u8{cXMFBLD_KEEP_FORMAT}}) {
    for (u8 bankPrefix : {u8{0}, u8{1}}) {
      cXmfBldParamXmf1 p = plain1();
      p.smfFormat = format;
      p.bankPrefix = bankPrefix;
      XmfPtr file = build1(dls, midi, p);
      ASSERT_NE(file, nullptr) << std::hex << cError_GetLastError();
      const Bytes image = serialise(file.get());
      eXmfState state;
      ASSERT_TRUE(eXmf_Start(&state, image.data(), u32(image.size()), 1));
      while (eXmf_Process(&state)) {
      }
      const u8* part = nullptr;
      u32 length = 0;
      ASSERT_TRUE(eXmf_GetMidi(&state, &part, &length));
      EXPECT_EQ(songLength(part, length), 384u)
          << "format " << int{format} << ", bank prefix " << int{bankPrefix};
    }
  }
}

TEST(XmfBuilderInterop, ExtractedPartsAreReadByMidicsvAndLibinstpatch) {
  ASSERT_EQ(std::system("command -v midicsv >/dev/null 2>&1"), 0) << "midicsv is not installed";
  const Bytes dls = oddCollection();
  const Bytes midi = song();
  for (bool mobile : {false, true}) {
    XmfPtr file(mobile ? cXmfBld_Build_DefaultXmf2(dls.data(), u32(dls.size()), midi.data(),
                                                   u32(midi.size()))
                       : cXmfBld_Build_DefaultXmf1(dls.data(), u32(dls.size()), midi.data(),
                                                   u32(midi.size())));
    ASSERT_NE(file, nullptr) << std::hex << cError_GetLastError();
    const Bytes image = serialise(file.get());
    eXmfState state;
    ASSERT_TRUE(eXmf_Start(&state, image.data(), u32(image.size()), 1));
    while (eXmf_Process(&state)) {
    }
    const u8* part = nullptr;
    u32 length = 0;
    ASSERT_TRUE(eXmf_GetMidi(&state, &part, &length));
    const std::string mid = interop::save(part, length, "xmf_extracted.mid");
    std::string csv;
    ASSERT_EQ(interop::runTool("midicsv '" + mid + "'", &csv), 0) << csv;
    EXPECT_NE(csv.find(", Header, 1, 3, 480"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Note_on_c, 9, 36"), std::string::npos);
    EXPECT_NE(csv.find("End_of_file"), std::string::npos);

    ASSERT_TRUE(eXmf_GetDls(&state, &part, &length));
    EXPECT_EQ(length % 2, 0u);
    const std::string path = interop::save(part, length, "xmf_extracted.dls");
    std::string listing;
    ASSERT_EQ(
        interop::runTool(std::string(MELVANE_DLS_INSTPATCH_PROBE) + " '" + path + "'", &listing), 0)
        << listing;
    EXPECT_NE(listing.find("collection name=\"Test Collection\""), std::string::npos) << listing;
    std::remove(mid.c_str());
    std::remove(path.c_str());
  }
}
