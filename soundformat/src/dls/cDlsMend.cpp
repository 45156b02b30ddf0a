#include "sonakit/cDlsMend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "dls/cDlsFixedChunks.h"
#include "dls/cDlsMendSteps.h"
#include "dls/cDlsModel.h"
#include "riff/cRiffTree.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsPtbl.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kColhSize = 4;
constexpr u32 kFmtSize = 16;
constexpr u32 kInshSize = 12;

bool isLetterOrDigit(u8 c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Character `i` of a FourCC, the first in the most significant byte.
u8 characterAt(u32 id, u32 i) { return static_cast<u8>(id >> (24 - 8 * i)); }

// One to four letters or digits, then spaces: what RIFF readers take as an
// id (libinstpatch refuses a whole file for one other id).
bool isRiffId(u32 id) {
  u32 letters = 0;
  while (letters < 4 && isLetterOrDigit(characterAt(id, letters))) ++letters;
  if (letters == 0) return false;
  for (u32 i = letters; i < 4; ++i) {
    if (characterAt(id, i) != ' ') return false;
  }
  return true;
}

// An entry of the wave pool keeps its place here, whatever its type: the
// waves after it would move away from the links of their regions.
// cDlsMend_RemoveUnplayableWaves removes it with its links.
bool keepsItsPlace(const cDlsList* parent) { return parent->type == cID_WVPL; }

u32 removeItemsWithoutRiffId(cDlsList* list) {
  u32 removed = 0;
  for (u32 i = list->chunkCount; i-- > 0;) {
    if (!isRiffId(list->chunks[i]->id) && cDls_RemoveChunk(list, i)) ++removed;
  }
  for (u32 i = list->listCount; i-- > 0;) {
    if (isRiffId(list->lists[i]->type)) {
      removed += removeItemsWithoutRiffId(list->lists[i]);
    } else if (!keepsItsPlace(list) && cDls_RemoveDlsList(list, i)) {
      ++removed;
    }
  }
  return removed;
}

// The collection's own headers and the bytes each takes: readers refuse a
// shorter one.
struct RootHeader {
  u32 id;
  u32 size;
};

constexpr RootHeader kRootHeaders[] = {{cID_COLH, kColhSize}, {cID_VERS, 8}};

bool isShortHeader(const cDlsChunk* chunk) {
  return std::ranges::any_of(kRootHeaders, [chunk](const RootHeader& header) {
    return header.id == chunk->id && !cDlsModel_HasBytes(chunk, header.size);
  });
}

u32 removeShortHeaders(cDlsRoot* root) {
  u32 removed = 0;
  for (u32 i = root->chunkCount; i-- > 0;) {
    if (isShortHeader(root->chunks[i]) && cDls_RemoveChunk(root, i)) ++removed;
  }
  return removed;
}

// The fields of a "fmt " chunk of at least kFmtSize bytes.
constexpr u32 kFmtTag = 0;
constexpr u32 kFmtChannels = 2;
constexpr u32 kFmtRate = 4;
constexpr u32 kFmtAverageBytes = 8;
constexpr u32 kFmtBlockAlign = 12;
constexpr u32 kFmtBits = 14;
constexpr u16 kPcm = 1;
// Readers keep the rate in a signed 32-bit number.
constexpr u32 kHighestRate = 0x7FFFFFFF;

bool isPcm(const cDlsChunk* format) { return cLe_Get16(format->data, kFmtTag) == kPcm; }

struct PcmFields {
  u16 channels;
  u16 bits;
  u16 align;
  u32 rate;
  u32 average;
};

PcmFields pcmFields(const cDlsChunk* format) {
  const u8* data = format->data;
  return {cLe_Get16(data, kFmtChannels), cLe_Get16(data, kFmtBits), cLe_Get16(data, kFmtBlockAlign),
          cLe_Get32(data, kFmtRate), cLe_Get32(data, kFmtAverageBytes)};
}

bool hasUsableSampleSize(u16 bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The bytes of one sample frame: channels times bytes per sample.
u32 frameSize(const PcmFields& fields) {
  return static_cast<u32>(fields.channels) * (fields.bits / 8u);
}

// The rates readers play: libinstpatch refuses a collection holding a wave
// of another.
constexpr u32 kLowestPlayedRate = 100;
constexpr u32 kHighestPlayedRate = 192000;

bool isPlayedRate(u32 rate) { return rate >= kLowestPlayedRate && rate <= kHighestPlayedRate; }

// The rate of a format with a frame size: where its own is one readers
// refuse and the average bytes per second are a whole number of frames at
// a rate they play, the rate is the damaged field and the average tells it.
u32 toldRate(const PcmFields& fields) {
  const u32 frame = frameSize(fields);
  const bool averageTells = frame != 0 && !isPlayedRate(fields.rate) &&
                            fields.average % frame == 0 && isPlayedRate(fields.average / frame);
  return averageTells ? fields.average / frame : fields.rate;
}

uint64_t averageBytes(const PcmFields& fields) {
  return static_cast<uint64_t>(toldRate(fields)) * frameSize(fields);
}

bool hasUsableFields(const PcmFields& fields) {
  if ((fields.channels != 1 && fields.channels != 2) || !hasUsableSampleSize(fields.bits)) {
    return false;
  }
  const u32 rate = toldRate(fields);
  return rate != 0 && rate <= kHighestRate;
}

// A block alignment that disagrees with the channels and sample size can
// be derived from them only when it is the damaged field: the average bytes
// per second agree with the channels and sample size, not with it.
bool hasDerivableAlignment(const PcmFields& fields) {
  return fields.align == frameSize(fields) || fields.average == averageBytes(fields);
}

// A compressed format and the bytes its "fmt " takes at least: the common
// fields, then the size of the extra ones and those its decoder needs.
struct CompressedFormat {
  u16 tag;
  u32 formatSize;
};

constexpr CompressedFormat kCompressedFormats[] = {
    {0x0002, 20},  // ADPCM: the samples per block follow the extra size
    {0x0011, 20},  // IMA ADPCM: the same
    {0xFFFE, 40},  // extensible: the valid bits, channel mask and sub-format
};

constexpr u16 kFloat = 3;
// Every compressed format gives the size of its extra fields after the
// common ones.
constexpr u32 kCompressedFormatSize = 18;

// True when a format that is no PCM is one a real wave can have, so that it
// is left to the check for compressed waves: a tag (0 is none) with channels,
// a rate and a block alignment, and a float format of 32 or 64 bits, or a
// compressed one with the size of its extra fields and those its decoder
// needs. Any other is a damaged header of a wave that cannot be played.
bool isPossibleCompressedFormat(const cDlsChunk* format) {
  const PcmFields fields = pcmFields(format);
  const u16 tag = cLe_Get16(format->data, kFmtTag);
  if (tag == 0 || fields.channels == 0 || fields.rate == 0 || fields.align == 0) return false;
  if (tag == kFloat) return fields.bits == 32 || fields.bits == 64;
  u32 least = kCompressedFormatSize;
  for (const CompressedFormat& compressed : kCompressedFormats) {
    if (compressed.tag == tag) least = compressed.formatSize;
  }
  return format->size >= least;
}

bool isPlayableWave(cDlsList* entry) {
  if (entry->type != cID_WAVE) return false;
  const cDlsChunk* format = cDls_GetChunk(entry, cID_FMT);
  const cDlsChunk* samples = cDls_GetChunk(entry, cID_DATA);
  if (!cDlsModel_HasBytes(format, kFmtSize) || samples == nullptr) return false;
  if (!isPcm(format)) return isPossibleCompressedFormat(format);
  const PcmFields fields = pcmFields(format);
  return hasUsableFields(fields) && hasDerivableAlignment(fields) &&
         samples->size >= frameSize(fields);
}

// Removes the chunks held directly in the pool (a wave whose LIST header
// was damaged reads as one): written before the waves, they would move every
// wave away from the offset the pool table gives it.
u32 removeChunks(cDlsList* pool) {
  u32 removed = 0;
  while (pool->chunkCount != 0 && cDls_RemoveChunk(pool, pool->chunkCount - 1)) ++removed;
  return removed;
}

// The chunks that hold a count of items after a header whose size they
// give first: see cDls_CountedChunks.
const cRiffCountedSize* countedChunk(u32 id) {
  for (const cRiffCountedSize& counted : cDls_CountedChunks) {
    if (counted.id == id) return &counted;
  }
  return nullptr;
}

bool isTooShortForItsFields(const cDlsChunk* chunk) {
  const cRiffCountedSize* counted = countedChunk(chunk->id);
  return counted != nullptr && !cDlsModel_HasBytes(chunk, counted->header);
}

// True when a header of `header` bytes leaves room in the chunk for a whole
// number of items, at least `count` of them.
bool layoutFits(const cDlsChunk* chunk, const cRiffCountedSize& counted, u32 header, u32 count) {
  if (header < counted.header || header > chunk->size) return false;
  const u32 items = chunk->size - header;
  return items % counted.itemSize == 0 && items / counted.itemSize >= count;
}

// The header size of a counted chunk: the one it gives when the chunk's size
// fits it, else the fixed fields' when the size fits them (a damaged header
// size would read every item out of step), else the one it gives when it
// lies within the chunk, else the fixed fields'.
u32 fittingHeader(const cDlsChunk* chunk, const cRiffCountedSize& counted) {
  const u32 header = cLe_Get32(chunk->data, 0);
  const u32 count = cLe_Get32(chunk->data, counted.countOffset);
  if (layoutFits(chunk, counted, header, count)) return header;
  if (layoutFits(chunk, counted, counted.header, count)) return counted.header;
  return header >= counted.header && header <= chunk->size ? header : counted.header;
}

// Sets the header size, the count and the chunk's size of a counted chunk
// that holds its fixed fields so that they agree; true when it changed one.
bool fitToItsCount(cDlsChunk* chunk, const cRiffCountedSize& counted) {
  u8* data = chunk->data;
  bool changed = false;
  const u32 header = fittingHeader(chunk, counted);
  if (header != cLe_Get32(data, 0)) {
    cLe_Put32(data, 0, header);
    changed = true;
  }
  const u32 room = (chunk->size - header) / counted.itemSize;
  u32 count = cLe_Get32(data, counted.countOffset);
  if (count > room) {
    count = room;
    cLe_Put32(data, counted.countOffset, count);
    changed = true;
  }
  // A chunk the reader read at this size though it declared another
  // counts too.
  const u32 size = header + count * counted.itemSize;
  if (size != chunk->size || chunk->sizeWithHeader - uint64_t{8} != size) {
    chunk->size = size;
    chunk->sizeWithHeader = size + 8;
    chunk->padded = 0;
    changed = true;
  }
  return changed;
}

u32 fitCountedChunks(cDlsList* list) {
  u32 changed = 0;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    cDlsChunk* chunk = list->chunks[i];
    const cRiffCountedSize* counted = countedChunk(chunk->id);
    if (counted != nullptr && cDlsModel_HasBytes(chunk, counted->header) &&
        fitToItsCount(chunk, *counted)) {
      ++changed;
    }
  }
  for (u32 i = 0; i < list->listCount; ++i) changed += fitCountedChunks(list->lists[i]);
  return changed;
}

u32 removeShortCountedChunks(cDlsList* list) {
  u32 removed = 0;
  for (u32 i = list->chunkCount; i-- > 0;) {
    if (isTooShortForItsFields(list->chunks[i]) && cDls_RemoveChunk(list, i)) ++removed;
  }
  for (u32 i = 0; i < list->listCount; ++i) removed += removeShortCountedChunks(list->lists[i]);
  return removed;
}

// Removes what an instrument list holds besides instruments.
u32 removeAllButInstruments(cDlsList* instruments) {
  u32 removed = 0;
  while (instruments->chunkCount != 0 &&
         cDls_RemoveChunk(instruments, instruments->chunkCount - 1)) {
    ++removed;
  }
  for (u32 i = instruments->listCount; i-- > 0;) {
    if (instruments->lists[i]->type != cID_INS && cDls_RemoveDlsList(instruments, i)) ++removed;
  }
  return removed;
}

// Sets the rate the average tells (see toldRate), then the fields a PCM
// format derives from its channels, bits and rate; true when one of them
// changed. An average past 32 bits is left as it is.
bool fitFormat(cDlsChunk* format) {
  PcmFields fields = pcmFields(format);
  const u32 rate = toldRate(fields);
  const bool rateTold = rate != fields.rate;
  fields.rate = rate;
  cLe_Put32(format->data, kFmtRate, rate);
  const u16 align = static_cast<u16>(frameSize(fields));
  const uint64_t average = averageBytes(fields);
  const bool averageFits = average <= 0xFFFFFFFFu;
  if (fields.align == align && (!averageFits || fields.average == average)) return rateTold;
  cLe_Put16(format->data, kFmtBlockAlign, align);
  if (averageFits) cLe_Put32(format->data, kFmtAverageBytes, static_cast<u32>(average));
  return true;
}

// The chunks of fixed fields readers take longer, as they are. A longer
// "vers" or "dlid" is refused: it is cut to its fields.
constexpr u32 kTakenLonger[] = {cID_COLH};

// The entry of a chunk that holds at least its fixed fields, if it has one.
const cRiffFixedSize* fixedChunk(const cDlsChunk* chunk) {
  for (const cRiffFixedSize& fixed : cDls_FixedChunks) {
    if (fixed.id == chunk->id && cDlsModel_HasBytes(chunk, fixed.size)) return &fixed;
  }
  return nullptr;
}

// The size a chunk holding its fixed fields takes: with the optional ones
// when it holds them all, else without any; a longer one readers take
// keeps its size.
u32 fittedSize(const cRiffFixedSize& fixed, u32 size) {
  if (std::ranges::count(kTakenLonger, fixed.id) != 0) return size;
  return size >= fixed.longest ? fixed.longest : fixed.size;
}

// Fits the chunks of fixed fields to their size, counting those fitted and
// those the reader read at it though they declared another (see
// cRiffOverrun::IsDamage).
u32 fitFixedChunks(cDlsList* list) {
  u32 changed = 0;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    cDlsChunk* chunk = list->chunks[i];
    const cRiffFixedSize* fixed = fixedChunk(chunk);
    if (fixed == nullptr || (fittedSize(*fixed, chunk->size) == chunk->size &&
                             chunk->sizeWithHeader - uint64_t{8} == chunk->size)) {
      continue;
    }
    chunk->size = fittedSize(*fixed, chunk->size);
    chunk->sizeWithHeader = chunk->size + 8;
    chunk->padded = 0;
    ++changed;
  }
  for (u32 i = 0; i < list->listCount; ++i) changed += fitFixedChunks(list->lists[i]);
  return changed;
}

