/*
 * Parses a RIFF tree of chunks into instruments, regions and shared waves. ReadItems splits one
 * level at a time into views of the image, and the readers above it look up the chunks they need
 * by id. The wave pool is read before the instruments, because a region refers to a wave by its
 * index there. Two kinds of failure are kept apart: a broken chunk structure in the lists of
 * instruments, regions or articulations rejects the whole image, while a wave or region that
 * cannot be played is only passed over.
 */
#include "DlsImage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Articulation.h"

namespace synth {
namespace {

// Puts the first character in the top byte, the same order as Id, so that ids compare equal to
// these constants. The array of five admits only literals of four characters and their terminator.
constexpr uint32_t FourCc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kRiff = FourCc("RIFF"), kDls = FourCc("DLS "), kList = FourCc("LIST");
constexpr uint32_t kLins = FourCc("lins"), kIns = FourCc("ins "), kLrgn = FourCc("lrgn");
constexpr uint32_t kInsh = FourCc("insh"), kRgn = FourCc("rgn "), kRgn2 = FourCc("rgn2"),
                   kRgnh = FourCc("rgnh");
constexpr uint32_t kWlnk = FourCc("wlnk"), kWsmp = FourCc("wsmp"), kLart = FourCc("lart");
constexpr uint32_t kLar2 = FourCc("lar2"), kArt1 = FourCc("art1"), kArt2 = FourCc("art2");
constexpr uint32_t kWvpl = FourCc("wvpl"), kWave = FourCc("wave"), kFmt = FourCc("fmt ");
constexpr uint32_t kData = FourCc("data");

constexpr uint16_t kPcm = 1;
constexpr uint16_t kSelfNonExclusive = 0x0001;
constexpr uint32_t kReleaseLoopType = 1;
constexpr uint32_t kDrumBank = 0x80000000;
// Gains are stored in units of 1/655360 dB, so -3932160 means -6 dB.
constexpr double kGainUnitsPerDb = 655360.0;
constexpr size_t kInshSize = 12, kRgnhSize = 12, kWlnkSize = 12, kFmtSize = 16, kWsmpSize = 20;
constexpr size_t kLoopSize = 16, kArtHeaderSize = 8, kBlockSize = 12;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift; as a plain int, a top byte of 128 or more would overflow
// when shifted by 24.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Id(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

// A chunk, or a list with `id` its list type and `data` its items.
struct Item {
  uint32_t id;
  bool list;
  // Points into the caller's image, which must therefore outlive the item. Decoded waves hold
  // their own samples.
  const uint8_t* data;
  size_t size;
};

// The items inside [data, data + size), each checked to lie wholly inside.
bool ReadItems(const uint8_t* data, size_t size, std::vector<Item>& items) {
  size_t offset = 0;
  // The subtraction cannot wrap, since the loop ends as soon as offset passes size. A tail shorter
  // than a chunk header is ignored.
  while (size - offset >= 8) {
    const uint32_t id = Id(data + offset);
    const size_t length = U32(data + offset + 4);
    // Comparing with the bytes left, rather than adding length to offset, keeps a huge length from
    // wrapping around.
    if (length > size - offset - 8) return false;
    Item item{id, false, data + offset + 8, length};
    if (id == kList) {
      if (length < 4) return false;
      item = Item{Id(item.data), true, item.data + 4, length - 4};
    }
    items.push_back(item);
    // Chunks start on even offsets, so a length of 5 advances by 8 + 5 + 1 = 14 bytes.
    offset += 8 + length + (length & 1);
    if (offset > size) break;  // the last item's pad byte may be missing
  }
  return true;
}

// Returns the first match as a pointer into items, valid only while that vector lives unchanged.
const Item* Find(const std::vector<Item>& items, uint32_t id, bool list) {
  auto found = std::find_if(items.begin(), items.end(),
                            [&](const Item& item) { return item.id == id && item.list == list; });
  return found == items.end() ? nullptr : &*found;
}

std::optional<WaveSample> ReadWaveSample(const Item* chunk) {
  if (chunk == nullptr || chunk->size < kWsmpSize) return std::nullopt;
  const uint8_t* p = chunk->data;
  const size_t headerSize = U32(p);
  // The loop records start where the header says it ends, so its stated size must cover the fixed
  // fields and stay inside the chunk.
  if (headerSize < kWsmpSize || headerSize > chunk->size) return std::nullopt;
  WaveSample sample;
  sample.unityNote = std::min<int>(U16(p + 4), 127);
  sample.fineTuneCents = static_cast<int16_t>(U16(p + 6));
  sample.gainDb = static_cast<int32_t>(U32(p + 8)) / kGainUnitsPerDb;
  const uint32_t loops = U32(p + 16);
  // Only the first loop is used. A truncated loop or an unknown type leaves the sample without one
  // but keeps its tuning and gain.
  if (loops > 0 && chunk->size - headerSize >= kLoopSize) {
    const uint8_t* loop = p + headerSize;
    const uint32_t type = U32(loop + 4);
    if (type <= kReleaseLoopType) {
      sample.loop = Loop{true, type == kReleaseLoopType, U32(loop + 8), U32(loop + 12)};
    }
  }
  return sample;
}

// 8-bit samples are unsigned, 16-bit ones signed; two channels are averaged.
std::shared_ptr<const Wave> ReadWave(const Item& waveList, std::optional<WaveSample>& waveSample) {
  std::vector<Item> items;
  // A wave with a broken structure counts as unplayable, so the rest of the image can still load.
  if (!ReadItems(waveList.data, waveList.size, items)) return nullptr;
  waveSample = ReadWaveSample(Find(items, kWsmp, false));
  const Item* format = Find(items, kFmt, false);
  const Item* data = Find(items, kData, false);
  if (format == nullptr || data == nullptr || format->size < kFmtSize) return nullptr;
  const uint16_t tag = U16(format->data);
  const uint16_t channels = U16(format->data + 2);
  const uint32_t rate = U32(format->data + 4);
  const uint16_t bits = U16(format->data + 14);
  if (tag != kPcm || (channels != 1 && channels != 2) || rate == 0 || (bits != 8 && bits != 16)) {
    return nullptr;
  }
  const size_t bytesPerSample = bits / 8;
  // The division drops an incomplete last frame: 1001 bytes of 16-bit stereo make 250 frames.
  const size_t frames = data->size / (bytesPerSample * channels);
  if (frames == 0 || frames > UINT32_MAX - 1) return nullptr;
  auto wave = std::make_shared<Wave>();
  wave->frames = static_cast<uint32_t>(frames);
  wave->sampleRate = rate;
  wave->samples.resize(frames + 1, 0.0f);  // with the guard sample
  const uint8_t* p = data->data;
  for (size_t frame = 0; frame < frames; ++frame) {
    float sum = 0;
    for (uint16_t c = 0; c < channels; ++c, p += bytesPerSample) {
      // Both widths map to -1 up to just below 1; for 8 bits, 0 gives -1, 128 gives 0 and 255
      // gives 127/128.
      sum += bits == 8 ? (p[0] - 128) / 128.0f : static_cast<int16_t>(U16(p)) / 32768.0f;
    }
    wave->samples[frame] = sum / channels;
  }
  return wave;
}

struct WaveEntry {
  std::shared_ptr<const Wave> wave;
  std::optional<WaveSample> waveSample;
};

bool ReadWavePool(const std::vector<Item>& top, std::vector<WaveEntry>& pool) {
  const Item* wvpl = Find(top, kWvpl, true);
  if (wvpl == nullptr) return true;
  std::vector<Item> waves;
  if (!ReadItems(wvpl->data, wvpl->size, waves)) return false;
  for (const Item& item : waves) {
    if (!item.list || item.id != kWave) continue;
    WaveEntry entry;
    entry.wave = ReadWave(item, entry.waveSample);
    // An unplayable wave still takes its place with a null pointer. Leaving it out would shift the
    // indices of the waves after it and link regions to the wrong sound.
    pool.push_back(std::move(entry));
  }
  return true;
}

void ReadArticulationChunk(const Item& chunk, std::vector<Connection>& blocks) {
  if (chunk.list || (chunk.id != kArt1 && chunk.id != kArt2) || chunk.size < kArtHeaderSize) return;
  const size_t headerSize = U32(chunk.data);
  const size_t count = U32(chunk.data + 4);
  // Dividing the space left avoids overflow in count * kBlockSize. A chunk of 44 bytes with an
  // 8-byte header has room for 3 blocks; a higher count drops the chunk whole.
  if (headerSize < kArtHeaderSize || headerSize > chunk.size ||
      count > (chunk.size - headerSize) / kBlockSize) {
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = chunk.data + headerSize + i * kBlockSize;
    const Connection block{U16(p), U16(p + 2), U16(p + 4), U16(p + 6),
                           static_cast<int32_t>(U32(p + 8))};
    blocks.push_back(chunk.id == kArt1 ? FromLevel1(block) : block);
  }
}

// kFound means that a list was present, even if it gave no blocks, and that alone stops a region
// from inheriting its instrument's articulation.
enum class Lists { kNone, kFound, kBroken };

// Collects the connection blocks of the "lart" and "lar2" lists among `items`.
Lists ReadArticulation(const std::vector<Item>& items, std::vector<Connection>& blocks) {
  Lists lists = Lists::kNone;
  for (const Item& list : items) {
    if (!list.list || (list.id != kLart && list.id != kLar2)) continue;
    lists = Lists::kFound;
    std::vector<Item> chunks;
    if (!ReadItems(list.data, list.size, chunks)) return Lists::kBroken;
    for (const Item& chunk : chunks) ReadArticulationChunk(chunk, blocks);
  }
  return lists;
}

uint8_t Key(uint16_t value) { return static_cast<uint8_t>(std::min<uint16_t>(value, 127)); }

// False only for a structural fault; an unplayable region is left out.
bool ReadRegion(const Item& regionList, const std::vector<WaveEntry>& pool,
                const std::shared_ptr<const Articulation>& instrumentArticulation,
                Instrument& instrument) {
  std::vector<Item> items;
  if (!ReadItems(regionList.data, regionList.size, items)) return false;
  std::vector<Connection> blocks;
  // Articulation is read before the checks for playability, so a broken list rejects the image
  // even in a region that would be left out.
  const Lists lists = ReadArticulation(items, blocks);
  if (lists == Lists::kBroken) return false;
  const Item* header = Find(items, kRgnh, false);
  const Item* link = Find(items, kWlnk, false);
  if (header == nullptr || link == nullptr || header->size < kRgnhSize || link->size < kWlnkSize) {
    return true;
  }
  const uint32_t waveIndex = U32(link->data + 8);
  if (waveIndex >= pool.size() || pool[waveIndex].wave == nullptr) return true;

  Region region;
  const uint8_t* h = header->data;
  // Bounds given in reverse are put in order after clamping: 72 and 60 become 60 to 72.
  region.keyLow = std::min(Key(U16(h)), Key(U16(h + 2)));
  region.keyHigh = std::max(Key(U16(h)), Key(U16(h + 2)));
  region.velocityLow = std::min(Key(U16(h + 4)), Key(U16(h + 6)));
  region.velocityHigh = std::max(Key(U16(h + 4)), Key(U16(h + 6)));
  region.selfNonExclusive = (U16(h + 8) & kSelfNonExclusive) != 0;
  region.keyGroup = U16(h + 10);
  region.wave = pool[waveIndex].wave;
  // The region's own settings replace those of the wave as a whole, not field by field; plain
  // defaults serve when neither has any.
  region.waveSample = ReadWaveSample(Find(items, kWsmp, false))
                          .value_or(pool[waveIndex].waveSample.value_or(WaveSample{}));
  region.articulation = lists == Lists::kFound
                            ? std::make_shared<const Articulation>(MergeWithDefaults(blocks))
                            : instrumentArticulation;
  instrument.regions.push_back(std::move(region));
  return true;
}

// Bank select MSB in bits 8-14 of the bank word, LSB in bits 0-6, the drum
// flag in bit 31; the program in bits 0-6 of the instrument word.
void ReadInstrumentHeader(const Item* header, Instrument& instrument) {
  if (header == nullptr || header->size < kInshSize) return;
  const uint32_t bank = U32(header->data + 4);
  instrument.bankMsb = static_cast<uint8_t>((bank >> 8) & 0x7F);
  instrument.bankLsb = static_cast<uint8_t>(bank & 0x7F);
  instrument.drums = (bank & kDrumBank) != 0;
  instrument.program = static_cast<uint8_t>(U32(header->data + 8) & 0x7F);
}

bool ReadInstrument(const Item& instrumentList, const std::vector<WaveEntry>& pool,
                    Instrument& instrument) {
  std::vector<Item> items;
  if (!ReadItems(instrumentList.data, instrumentList.size, items)) return false;
  ReadInstrumentHeader(Find(items, kInsh, false), instrument);
  std::vector<Connection> blocks;
  if (ReadArticulation(items, blocks) == Lists::kBroken) return false;
  // Regions without articulation lists share this one object. With no blocks at all it holds just
  // the defaults.
  const auto articulation = std::make_shared<const Articulation>(MergeWithDefaults(blocks));
  const Item* lrgn = Find(items, kLrgn, true);
  if (lrgn == nullptr) return true;
  std::vector<Item> regions;
  if (!ReadItems(lrgn->data, lrgn->size, regions)) return false;
  for (const Item& region : regions) {
    if (!region.list || (region.id != kRgn && region.id != kRgn2)) continue;
    if (!ReadRegion(region, pool, articulation, instrument)) return false;
  }
  return true;
}

}  // namespace

std::optional<SoundSet> ReadDlsImage(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 12 || Id(data) != kRiff || Id(data + 8) != kDls) {
    return std::nullopt;
  }
  const size_t riffSize = U32(data + 4);
  // The RIFF size counts the form type but not the 8 bytes before it, hence size - 8 here and
  // riffSize - 4 below. Bytes after the form are ignored.
  if (riffSize < 4 || riffSize > size - 8) return std::nullopt;
  std::vector<Item> top;
  if (!ReadItems(data + 12, riffSize - 4, top)) return std::nullopt;

  std::vector<WaveEntry> pool;
  if (!ReadWavePool(top, pool)) return std::nullopt;
  SoundSet sounds;
  const Item* lins = Find(top, kLins, true);
  // An image without an instrument list is valid and gives an empty set, unlike the empty optional
  // of a broken one.
  if (lins == nullptr) return sounds;
  std::vector<Item> instruments;
  if (!ReadItems(lins->data, lins->size, instruments)) return std::nullopt;
  for (const Item& item : instruments) {
    if (!item.list || item.id != kIns) continue;
    Instrument instrument;
    if (!ReadInstrument(item, pool, instrument)) return std::nullopt;
    sounds.instruments.push_back(std::move(instrument));
  }
  return sounds;
}

}  // namespace synth
