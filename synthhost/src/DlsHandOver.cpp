// Checking a DLS image against the engine's wave limit and renumbering its
// instruments before the engine sees it. The image is hostile: every read is
// bounded by the buffer as well as by the sizes the image declares.
#include <algorithm>
#include <cstring>

#include "SynthEngine.h"

namespace keltone {
namespace {

constexpr size_t kChunkHeader = 8;
constexpr size_t kListHeader = 12;
constexpr size_t kInstrumentHeader = 12;  // region count, bank, instrument
constexpr size_t kFormatBytes = 16;

uint32_t Read32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
void Write32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
bool IsId(const uint8_t* at, const char* id) { return std::memcmp(at, id, 4) == 0; }

// A chunk met by the walk: its id, the list type for a "LIST" (else null),
// and its data, cut to the bounds of the container it lies in.
struct Chunk {
  const uint8_t* id;
  const uint8_t* listType;
  size_t begin;   // first byte of the data (after the list type for a list)
  size_t end;     // one past the last byte within the container
  uint32_t size;  // as declared
};

// Walks the chunks in [begin, end) of the image, calling visit(chunk) for each;
// stops with false when a header does not fit or visit fails.
template <typename Visit>
bool WalkChunks(const uint8_t* data, size_t begin, size_t end, Visit visit) {
  size_t offset = begin;
  while (offset < end) {
    if (end - offset < kChunkHeader) return false;
    const uint8_t* id = data + offset;
    const uint32_t size = Read32(data + offset + 4);
    const bool list = IsId(id, "LIST");
    if (list && end - offset < kListHeader) return false;
    const size_t dataBegin = offset + kChunkHeader;
    const size_t declaredEnd = dataBegin + size;  // 64-bit: no wrap-around
    const Chunk chunk{id, list ? data + dataBegin : nullptr, list ? dataBegin + 4 : dataBegin,
                      std::min(declaredEnd, end), size};
    if (!visit(chunk)) return false;
    offset = declaredEnd + (size & 1);
  }
  return true;
}

bool IsList(const Chunk& chunk, const char* type) {
  return chunk.listType != nullptr && IsId(chunk.listType, type);
}

bool WaveIsShortEnough(const uint8_t* data, const Chunk& wave) {
  bool haveFormat = false;
  bool haveData = false;
  uint64_t channels = 0;
  uint64_t bytesPerSample = 1;
  uint64_t dataBytes = 0;
  const bool walked = WalkChunks(data, wave.begin, wave.end, [&](const Chunk& chunk) {
    if (IsId(chunk.id, "fmt ")) {
      if (chunk.size <= 8 || chunk.end - chunk.begin < kFormatBytes) return false;
      const uint8_t* format = data + chunk.begin;
      channels = Read16(format + 2);
      const uint16_t bits = Read16(format + 14);
      bytesPerSample = Read16(format) == 1 && bits == 16 ? 2 : 1;
      haveFormat = true;
    } else if (IsId(chunk.id, "data")) {
      if (chunk.size < 9) return false;
      dataBytes = chunk.size;
      haveData = true;
    }
    return true;
  });
  if (!walked) return false;
  if (!haveData) return true;
  if (!haveFormat || channels == 0) return false;
  return dataBytes / (channels * bytesPerSample) <= kMaxWaveFrames;
}

// Calls visit(offset of the "insh" data) for every instrument header inside
// "lins" lists; false when a header is short or the walk fails.
template <typename Visit>
bool WalkInstrumentHeaders(const uint8_t* data, size_t begin, size_t end, Visit visit) {
  return WalkChunks(data, begin, end, [&](const Chunk& list) {
    if (!IsList(list, "lins")) return true;
    return WalkChunks(data, list.begin, list.end, [&](const Chunk& instrument) {
      if (!IsList(instrument, "ins ")) return true;
      return WalkChunks(data, instrument.begin, instrument.end, [&](const Chunk& chunk) {
        if (!IsId(chunk.id, "insh")) return true;
        if (chunk.end - chunk.begin < kInstrumentHeader) return false;
        visit(chunk.begin);
        return true;
      });
    });
  });
}

// The range of the top-level chunks: after the form type, up to the end the
// RIFF size declares, never past the buffer.
size_t FormEnd(const uint8_t* data, size_t size) {
  return std::min<size_t>(size, kChunkHeader + static_cast<size_t>(Read32(data + 4)));
}

}  // namespace

bool SynthEngine::CheckDls(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kListHeader || !IsId(data, "RIFF") || !IsId(data + 8, "DLS ")) {
    return false;
  }
  const size_t end = FormEnd(data, size);
  const bool wavesPass = WalkChunks(data, kListHeader, end, [&](const Chunk& pool) {
    if (!IsList(pool, "wvpl")) return true;
    return WalkChunks(data, pool.begin, pool.end, [&](const Chunk& wave) {
      return !IsList(wave, "wave") || WaveIsShortEnough(data, wave);
    });
  });
  return wavesPass && WalkInstrumentHeaders(data, kListHeader, end, [](size_t) {});
}

void SynthEngine::BuildInstrumentMap(uint8_t* data, size_t size,
                                     std::vector<InstrumentMapEntry>& map) {
  if (data == nullptr || size < kListHeader) return;
  WalkInstrumentHeaders(data, kListHeader, FormEnd(data, size), [&](size_t header) {
    if (map.size() >= kMaxMappedInstruments) return;
    uint8_t* bank = data + header + 4;
    uint8_t* instrument = data + header + 8;
    const uint32_t bankValue = Read32(bank);
    const auto index = static_cast<uint8_t>(map.size());
    map.push_back({static_cast<uint8_t>((bankValue >> 8) & 0x7F),
                   static_cast<uint8_t>(bankValue & 0x7F),
                   static_cast<uint8_t>(Read32(instrument) & 0x7F), index});
    Write32(bank, 0);  // no bank select, no drum flag
    Write32(instrument, index);
  });
}

HRESULT SynthEngine::LoadDls(const void* data, unsigned size) {
  if (state_ != kCreated) return kWrongState;
  if (dls_ == nullptr) return E_NOINTERFACE;
  auto* image = static_cast<uint8_t*>(const_cast<void*>(data));
  if (!CheckDls(image, size)) return E_FAIL;
  BuildInstrumentMap(image, size, instrumentMap_);
  return dls_->LoadDls(size, image) < 0 ? E_FAIL : S_OK;
}

}  // namespace keltone
