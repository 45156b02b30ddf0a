/*
 * Walks the node tree of an image held in memory and notes where the first MIDI part, the first
 * DLS part and three texts lie, without copying or allocating. eXmf_Start checks the header and
 * sets the cursor on the tree; each eXmf_Process call then handles one node or filler, and is
 * repeated until it returns 0. That 0 stands for the end of the tree, malformed data and an early
 * finish alike, so what was found is learned from the getters. All of them share the caller's
 * eXmfState, whose pointers lead into the image, so the image must outlive them.
 */
#include "sonakit/eXmf.h"

#include <cstdint>
#include <cstring>

#include "riff/cFourCC.h"

namespace {

constexpr u32 kMobileFileType = 2;
constexpr u32 kMobileRevision = 1;
constexpr u32 kInline = 1;
constexpr u32 kInFile = 2;
constexpr u32 kFieldTitle = 8;
constexpr u32 kFieldCopyright = 9;
constexpr u32 kFieldComment = 10;

struct Span {
  const u8* data;
  u32 length;
};

bool startsWith(const u8* data, u32 length, u32 offset, const char* tag) {
  return length >= offset + 4 && std::memcmp(data + offset, tag, 4) == 0;
}

bool isMidi(Span s) { return startsWith(s.data, s.length, 0, "MThd"); }

// The form type sits after the four-byte RIFF tag and the four-byte chunk size, hence offset 8 and
// the minimum of 12 bytes.
bool isDls(Span s) {
  return s.length >= 12 && startsWith(s.data, s.length, 0, "RIFF") &&
         startsWith(s.data, s.length, 8, "DLS ");
}

bool readVarLen(const u8** cursor, u32* left, u32* value) {
  u32 width = 0;
  return eXmf_Process_GetVarLen(cursor, left, value, &width);
}

// Records a text of the scanned node once its bytes are known to be there.
void recordText(eXmfState* s, u32 field, const u8* data, u32 length) {
  // A later item with the same field number replaces an earlier one, unless the scan has already
  // stopped because all three texts were found.
  if (field == kFieldTitle) {
    s->titleData = data;
    s->titleLength = length;
  } else if (field == kFieldCopyright) {
    s->copyrightData = data;
    s->copyrightLength = length;
  } else if (field == kFieldComment) {
    s->commentData = data;
    s->commentLength = length;
  }
}

bool allTextsFound(const eXmfState* s) {
  return s->titleData != nullptr && s->copyrightData != nullptr && s->commentData != nullptr;
}

// Scans the metadata items of the first node that has any, with a cursor of
// its own bounded by the rest of the tree.
bool scanMetadata(eXmfState* s, u32 metadataLength) {
  // The state's cursor must stay where the metadata begins, because skipHeaderRest passes over the
  // same bytes again from there. It also makes s->left a fixed mark: s->left - left is the number
  // of metadata bytes scanned so far.
  const u8* cursor = s->cursor;
  u32 left = s->left;
  while (s->left - left < metadataLength && !allTextsFound(s)) {
    u32 idLength = 0;
    u32 field = 0xFFFFFFFFu;  // unnamed unless identified by number
    if (!readVarLen(&cursor, &left, &idLength)) return false;
    // An item identified by a string has no field number, so field keeps its initial value and
    // recordText ignores the item.
    if (idLength != 0) {
      if (!eXmf_Process_Skip(&cursor, &left, idLength)) return false;
    } else if (!readVarLen(&cursor, &left, &field)) {
      return false;
    }
    u32 versionCount = 0;
    if (!readVarLen(&cursor, &left, &versionCount)) return false;
    if (versionCount != 0) continue;
    u32 dataLength = 0;
    u32 format = 0;
    u32 formatWidth = 0;
    if (!readVarLen(&cursor, &left, &dataLength) ||
        !eXmf_Process_GetVarLen(&cursor, &left, &format, &formatWidth) || dataLength < formatWidth)
      return false;
    const u8* text = cursor;
    // The data length includes the format field: a dataLength of 6 with a one-byte format leaves 5
    // bytes of text.
    const u32 textLength = dataLength - formatWidth;
    if (!eXmf_Process_Skip(&cursor, &left, textLength)) return false;
    recordText(s, field, text, textLength);
  }
  return true;
}

// Skips the header bytes after the metadata-length field: metadata,
// unpackers and padding. `rest` counts the header bytes still to come.
bool skipHeaderRest(eXmfState* s, u32 rest, u32 metadataLength) {
  if (rest < metadataLength || !eXmf_Process_Skip(&s->cursor, &s->left, metadataLength))
    return false;
  rest -= metadataLength;
  u32 unpackersLength = 0;
  u32 width = 0;
  if (!eXmf_Process_GetVarLen(&s->cursor, &s->left, &unpackersLength, &width) || rest < width)
    return false;
  rest -= width;
  if (rest < unpackersLength) return false;
  // What remains covers unpackers and padding together, so one skip takes both. With rest 4,
  // metadataLength 0 and a one-byte unpackers length of 0, three padding bytes are passed over.
  return eXmf_Process_Skip(&s->cursor, &s->left, rest);
}

// Finds the resource of a file node whose content starts at the cursor and
// is known to lie inside the tree; `consumed` receives the content bytes read.
Span findResource(eXmfState* s, u32 referenceType, u32 contentLength, u32* consumed) {
  *consumed = 0;
  if (referenceType == kInline) return {s->cursor, contentLength};
  if (referenceType != kInFile) return {nullptr, 0};
  u32 offset = 0;
  u32 width = 0;
  // Reading against a copy of contentLength keeps the offset field from running into the next
  // node. The copy takes the decrement, so s->left has to be reduced by hand to stay in step with
  // the cursor.
  u32 bounded = contentLength;
  if (!eXmf_Process_GetVarLen(&s->cursor, &bounded, &offset, &width)) return {nullptr, 0};
  s->left -= width;
  *consumed = width;
  if (offset >= s->imageLength) return {nullptr, 0};
  // The offset counts from the start of the image, not of the tree. No length is stored beside it,
  // so the part is taken to run to the image's end: offset 600 in an image of 1000 bytes gives
  // 400.
  return {s->image + offset, s->imageLength - offset};
}

// Returns false when the walk is complete (a MIDI part found after a DLS).
bool recordResource(eXmfState* s, Span resource) {
  // The first part of each kind wins. A DLS found after a MIDI part does not end the walk; only a
  // further MIDI part or the end of the tree does.
  if (isMidi(resource)) {
    if (s->smfData == nullptr) {
      s->smfData = resource.data;
      s->smfLength = resource.length;
    }
    if (s->dlsData != nullptr) return false;
  }
  if (isDls(resource) && s->dlsData == nullptr) {
    s->dlsData = resource.data;
    s->dlsLength = resource.length;
  }
  return true;
}

// Handles a file node whose header is read; the cursor stands at its content.
bool processFileNode(eXmfState* s, u32 nodeLength, u32 headerLength, u32 referenceType,
                     u32 referenceWidth) {
  if (nodeLength < headerLength || nodeLength - headerLength < referenceWidth) return false;
  // The two checks above keep this subtraction from wrapping. A node of 20 bytes with a 5-byte
  // header and a one-byte reference type has 14 bytes of content.
  const u32 contentLength = nodeLength - headerLength - referenceWidth;
  // A content reaching past the tree is never recorded.
  if (contentLength > s->left) return false;
  u32 consumed = 0;
  const Span resource = findResource(s, referenceType, contentLength, &consumed);
  if (resource.data != nullptr && !recordResource(s, resource)) return false;
  return eXmf_Process_Skip(&s->cursor, &s->left, contentLength - consumed);
}

// An empty part is reported as absent, and the outputs are left untouched whenever 0 is returned.
cBool getPart(const eXmfState* s, const u8* data, u32 length, const u8** outData, u32* outLength) {
  if (s == nullptr || data == nullptr || length == 0 || outData == nullptr || outLength == nullptr)
    return 0;
  *outData = data;
  *outLength = length;
  return 1;
}

}  // namespace

