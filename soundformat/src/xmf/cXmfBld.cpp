#include "sonakit/cXmfBld.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/cInternal.h"
#include "dls/cDlsModel.h"
#include "midi/cMidiChecked.h"
#include "midi/cMidiMerge.h"
#include "midi/cMidiNotes.h"
#include "midi/cMidiToSpmInternal.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsInst.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"
#include "sonakit/cMidiDec.h"
#include "sonakit/cMidiPoly.h"
#include "sonakit/cMidiToBtnk.h"
#include "sonakit/cMidiToMidi.h"
#include "sonakit/cMidiToSpm.h"

namespace {

using u64 = uint64_t;

constexpr u32 kMaxTextLength = cXMFBLD_TEXT_SIZE - 1;
constexpr u32 kMaxPaddingSteps = 100;
constexpr u32 kTextFormat = 0;
constexpr u32 kByteFormat = 6;
constexpr u32 kMobileFileType = 2;
constexpr u32 kMobileRevision = 1;
constexpr u32 kMidiFormatByte = 9;  // low byte of the MThd format word
constexpr u8 kNone = 255;
constexpr u32 kChannels = 16;
// 0x00, N, ten bytes of kind and layout, then at most seven bytes per entry.
constexpr u32 kDescriptionCapacity = 12 + 255 * 7;

// ---- Parameter blocks ----------------------------------------------------

// A text field of either block: the offsets of its bytes, length and flag.
struct TextField {
  size_t text;
  size_t length;
  size_t flag;
};

#define TEXT_FIELD(Block, text, length, flag) \
  TextField { offsetof(Block, text), offsetof(Block, length), offsetof(Block, flag) }

constexpr TextField kTitle1 = TEXT_FIELD(cXmfBldParamXmf1, title, titleLength, hasTitle);
constexpr TextField kTitle2 = TEXT_FIELD(cXmfBldParamXmf2, title, titleLength, hasTitle);
constexpr TextField kCopyright =
    TEXT_FIELD(cXmfBldParamXmf1, copyright, copyrightLength, hasCopyright);
constexpr TextField kComment = TEXT_FIELD(cXmfBldParamXmf1, comment, commentLength, hasComment);

#undef TEXT_FIELD

// The copyright and comment setters serve both blocks.
static_assert(offsetof(cXmfBldParamXmf1, copyright) == offsetof(cXmfBldParamXmf2, copyright));
static_assert(offsetof(cXmfBldParamXmf1, copyrightLength) ==
              offsetof(cXmfBldParamXmf2, copyrightLength));
static_assert(offsetof(cXmfBldParamXmf1, hasCopyright) == offsetof(cXmfBldParamXmf2, hasCopyright));
static_assert(offsetof(cXmfBldParamXmf1, comment) == offsetof(cXmfBldParamXmf2, comment));
static_assert(offsetof(cXmfBldParamXmf1, commentLength) ==
              offsetof(cXmfBldParamXmf2, commentLength));
static_assert(offsetof(cXmfBldParamXmf1, hasComment) == offsetof(cXmfBldParamXmf2, hasComment));

cBool setText(void* block, const TextField& field, const u8* text, u32 length) {
  if (block == nullptr) return 0;
  auto* bytes = static_cast<u8*>(block);
  const bool keep = text != nullptr && length >= 1 && length <= kMaxTextLength;
  if (keep) {
    std::memcpy(bytes + field.text, text, length);
  } else {
    std::memset(bytes + field.text, 0, cXMFBLD_TEXT_SIZE);
    length = 0;
  }
  std::memcpy(bytes + field.length, &length, sizeof length);
  bytes[field.flag] = keep ? 1 : 0;
  return 1;
}

void putText(u8* field, u32* length, const char* text) {
  *length = static_cast<u32>(std::strlen(text));
  std::memcpy(field, text, *length);
}

// The built-in defaults: the file type and the comment are written, the
// title and the copyright are not; odd DLS images are made even, bank
// prefixes or SP-MIDI data are inserted and the MIDI format is kept.
template <typename Block>
Block makeDefaultBlock() {
  Block block{};
  block.addFileType = 1;
  putText(block.title, &block.titleLength, "Untitled");
  putText(block.copyright, &block.copyrightLength, "Quenbrook");
  putText(block.comment, &block.commentLength, "Created By Quenbrook");
  block.hasTitle = 0;
  block.hasCopyright = 0;
  block.hasComment = 1;
  block.padDls = 1;
  block.smfFormat = cXMFBLD_KEEP_FORMAT;
  return block;
}

cXmfBldParamXmf1 makeDefaultXmf1() {
  cXmfBldParamXmf1 block = makeDefaultBlock<cXmfBldParamXmf1>();
  block.bankPrefix = 1;
  return block;
}

cXmfBldParamXmf2 makeDefaultXmf2() {
  cXmfBldParamXmf2 block = makeDefaultBlock<cXmfBldParamXmf2>();
  block.addContentDescription = 1;
  block.spMidi = 1;
  return block;
}

cXmfBldParamXmf1 defaultXmf1 = makeDefaultXmf1();
cXmfBldParamXmf2 defaultXmf2 = makeDefaultXmf2();

// ---- The build's view of either block --------------------------------------

struct Text {
  const u8* data;
  u32 length;  // 0: not written
};

// A text is written when its flag is set and its length is 1 to 255.
Text pickText(u8 flag, const u8* data, u32 length) {
  if (flag == 0 || length == 0 || length > kMaxTextLength) return {nullptr, 0};
  return {data, length};
}

struct Options {
  bool mobile;
  bool addFileType;
  bool addContentDescription;
  Text title;
  Text copyright;
  Text comment;
  bool padDls;
  u8 bankPrefix;  // XMF 1.00
  u8 spMidi;      // Mobile XMF
  u8 smfFormat;
};

template <typename Block>
Options commonOptions(const Block& p, bool mobile) {
  Options o{};
  o.mobile = mobile;
  o.addFileType = p.addFileType != 0;
  o.title = pickText(p.hasTitle, p.title, p.titleLength);
  o.copyright = pickText(p.hasCopyright, p.copyright, p.copyrightLength);
  o.comment = pickText(p.hasComment, p.comment, p.commentLength);
  o.padDls = p.padDls != 0;
  o.smfFormat = p.smfFormat;
  return o;
}

Options optionsOf(const cXmfBldParamXmf1& p) {
  Options o = commonOptions(p, false);
  o.bankPrefix = p.bankPrefix;
  return o;
}

Options optionsOf(const cXmfBldParamXmf2& p) {
  Options o = commonOptions(p, true);
  o.addContentDescription = p.addContentDescription != 0;
  o.spMidi = p.spMidi;
  return o;
}

// ---- Error words -------------------------------------------------------------

// Runs one operation of another module with a cleared error word, so that a
// failure is judged by the code that operation stored itself and never by a
// word left over from an earlier call. Returns that code, or 0 on success.
template <typename Operation>
u32 failureOf(Operation operation, bool* succeeded) {
  cError_SetError(0);
  *succeeded = operation();
  return *succeeded ? 0 : cError_GetLastError();
}

// ---- Lengths -----------------------------------------------------------------

u32 width(u64 value) {
  u32 n = 1;
  while ((value >>= 7) != 0) ++n;
  return n;
}

u64 itemSize(const cXmfMetaDataItem& item) {
  const u32 format = item.universal->format;
  const u64 dataLength = static_cast<u64>(item.universal->length) + width(format);
  return 1 + width(item.fieldId) + 1 + width(dataLength) + width(format) + item.universal->length;
}

// Sets the header and node length of a node whose metadata, padding and
// content or children are final. The widths of its own length fields count
// in what they measure, so they are found by fixed-point iteration.
bool layoutNode(cXmfNode& node) {
  u64 metadata = 0;
  for (u32 i = 0; i < node.meta.metadataCount; ++i) metadata += itemSize(node.meta.metadata[i]);
  u64 body = node.contentLength;
  for (u32 i = 0; i < node.childCount; ++i) body += node.children[i].nodeLength;
  const u64 fixed = width(node.itemCount) + width(metadata) + metadata + 1 + node.padding;
  u32 lengthWidth = 1;
  u32 headerWidth = 1;
  for (;;) {
    const u64 header = lengthWidth + headerWidth + fixed;
    const u64 total = header + width(node.referenceType) + body;
    if (width(header) == headerWidth && width(total) == lengthWidth) {
      if (total > UINT32_MAX) return false;
      node.meta.metadataLength = static_cast<u32>(metadata);
      node.headerLength = static_cast<u32>(header);
      node.nodeLength = static_cast<u32>(total);
      return true;
    }
    headerWidth = width(header);
    lengthWidth = width(total);
  }
}

bool layoutTree(cXmfNode& node) {
  for (u32 i = 0; i < node.childCount; ++i) {
    if (!layoutTree(node.children[i])) return false;
  }
  return layoutNode(node);
}

// File length, tree start and tree end depend on each other's widths.
bool layoutFile(cXmfFile& file) {
  if (!layoutTree(file.roots[0])) return false;
  cXmfHeader& header = file.header;
  const u64 fixed = (header.version == cXMF_VERSION_2_00 ? 16 : 8) + 1;
  const u64 tree = file.roots[0].nodeLength;
  u32 lengthWidth = 1, startWidth = 1, endWidth = 1;
  for (;;) {
    const u64 start = fixed + lengthWidth + startWidth + endWidth;
    const u64 length = start + tree;
    if (width(length) == lengthWidth && width(start) == startWidth &&
        width(length - 1) == endWidth) {
      if (length > UINT32_MAX) return false;
      header.fileLength = static_cast<u32>(length);
      header.treeStart = static_cast<u32>(start);
      header.treeEnd = static_cast<u32>(length - 1);
      return true;
    }
    lengthWidth = width(length);
    startWidth = width(start);
    endWidth = width(length - 1);
  }
}

// ---- Alignment ---------------------------------------------------------------

struct Misalignment {
  bool dls;
  bool midi;
};

bool tagAt(const u8* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

u32 readBE(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) |
         (static_cast<u32>(p[2]) << 8) | p[3];
}

// Moves to the next byte that can start a tag still looked for.
u32 nextCandidate(const u8* image, u32 at, u32 end, bool wantDls, bool wantMidi) {
  if (at >= end) return end;  // a tag just read may reach past the last start
  if (wantDls != wantMidi) {
    const void* found = std::memchr(image + at, wantDls ? 'R' : 'M', end - at);
    return found == nullptr ? end : static_cast<u32>(static_cast<const u8*>(found) - image);
  }
  while (at < end && image[at] != 'R' && image[at] != 'M') ++at;
  return at;
}

// Where a DLS form and a MIDI header were found: the offsets just after the
// "RIFF" header with the form "DLS " and just after an "MThd" of length 6.
struct TagsFound {
  bool dls = false;
  bool midi = false;
  u64 dlsAt = 0;
  u64 midiAt = 0;
};

// Scans the bytes from their start for the first of each tag not found yet.
void findTags(const u8* image, u32 length, TagsFound& found) {
  if (image == nullptr || length < 4) return;
  const u32 lastTag = length - 3;  // tags may start below this offset
  u32 at = 0;
  while (!(found.dls && found.midi)) {
    at = nextCandidate(image, at, lastTag, !found.dls, !found.midi);
    if (at >= lastTag) break;
    const u32 left = length - at;
    if (!found.dls && left >= 12 && tagAt(image + at, "RIFF")) {
      if (tagAt(image + at + 8, "DLS ")) {
        found.dls = true;
        found.dlsAt = at + 12;
      }
      at += 12;
    } else if (!found.midi && left >= 8 && tagAt(image + at, "MThd")) {
      if (readBE(image + at + 4) == 6) {
        found.midi = true;
        found.midiAt = at + 8;
      }
      at += 8;
    } else {
      ++at;
    }
  }
}

// Which image starts at an odd offset; a missing MIDI header counts as one.
Misalignment misalignmentOf(const TagsFound& found) {
  return {found.dls && found.dlsAt % 2 != 0, !found.midi || found.midiAt % 2 != 0};
}

// The alignment test of a written file: its first DLS form and first MIDI
// header, found by their tags.
Misalignment testAlignment(const u8* image, u32 length) {
  if (image == nullptr || length < 4) return {false, true};
  TagsFound found;
  findTags(image, length, found);
  return misalignmentOf(found);
}

// An image of the model: the file node that holds it and the offset of its
// first byte in the written file.
struct ImagePlace {
  cXmfNode* node;
  u64 offset;
};

// A node's content or first child follows its header and reference type.
u64 bodyOffset(const cXmfNode& node, u64 nodeOffset) {
  return nodeOffset + node.headerLength + width(node.referenceType);
}

// Where the image of the root's child `child` starts, from the lengths of
// the layout; an XMF 1.00 child is a folder holding the file node.
ImagePlace placeOf(cXmfFile& file, u32 child) {
  cXmfNode& root = file.roots[0];
  u64 at = bodyOffset(root, file.header.treeStart);
  for (u32 i = 0; i < child; ++i) at += root.children[i].nodeLength;
  cXmfNode* node = &root.children[child];
  while (node->childCount != 0) {
    at = bodyOffset(*node, at);
    node = &node->children[0];
  }
  return {node, bodyOffset(*node, at)};
}

// The file as written, less the bytes of its images: headers, metadata and
// length fields exactly as in the file, a few hundred bytes.
bool writeWithoutImages(cXmfFile& file, ImagePlace* places, u32 count, u8** image, u32* length) {
  u8* contents[2] = {};
  u32 lengths[2] = {};
  for (u32 i = 0; i < count; ++i) {
    std::swap(contents[i], places[i].node->content);
    std::swap(lengths[i], places[i].node->contentLength);
  }
  const bool written = cXmf_GetFile(&file, image, length) != 0;
  for (u32 i = 0; i < count; ++i) {
    std::swap(contents[i], places[i].node->content);
    std::swap(lengths[i], places[i].node->contentLength);
  }
  return written;
}

// The alignment test of the model, without writing the images. The images
// are where the layout puts them, and each starts with its tag: the DLS
// image with its "RIFF" header and form, the MIDI image with its header.
// Only the bytes around them are searched for tags, as the test of a written
// file finds them there first: the texts a caller gives may hold a tag. The
// bytes of the collection are not searched: sample data holding "MThd" is
// not the song's header.
Misalignment testModel(cXmfFile& file, bool hasDls) {
  ImagePlace places[2] = {placeOf(file, 0), placeOf(file, hasDls ? 1 : 0)};
  const u32 count = hasDls ? 2 : 1;
  const ImagePlace& midi = places[count - 1];
  u8* rest = nullptr;
  u32 restLength = 0;
  if (!writeWithoutImages(file, places, count, &rest, &restLength)) return {true, true};
  TagsFound found;
  findTags(rest, static_cast<u32>(places[0].offset), found);
  if (hasDls) {
    const ImagePlace& dls = places[0];
    if (!found.dls) {
      found.dls = true;
      found.dlsAt = dls.offset + 12;
    }
    // The bytes between the two images, which the DLS image's bytes precede
    // in the file.
    TagsFound between;
    between.dls = true;
    const u64 midiInRest = midi.offset - dls.node->contentLength;
    findTags(rest + dls.offset, static_cast<u32>(midiInRest - dls.offset), between);
    if (!found.midi && between.midi) {
      found.midi = true;
      found.midiAt = between.midiAt + dls.offset + dls.node->contentLength;
    }
  }
  cXmf_FreeFile(rest);
  if (!found.midi) {
    found.midi = true;
    found.midiAt = midi.offset + 8;
  }
  return misalignmentOf(found);
}

// Pads node headers until both images start at even offsets: the DLS node's
// (or folder's) header while the DLS is misaligned, else the MIDI one's.
bool align(cXmfFile& file, bool hasDls) {
  cXmfNode& root = file.roots[0];
  for (u32 steps = 0;; ++steps) {
    const Misalignment m = testModel(file, hasDls);
    if (!m.dls && !m.midi) return true;
    if (steps == kMaxPaddingSteps) return false;
    const u32 child = m.dls ? 0 : (hasDls ? 1 : 0);
    ++root.children[child].padding;
    if (!layoutFile(file)) return false;
  }
}

// ---- Model construction ------------------------------------------------------

bool addItem(cXmfNode& node, u32 field, u32 format, const u8* data, u32 length) {
  cXmfMetaDataItem* item = cXmf_AddMetaDataItem(&node.meta);
  if (item == nullptr) return false;
  item->fieldId = field;
  item->universal = cXmf_NewMDIContentU();
  if (item->universal == nullptr) return false;
  item->universal->format = format;
  if (length == 0) return true;
  item->universal->data = static_cast<u8*>(cMem_Alloc(length));
  if (item->universal->data == nullptr) return false;
  std::memcpy(item->universal->data, data, length);
  item->universal->length = length;
  return true;
}

bool addTextItem(cXmfNode& node, u32 field, const Text& text) {
  return text.length == 0 || addItem(node, field, kTextFormat, text.data, text.length);
}

bool addBytes2(cXmfNode& node, u32 field, u8 first, u8 second) {
  const u8 bytes[2] = {first, second};
  return addItem(node, field, kByteFormat, bytes, 2);
}

bool addName(cXmfNode& node, const char* name) {
  return addItem(node, cXMF_FIELD_NODE_NAME, kTextFormat, reinterpret_cast<const u8*>(name),
                 static_cast<u32>(std::strlen(name)));
}

cXmfNode* addChild(cXmfNode& parent) {
  cXmfNode* child = cXmf_AddNode(&parent.children, &parent.childCount);
  if (child != nullptr) {
    child->referenceType = cXMF_REFERENCE_INLINE;
    parent.itemCount = parent.childCount;
  }
  return child;
}

// A file node that takes over the image block; the block is released with
// the model from then on.
bool addFileNode(cXmfNode& parent, u8 resourceFormat, u8** image, u32 length) {
  cXmfNode* node = addChild(parent);
  if (node == nullptr) return false;
  node->content = *image;
  node->contentLength = length;
  *image = nullptr;
  return addBytes2(*node, cXMF_FIELD_RESOURCE_FORMAT, 0, resourceFormat);
}

// A folder of the XMF 1.00 layout holding one file node.
bool addFolder(cXmfNode& root, const char* name, u8 resourceFormat, u8** image, u32 length) {
  cXmfNode* folder = addChild(root);
  if (folder == nullptr || !addName(*folder, name)) return false;
  // The folder record stays in place while its own children array grows.
  return addFileNode(*folder, resourceFormat, image, length);
}

// ---- Content description -----------------------------------------------------

struct Description {
  u8 bytes[kDescriptionCapacity];
  u32 length = 0;