void tell(cDlsMendNotice notice, void* context, cDlsList* item, u32 position) {
  if (notice != nullptr) notice(context, item, position);
}

bool hasHeader(cDlsList* instrument) {
  return cDlsModel_HasBytes(cDls_GetChunk(instrument, cID_INSH), kInshSize);
}

// Removes the instruments of one list without a whole header.
u32 removeHeaderlessInstruments(cDlsList* instruments, cDlsMendNotice notice, void* context) {
  u32 removed = 0;
  u32 position = 0;
  for (u32 i = 0; i < instruments->listCount;) {
    cDlsList* item = instruments->lists[i];
    if (item->type != cID_INS || hasHeader(item)) {
      position += item->type == cID_INS ? 1 : 0;
      ++i;
      continue;
    }
    tell(notice, context, item, position++);
    if (cDls_RemoveDlsList(instruments, i)) {
      ++removed;
    } else {
      ++i;
    }
  }
  return removed;
}

// The fields of a loop, one of the counted items of a "wsmp": its start and
// length in sample frames.
constexpr u32 kLoopStart = 8;
constexpr u32 kLoopLength = 12;

// Brings the loops of a "wsmp" inside `frames` sample frames, as players
// take them: a loop that starts past the last frame goes, one that ends past
// it ends there. A loop inside them, of length 0 too, stays as it is, and so
// does the count of loops where none goes. True when the chunk changed.
bool fitLoops(cDlsChunk* wsmp, u32 frames) {
  const cRiffCountedSize& loops = *countedChunk(cID_WSMP);
  if (!cDlsModel_HasBytes(wsmp, loops.header)) return false;
  u8* data = wsmp->data;
  const u32 header = cLe_Get32(data, 0);
  if (header < loops.header || header > wsmp->size) return false;
  const u32 room = (wsmp->size - header) / loops.itemSize;
  const u32 count = std::min(cLe_Get32(data, loops.countOffset), room);
  bool shortened = false;
  u32 kept = 0;
  for (u32 n = 0; n < count; ++n) {
    u8* loop = data + header + n * loops.itemSize;
    const u32 start = cLe_Get32(loop, kLoopStart);
    if (start >= frames) continue;
    if (cLe_Get32(loop, kLoopLength) > frames - start) {
      cLe_Put32(loop, kLoopLength, frames - start);
      shortened = true;
    }
    if (kept != n) std::memmove(data + header + kept * loops.itemSize, loop, loops.itemSize);
    ++kept;
  }
  if (kept == count) return shortened;
  cLe_Put32(data, loops.countOffset, kept);
  wsmp->size = header + kept * loops.itemSize;
  wsmp->sizeWithHeader = wsmp->size + 8;
  wsmp->padded = 0;
  return true;
}