// Zeroing matters beyond tidiness: a null part pointer means "not found yet" to the recording code
// and the getters. A null state is handed back as null, which eXmf_Start relies on for its own
// check.
SONAKIT_API eXmfState* eXmf_Process_Initialise(eXmfState* state) {
  if (state != nullptr) std::memset(state, 0, sizeof(*state));
  return state;
}

SONAKIT_API cBool eXmf_Process_GetByte(const u8** cursor, u32* left, u8* value) {
  if (*left == 0) return 0;
  *value = **cursor;
  ++*cursor;
  --*left;
  return 1;
}

SONAKIT_API cBool eXmf_Process_GetIntBE(const u8** cursor, u32* left, u32* value) {
  if (*left < 4) return 0;
  const u8* p = *cursor;
  *value = (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) |
           (static_cast<u32>(p[2]) << 8) | static_cast<u32>(p[3]);
  *cursor += 4;
  *left -= 4;
  return 1;
}

// Gathers seven bits per byte, high bits first, until a byte with its top bit clear: 0x81 0x48
// gives 1 * 128 + 72 = 200 with width 2. If the bytes run out first, cursor, count and outputs
// stay unchanged, so findResource can still skip the whole content after a failed read.
SONAKIT_API cBool eXmf_Process_GetVarLen(const u8** cursor, u32* left, u32* value, u32* width) {
  u32 result = 0;
  for (u32 i = 0; i < *left; ++i) {
    const u8 byte = (*cursor)[i];
    result = (result << 7) | (byte & 0x7Fu);
    if ((byte & 0x80u) == 0) {
      *value = result;
      *width = i + 1;
      *cursor += i + 1;
      *left -= i + 1;
      return 1;
    }
  }
  return 0;
}

