#include "sonakit/cXmfDec.h"

#include <algorithm>
#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kBadData = 0x80;
// Folders nested deeper than this are refused so that a hostile image cannot
// drive the reader (and later the writer and release) into deep recursion.
constexpr u32 kDeepestNode = 64;

// A bounded view of the image: every read checks the remaining count first
// and reports progress through the library's callback. A strict cursor takes
// only numbers in the form the writer gives them: no needless leading 0x80
// bytes and nothing beyond 32 bits.
struct Cursor {
  const u8* at;
  u32 remaining;
  bool strict;

  bool Take(u32 n) { return n == 0 || cBuffer_CanReadBuffer(&remaining, n); }
  bool WordBE(u32* value) {
    if (!Take(4)) return false;
    *value = cBuffer_GetIntBE(&at);
    return true;
  }
  bool VarLen(u32* value, u32* width = nullptr) {
    if (remaining == 0 || !cBuffer_CanReadVarLen(&remaining, at)) return false;
    const u8 first = *at;
    u32 count = 0;
    *value = cBuffer_GetVarLen(&at, &count);
    if (width != nullptr) *width = count;
    return !strict || count == 1 || (first != 0x80 && (count < 5 || (count == 5 && first <= 0x8F)));
  }
  bool Copy(u32 n, u8** block) {
    *block = nullptr;
    if (n == 0) return true;
    if (n > remaining) return false;
    *block = static_cast<u8*>(cMem_Alloc(n));
    if (*block == nullptr) return false;
    std::memcpy(*block, at, n);
    at += n;
    return Take(n);
  }
  // Passes over n bytes, which a strict cursor requires to be zero.
  bool SkipZeros(u32 n) {
    if (!Take(n)) return false;
    for (u32 i = 0; i < n; ++i) {
      if (strict && at[i] != 0) return false;
    }
    at += n;
    return true;
  }
  u32 Offset(const u8* from) const { return static_cast<u32>(at - from); }
};

bool readTypesTable(Cursor& c, cXmfMetaDataTypesTable& table) {
  if (!c.VarLen(&table.length)) return false;
  if (table.length == 0) return true;
  if (!c.VarLen(&table.count)) return false;
  if (table.count == 0) return true;
  // Every entry takes at least three bytes; a larger count cannot be genuine.
  if (table.count > c.remaining / 3) return false;
  if (cXmf_AddTypeEntries(&table) == nullptr) return false;
  for (u32 i = 0; i < table.count; ++i) {
    cXmfTypeEntry& entry = table.entries[i];
    u32 dataLength = 0;
    if (!c.VarLen(&entry.number1) || !c.VarLen(&entry.number2) || !c.VarLen(&dataLength) ||
        !c.Copy(dataLength, &entry.data))
      return false;
    entry.dataLength = dataLength;
  }
  return true;
}

bool readItem(Cursor& c, cXmfMetaData& meta) {
  cXmfMetaDataItem* item = cXmf_AddMetaDataItem(&meta);
  if (item == nullptr || !c.VarLen(&item->idLength)) return false;
  if (item->idLength != 0 ? !c.Copy(item->idLength, &item->idString) : !c.VarLen(&item->fieldId))
    return false;
  if (!c.VarLen(&item->versionCount) || item->versionCount != 0) return false;
  item->universal = cXmf_NewMDIContentU();
  if (item->universal == nullptr) return false;
  u32 dataLength = 0;
  u32 formatWidth = 0;
  if (!c.VarLen(&dataLength) || !c.VarLen(&item->universal->format, &formatWidth) ||
      dataLength < formatWidth)
    return false;
  const u32 length = dataLength - formatWidth;
  if (!c.Copy(length, &item->universal->data)) return false;
  item->universal->length = length;
  return true;
}

struct NodeReader {
  Cursor& c;
  cXmfFile& file;

  // Reads the next node into a new record at the end of the array. Lenient
  // reading skips one-byte fillers before it; the writer gives none back, so
  // strict reading refuses them.
  bool Read(cXmfNode** nodes, u32* count, u32 depth) {
    if (depth >= kDeepestNode) return false;
    u32 nodeLength = 0;
    const u8* start = nullptr;
    do {
      start = c.at;
      if (!c.VarLen(&nodeLength) || (nodeLength == 0 && c.strict)) return false;
    } while (nodeLength == 0);
    cXmfNode* node = cXmf_AddNode(nodes, count);
    if (node == nullptr) return false;
    ++file.nodeCount;
    node->nodeLength = nodeLength;
    if (!ReadHeader(*node, start)) return false;
    if (node->itemCount == 0) return ReadContent(*node, start);
    for (u32 i = 0; i < node->itemCount; ++i) {
      if (!Read(&node->children, &node->childCount, depth + 1)) return false;
    }
    return true;
  }

