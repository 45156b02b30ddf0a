// Hand encoder of XMF images for the tests: nodes and files are described as
// values and every length field is computed with its minimal width.
#ifndef MELVANE_TESTS_XMF_SUPPORT_H
#define MELVANE_TESTS_XMF_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "sonakit/cTypes.h"

namespace xmftest {

using Bytes = std::vector<u8>;

inline u32 varLenWidth(u32 value) {
  u32 width = 1;
  while ((value >>= 7) != 0) ++width;
  return width;
}

inline void putVarLen(Bytes& out, u32 value) {
  for (u32 i = varLenWidth(value); i > 1; --i)
    out.push_back(u8(((value >> (7 * (i - 1))) & 0x7F) | 0x80));
  out.push_back(u8(value & 0x7F));
}

inline void putWordBE(Bytes& out, u32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(u8(value >> shift));
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// One metadata item with a numeric field (or a string identifier).
struct Item {
  u32 field = 0;
  u32 format = 0;
  Bytes data;
  Bytes idString;        // non-empty: identified by string
  u32 versionCount = 0;  // written as is; contents follow only for 0
};

inline Bytes encodeItem(const Item& item) {
  Bytes out;
  putVarLen(out, u32(item.idString.size()));
  if (item.idString.empty())
    putVarLen(out, item.field);
  else
    append(out, item.idString);
  putVarLen(out, item.versionCount);
  putVarLen(out, u32(item.data.size()) + varLenWidth(item.format));
  putVarLen(out, item.format);
  append(out, item.data);
  return out;
}

struct Node {
  std::vector<Item> items;
  u32 padding = 0;
  u32 referenceType = 1;
  Bytes content;  // file node content
  std::vector<Node> children;
  Bytes unpackers;  // non-empty: written with its length
};

inline Bytes encodeNode(const Node& node) {
  Bytes metadata;
  for (const Item& item : node.items) append(metadata, encodeItem(item));
  Bytes body;  // everything after the node-length field
  const u32 itemCount = u32(node.children.size());
  Bytes afterHeaderLength;
  putVarLen(afterHeaderLength, u32(metadata.size()));
  append(afterHeaderLength, metadata);
  putVarLen(afterHeaderLength, u32(node.unpackers.size()));
  append(afterHeaderLength, node.unpackers);
  afterHeaderLength.insert(afterHeaderLength.end(), node.padding, 0);
  Bytes tailPart;
  putVarLen(tailPart, node.referenceType);
  if (node.children.empty()) append(tailPart, node.content);
  for (const Node& child : node.children) append(tailPart, encodeNode(child));
  for (u32 w = 1; w <= 5; ++w) {
    for (u32 h = 1; h <= 5; ++h) {
      const u32 headerLength = w + varLenWidth(itemCount) + h + u32(afterHeaderLength.size());
      if (varLenWidth(headerLength) != h) continue;
      const u32 nodeLength = headerLength + u32(tailPart.size());
      if (varLenWidth(nodeLength) != w) continue;
      Bytes out;
      putVarLen(out, nodeLength);
      putVarLen(out, itemCount);
      putVarLen(out, headerLength);
      append(out, afterHeaderLength);
      append(out, tailPart);
      return out;
    }
  }
  return {};
}

struct File {
  std::string version = "1.00";
  u32 fileType = 2;
  u32 revision = 1;
  Bytes typesTable = {0};  // encoded table, length field included
  std::vector<Node> roots;
  Bytes tail;
  int fileLengthDelta = 0;  // added to the true file length in the field
};

inline Bytes encodeFile(const File& file) {
  Bytes tree;
  for (const Node& root : file.roots) append(tree, encodeNode(root));
  Bytes head = text("XMF_");
  append(head, text(file.version));
  if (file.version == "2.00") {
    putWordBE(head, file.fileType);
    putWordBE(head, file.revision);
  }
  for (u32 wl = 1; wl <= 5; ++wl)
    for (u32 ws = 1; ws <= 5; ++ws)
      for (u32 we = 1; we <= 5; ++we) {
        const u32 treeStart = u32(head.size()) + wl + u32(file.typesTable.size()) + ws + we;
        const u32 length = treeStart + u32(tree.size() + file.tail.size());
        const u32 treeEnd = treeStart + u32(tree.size()) - 1;
        const u32 lengthField = u32(int(length) + file.fileLengthDelta);
        if (varLenWidth(lengthField) != wl || varLenWidth(treeStart) != ws ||
            varLenWidth(treeEnd) != we)
          continue;
        Bytes out = head;
        putVarLen(out, lengthField);
        append(out, file.typesTable);
        putVarLen(out, treeStart);
        putVarLen(out, treeEnd);
        append(out, tree);
        append(out, file.tail);
        return out;
      }
  return {};
}

// A minimal format-0 Standard MIDI File of 26 bytes.
inline Bytes smallMidi() {
  return {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
          96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
}

// A RIFF "DLS " form with `extra` payload bytes.
inline Bytes smallDls(u32 extra) {
  Bytes out = text("RIFF");
  const u32 size = 4 + extra;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(u8(size >> shift));
  append(out, text("DLS "));
  out.insert(out.end(), extra, 0x11);
  return out;
}

inline Item textItem(u32 field, const std::string& s) { return {field, 0, text(s), {}, 0}; }
inline Item byteItem(u32 field, Bytes data) { return {field, 6, std::move(data), {}, 0}; }

// The layout an XMF 1.00 file with a DLS and a MIDI file has.
inline File standardFile(const Bytes& dls, const Bytes& midi, std::vector<Item> rootItems) {
  Node dlsNode{{byteItem(3, {0, 4})}, 0, 1, dls, {}, {}};
  Node bank{{textItem(1, "Bank Files")}, 0, 1, {}, {dlsNode}, {}};
  Node midiNode{{byteItem(3, {0, 0})}, 0, 1, midi, {}, {}};
  Node midiFolder{{textItem(1, "MIDI Files")}, 0, 1, {}, {midiNode}, {}};
  Node root{std::move(rootItems), 0, 1, {}, {}, {}};
  if (!dls.empty()) root.children.push_back(bank);
  root.children.push_back(midiFolder);
  File file;
  file.roots.push_back(root);
  return file;
}

}  // namespace xmftest

#endif