// What keeping the whole frames of a wave's samples did to them.
enum class SampleFit { Whole, Mended, Cut };

// Cuts the samples to whole frames of `frame` bytes and their size with
// header to their size + 8.
SampleFit fitSamples(cDlsChunk* samples, u32 frame) {
  const u32 declared = samples->sizeWithHeader >= 8 ? samples->sizeWithHeader - 8 : 0;
  const u32 whole = samples->size - samples->size % frame;
  if (whole == samples->size && declared == samples->size) return SampleFit::Whole;
  samples->size = whole;
  samples->sizeWithHeader = whole + 8;
  samples->padded = 0;
  return whole < declared ? SampleFit::Cut : SampleFit::Mended;
}

// Brings inside `frames` the loops of the wave at `position` and of every
// region that plays it.
void fitLoopsOfWave(cDlsRoot* root, cDlsList* wave, u32 position, u32 frames) {
  fitLoops(cDls_GetChunk(wave, cID_WSMP), frames);
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    if (cDlsRgn_GetWaveIndex(region, &link) && link == position) {
      fitLoops(cDls_GetChunk(region, cID_WSMP), frames);
    }
  });
}

// The chunks an owner holds once: readers take the first and pass over, or
// refuse, the others.
constexpr u32 kSingleChunks[] = {cID_COLH, cID_VERS, cID_PTBL, cID_DLID, cID_INSH,
                                 cID_RGNH, cID_WLNK, cID_WSMP, cID_FMT,  cID_DATA};

bool standsOnce(u32 id) { return std::ranges::count(kSingleChunks, id) != 0; }

// True when the chunk is an instrument header that counts as many regions
// as the instrument's region list holds.
bool countsTheRegions(cDlsList* instrument, const cDlsChunk* chunk) {
  const cDlsList* regions = cDls_GetList(instrument, cID_LRGN);
  return chunk->id == cID_INSH && regions != nullptr && cDlsModel_HasBytes(chunk, kInshSize) &&
         cLe_Get32(chunk->data, 0) == regions->listCount;
}

// The bank and program words of an instrument header, after its region
// count.
constexpr u32 kInshBank = 4;
constexpr u32 kInshProgram = 8;

bool isWholeHeader(const cDlsChunk* chunk) {
  return chunk->id == cID_INSH && cDlsModel_HasBytes(chunk, kInshSize);
}

// The bank and program a whole instrument header names, in one number.
uint64_t localeOf(const cDlsChunk* header) {
  return uint64_t{cLe_Get32(header->data, kInshBank)} << 32 | cLe_Get32(header->data, kInshProgram);
}

// An item found by a key (the hash of a list's bytes, or the bank and
// program a header names), and the instrument or region that holds it.
struct OwnedItem {
  uint64_t key;
  const cDlsList* list;  // the list keyed, where the key is a list's
  const cDlsList* owner;
};

// Owned items in the order of their keys; `items` is NULL, with `count` 0,
// when memory runs out.
struct OwnedItems {
  OwnedItem* items = nullptr;
  u32 count = 0;
};

// Room for `room` items, filled by fill(add) where add(key, list, owner)
// adds one, then put in the order of their keys.
template <typename Fill>
OwnedItems ownedItemsOf(u32 room, Fill fill) {
  OwnedItems owned;
  owned.items = static_cast<OwnedItem*>(cMem_Alloc(sizeof(OwnedItem) * (size_t{room} + 1)));
  if (owned.items == nullptr) return owned;
  fill([&owned](uint64_t key, const cDlsList* list, const cDlsList* owner) {
    owned.items[owned.count++] = {key, list, owner};
  });
  std::sort(owned.items, owned.items + owned.count,
            [](const OwnedItem& a, const OwnedItem& b) { return a.key < b.key; });
  return owned;
}

// True when an item of the key that an owner other than `owner` holds
// matches (see `matches`).
template <typename Matches>
bool anotherOwnerHolds(const OwnedItems& owned, uint64_t key, const cDlsList* owner,
                       Matches matches) {
  const OwnedItem* item =
      std::lower_bound(owned.items, owned.items + owned.count, key,
                       [](const OwnedItem& entry, uint64_t value) { return entry.key < value; });
  for (; item != owned.items + owned.count && item->key == key; ++item) {
    if (item->owner != owner && matches(*item)) return true;
  }
  return false;
}

template <typename Visit>
void eachWholeHeader(const cDlsList* instruments, Visit visit) {
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    const cDlsList* instrument = instruments->lists[i];
    if (instrument->type != cID_INS) continue;
    for (u32 c = 0; c < instrument->chunkCount; ++c) {
      if (isWholeHeader(instrument->chunks[c])) visit(instrument, instrument->chunks[c]);
    }
  }
}

// The banks and programs the whole headers of the instruments name, each
// owned by its instrument.
OwnedItems heldLocalesOf(const cDlsList* instruments) {
  u32 room = 0;
  eachWholeHeader(instruments, [&](const cDlsList*, const cDlsChunk*) { ++room; });
  return ownedItemsOf(room, [instruments](auto add) {
    eachWholeHeader(instruments, [&](const cDlsList* instrument, const cDlsChunk* header) {
      add(localeOf(header), nullptr, instrument);
    });
  });
}