  void Byte(u32 value) { bytes[length++] = static_cast<u8>(value); }
  void Bytes(std::initializer_list<u8> values) {
    for (u8 v : values) Byte(v);
  }
  void VarLen(u32 value) {
    u8* cursor = bytes + length;
    u32 written = 0;
    cBuffer_SetVarLen(&cursor, value, &written);
    length += written;
  }
};

// What the song does on each channel: whether it sounds a note and the first
// program (kNone when none) and bank select values it sets. A channel that
// sends no bank select plays bank 0/0, the MIDI default, and is looked up
// there.
struct ChannelUse {
  bool noteOn[kChannels] = {};
  u8 program[kChannels];
  u8 bankLsb[kChannels];
  u8 bankMsb[kChannels];

  explicit ChannelUse(const cMidiSong& song) {
    std::memset(program, kNone, sizeof program);
    std::memset(bankLsb, kNone, sizeof bankLsb);
    std::memset(bankMsb, kNone, sizeof bankMsb);
    for (u16 t = 0; t < song.header->trackCount; ++t) {
      for (u16 e = 0; song.tracks[t] != nullptr && e < song.counts[t]; ++e) Note(song.tracks[t][e]);
    }
    for (u8 channel = 0; channel < kChannels; ++channel) {
      orMidiDefault(bankLsb[channel]);
      orMidiDefault(bankMsb[channel]);
    }
  }

