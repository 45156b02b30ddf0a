// Test helpers for WAVE trees: byte-exact RIFF images built by hand, trees
// built from samples, and a compact description of a tree's shape.
#ifndef MELVANE_TESTS_WAV_SUPPORT_H
#define MELVANE_TESTS_WAV_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "sonakit/cMem.h"
#include "sonakit/cWav.h"

namespace wavtest {

using Bytes = std::vector<u8>;

struct TreeDeleter {
  void operator()(cDlsRoot* root) const { cWav_Delete(root); }
};
using Tree = std::unique_ptr<cDlsRoot, TreeDeleter>;

// Appends little-endian fields and four-character codes.
class Image {
 public:
  Image& Code(const char* four) {
    bytes_.insert(bytes_.end(), four, four + 4);
    return *this;
  }
  Image& U16(u32 value) {
    bytes_.push_back(static_cast<u8>(value));
    bytes_.push_back(static_cast<u8>(value >> 8));
    return *this;
  }
  Image& U32(u32 value) {
    U16(value & 0xFFFFu);
    return U16(value >> 16);
  }
  Image& Raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // A chunk with its header; `pad` adds a 0 byte after odd data.
  Image& Chunk(const char* id, const Bytes& data, bool pad = true) {
    Code(id).U32(static_cast<u32>(data.size())).Raw(data);
    if (pad && (data.size() & 1u)) bytes_.push_back(0);
    return *this;
  }
  // A LIST whose declared size covers its type and the given body.
  Image& List(const char* type, const Bytes& body) {
    return Code("LIST").U32(static_cast<u32>(body.size() + 4)).Code(type).Raw(body);
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The 16 PCM format bytes with consistent derived fields.
inline Bytes FmtBytes(u32 channels, u32 rate, u32 bits, u32 tag = 1) {
  const u32 align = channels * (bits / 8);
  return Image().U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits).bytes();
}

// "RIFF", a size, "WAVE" and the body; the size is exact unless given.
inline Bytes Riff(const Bytes& body, long riffSize = -1, const char* form = "WAVE") {
  const u32 size = riffSize >= 0 ? static_cast<u32>(riffSize) : static_cast<u32>(body.size() + 4);
  return Image().Code("RIFF").U32(size).Code(form).Raw(body).bytes();
}

inline Bytes Samples16(const std::vector<s16>& samples) {
  Image image;
  for (s16 s : samples) image.U16(static_cast<u16>(s));
  return image.bytes();
}

inline std::vector<s16> ReadSamples16(cDlsRoot* root) {
  const u8* data = cWav_GetData(root);
  std::vector<s16> samples(cWav_GetDataSize(root) / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<s16>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return samples;
}

inline Bytes ReadBytes(cDlsRoot* root) {
  const u8* data = cWav_GetData(root);
  return data == nullptr ? Bytes{} : Bytes(data, data + cWav_GetDataSize(root));
}

// A PCM tree with the given format and data.
inline Tree MakeWave(u16 channels, u32 rate, u16 bits, const Bytes& data, u16 tag = 1) {
  Tree root(cWav_New());
  cWavFormat format{tag, channels, rate, 0, 0, bits};
  cWav_CheckInfo(&format);
  cWav_SetInfo(root.get(), &format);
  if (!data.empty()) cWav_SetData(root.get(), data.data(), static_cast<u32>(data.size()));
  return root;
}

inline Bytes WrittenImage(cDlsRoot* root) {
  u8* image = nullptr;
  u32 size = 0;
  if (!cWav_GetFile(root, &image, &size, nullptr)) return {};
  Bytes bytes(image, image + size);
  cMem_Free(image);
  return bytes;
}

inline std::string CodeText(u32 code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
          static_cast<char>(code >> 8), static_cast<char>(code)};
}

// "fmt :16 data:3p LIST(INFO)[INAM:6]": chunks with sizes ("p" when a pad
// byte was read), then lists with their type and content.
inline std::string Describe(const cDlsList* list) {
  std::string text;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    const cDlsChunk* c = list->chunks[i];
    if (!text.empty()) text += ' ';
    text += CodeText(c->id) + ":" + std::to_string(c->size) + (c->padded ? "p" : "");
  }
  for (u32 i = 0; i < list->listCount; ++i) {
    if (!text.empty()) text += ' ';
    text += "LIST(" + CodeText(list->lists[i]->type) + ")[" + Describe(list->lists[i]) + "]";
  }
  return text;
}

}  // namespace wavtest

#endif