// True when an instrument other than `owner` holds a whole header naming
// the bank and program the whole header `header` names: no two instruments
// of a collection share them, and a header copied from another instrument
// names that one's.
bool namesAnothersLocale(const OwnedItems& held, const cDlsList* owner, const cDlsChunk* header) {
  return anotherOwnerHolds(held, localeOf(header), owner, [](const OwnedItem&) { return true; });
}

// How well a copy of a chunk that stands once fits the list holding it, by
// weight. An instrument header: a whole one, then one naming a bank and
// program no other instrument's header names, then one counting the
// regions the instrument holds. Every other chunk fits as well as its
// copies.
u32 fitOfCopy(cDlsList* list, const cDlsChunk* chunk, const OwnedItems& held) {
  if (!isWholeHeader(chunk)) return 0;
  const bool ownLocale = !namesAnothersLocale(held, list, chunk);
  return 1 + (ownLocale ? 4 : 0) + (countsTheRegions(list, chunk) ? 2 : 0);
}

// The index of the chunk of the id that the list keeps of those it holds:
// the one that fits it best (see fitOfCopy), the first of those that fit
// equally.
u32 keptCopy(cDlsList* list, u32 id, const OwnedItems& held) {
  u32 kept = list->chunkCount;
  u32 best = 0;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    if (list->chunks[i]->id != id) continue;
    const u32 fit = fitOfCopy(list, list->chunks[i], held);
    if (kept == list->chunkCount || fit > best) {
      kept = i;
      best = fit;
    }
  }
  return kept;
}

// Removes the chunks of the list itself of an id an owner holds once but
// the one kept (see keptCopy).
u32 removeOwnLaterCopies(cDlsList* list, const OwnedItems& held) {
  u32 removed = 0;
  for (u32 i = list->chunkCount; i-- > 0;) {
    const u32 id = list->chunks[i]->id;
    if (standsOnce(id) && keptCopy(list, id, held) != i && cDls_RemoveChunk(list, i)) {
      ++removed;
    }
  }
  return removed;
}

// True when a format is one a real wave has: a playable PCM format or a
// whole compressed one.
bool isRealFormat(const cDlsChunk* format) {
  if (!cDlsModel_HasBytes(format, kFmtSize)) return false;
  if (!isPcm(format)) return isPossibleCompressedFormat(format);
  const PcmFields fields = pcmFields(format);
  return hasUsableFields(fields) && hasDerivableAlignment(fields);
}

// True when every loop of a "wsmp" lies within `frames` sample frames; a
// "wsmp" whose loops cannot be read holds none.
bool holdsLoops(const cDlsChunk* wsmp, u32 frames) {
  const cRiffCountedSize& loops = *countedChunk(cID_WSMP);
  if (!cDlsModel_HasBytes(wsmp, loops.header)) return true;
  const u8* data = wsmp->data;
  const u32 header = cLe_Get32(data, 0);
  if (header < loops.header || header > wsmp->size) return true;
  const u32 room = (wsmp->size - header) / loops.itemSize;
  const u32 count = std::min(cLe_Get32(data, loops.countOffset), room);
  for (u32 n = 0; n < count; ++n) {
    const u8* loop = data + header + n * loops.itemSize;
    if (uint64_t{cLe_Get32(loop, kLoopStart)} + cLe_Get32(loop, kLoopLength) > frames) {
      return false;
    }
  }
  return true;
}

// How well a format and samples fit the wave they stand in, by weight: a
// format a real wave has, then samples of whole blocks of it, then samples
// that hold the loops of the wave's "wsmp" (the frames of a compressed
// format are not known: its loops are taken as held).
u32 fitOf(const cDlsChunk* format, const cDlsChunk* samples, const cDlsChunk* wsmp) {
  if (!isRealFormat(format)) return 0;
  const bool pcm = isPcm(format);
  const u32 block = pcm ? frameSize(pcmFields(format)) : cLe_Get16(format->data, kFmtBlockAlign);
  const bool whole = samples->size >= block && samples->size % block == 0;
  const bool loops = !pcm || holdsLoops(wsmp, samples->size / block);
  return 4 + (whole ? 2 : 0) + (loops ? 1 : 0);
}

// The sample frames of a wave of the pool whose PCM format tells them;
// false for a compressed one or a list that is no playable wave.
bool framesOf(cDlsList* wave, u32* frames) {
  if (!isPlayableWave(wave)) return false;
  const cDlsChunk* format = cDls_GetChunk(wave, cID_FMT);
  if (!isPcm(format)) return false;
  *frames = cDls_GetChunk(wave, cID_DATA)->size / frameSize(pcmFields(format));
  return true;
}

u32 countChunks(const cDlsList* list, u32 id) {
  return static_cast<u32>(std::count_if(list->chunks, list->chunks + list->chunkCount,
                                        [id](const cDlsChunk* chunk) { return chunk->id == id; }));
}

// Removes every "fmt " and "data" of a wave but the pair that fits it best,
// the first of those that fit equally; only where it holds one of them
// twice and both of them.
u32 keepFittingSamples(cDlsList* wave) {
  const u32 formats = countChunks(wave, cID_FMT);
  const u32 samples = countChunks(wave, cID_DATA);
  if (formats == 0 || samples == 0 || (formats == 1 && samples == 1)) return 0;
  const cDlsChunk* wsmp = cDls_GetChunk(wave, cID_WSMP);
  const cDlsChunk* keptFormat = nullptr;
  const cDlsChunk* keptSamples = nullptr;
  u32 best = 0;
  for (u32 f = 0; f < wave->chunkCount; ++f) {
    for (u32 d = 0; wave->chunks[f]->id == cID_FMT && d < wave->chunkCount; ++d) {
      if (wave->chunks[d]->id != cID_DATA) continue;
      const u32 fit = fitOf(wave->chunks[f], wave->chunks[d], wsmp);
      if (keptFormat == nullptr || fit > best) {
        keptFormat = wave->chunks[f];
        keptSamples = wave->chunks[d];
        best = fit;
      }
    }
  }
  u32 removed = 0;
  for (u32 i = wave->chunkCount; i-- > 0;) {
    const cDlsChunk* chunk = wave->chunks[i];
    const bool other = (chunk->id == cID_FMT && chunk != keptFormat) ||
                       (chunk->id == cID_DATA && chunk != keptSamples);
    if (other && cDls_RemoveChunk(wave, i)) ++removed;
  }
  return removed;
}

// The chunks a region holds once that tell what it plays: its ranges, its
// wave link, and its tuning and loops.
constexpr u32 kRegionSingles[] = {cID_RGNH, cID_WLNK, cID_WSMP};

bool sameBytes(const cDlsChunk* a, const cDlsChunk* b) {
  return a->size == b->size && (a->size == 0 || std::memcmp(a->data, b->data, a->size) == 0);
}

// What the chunks of a list that `matches` picks come to past the first of
// them: none (Alone), copies of it only (Alike), or one whose bytes differ
// (Differing).
enum class LaterCopies : u8 { Alone, Alike, Differing };

template <typename Matches>
LaterCopies laterCopiesOf(const cDlsList* list, Matches matches) {
  const cDlsChunk* first = nullptr;
  LaterCopies found = LaterCopies::Alone;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    const cDlsChunk* chunk = list->chunks[i];
    if (!matches(chunk)) continue;
    if (first == nullptr) {
      first = chunk;
    } else if (!sameBytes(first, chunk)) {
      return LaterCopies::Differing;
    } else {
      found = LaterCopies::Alike;
    }
  }
  return found;
}