  // Only note-ons, control changes and program changes are noted; a note-off
  // (the most common message after a note-on) is passed over at once.
  void Note(const cMidiEvent& event) {
    const u8* bytes = event.bytes;
    const u16 count = event.byteCount;
    if (bytes == nullptr || count == 0) return;
    const u8 channel = bytes[0] & 0x0F;
    switch (bytes[0] & 0xF0) {
      case 0x90:
        if (cMidiNotes_IsOn(bytes, count)) noteOn[channel] = true;
        break;
      case 0xB0:
        if (cMidi_IsBankSelectLSB(bytes, count))
          firstOf(bankLsb[channel], cMidi_GetBankLSB(bytes, count));
        if (cMidi_IsBankSelectMSB(bytes, count))
          firstOf(bankMsb[channel], cMidi_GetBankMSB(bytes, count));
        break;
      case 0xC0:
        if (cMidi_IsProgramChange(bytes, count))
          firstOf(program[channel], cMidi_GetProgramChange(bytes, count));
        break;
      default:
        break;
    }
  }

  static void firstOf(u8& slot, u8 value) {
    if (slot == kNone) slot = value;
  }
  static void orMidiDefault(u8& bank) {
    if (bank == kNone) bank = 0;
  }
};

// Maps a failed instrument inventory to the build's failure kind.
u32 inventoryFailure(u32 code) {
  if (code == C_ERROR(cMODULE_DLSINST, cDLSINST_NO_INSTRUMENT) ||
      code == C_ERROR(cMODULE_DLSINST, cDLSINST_NO_LINS))
    return cXMFBLD_KIND_NO_INSTRUMENT;
  if (code == C_ERROR(cMODULE_DLSINST, cDLSINST_NO_COLLECTION)) return cXMFBLD_KIND_BAD_DLS;
  return cXMFBLD_KIND_CONTENT_DESCRIPTION;
}

class ContentDescriber {
 public:
  // The song's arrays can be walked. knownPolyphony: the song's maximum
  // polyphony per channel when already found (by the SP-MIDI conversion),
  // or NULL to analyse the song here.
  ContentDescriber(const cMidiSong& song, cDlsRoot* collection, const u8* knownPolyphony)
      : song_(song), collection_(collection), use_(song), knownPolyphony_(knownPolyphony) {}
  ~ContentDescriber() {
    cDlsInst_Delete(inventory_);
    cMidiToSpm_DeleteMIPTable(table_);
  }

