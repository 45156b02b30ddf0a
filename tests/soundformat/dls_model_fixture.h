// Small builders for DLS model tests: a root that frees itself, lists and
// chunks holding given little-endian fields.
#ifndef MELVANE_TESTS_DLS_MODEL_FIXTURE_H
#define MELVANE_TESTS_DLS_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cInternal.h"
#include "sonakit/cDlsTree.h"

namespace dlsfix {

using Bytes = std::vector<u8>;

// A collection tree released at the end of the test.
struct Tree {
  cDlsRoot* root = cDls_New();
  Tree() { EXPECT_NE(root, nullptr); }
  ~Tree() { cDls_Delete(root); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

// Fields written little-endian one after the other: each pair is a width in
// bytes (1, 2 or 4) and a value.
inline Bytes Le(std::initializer_list<std::pair<int, long long>> fields) {
  Bytes bytes;
  for (const auto& [width, value] : fields) {
    for (int i = 0; i < width; ++i) bytes.push_back((u8)((unsigned long long)value >> (8 * i)));
  }
  return bytes;
}

inline u32 Get32(const u8* data, u32 offset) {
  return (u32)data[offset] | ((u32)data[offset + 1] << 8) | ((u32)data[offset + 2] << 16) |
         ((u32)data[offset + 3] << 24);
}

inline u16 Get16(const u8* data, u32 offset) {
  return (u16)(data[offset] | (data[offset + 1] << 8));
}

inline cDlsList* AddList(cDlsList* parent, u32 type) {
  cDlsList* list = cDls_AddList(&parent->lists, &parent->listCount);
  EXPECT_NE(list, nullptr);
  list->type = type;
  return list;
}

inline cDlsChunk* AddChunk(cDlsList* parent, u32 id, const Bytes& bytes) {
  cDlsChunk* chunk = cDls_AddChunk(&parent->chunks, &parent->chunkCount);
  EXPECT_NE(chunk, nullptr);
  chunk->id = id;
  chunk->size = (u32)bytes.size();
  chunk->sizeWithHeader = chunk->size + 8;
  if (!bytes.empty()) {
    chunk->data = (u8*)cMem_Calloc(bytes.size(), 1);
    std::memcpy(chunk->data, bytes.data(), bytes.size());
  }
  return chunk;
}

inline Bytes ChunkBytes(const cDlsChunk* chunk) {
  if (chunk == nullptr || chunk->data == nullptr) return {};
  return Bytes(chunk->data, chunk->data + chunk->size);
}

constexpr u32 kWave = C_FOURCC('w', 'a', 'v', 'e');
constexpr u32 kFmt = C_FOURCC('f', 'm', 't', ' ');
constexpr u32 kData = C_FOURCC('d', 'a', 't', 'a');
constexpr u32 kWsmp = C_FOURCC('w', 's', 'm', 'p');
constexpr u32 kRgn = C_FOURCC('r', 'g', 'n', ' ');
constexpr u32 kRgn2 = C_FOURCC('r', 'g', 'n', '2');
constexpr u32 kRgnh = C_FOURCC('r', 'g', 'n', 'h');
constexpr u32 kWlnk = C_FOURCC('w', 'l', 'n', 'k');
constexpr u32 kLart = C_FOURCC('l', 'a', 'r', 't');
constexpr u32 kLar2 = C_FOURCC('l', 'a', 'r', '2');
constexpr u32 kArt1 = C_FOURCC('a', 'r', 't', '1');
constexpr u32 kArt2 = C_FOURCC('a', 'r', 't', '2');
constexpr u32 kIns = C_FOURCC('i', 'n', 's', ' ');
constexpr u32 kInsh = C_FOURCC('i', 'n', 's', 'h');
constexpr u32 kLrgn = C_FOURCC('l', 'r', 'g', 'n');
constexpr u32 kLins = C_FOURCC('l', 'i', 'n', 's');
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');
constexpr u32 kInfo = C_FOURCC('I', 'N', 'F', 'O');
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

// A "wsmp" image: the fixed part and `loops` records of {16, type, start, length}.
inline Bytes WsmpBytes(u16 unityNote, s16 fineTune, s32 gain, u32 options, u32 loopCount,
                       std::initializer_list<std::array<u32, 3>> loops = {}) {
  Bytes bytes = Le(
      {{4, 20}, {2, unityNote}, {2, (u16)fineTune}, {4, (u32)gain}, {4, options}, {4, loopCount}});
  for (const auto& loop : loops) {
    Bytes record = Le({{4, 16}, {4, loop[0]}, {4, loop[1]}, {4, loop[2]}});
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

}  // namespace dlsfix

#endif