// Moves by all n bytes or not at all, keeping cursor and count in step.
SONAKIT_API cBool eXmf_Process_Skip(const u8** cursor, u32* left, u32 n) {
  if (*left < n) return 0;
  *cursor += n;
  *left -= n;
  return 1;
}

SONAKIT_API cBool eXmf_Start(eXmfState* state, const u8* image, u32 length, u8 lenient) {
  if (eXmf_Process_Initialise(state) == nullptr || image == nullptr) return 0;
  state->image = image;
  state->imageLength = length;
  // The header is read through local variables, so a failed start leaves state->left at zero and
  // eXmf_Process then refuses to walk.
  const u8* cursor = image;
  u32 left = length;
  u32 id = 0;
  u32 version = 0;
  if (!eXmf_Process_GetIntBE(&cursor, &left, &id) || id != cID_XMF ||
      !eXmf_Process_GetIntBE(&cursor, &left, &version))
    return 0;
  if (version == cID_XMF_VERSION2) {
    u32 fileType = 0;
    u32 revision = 0;
    const bool typeRead = eXmf_Process_GetIntBE(&cursor, &left, &fileType) &&
                          eXmf_Process_GetIntBE(&cursor, &left, &revision);
    if (!lenient && (!typeRead || fileType != kMobileFileType || revision != kMobileRevision))
      return 0;
  } else if (!lenient) {
    return 0;
  }
  // The stored file length has to equal the length passed in, even in lenient mode.
  u32 fileLength = 0;
  u32 tableLength = 0;
  u32 treeStart = 0;
  u32 treeEnd = 0;
  if (!readVarLen(&cursor, &left, &fileLength) || fileLength != length ||
      !readVarLen(&cursor, &left, &tableLength) ||
      !eXmf_Process_Skip(&cursor, &left, tableLength) || !readVarLen(&cursor, &left, &treeStart) ||
      !readVarLen(&cursor, &left, &treeEnd))
    return 0;
  if (treeStart > length || treeEnd > length || treeStart > treeEnd) return 0;
  // A tree end at the image length would name one byte past the image; the
  // walk is clipped to the image.
  const u32 treeLength = treeEnd - treeStart + 1;
  // treeEnd names the last byte of the tree: start 40 and end 99 give 60 bytes.
  state->cursor = image + treeStart;
  state->left = treeLength <= length - treeStart ? treeLength : length - treeStart;
  return 1;
}