// Removes the chunks of the list that `matches` picks but the first `kept`
// of them; gives the number removed.
template <typename Matches>
u32 removeChunksPast(cDlsList* list, u32 kept, Matches matches) {
  u32 removed = 0;
  u32 seen = 0;
  for (u32 i = 0; i < list->chunkCount;) {
    if (matches(list->chunks[i]) && seen++ >= kept && cDls_RemoveChunk(list, i)) {
      ++removed;
    } else {
      ++i;
    }
  }
  return removed;
}

auto withId(u32 id) {
  return [id](const cDlsChunk* chunk) { return chunk->id == id; };
}

// Where later copies are removed, and who is told of the waves that held
// one.
struct CopyRemoval {
  const OwnedItems& locales;
  const cDlsList* pool;
  cDlsMendNotice notice;
  void* context;
};

u32 removeLaterCopies(cDlsList* list, const CopyRemoval& removal);

// Removes the copies a wave of the pool holds, telling of it when it held
// one itself.
u32 removeCopiesOfWave(cDlsList* wave, u32 position, const CopyRemoval& removal) {
  const u32 own = (wave->type == cID_WAVE ? keepFittingSamples(wave) : 0) +
                  removeOwnLaterCopies(wave, removal.locales);
  if (own != 0) tell(removal.notice, removal.context, wave, position);
  u32 removed = own;
  for (u32 i = 0; i < wave->listCount; ++i) removed += removeLaterCopies(wave->lists[i], removal);
  return removed;
}

u32 removeLaterCopies(cDlsList* list, const CopyRemoval& removal) {
  u32 removed = removeOwnLaterCopies(list, removal.locales);
  for (u32 i = 0; i < list->listCount; ++i) {
    removed += list == removal.pool ? removeCopiesOfWave(list->lists[i], i, removal)
                                    : removeLaterCopies(list->lists[i], removal);
  }
  return removed;
}

// Counts the lists read with a size (built ones have none) other than
// their items took, at every depth below `list`.
u32 countListsSizedOtherwise(const cDlsList* list) {
  u32 count = 0;
  for (u32 i = 0; i < list->listCount; ++i) {
    const cDlsList* sublist = list->lists[i];
    if (sublist->size != 0 && sublist->size - uint64_t{8} != cDlsTree_BytesHeld(sublist)) ++count;
    count += countListsSizedOtherwise(sublist);
  }
  return count;
}

u32 removeEmptyInfoLists(cDlsList* list) {
  u32 removed = 0;
  for (u32 i = list->listCount; i-- > 0;) {
    cDlsList* sublist = list->lists[i];
    removed += removeEmptyInfoLists(sublist);
    if (sublist->type == cID_INFO && sublist->chunkCount == 0 && sublist->listCount == 0 &&
        cDls_RemoveDlsList(list, i)) {
      ++removed;
    }
  }
  return removed;
}

// True when a list holds a chunk a region holds: its header or wave link.
bool holdsRegionChunks(cDlsList* list) {
  return cDls_GetChunk(list, cID_RGNH) != nullptr || cDls_GetChunk(list, cID_WLNK) != nullptr;
}

// True when a list is a region, or holds a region's chunks under a damaged
// type: it is read as a region.
bool isHeldRegion(cDlsList* list) { return cDlsModel_IsRegion(list) || holdsRegionChunks(list); }

bool holdsLevel2Articulation(cDlsList* list) {
  return cDls_GetDlsList(list, cID_LAR2) != nullptr || cDls_GetChunk(list, cID_ART2) != nullptr;
}

// The region type a list holding a region's chunks is given: "rgn2" when it
// holds a level 2 articulation or the other regions of its list are "rgn2".
u32 regionTypeOf(cDlsList* list, const cDlsList* regions) {
  if (holdsLevel2Articulation(list)) return cID_RGN2;
  for (u32 r = 0; r < regions->listCount; ++r) {
    if (regions->lists[r]->type == cID_RGN2) return cID_RGN2;
  }
  return cID_RGN;
}

// The first region list of each instrument of the collection, in order.
template <typename Visit>
void eachRegionList(cDlsRoot* root, Visit visit) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    if (instrument->type != cID_INS) continue;
    if (cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN)) visit(instrument, regions);
  }
}

u32 retypeRegions(cDlsList* regions) {
  u32 retyped = 0;
  for (u32 r = 0; r < regions->listCount; ++r) {
    cDlsList* list = regions->lists[r];
    if (cDlsModel_IsRegion(list) || !holdsRegionChunks(list)) continue;
    list->type = regionTypeOf(list, regions);
    ++retyped;
  }
  return retyped;
}

// Removes what a region list holds besides regions.
u32 removeAllButRegions(cDlsList* regions) {
  u32 removed = 0;
  while (regions->chunkCount != 0 && cDls_RemoveChunk(regions, regions->chunkCount - 1)) ++removed;
  for (u32 r = regions->listCount; r-- > 0;) {
    if (!cDlsModel_IsRegion(regions->lists[r]) && cDls_RemoveDlsList(regions, r)) ++removed;
  }
  return removed;
}

// The fields of a region header: the key and velocity ranges, each a low
// and a high 16-bit value.
constexpr u32 kRgnhRanges = 8;
constexpr u16 kHighestMidiValue = 127;

// Brings the range at `offset` of a region header inside 0..127, low not
// above high; true when it changed.
bool fitRange(u8* data, u32 offset) {
  const u16 low = std::min(cLe_Get16(data, offset), kHighestMidiValue);
  const u16 high = std::min(cLe_Get16(data, offset + 2), kHighestMidiValue);
  const u16 fittedLow = std::min(low, high);
  const u16 fittedHigh = std::max(low, high);
  if (fittedLow == cLe_Get16(data, offset) && fittedHigh == cLe_Get16(data, offset + 2)) {
    return false;
  }
  cLe_Put16(data, offset, fittedLow);
  cLe_Put16(data, offset + 2, fittedHigh);
  return true;
}

bool fitRanges(cDlsList* region) {
  cDlsChunk* header = cDls_GetChunk(region, cID_RGNH);
  if (!cDlsModel_HasBytes(header, kRgnhRanges)) return false;
  const bool keys = fitRange(header->data, 0);
  const bool velocities = fitRange(header->data, 4);
  return keys || velocities;
}

// Why a region has no wave to play, if it has none.
enum class RegionLoss { None, WaveLost, Damaged };

// A region is damaged when its own header or wave link could not be read,
// or its link names a wave past every wave the collection may hold; it lost
// its wave when the link names one the pool does not hold.
RegionLoss lossOf(cDlsList* region, u32 heldWaves, u32 announcedWaves) {
  u32 wave = 0;
  if (!cDlsRgn_GetWaveIndex(region, &wave) || !cDlsRgn_GetRangeKey(region, nullptr, nullptr)) {
    return RegionLoss::Damaged;
  }
  if (wave < heldWaves) return RegionLoss::None;
  if (wave == cDLSMEND_NO_WAVE || wave < announcedWaves) return RegionLoss::WaveLost;
  return RegionLoss::Damaged;
}