  bool ReadHeader(cXmfNode& node, const u8* start) {
    u32 metadataLength = 0;
    if (!c.VarLen(&node.itemCount) || !c.VarLen(&node.headerLength) || !c.VarLen(&metadataLength))
      return false;
    node.meta.metadataLength = metadataLength;
    if (metadataLength > c.remaining) return false;
    const u8* metadataStart = c.at;
    while (c.Offset(metadataStart) < metadataLength) {
      if (!readItem(c, node.meta)) return false;
    }
    if (c.Offset(metadataStart) != metadataLength) return false;
    u32 unpackersLength = 0;
    if (!c.VarLen(&unpackersLength) || unpackersLength != 0) return false;
    const u32 readSoFar = c.Offset(start);
    if (node.headerLength < readSoFar) return false;
    node.padding = node.headerLength - readSoFar;
    return c.SkipZeros(node.padding) && c.VarLen(&node.referenceType);
  }

  bool ReadContent(cXmfNode& node, const u8* start) {
    const u32 readSoFar = c.Offset(start);
    if (node.nodeLength < readSoFar) return false;
    const u32 length = node.nodeLength - readSoFar;
    if (!c.Copy(length, &node.content)) return false;
    node.contentLength = length;
    return true;
  }
};

void setParents(cXmfNode* nodes, u32 count, cXmfNode* parent) {
  for (u32 i = 0; i < count; ++i) {
    nodes[i].parent = parent;
    setParents(nodes[i].children, nodes[i].childCount, &nodes[i]);
  }
}

bool readHeader(Cursor& c, cXmfHeader& header, u32 imageLength, bool lenient) {
  u32 id = 0;
  if (!c.WordBE(&id) || id != cID_XMF || !c.WordBE(&header.version)) return false;
  if (header.version == cXMF_VERSION_2_00 &&
      (!c.WordBE(&header.fileTypeId) || !c.WordBE(&header.fileTypeRevision)))
    return false;
  if (!c.VarLen(&header.fileLength)) return false;
  if (!lenient && (header.fileLength == 0 || header.fileLength != imageLength)) return false;
  return readTypesTable(c, header.typesTable) && c.VarLen(&header.treeStart) &&
         c.VarLen(&header.treeEnd);
}

// Lenient reading lets trailing fillers end the tree without a node.
bool onlyFillersLeft(const Cursor& tree) {
  if (tree.strict) return false;
  const u8* end = tree.at + tree.remaining;
  return std::find_if(tree.at, end, [](u8 byte) { return byte != 0; }) == end;
}

// Strict reading takes only files that the writer gives back byte for byte:
// besides the numbers' form, the tree must start where the header ends.
bool readFile(const u8* image, u32 length, bool lenient, cXmfFile& file) {
  Cursor c{image, length, !lenient};
  cXmfHeader& header = file.header;
  if (!readHeader(c, header, length, lenient)) return false;
  if (header.treeStart > header.treeEnd || header.treeEnd >= length) return false;
  if (!lenient && header.treeStart != c.Offset(image)) return false;
  const u32 treeLength = header.treeEnd - header.treeStart + 1;
  if (treeLength > c.remaining) return false;

  Cursor tree{image + header.treeStart, treeLength, !lenient};
  NodeReader reader{tree, file};
  while (tree.remaining != 0 && !onlyFillersLeft(tree)) {
    if (!reader.Read(&file.roots, &file.rootCount, 0)) return false;
  }
  const u32 tailLength = length - 1 - header.treeEnd;
  Cursor tail{image + header.treeEnd + 1, tailLength, !lenient};
  if (!tail.Copy(tailLength, &file.tail)) return false;
  file.tailLength = tailLength;
  setParents(file.roots, file.rootCount, nullptr);
  return true;
}

}  // namespace

SONAKIT_API cXmfFile* cXmfDec(const u8* image, u32 length, u8 lenient, cProgressCallback callback) {
  cBuffer_SetCallBack(callback);
  auto* file = static_cast<cXmfFile*>(cMem_Calloc(1, sizeof(cXmfFile)));
  if (file == nullptr) {
    cError_SetError(C_ERROR(cMODULE_DLSDEC, cKIND_NO_MEMORY));
    return nullptr;
  }
  if (image == nullptr || !readFile(image, length, lenient != 0, *file)) {
    cXmf_Delete(file);
    cError_SetError(C_ERROR(cMODULE_DLSDEC, kBadData));
    return nullptr;
  }
  return file;
}