  // Returns 0 or the build's failure kind.
  u32 Describe(Description& out) {
    bool ok = false;
    if (collection_ != nullptr) {
      const u32 code = failureOf(
          [&] { return (inventory_ = cDlsInst_GetInstruments(collection_)) != nullptr; }, &ok);
      if (!ok) return inventoryFailure(code);
    }
    if (!FindPolyphony()) return cXMFBLD_KIND_CONTENT_DESCRIPTION;
    if (!cMidiChecked_GetMIPTable(&song_, &table_, &count_) || table_ == nullptr)
      return cXMFBLD_KIND_CONTENT_DESCRIPTION;
    Write(out);
    return 0;
  }

 private:
  bool FindPolyphony() {
    if (knownPolyphony_ != nullptr) {
      std::memcpy(polyphony_, knownPolyphony_, sizeof polyphony_);
      return true;
    }
    cMidiPolyInfo* poly = cMidiChecked_GetPoly(&song_, false);
    if (poly == nullptr) return false;
    std::memcpy(polyphony_, poly->maxPolyphony, sizeof polyphony_);
    cMidiPoly_Delete(poly);
    return true;
  }

  static u8 channelOf(u16 entry) { return static_cast<u8>(entry >> 8); }
  static u8 mipOf(u16 entry) { return static_cast<u8>(entry); }