// Removes the regions of one region list that have no wave to play, telling
// of each, in order, by its position as read; gives the number removed.
u32 removeRegionsWithoutWave(cDlsList* instrument, cDlsList* regions, u32 heldWaves,
                             u32 announcedWaves, cDlsMendRegionNotice notice, void* context) {
  u32 removed = 0;
  for (u32 r = 0; r < regions->listCount;) {
    const RegionLoss loss = lossOf(regions->lists[r], heldWaves, announcedWaves);
    if (loss == RegionLoss::None || !cDls_RemoveDlsList(regions, r)) {
      ++r;
      continue;
    }
    if (notice != nullptr) {
      notice(context, instrument, r + removed,
             loss == RegionLoss::Damaged ? cDLSMEND_REGION_DAMAGED : cDLSMEND_REGION_WAVE_LOST);
    }
    ++removed;
  }
  if (removed != 0) cDlsIns_SetRegionCount(instrument, regions->listCount);
  return removed;
}

// True when the root list at `index` is a "lins" or "wvpl" after the
// collection's own one.
bool isLaterCollectionList(cDlsRoot* root, u32 index) {
  const cDlsList* list = root->lists[index];
  return (list->type == cID_LINS && list != cDls_GetCollectionInstruments(root)) ||
         (list->type == cID_WVPL && list != cDls_GetCollectionPool(root));
}

// A list of the collection that a damaged type can hide, and the type of
// the items that tell it.
struct CollectionList {
  u32 type;
  u32 itemType;
};

constexpr CollectionList kCollectionLists[] = {{cID_LINS, cID_INS}, {cID_WVPL, cID_WAVE}};

// True when a list of the root holds an item of the type and its own type is
// none that a collection holds there.
bool holdsUnderADamagedType(const cDlsList* list, u32 itemType) {
  if (list->type == cID_LINS || list->type == cID_WVPL || list->type == cID_INFO) return false;
  return std::any_of(list->lists, list->lists + list->listCount,
                     [itemType](const cDlsList* item) { return item->type == itemType; });
}

bool isArticulation(const cDlsChunk* chunk) {
  return chunk->id == cID_ART1 || chunk->id == cID_ART2;
}

// An articulation list ("lart", "lar2") holds one articulation: later
// copies of it go; where one differs nothing tells which is the owner's,
// and the list goes, the owner playing without articulation.
u32 keepOneArticulation(cDlsList* owner) {
  u32 removed = 0;
  for (u32 i = owner->listCount; i-- > 0;) {
    cDlsList* list = owner->lists[i];
    if (list->type != cID_LART && list->type != cID_LAR2) continue;
    switch (laterCopiesOf(list, isArticulation)) {
      case LaterCopies::Alone:
        break;
      case LaterCopies::Alike:
        removed += removeChunksPast(list, 1, isArticulation);
        break;
      case LaterCopies::Differing:
        if (cDls_RemoveDlsList(owner, i)) ++removed;
        break;
    }
  }
  return removed;
}

// True when two lists hold the same items, byte for byte, in order.
bool sameList(const cDlsList* a, const cDlsList* b) {
  if (a->type != b->type || a->chunkCount != b->chunkCount || a->listCount != b->listCount) {
    return false;
  }
  for (u32 i = 0; i < a->chunkCount; ++i) {
    if (a->chunks[i]->id != b->chunks[i]->id || !sameBytes(a->chunks[i], b->chunks[i])) {
      return false;
    }
  }
  for (u32 i = 0; i < a->listCount; ++i) {
    if (!sameList(a->lists[i], b->lists[i])) return false;
  }
  return true;
}

// How many more regions an instrument's region list holds than its header
// counts: 0 where it holds no more, or nothing counts them.
u32 regionsPastTheCount(cDlsList* instrument) {
  u32 announced = 0;
  if (!cDlsIns_GetRegionCount(instrument, &announced)) return 0;
  const u32 held = cDlsMend_CountRegionsHeld(instrument);
  return held > announced ? held - announced : 0;
}

// A hash of a list's type and items, bytes included (FNV-1a, 64 bits).
uint64_t hashOf(const cDlsList* list) {
  uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](const u8* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  const auto addWord = [&add](u32 word) { add(reinterpret_cast<const u8*>(&word), sizeof word); };
  addWord(list->type);
  for (u32 i = 0; i < list->chunkCount; ++i) {
    addWord(list->chunks[i]->id);
    addWord(list->chunks[i]->size);
    if (list->chunks[i]->size != 0) add(list->chunks[i]->data, list->chunks[i]->size);
  }
  for (u32 i = 0; i < list->listCount; ++i) {
    const uint64_t held = hashOf(list->lists[i]);
    add(reinterpret_cast<const u8*>(&held), sizeof held);
  }
  return hash;
}

// The regions of the instruments whose region list holds no more than their
// header counts: those they hold as their own.
OwnedItems ownRegionsOf(cDlsRoot* root) {
  u32 room = 0;
  eachRegionList(root, [&](cDlsList*, cDlsList* regions) { room += regions->listCount; });
  return ownedItemsOf(room, [root](auto add) {
    eachRegionList(root, [&](cDlsList* instrument, cDlsList* regions) {
      if (regionsPastTheCount(instrument) != 0) return;
      for (u32 r = 0; r < regions->listCount; ++r) {
        add(hashOf(regions->lists[r]), regions->lists[r], instrument);
      }
    });
  });
}

// True when `list`, of the item `owner`, is alike byte for byte to a list
// another item holds as its own.
bool copiesAnothers(const OwnedItems& own, const cDlsList* owner, const cDlsList* list) {
  return anotherOwnerHolds(own, hashOf(list), owner,
                           [list](const OwnedItem& item) { return sameList(list, item.list); });
}

// Removes from an instrument's region list the regions that copy another
// instrument's own (see copiesAnothers) where they are exactly as
// many as the list holds past its header's count: those are the ones put
// there. Where they are more or fewer, nothing tells which ones they are,
// and none goes. Gives the number removed.
u32 removeCopiesOfOthersRegions(const OwnedItems& own, cDlsList* instrument, cDlsList* regions) {
  const u32 extra = regionsPastTheCount(instrument);
  if (extra == 0) return 0;
  const auto copies = [&](const cDlsList* region) {
    return copiesAnothers(own, instrument, region);
  };
  if (static_cast<u32>(
          std::count_if(regions->lists, regions->lists + regions->listCount, copies)) != extra) {
    return 0;
  }
  u32 removed = 0;
  for (u32 r = regions->listCount; r-- > 0;) {
    if (copies(regions->lists[r]) && cDls_RemoveDlsList(regions, r)) ++removed;
  }
  return removed;
}

// The lists an instrument or a region holds once: an instrument's regions,
// and the articulations of each level and the texts of both.
struct SingleList {
  u32 owner;
  u32 type;
};

constexpr SingleList kSingleLists[] = {
    {cID_INS, cID_LRGN},  {cID_INS, cID_LART},  {cID_INS, cID_LAR2}, {cID_INS, cID_INFO},
    {cID_RGN, cID_LART},  {cID_RGN, cID_LAR2},  {cID_RGN, cID_INFO}, {cID_RGN2, cID_LART},
    {cID_RGN2, cID_LAR2}, {cID_RGN2, cID_INFO},
};

u32 countLists(const cDlsList* list, u32 type) {
  return static_cast<u32>(
      std::count_if(list->lists, list->lists + list->listCount,
                    [type](const cDlsList* item) { return item->type == type; }));
}

// The items whose single lists are kept: the collection's instruments, and
// the regions of the region list each keeps.
enum class Owners : u8 { Instruments, InstrumentsAndRegions };

template <typename Visit>
void eachOwner(cDlsRoot* root, Owners owners, Visit visit) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    if (instruments->lists[i]->type == cID_INS) visit(instruments->lists[i]);
  }
  if (owners == Owners::InstrumentsAndRegions) cDlsModel_EachRegion(root, visit);
}

