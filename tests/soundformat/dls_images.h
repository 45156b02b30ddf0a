// Helpers that build RIFF images and load the DLS fixtures for the tests.
#ifndef MELVANE_TESTS_DLS_IMAGES_H
#define MELVANE_TESTS_DLS_IMAGES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sonakit/cDls.h"
#include "sonakit/cMem.h"

namespace dlstest {

using Bytes = std::vector<uint8_t>;

inline void appendLE(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void appendTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes le16(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

inline Bytes le32(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) appendLE(out, v);
  return out;
}

// A chunk with the given data, padded to an even length.
inline Bytes chunk(const char* id, const Bytes& data, bool pad = true) {
  Bytes out;
  appendTag(out, id);
  appendLE(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (pad && data.size() % 2 != 0) out.push_back(0);
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A LIST whose declared size is that of its content unless `declared` is given.
inline Bytes list(const char* type, std::initializer_list<Bytes> items, int64_t declared = -1) {
  Bytes body;
  appendTag(body, type);
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  Bytes out;
  appendTag(out, "LIST");
  appendLE(out,
           declared >= 0 ? static_cast<uint32_t>(declared) : static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A RIFF form whose size is exact unless `sizeDelta` adjusts it.
inline Bytes riff(const char* form, std::initializer_list<Bytes> items, int32_t sizeDelta = 0) {
  Bytes body;
  appendTag(body, form);
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  Bytes out;
  appendTag(out, "RIFF");
  appendLE(out, static_cast<uint32_t>(static_cast<int64_t>(body.size()) + sizeDelta));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// An item (chunk or list) with its declared size replaced.
inline Bytes resized(Bytes item, uint32_t declared) {
  for (int i = 0; i < 4; ++i) item[4 + i] = static_cast<uint8_t>(declared >> (8 * i));
  return item;
}

// The image less its last `bytes` bytes.
inline Bytes cut(Bytes image, size_t bytes) {
  image.resize(image.size() - bytes);
  return image;
}

// The image up to `offset` bytes into the n-th (from 0) occurrence of a tag.
inline Bytes cutInside(const Bytes& image, const char* tag, int n, size_t offset) {
  auto at = image.begin();
  for (int i = 0; i <= n; ++i) at = std::search(at + (i == 0 ? 0 : 1), image.end(), tag, tag + 4);
  return Bytes(image.begin(), at + static_cast<std::ptrdiff_t>(offset));
}

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The well-formed collection of tests/data/dls (see make_fixtures.py there).
inline Bytes collectionFixture() {
  return readFile(std::string(MELVANE_TEST_DATA) + "/dls/collection.dls");
}

inline std::string fourcc(uint32_t value) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

// A compact text of a tree: "id:size" for each chunk, then "type(...)" for
// each sublist, separated by spaces.
inline std::string describe(const cDlsList* list) {
  std::string out;
  for (uint32_t i = 0; i < list->chunkCount; ++i) {
    if (!out.empty()) out += ' ';
    out += fourcc(list->chunks[i]->id) + ':' + std::to_string(list->chunks[i]->size);
  }
  for (uint32_t i = 0; i < list->listCount; ++i) {
    if (!out.empty()) out += ' ';
    out += fourcc(list->lists[i]->type) + '(' + describe(list->lists[i]) + ')';
  }
  return out;
}

// Walks a tree and counts its chunks; every chunk with data bytes must have
// a data block (touched so that the sanitizers see it).
inline uint32_t countChunks(const cDlsList* list, unsigned& checksum) {
  uint32_t count = list->chunkCount;
  for (uint32_t i = 0; i < list->chunkCount; ++i) {
    const cDlsChunk* c = list->chunks[i];
    if (c->size != 0) checksum += c->data[0] + c->data[c->size - 1];
  }
  for (uint32_t i = 0; i < list->listCount; ++i) count += countChunks(list->lists[i], checksum);
  return count;
}

struct RootDeleter {
  void operator()(cDlsRoot* root) const { cDls_Delete(root); }
};
using RootPtr = std::unique_ptr<cDlsRoot, RootDeleter>;

struct BlockDeleter {
  void operator()(uint8_t* block) const { cMem_Free(block); }
};
using BlockPtr = std::unique_ptr<uint8_t, BlockDeleter>;

}  // namespace dlstest

#endif