  bool Sounding(u8 channel) const { return channel < kChannels && use_.noteOn[channel]; }
  bool Found(u8 channel) const {
    return inventory_ != nullptr &&
           cDlsInst_GetInstStatus(inventory_, use_.program[channel], use_.bankLsb[channel],
                                  use_.bankMsb[channel]) != 0;
  }
  u32 Kilobytes(u8 channel) const {
    return cDlsInst_GetConsumption(inventory_, use_.program[channel]);
  }

  void Write(Description& out) const {
    u32 found = 0, notFound = 0;
    for (u8 channel = 0; channel < kChannels; ++channel) {
      if (Sounding(channel)) ++(Found(channel) ? found : notFound);
    }
    out.Bytes({0x00, count_});
    if (found == 0) {
      out.Bytes({0x01, 0x00, 0x00, 0x00});
      for (u8 i = 0; i < count_; ++i) out.Byte(mipOf(table_[i]));
    } else if (notFound == 0) {
      out.Bytes({0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x02});
      u32 kilobytes = 0;
      for (u8 i = 0; i < count_; ++i) {
        const u8 channel = channelOf(table_[i]);
        if (Sounding(channel) && Found(channel)) kilobytes = Kilobytes(channel);
        out.Byte(mipOf(table_[i]));
        out.VarLen(kilobytes);
      }
    } else {
      out.Bytes({0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x02});
      u32 kilobytes = 0;
      u8 foundSum = 0, notFoundSum = 0;
      for (u8 i = 0; i < count_; ++i) {
        const u8 channel = channelOf(table_[i]);
        if (!Sounding(channel)) continue;
        if (Found(channel)) {
          foundSum = static_cast<u8>(foundSum + polyphony_[channel]);
          kilobytes = Kilobytes(channel);
        } else {
          notFoundSum = static_cast<u8>(notFoundSum + polyphony_[channel]);
        }
        out.Byte(notFoundSum);
        out.Byte(foundSum);
        out.VarLen(kilobytes);
      }
    }
  }