// The single lists each of the owners holds alone of their type: their own.
OwnedItems loneListsOf(cDlsRoot* root, Owners owners) {
  u32 room = 0;
  eachOwner(root, owners, [&room](cDlsList* owner) { room += owner->listCount; });
  return ownedItemsOf(room, [&](auto add) {
    eachOwner(root, owners, [&add](cDlsList* owner) {
      for (const SingleList& single : kSingleLists) {
        if (single.owner == owner->type && countLists(owner, single.type) == 1) {
          const cDlsList* lone = cDls_GetDlsList(owner, single.type);
          add(hashOf(lone), lone, owner);
        }
      }
    });
  });
}

// How surely a list of a type its owner holds once is the owner's own, by
// weight: a list alike byte for byte to one another item holds as its own
// is a copy of that one put in; then a region list that holds as many
// regions as its instrument's header counts.
u32 ownershipOf(const OwnedItems& own, cDlsList* owner, const cDlsList* list) {
  u32 announced = 0;
  const bool counted = list->type == cID_LRGN && cDlsIns_GetRegionCount(owner, &announced) &&
                       announced == list->listCount;
  return (copiesAnothers(own, owner, list) ? 0 : 2) + (counted ? 1 : 0);
}

// Removes the lists of each type the owner holds once but its own: the one
// that weighs most (see ownershipOf), the first of those that weigh as
// much. Gives the number removed.
u32 keepOwnSingleLists(const OwnedItems& own, cDlsList* owner) {
  u32 removed = 0;
  for (const SingleList& single : kSingleLists) {
    if (single.owner != owner->type || countLists(owner, single.type) < 2) continue;
    const cDlsList* kept = nullptr;
    u32 best = 0;
    for (u32 i = 0; i < owner->listCount; ++i) {
      const cDlsList* list = owner->lists[i];
      if (list->type != single.type) continue;
      const u32 weight = ownershipOf(own, owner, list);
      if (kept == nullptr || weight > best) {
        kept = list;
        best = weight;
      }
    }
    for (u32 i = owner->listCount; i-- > 0;) {
      const cDlsList* list = owner->lists[i];
      if (list->type == single.type && list != kept && cDls_RemoveDlsList(owner, i)) ++removed;
    }
  }
  return removed;
}

// True when the list holds nothing: the place of a pool table entry the
// reader gave no wave.
bool isEmptyList(const cDlsList* list) { return list->chunkCount == 0 && list->listCount == 0; }

// The highest wave link of the collection's regions, or none.
std::optional<u32> highestLink(cDlsRoot* root) {
  std::optional<u32> highest;
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    if (cDlsRgn_GetWaveIndex(region, &link)) highest = std::max(highest.value_or(0), link);
  });
  return highest;
}

// True when the link to the entry just past the pool's `entries` is the
// one link past them, and the waves no entry took are one, after an entry
// that kept its wave: the one entry left with the one wave left.
bool oneEntryLeftPast(cDlsRoot* root, const cDlsList* pool, u32 entries) {
  const bool lastKept = entries == 0 || !isEmptyList(pool->lists[entries - 1]);
  return lastKept && pool->listCount == entries + 1 && highestLink(root) == entries;
}

}  // namespace

u32 cDlsMendSteps_KeepOneOfEachSingleList(cDlsRoot* root) {
  u32 removed = 0;
  // The instruments keep theirs first: the regions are those of the region
  // list each keeps. A list removed is none that its pass's owners hold
  // alone of its type, nor within one: the lists the index holds stay.
  for (const Owners owners : {Owners::Instruments, Owners::InstrumentsAndRegions}) {
    const OwnedItems own = loneListsOf(root, owners);
    eachOwner(root, owners, [&](cDlsList* owner) { removed += keepOwnSingleLists(own, owner); });
    cMem_Free(own.items);
  }
  return removed;
}

u32 cDlsMendSteps_RemoveRegionsCopiedFromAnother(cDlsRoot* root) {
  // Only instruments past their count lose regions: the regions held as
  // their own stay, and so do their places in the index.
  const OwnedItems own = ownRegionsOf(root);
  u32 removed = 0;
  eachRegionList(root, [&](cDlsList* instrument, cDlsList* regions) {
    removed += removeCopiesOfOthersRegions(own, instrument, regions);
  });
  cMem_Free(own.items);
  return removed;
}

u32 cDlsMendSteps_FitLoops(cDlsRoot* root) {
  cDlsList* pool = cDls_GetCollectionPool(root);
  if (pool == nullptr) return 0;
  u32 changed = 0;
  u32 frames = 0;
  for (u32 w = 0; w < pool->listCount; ++w) {
    cDlsList* wave = pool->lists[w];
    if (framesOf(wave, &frames) && fitLoops(cDls_GetChunk(wave, cID_WSMP), frames)) ++changed;
  }
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    if (cDlsRgn_GetWaveIndex(region, &link) && link < pool->listCount &&
        framesOf(pool->lists[link], &frames) && fitLoops(cDls_GetChunk(region, cID_WSMP), frames)) {
      ++changed;
    }
  });
  return changed;
}

void cDlsMendSteps_UnlinkRegionsOfTwoReadings(cDlsRoot* root) {
  cDlsModel_EachRegion(root, [](cDlsList* region) {
    bool twoReadings = false;
    for (const u32 id : kRegionSingles) {
      if (laterCopiesOf(region, withId(id)) != LaterCopies::Differing) continue;
      removeChunksPast(region, 0, withId(id));
      twoReadings = true;
    }
    if (twoReadings) removeChunksPast(region, 0, withId(cID_WLNK));
  });
}

void cDlsMendSteps_UnlinkPastTheEntries(cDlsRoot* root) {
  const cDlsList* pool = cDls_GetCollectionPool(root);
  u32 counted = 0;
  if (pool == nullptr || !cDlsPtbl_GetCue(cDls_GetChunk(root, cID_PTBL), &counted)) return;
  const bool readAtTable = root->poolReadAtTable != 0;
  // A pool too short to hold the entries its table counts was read at
  // fewer: the count still tells.
  const u32 entries = readAtTable ? std::max(root->poolEntriesRead, counted) : counted;
  const u32 given = std::min(entries, pool->listCount);
  const bool anEntryWithoutWave = std::any_of(pool->lists, pool->lists + given, isEmptyList);
  const bool told = !anEntryWithoutWave && (!readAtTable || oneEntryLeftPast(root, pool, given));
  if (told) return;
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    if (cDlsRgn_GetWaveIndex(region, &link) && link >= entries && link < pool->listCount) {
      cDlsRgn_SetWaveIndex(region, cDLSMEND_NO_WAVE);
    }
  });
}

u32 cDlsMendSteps_KeepOneArticulation(cDlsRoot* root) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  u32 removed = 0;
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    removed += keepOneArticulation(instruments->lists[i]);
  }
  cDlsModel_EachRegion(root, [&](cDlsList* region) { removed += keepOneArticulation(region); });
  return removed;
}

u32 cDlsMendSteps_RetypeCollectionLists(cDlsRoot* root) {
  u32 retyped = 0;
  for (const CollectionList& kind : kCollectionLists) {
    if (root == nullptr || cDls_GetDlsList(root, kind.type) != nullptr) continue;
    for (u32 i = 0; i < root->listCount; ++i) {
      if (holdsUnderADamagedType(root->lists[i], kind.itemType)) {
        root->lists[i]->type = kind.type;
        ++retyped;
        break;
      }
    }
  }
  return retyped;
}