SONAKIT_API cBool eXmf_Process(eXmfState* state) {
  if (state == nullptr || state->left == 0) return 0;
  u32 nodeLength = 0, a = 0;
  if (!eXmf_Process_GetVarLen(&state->cursor, &state->left, &nodeLength, &a)) return 0;
  if (nodeLength == 0) return 1;  // a one-byte filler
  u32 itemCount = 0, b = 0, headerLength = 0, c = 0, metadataLength = 0, d = 0;
  if (!eXmf_Process_GetVarLen(&state->cursor, &state->left, &itemCount, &b) ||
      !eXmf_Process_GetVarLen(&state->cursor, &state->left, &headerLength, &c))
    return 0;
  // The header length counts from the node's first byte, so the fields already read are taken off
  // it. The sum is made in 64 bits so that it cannot wrap.
  const uint64_t fieldsRead = static_cast<uint64_t>(a) + b + c;
  if (headerLength < fieldsRead) return 0;
  if (!eXmf_Process_GetVarLen(&state->cursor, &state->left, &metadataLength, &d) ||
      headerLength - fieldsRead < d)
    return 0;
  const u32 rest = static_cast<u32>(headerLength - fieldsRead - d);
  // Only the first node with metadata is scanned for texts; the flag is set before the scan, so
  // later nodes have theirs skipped.
  if (metadataLength > 0 && state->metadataSeen == 0) {
    state->metadataSeen = 1;
    if (!scanMetadata(state, metadataLength)) return 0;
  }
  if (!skipHeaderRest(state, rest, metadataLength)) return 0;
  u32 referenceType = 0, t = 0;
  if (!eXmf_Process_GetVarLen(&state->cursor, &state->left, &referenceType, &t)) return 0;
  // Children directly follow the folder's header, so the walk needs neither recursion nor a record
  // of depth.
  if (itemCount > 0) return 1;  // a folder: its first child comes next
  return processFileNode(state, nodeLength, headerLength, referenceType, t);
}

// There is nothing to release, as the state owns no memory.
SONAKIT_API cBool eXmf_Finish(eXmfState*) { return 1; }

// The state is tested here because its fields are read to form the arguments, before getPart can
// make its own check.
SONAKIT_API cBool eXmf_GetMidi(const eXmfState* state, const u8** data, u32* length) {
  return state != nullptr && getPart(state, state->smfData, state->smfLength, data, length);
}

SONAKIT_API cBool eXmf_GetDls(const eXmfState* state, const u8** data, u32* length) {
  return state != nullptr && getPart(state, state->dlsData, state->dlsLength, data, length);
}

SONAKIT_API cBool eXmf_GetTitle(const eXmfState* state, const u8** data, u32* length) {
  return state != nullptr && getPart(state, state->titleData, state->titleLength, data, length);
}

SONAKIT_API cBool eXmf_GetCopyright(const eXmfState* state, const u8** data, u32* length) {
  return state != nullptr &&
         getPart(state, state->copyrightData, state->copyrightLength, data, length);
}

SONAKIT_API cBool eXmf_GetComment(const eXmfState* state, const u8** data, u32* length) {
  return state != nullptr && getPart(state, state->commentData, state->commentLength, data, length);
}