  const cMidiSong& song_;
  cDlsRoot* collection_;
  ChannelUse use_;
  cDlsInventory* inventory_ = nullptr;
  const u8* knownPolyphony_;
  u8 polyphony_[kChannels] = {};
  u16* table_ = nullptr;
  u8 count_ = 0;
};

// ---- The build ---------------------------------------------------------------

// The builder's own hold on a caller's image: a block that refers into it
// when it is an image the library may refer into, else a copy in an image
// block of its own.
u8* keptImage(const u8* image, u32 length) {
  cMemImageUse use(image, length);
  if (use.Active()) return use.Refer(image);
  u8* copy = cMem_AllocImage(length);
  if (copy != nullptr) std::memcpy(copy, image, length);
  return copy;
}

class Build {
 public:
  // The song, when given, is the MIDI image's, which the build takes over.
  Build(const Options& options, cMidiSong* song) : o_(options), song_(song) {}
  ~Build() {
    cMem_Free(midi_);
    cMem_Free(dls_);
    cMidi_Delete(song_);
    cDls_Delete(collection_);
    cXmf_Delete(file_);
  }

  // Returns 0 or the failure kind.
  u32 Run(const u8* dls, u32 dlsLength, const u8* midi, u32 midiLength) {
    const bool hasDls = dls != nullptr && dlsLength != 0;
    midiLength_ = midiLength;
    if ((midi_ = keptImage(midi, midiLength)) == nullptr) return cKIND_NO_MEMORY;
    if (hasDls) {
      dlsLength_ = dlsLength;
      if ((dls_ = keptImage(dls, dlsLength)) == nullptr) return cKIND_NO_MEMORY;
    }
    if (!ReadSong() || midiLength_ <= kMidiFormatByte) return cXMFBLD_KIND_BAD_MIDI;
    if (hasDls && !DecodeDls()) return cXMFBLD_KIND_BAD_DLS;
    if (u32 kind = EvenDls(); kind != 0) return kind;
    if (u32 kind = o_.mobile ? PrepareMobileMidi() : PrepareMidi(); kind != 0) return kind;
    if (o_.mobile && o_.addContentDescription) {
      if (u32 kind =
              ContentDescriber(*song_, collection_, spMidiApplied_ ? spMidiPolyphony_ : nullptr)
                  .Describe(description_);
          kind != 0)
        return kind;
    }
    cMidi_Delete(song_);
    song_ = nullptr;
    cDls_Delete(collection_);
    collection_ = nullptr;
    if (!MakeModel(hasDls) || !layoutFile(*file_)) return cKIND_NO_MEMORY;
    return align(*file_, hasDls) ? 0 : cXMFBLD_KIND_ALIGNMENT;
  }

  cXmfFile* TakeFile() {
    cXmfFile* file = file_;
    file_ = nullptr;
    return file;
  }

 private:
  // A song the caller gave is one the steps below can walk only once its
  // arrays are found walkable.
  bool ReadSong() {
    if (song_ != nullptr) return cMidiMerge_IsWalkable(song_);
    song_ = cMidiDec(midi_, midiLength_, nullptr);
    return song_ != nullptr;
  }

  // Decoded strictly; the chunks refer into the image the builder holds,
  // since the collection is only read.
  bool DecodeDls() {
    cMemImageUse use(dls_, dlsLength_);
    collection_ = cDlsDec_Referring(dls_, dlsLength_, 0, nullptr, use);
    return collection_ != nullptr;
  }