SONAKIT_API u32 cDlsMend_RemoveLaterCollectionLists(cDlsRoot* root) {
  u32 removed = 0;
  for (u32 i = root != nullptr ? root->listCount : 0; i-- > 0;) {
    if (isLaterCollectionList(root, i) && cDls_RemoveDlsList(root, i)) ++removed;
  }
  return removed;
}

SONAKIT_API u32 cDlsMend_CountRegionsHeld(cDlsList* instrument) {
  cDlsList* regions = instrument != nullptr ? cDls_GetDlsList(instrument, cID_LRGN) : nullptr;
  u32 held = 0;
  for (u32 r = 0; regions != nullptr && r < regions->listCount; ++r) {
    if (isHeldRegion(regions->lists[r])) ++held;
  }
  return held;
}

SONAKIT_API u32 cDlsMend_RetypeRegionLists(cDlsRoot* root) {
  u32 retyped = 0;
  eachRegionList(root, [&](cDlsList*, cDlsList* regions) { retyped += retypeRegions(regions); });
  return retyped;
}

SONAKIT_API u32 cDlsMend_FitRegionRanges(cDlsRoot* root) {
  u32 changed = 0;
  if (root != nullptr) {
    cDlsModel_EachRegion(root, [&](cDlsList* region) { changed += fitRanges(region) ? 1 : 0; });
  }
  return changed;
}

SONAKIT_API u32 cDlsMend_RemoveRegionsWithoutWave(cDlsRoot* root, u32 announcedWaves,
                                                  cDlsMendRegionNotice notice, void* context) {
  const cDlsList* pool = cDls_GetCollectionPool(root);
  const u32 held = pool != nullptr ? pool->listCount : 0;
  u32 removed = 0;
  eachRegionList(root, [&](cDlsList* instrument, cDlsList* regions) {
    removed += removeRegionsWithoutWave(instrument, regions, held, std::max(held, announcedWaves),
                                        notice, context);
  });
  return removed;
}

SONAKIT_API u32 cDlsMend_RemoveEmptyInfoLists(cDlsRoot* root) {
  return root != nullptr ? removeEmptyInfoLists(root) : 0;
}

SONAKIT_API u32 cDlsMend_RemoveStrayItems(cDlsRoot* root) {
  if (root == nullptr) return 0;
  u32 removed = removeShortCountedChunks(root);
  if (cDlsList* pool = cDls_GetCollectionPool(root)) removed += removeChunks(pool);
  if (cDlsList* instruments = cDls_GetCollectionInstruments(root)) {
    removed += removeAllButInstruments(instruments);
  }
  eachRegionList(root,
                 [&](cDlsList*, cDlsList* regions) { removed += removeAllButRegions(regions); });
  return removed;
}

SONAKIT_API u32 cDlsMend_CountListsSizedOtherwise(const cDlsRoot* root) {
  return root != nullptr ? countListsSizedOtherwise(root) : 0;
}

SONAKIT_API u32 cDlsMend_RemoveLaterCopies(cDlsRoot* root, cDlsMendNotice notice, void* context) {
  if (root == nullptr) return 0;
  // Copies go as they are found: the locales are those of the headers as
  // read, whichever copy each instrument keeps.
  const OwnedItems locales = heldLocalesOf(cDls_GetCollectionInstruments(root));
  const u32 removed =
      removeLaterCopies(root, {locales, cDls_GetCollectionPool(root), notice, context});
  cMem_Free(locales.items);
  return removed;
}

SONAKIT_API u32 cDlsMend_FitFewerRegionCounts(cDlsRoot* root) {
  u32 changed = 0;
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    u32 announced = 0;
    if (instrument->type != cID_INS || !cDlsIns_GetRegionCount(instrument, &announced)) continue;
    const u32 held = cDlsMend_CountRegionsHeld(instrument);
    if (announced < held && cDlsIns_SetRegionCount(instrument, held)) ++changed;
  }
  return changed;
}

SONAKIT_API u32 cDlsMend_FitCountedChunks(cDlsRoot* root) {
  return root != nullptr ? fitCountedChunks(root) : 0;
}

SONAKIT_API u32 cDlsMend_AddMissingRegionLists(cDlsRoot* root) {
  u32 added = 0;
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  for (u32 n = 0; instruments != nullptr && n < instruments->listCount; ++n) {
    cDlsList* instrument = instruments->lists[n];
    if (instrument->type == cID_INS && cDls_GetDlsList(instrument, cID_LRGN) == nullptr &&
        cDlsModel_GetOrAppendList(instrument, cID_LRGN) != nullptr) {
      ++added;
    }
  }
  return added;
}

SONAKIT_API u32 cDlsMend_FitWaveFormats(cDlsRoot* root) {
  cDlsList* pool = cDls_GetCollectionPool(root);
  u32 changed = 0;
  for (u32 w = 0; pool != nullptr && w < pool->listCount; ++w) {
    cDlsList* wave = pool->lists[w];
    cDlsChunk* format = cDls_GetChunk(wave, cID_FMT);
    if (isPlayableWave(wave) && isPcm(format) && fitFormat(format)) ++changed;
  }
  return changed;
}

SONAKIT_API u32 cDlsMend_FitFixedChunks(cDlsRoot* root) {
  return root != nullptr ? fitFixedChunks(root) : 0;
}

SONAKIT_API u32 cDlsMend_RemoveHeaderlessInstruments(cDlsRoot* root, cDlsMendNotice notice,
                                                     void* context) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  return instruments != nullptr ? removeHeaderlessInstruments(instruments, notice, context) : 0;
}

SONAKIT_API u32 cDlsMend_KeepWholeFrames(cDlsRoot* root, cDlsMendNotice notice, void* context) {
  cDlsList* pool = cDls_GetCollectionPool(root);
  u32 mended = 0;
  for (u32 w = 0; pool != nullptr && w < pool->listCount; ++w) {
    cDlsList* wave = pool->lists[w];
    const cDlsChunk* format = cDls_GetChunk(wave, cID_FMT);
    cDlsChunk* samples = cDls_GetChunk(wave, cID_DATA);
    if (!isPlayableWave(wave) || !isPcm(format)) continue;
    const u32 frame = frameSize(pcmFields(format));
    const SampleFit fit = fitSamples(samples, frame);
    if (fit == SampleFit::Whole) continue;
    fitLoopsOfWave(root, wave, w, samples->size / frame);
    if (fit == SampleFit::Cut) {
      tell(notice, context, wave, w);
    } else {
      ++mended;
    }
  }
  return mended;
}

SONAKIT_API u32 cDlsMend_RemoveUnreadableItems(cDlsRoot* root) {
  if (root == nullptr) return 0;
  return removeItemsWithoutRiffId(root) + removeShortHeaders(root);
}

SONAKIT_API u32 cDlsMend_RemoveUnplayableWaves(cDlsRoot* root, cDlsMendNotice notice,
                                               void* context) {
  cDlsList* pool = cDls_GetCollectionPool(root);
  if (pool == nullptr) return 0;
  const u32 count = pool->listCount;
  u8* keep = static_cast<u8*>(cMem_Calloc(static_cast<size_t>(count) + 1, 1));
  if (keep == nullptr) return 0;
  u32 unplayable = 0;
  for (u32 w = 0; w < count; ++w) {
    keep[w] = isPlayableWave(pool->lists[w]) ? 1 : 0;
    unplayable += 1 - keep[w];
  }
  bool removed = false;
  if (unplayable != 0) {
    for (u32 w = 0; w < count; ++w) {
      if (!keep[w]) tell(notice, context, pool->lists[w], w);
    }
    removed = cDlsModel_RemoveWaves(root, keep, count);
  }
  cMem_Free(keep);
  return removed ? unplayable : 0;
}