  // Written from a collection of its own: writing makes the pool table
  // current, in place.
  u32 EvenDls() {
    if (!o_.padDls || dls_ == nullptr || dlsLength_ % 2 == 0) return 0;
    cDlsRoot* own = cDlsDec(dls_, dlsLength_, 0, nullptr);
    u8* image = nullptr;
    u32 length = 0;
    const bool written = own != nullptr && cDls_GetFile(own, &image, &length, nullptr);
    cDls_Delete(own);
    if (!written) return cXMFBLD_KIND_BAD_DLS;
    cMem_Free(dls_);
    dls_ = image;
    dlsLength_ = length;
    return 0;
  }

  u32 PrepareMidi() {
    if (o_.smfFormat == cXMFBLD_KEEP_FORMAT && o_.bankPrefix != 1) return 0;
    if (o_.bankPrefix != 0) {
      bool ok = false;
      const u32 code = failureOf([&] { return cMidiToBtnk_Apply(&song_, collection_) != 0; }, &ok);
      if (!ok) {
        return code == C_ERROR(cMODULE_MIDITOBTNK, cMIDITOBTNK_KIND_NO_INVENTORY)
                   ? cXMFBLD_KIND_BAD_DLS
                   : cXMFBLD_KIND_BAD_MIDI;
      }
    } else if (!ConvertFormat()) {
      return cXMFBLD_KIND_BAD_MIDI;
    }
    return Reserialise() ? 0 : cXMFBLD_KIND_BAD_MIDI;
  }

  u32 PrepareMobileMidi() {
    if (o_.smfFormat == cXMFBLD_KEEP_FORMAT && o_.spMidi == 0) return 0;
    if (!ConvertFormat()) return cXMFBLD_KIND_BAD_MIDI;
    if (o_.spMidi != 0) {
      if (!cMidiToSpm_ApplyKeepingPolyphony(&song_, 0, 2, spMidiPolyphony_))
        return cXMFBLD_KIND_BAD_MIDI;
      spMidiApplied_ = true;
    }
    return Reserialise() ? 0 : cXMFBLD_KIND_BAD_MIDI;
  }

  // Formats 0 and 1 are converted to; any other value keeps the format.
  bool ConvertFormat() {
    return o_.smfFormat > 1 || cMidiToMidi_FormatApply(&song_, o_.smfFormat) != 0;
  }

  bool Reserialise() {
    u8* image = nullptr;
    u32 length = 0;
    if (!cMidiChecked_GetFile(song_, &image, &length)) return false;
    cMem_Free(midi_);
    midi_ = image;
    midiLength_ = length;
    return midiLength_ > kMidiFormatByte;
  }

  bool MakeModel(bool hasDls) {
    if ((file_ = cXmf_New()) == nullptr) return false;
    cXmfHeader& header = file_->header;
    header.version = o_.mobile ? cXMF_VERSION_2_00 : cXMF_VERSION_1_00;
    if (o_.mobile) {
      header.fileTypeId = kMobileFileType;
      header.fileTypeRevision = kMobileRevision;
    }
    cXmfNode* root = cXmf_AddNode(&file_->roots, &file_->rootCount);
    if (root == nullptr) return false;
    root->referenceType = cXMF_REFERENCE_INLINE;
    const u8 midiFormat = midi_[kMidiFormatByte];
    if (o_.addFileType && !addBytes2(*root, cXMF_FIELD_FILE_TYPE, o_.mobile ? 2 : midiFormat, 0))
      return false;
    if (!addTextItem(*root, cXMF_FIELD_TITLE, o_.title) ||
        !addTextItem(*root, cXMF_FIELD_COPYRIGHT, o_.copyright) ||
        !addTextItem(*root, cXMF_FIELD_COMMENT, o_.comment))
      return false;
    return o_.mobile ? AddMobileChildren(*root, hasDls, midiFormat)
                     : AddChildren(*root, hasDls, midiFormat);
  }

  bool AddChildren(cXmfNode& root, bool hasDls, u8 midiFormat) {
    if (hasDls && !addFolder(root, "Bank Files", 4, &dls_, dlsLength_)) return false;
    return addFolder(root, "MIDI Files", midiFormat, &midi_, midiLength_);
  }

  bool AddMobileChildren(cXmfNode& root, bool hasDls, u8 midiFormat) {
    if (hasDls && !addFileNode(root, 5, &dls_, dlsLength_)) return false;
    if (!addFileNode(root, midiFormat, &midi_, midiLength_)) return false;
    cXmfNode& midiNode = root.children[root.childCount - 1];
    return !o_.addContentDescription ||
           addItem(midiNode, cXMF_FIELD_CONTENT_DESCRIPTION, kByteFormat, description_.bytes,
                   description_.length);
  }

  const Options o_;
  u8* midi_ = nullptr;
  u32 midiLength_ = 0;
  u8* dls_ = nullptr;
  u32 dlsLength_ = 0;
  // The builder's own song, read by the library or checked when given, and
  // changed only by its steps: its arrays can always be walked, so steps
  // need not check them.
  cMidiSong* song_ = nullptr;
  bool spMidiApplied_ = false;
  u8 spMidiPolyphony_[kChannels] = {};  // found while making the SP-MIDI data
  cDlsRoot* collection_ = nullptr;
  Description description_;
  cXmfFile* file_ = nullptr;
};

cXmfFile* build(const u8* dls, u32 dlsLength, const u8* midi, u32 midiLength, cMidiSong* song,
                const Options& options) {
  const u32 callerError = cError_GetLastError();
  Build build(options, song);
  const u32 kind = build.Run(dls, dlsLength, midi, midiLength);
  if (kind != 0) {
    cError_SetError(C_ERROR(cMODULE_XMFBLD, kind));
    return nullptr;
  }
  // The steps above store words of their own; a success leaves the caller's.
  cError_SetError(callerError);
  return build.TakeFile();
}

// The song, when given, is deleted whatever the outcome.
template <typename Block>
cXmfFile* buildWith(const u8* dls, u32 dlsLength, const u8* midi, u32 midiLength,
                    const Block* params, cMidiSong* song = nullptr) {
  // The MIDI image is checked first; a missing block is refused the same way.
  if (midi == nullptr || midiLength == 0 || params == nullptr) {
    cMidi_Delete(song);
    cError_SetError(C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_BAD_MIDI));
    return nullptr;
  }
  return build(dls, dlsLength, midi, midiLength, song, optionsOf(*params));
}

}  // namespace

SONAKIT_API cXmfFile* cXmfBld_Build_Xmf1(const u8* dls, u32 dlsLength, const u8* midi,
                                         u32 midiLength, const cXmfBldParamXmf1* params) {
  return buildWith(dls, dlsLength, midi, midiLength, params);
}

SONAKIT_API cXmfFile* cXmfBld_Build_Xmf2(const u8* dls, u32 dlsLength, const u8* midi,
                                         u32 midiLength, const cXmfBldParamXmf2* params) {
  return buildWith(dls, dlsLength, midi, midiLength, params);
}

SONAKIT_API cXmfFile* cXmfBld_BuildSong_Xmf1(const u8* dls, u32 dlsLength, const u8* midi,
                                             u32 midiLength, cMidiSong* song,
                                             const cXmfBldParamXmf1* params) {
  return buildWith(dls, dlsLength, midi, midiLength, params, song);
}

SONAKIT_API cXmfFile* cXmfBld_BuildSong_Xmf2(const u8* dls, u32 dlsLength, const u8* midi,
                                             u32 midiLength, cMidiSong* song,
                                             const cXmfBldParamXmf2* params) {
  return buildWith(dls, dlsLength, midi, midiLength, params, song);
}

SONAKIT_API cXmfFile* cXmfBld_Build_DefaultXmf1(const u8* dls, u32 dlsLength, const u8* midi,
                                                u32 midiLength) {
  return buildWith(dls, dlsLength, midi, midiLength, &defaultXmf1);
}

SONAKIT_API cXmfFile* cXmfBld_Build_DefaultXmf2(const u8* dls, u32 dlsLength, const u8* midi,
                                                u32 midiLength) {
  return buildWith(dls, dlsLength, midi, midiLength, &defaultXmf2);
}

SONAKIT_API cXmfBldParamXmf1* cXmfBld_GetDefaultParamXmf1(void) { return &defaultXmf1; }

SONAKIT_API cXmfBldParamXmf2* cXmfBld_GetDefaultParamXmf2(void) { return &defaultXmf2; }

SONAKIT_API cBool cXmfBld_CopyDefaultParamXmf1(cXmfBldParamXmf1* params) {
  if (params == nullptr) return 0;
  *params = defaultXmf1;
  return 1;
}

SONAKIT_API cBool cXmfBld_CopyDefaultParamXmf2(cXmfBldParamXmf2* params) {
  if (params == nullptr) return 0;
  *params = defaultXmf2;
  return 1;
}

SONAKIT_API cBool cXmfBld_SetTitleXmf1(cXmfBldParamXmf1* params, const u8* text, u32 length) {
  return setText(params, kTitle1, text, length);
}

SONAKIT_API cBool cXmfBld_SetTitleXmf2(cXmfBldParamXmf2* params, const u8* text, u32 length) {
  return setText(params, kTitle2, text, length);
}

SONAKIT_API cBool cXmfBld_SetCopyrightXmf1(cXmfBldParamXmf1* params, const u8* text, u32 length) {
  return setText(params, kCopyright, text, length);
}

SONAKIT_API cBool cXmfBld_SetCopyrightXmf2(cXmfBldParamXmf2* params, const u8* text, u32 length) {
  return setText(params, kCopyright, text, length);
}

SONAKIT_API cBool cXmfBld_SetCommentXmf1(cXmfBldParamXmf1* params, const u8* text, u32 length) {
  return setText(params, kComment, text, length);
}

SONAKIT_API cBool cXmfBld_SetCommentXmf2(cXmfBldParamXmf2* params, const u8* text, u32 length) {
  return setText(params, kComment, text, length);
}

SONAKIT_API cBool cXmfBld_CheckXmfAlignment(const u8* image, u32 length) {
  const Misalignment m = testAlignment(image, length);
  return !m.dls && !m.midi;
}
