#include "DlsWalk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <tuple>

namespace damage {

namespace {

constexpr uint32_t kLins = Tag("lins");
constexpr uint32_t kIns = Tag("ins ");
constexpr uint32_t kLrgn = Tag("lrgn");
constexpr uint32_t kRgn = Tag("rgn ");
constexpr uint32_t kRgn2 = Tag("rgn2");
constexpr uint32_t kWvpl = Tag("wvpl");
constexpr uint32_t kWave = Tag("wave");
constexpr uint32_t kInfo = Tag("INFO");
constexpr uint32_t kInam = Tag("INAM");
constexpr uint32_t kWsmp = Tag("wsmp");
// The chunks a region holds once that tell what it plays.
constexpr std::array<uint32_t, 3> kRegionSingles = {Tag("rgnh"), Tag("wlnk"), kWsmp};

// What one pass over an item's children found: the first chunk of each id
// and the first list of each type.
class Item {
 public:
  Item(const Bytes& image, const Walk& walk, size_t node)
      : m_image(image), m_walk(walk), m_children(Children(walk, node)) {}

  const Node* Chunk(uint32_t id) const { return Find(id, false); }
  std::vector<const Node*> Chunks(uint32_t id) const {
    std::vector<const Node*> found;
    for (size_t c : m_children) {
      if (!m_walk.nodes[c].list && m_walk.nodes[c].id == id) found.push_back(&m_walk.nodes[c]);
    }
    return found;
  }
  const Node* List(uint32_t type) const { return Find(type, true); }
  const std::vector<size_t>& All() const { return m_children; }

  Bytes DataOf(const Node& node) const {
    return Bytes(m_image.begin() + static_cast<std::ptrdiff_t>(node.Data()),
                 m_image.begin() + static_cast<std::ptrdiff_t>(node.end));
  }

  // The name in the item's INFO list, and where its chunk stood.
  std::pair<std::string, Range> Name() const {
    const Node* info = List(kInfo);
    if (info == nullptr) return {};
    for (size_t c : Children(m_walk, static_cast<size_t>(info - m_walk.nodes.data()))) {
      const Node& text = m_walk.nodes[c];
      if (text.list || text.id != kInam || text.cut) continue;
      const char* begin = reinterpret_cast<const char*>(m_image.data() + text.Data());
      return {std::string(begin, strnlen(begin, text.Size())), text.Whole()};
    }
    return {};
  }

 private:
  const Node* Find(uint32_t id, bool list) const {
    for (size_t c : m_children) {
      const Node& node = m_walk.nodes[c];
      if (node.list == list && node.id == id) return &node;
    }
    return nullptr;
  }

  const Bytes& m_image;
  const Walk& m_walk;
  std::vector<size_t> m_children;
};

// The loops of a "wsmp": its header size, then a count of loops of 16 bytes
// each (size, type, start, length); none when its fields do not fit.
std::optional<std::vector<Loop>> ReadLoops(const Bytes& image, const Node* wsmp) {
  if (wsmp == nullptr || wsmp->Size() < 20) return std::nullopt;
  const size_t header = Le32(image, wsmp->Data());
  const size_t count = Le32(image, wsmp->Data() + 16);
  if (header < 20 || header > wsmp->Size() || count > (wsmp->Size() - header) / 16) {
    return std::nullopt;
  }
  std::vector<Loop> loops;
  for (size_t n = 0; n < count; ++n) {
    const size_t at = wsmp->Data() + header + n * 16;
    loops.push_back({Le32(image, at + 8), Le32(image, at + 12)});
  }
  return loops;
}

// Whether a wave's samples are whole frames of its format and hold its
// loops.
bool Fits(const Wave& wave) {
  const size_t align = wave.BlockAlign();
  if (align == 0 || !wave.data || wave.data->size() % align != 0) return false;
  if (!wave.loops) return true;
  return std::all_of(wave.loops->begin(), wave.loops->end(), [&](const Loop& loop) {
    return uint64_t{loop.start} + loop.length <= wave.Frames();
  });
}

void SetSamples(const Item& item, const Node* format, const Node* data, Wave& wave) {
  wave.format = format != nullptr ? std::optional<Bytes>(item.DataOf(*format)) : std::nullopt;
  wave.formatRange = format != nullptr ? format->Whole() : Range{};
  wave.data = data != nullptr ? std::optional<Bytes>(item.DataOf(*data)) : std::nullopt;
  wave.dataRange = data != nullptr ? data->Whole() : Range{};
  if (data != nullptr) wave.dataRange.begin = data->Data();
}

// Whether the copies of a chunk an item holds once differ.
bool CopiesDiffer(const Item& item, const std::vector<const Node*>& copies) {
  return std::any_of(copies.begin(), copies.end(), [&](const Node* copy) {
    return item.DataOf(*copy) != item.DataOf(*copies.front());
  });
}

Region ReadRegion(const Bytes& image, const Walk& walk, size_t node, size_t position) {
  const Item item(image, walk, node);
  Region region;
  region.position = position;
  region.range = walk.nodes[node].Whole();
  if (const Node* header = item.Chunk(Tag("rgnh")); header != nullptr && header->Size() >= 12) {
    region.hasHeader = true;
    region.keyLow = Le16(image, header->Data());
    region.keyHigh = Le16(image, header->Data() + 2);
    region.velocityLow = Le16(image, header->Data() + 4);
    region.velocityHigh = Le16(image, header->Data() + 6);
  }
  if (const Node* link = item.Chunk(Tag("wlnk")); link != nullptr && link->Size() >= 12) {
    region.tableIndex = Le32(image, link->Data() + 8);
  }
  const Node* wsmp = item.Chunk(kWsmp);
  region.loops = ReadLoops(image, wsmp);
  if (wsmp != nullptr) region.loopsRange = wsmp->Whole();
  region.twiceOther = std::any_of(kRegionSingles.begin(), kRegionSingles.end(),
                                  [&](uint32_t id) { return CopiesDiffer(item, item.Chunks(id)); });
  return region;
}

Instrument ReadInstrument(const Bytes& image, const Walk& walk, size_t node, size_t position) {
  const Item item(image, walk, node);
  Instrument instrument;
  instrument.position = position;
  instrument.range = walk.nodes[node].Whole();
  // Of two headers, a reader keeps a whole one: its 12 bytes, the last of
  // them its pad byte where it declares 11.
  const std::vector<const Node*> headers = item.Chunks(Tag("insh"));
  const auto whole = std::find_if(headers.begin(), headers.end(), [](const Node* header) {
    return header->Size() + (header->Size() & 1) >= 12;
  });
  if (whole != headers.end()) {
    const Node* header = *whole;
    instrument.hasHeader = true;
    instrument.announcedRegions = Le32(image, header->Data());
    instrument.bank = Le32(image, header->Data() + 4);
    instrument.program = Le32(image, header->Data() + 8);
  }
  std::tie(instrument.name, instrument.nameRange) = item.Name();
  const Node* regions = item.List(kLrgn);
  if (regions == nullptr) return instrument;
  size_t count = 0;
  for (size_t r : Children(walk, static_cast<size_t>(regions - walk.nodes.data()))) {
    const Node& region = walk.nodes[r];
    if (!region.list || (region.id != kRgn && region.id != kRgn2)) {
      instrument.faults.push_back("its region list holds " +
                                  std::string(region.list ? "a list " : "a chunk ") +
                                  TagText(region.id) + " at " + std::to_string(region.begin));
      continue;
    }
    instrument.regions.push_back(ReadRegion(image, walk, r, count++));
  }
  return instrument;
}

Wave ReadWave(const Bytes& image, const Walk& walk, size_t node, size_t position, size_t pool) {
  const Item item(image, walk, node);
  Wave wave;
  wave.position = position;
  wave.range = walk.nodes[node].Whole();
  wave.offset = wave.range.begin - pool;
  wave.cut = walk.nodes[node].cut;
  std::tie(wave.name, wave.nameRange) = item.Name();
  const Node* wsmp = item.Chunk(kWsmp);
  wave.loops = ReadLoops(image, wsmp);
  if (wsmp != nullptr) wave.loopsRange = wsmp->Whole();
  const std::vector<const Node*> formats = item.Chunks(Tag("fmt "));
  const std::vector<const Node*> datas = item.Chunks(Tag("data"));
  wave.twice = formats.size() > 1 || datas.size() > 1;
  wave.twiceOther = CopiesDiffer(item, formats) || CopiesDiffer(item, datas);
  // Of a chunk held twice, the copy that fits: samples of whole frames of
  // the format that hold the wave's loops; else the first of each.
  const auto fitting = [&]() -> std::pair<const Node*, const Node*> {
    for (const Node* format : formats) {
      for (const Node* data : datas) {
        SetSamples(item, format, data, wave);
        if (Fits(wave)) return {format, data};
      }
    }
    return {formats.empty() ? nullptr : formats.front(), datas.empty() ? nullptr : datas.front()};
  }();
  SetSamples(item, fitting.first, fitting.second, wave);
  return wave;
}

PoolTable ReadTable(const Bytes& image, const Node& node) {
  PoolTable table;
  table.range = node.Whole();
  const size_t header = Le32(image, node.Data());
  table.announced = Le32(image, node.Data() + 4);
  if (node.Size() < 8 || header < 8 || header > node.Size()) {
    table.fault = "the pool table's header does not fit it";
    return table;
  }
  table.counted = true;
  const size_t room = (node.Size() - header) / 4;
  if (table.announced > room) table.fault = "the pool table announces more entries than it holds";
  for (size_t e = 0; e < room; ++e) {
    const size_t at = node.Data() + header + e * 4;
    table.offsets.push_back(Le32(image, at));
    table.entries.push_back({at, at + 4});
  }
  return table;
}

void ReadInstruments(const Bytes& image, const Walk& walk, size_t lins, Collection& collection) {
  size_t position = 0;
  for (size_t i : Children(walk, lins)) {
    const Node& node = walk.nodes[i];
    if (!node.list || node.id != kIns) continue;
    collection.instruments.push_back(ReadInstrument(image, walk, i, position++));
  }
}

// The instruments the root holds outside its first "lins" (at `lins`, if
// any): in the form itself, or in a later "lins".
void ReadOutsideInstruments(const Bytes& image, const Walk& walk, std::optional<size_t> lins,
                            Collection& collection) {
  std::vector<Instrument>& outside = collection.outsideInstruments;
  for (size_t n : Children(walk, 0)) {
    const Node& node = walk.nodes[n];
    if (!node.list || n == lins) continue;
    if (node.id == kIns) outside.push_back(ReadInstrument(image, walk, n, outside.size()));
    if (node.id != kLins) continue;
    for (size_t i : Children(walk, n)) {
      if (!walk.nodes[i].list || walk.nodes[i].id != kIns) continue;
      outside.push_back(ReadInstrument(image, walk, i, outside.size()));
    }
  }
}

void ReadPool(const Bytes& image, const Walk& walk, size_t wvpl, Collection& collection) {
  size_t position = 0;
  for (size_t w : Children(walk, wvpl)) {
    const Node& node = walk.nodes[w];
    if (!node.list || node.id != kWave) {
      collection.poolFaults.push_back("the pool holds " + TagText(node.id) + " at " +
                                      std::to_string(node.begin));
      collection.otherItems.push_back(node.begin - walk.nodes[wvpl].Data());
      continue;
    }
    collection.waves.push_back(ReadWave(image, walk, w, position++, walk.nodes[wvpl].Data()));
  }
  for (size_t n = wvpl + 1; n < walk.nodes.size() && walk.nodes[n].begin < walk.nodes[wvpl].end;
       ++n) {
    if (walk.nodes[n].depth > walk.nodes[wvpl].depth + 1) {
      collection.nestedItems.push_back(walk.nodes[n].begin - walk.nodes[wvpl].Data());
    }
  }
}

// Whether the item at walk node `n` and every item inside it end where
// their lists let them: none runs past its list, and each list's items fill
// it to its end.
bool ItemsFit(const Walk& walk, size_t n) {
  const Node& node = walk.nodes[n];
  if (node.cut) return false;
  if (!node.list) return true;
  size_t end = node.Data();
  for (size_t c : Children(walk, n)) {
    if (!ItemsFit(walk, c)) return false;
    end = walk.nodes[c].end + (walk.nodes[c].Size() & 1);
  }
  return end == node.end || end == node.end + 1;
}

// Whether a wave's header stands in the pool at walk node `wvpl`, up to
// `end`, where the walk finds no wave list and outside every item of the
// pool whose items fit: bytes lost or put in inside a wave with no size
// fixed left the waves past it off where the sizes lead.
bool WavesStandUnwalked(const Bytes& image, const Walk& walk, size_t wvpl, size_t end) {
  std::vector<size_t> walked;
  std::vector<Range> fitting;
  for (size_t item : Children(walk, wvpl)) {
    const Node& node = walk.nodes[item];
    if (node.list && node.id == kWave) walked.push_back(node.begin);
    if (ItemsFit(walk, item)) fitting.push_back(node.Whole());
  }
  const std::vector<size_t> headers = ListHeaders(image, walk.nodes[wvpl].Data(), end, kWave);
  return std::any_of(headers.begin(), headers.end(), [&](size_t at) {
    return std::find(walked.begin(), walked.end(), at) == walked.end() &&
           std::none_of(fitting.begin(), fitting.end(),
                        [&](const Range& item) { return item.begin < at && at < item.end; });
  });
}

// The extent of the wave whose header stands at `at`, found by the wave
// headers that stand in the pool (`headers`, in file order) up to `end`: as
// it declares where its declared end meets a list's header or `end`; else
// up to the first wave header within it (bytes were lost inside it), or,
// where it falls short of the next one, up to that header (bytes were put
// into it). Never past `end`.
Range FoundExtent(const Bytes& image, size_t at, const std::vector<size_t>& headers, size_t end) {
  const size_t size = Le32(image, at + 4);
  const size_t declared = at + 8 + size;
  const size_t padded = declared + (size & 1);
  const auto after = std::upper_bound(headers.begin(), headers.end(), at);
  const bool endsOnAList = padded <= end && (padded == end || Le32(image, padded) == Tag("LIST"));
  if (endsOnAList) return {at, declared};
  if (after != headers.end() && *after != padded) return {at, *after};
  return {at, std::min(declared, end)};
}

// The waves of the pool whose header stands at `pool`, found where their
// headers stand up to `end` (FoundExtent). A header that stands inside a
// wave read as it declares is part of it.
void ReadPoolAtHeaders(const Bytes& image, size_t pool, size_t end, Collection& collection) {
  const size_t data = pool + 12;
  const std::vector<size_t> headers = ListHeaders(image, data, end, kWave);
  for (auto next = headers.begin(); next != headers.end();) {
    const Range extent = FoundExtent(image, *next, headers, end);
    const Walk walk = WalkList(image, extent);
    Wave wave = ReadWave(image, walk, 0, collection.waves.size(), data);
    const size_t size = Le32(image, *next + 4);
    const size_t declaredEnd = *next + 8 + size;
    wave.cut = extent.end < declaredEnd && extent.end == end;
    if (!wave.cut && extent.end != declaredEnd) {
      wave.readBy =
          static_cast<int64_t>(extent.end) - static_cast<int64_t>(declaredEnd + (size & 1));
    }
    for (size_t n = 1; n < walk.nodes.size(); ++n) {
      collection.nestedItems.push_back(walk.nodes[n].begin - data);
    }
    collection.waves.push_back(std::move(wave));
    next = std::lower_bound(next, headers.end(), extent.end);
  }
  collection.pool = {pool, collection.waves.empty() ? data : collection.waves.back().range.end};
  collection.poolCut = !collection.waves.empty() && collection.waves.back().cut;
}

// A chunk that counts the items after a header whose size it gives first:
// the least header, where its count stands and the bytes of each item.
struct CountedLayout {
  uint32_t id;
  size_t header;
  size_t countAt;
  size_t item;
};

constexpr CountedLayout kCountedLayouts[] = {
    {kWsmp, 20, 16, 16}, {Tag("art1"), 8, 4, 12}, {Tag("art2"), 8, 4, 12}};

// Where a counted chunk's header runs past it or its count past its items,
// said; or nothing.
std::string CountFault(const Bytes& image, const Node& node) {
  for (const CountedLayout& layout : kCountedLayouts) {
    if (node.list || node.cut || node.id != layout.id || node.Size() < layout.header) continue;
    const size_t header = Le32(image, node.Data());
    const size_t count = Le32(image, node.Data() + layout.countAt);
    const std::string where = TagText(node.id) + " at " + std::to_string(node.begin);
    if (header < layout.header || header > node.Size()) {
      return where + ": a header of " + std::to_string(header) + " bytes in " +
             std::to_string(node.Size());
    }
    if (count > (node.Size() - header) / layout.item) {
      return where + ": " + std::to_string(count) + " items counted in " +
             std::to_string(node.Size() - header) + " bytes";
    }
  }
  return std::string();
}

std::string Range127(const char* what, uint16_t low, uint16_t high) {
  if (low <= high && high <= 127) return std::string();
  return std::string(what) + " range " + std::to_string(low) + "-" + std::to_string(high);
}

std::string FormatDisagreement(const Wave& wave) {
  if (!wave.format || wave.format->size() < 16) return "no whole format";
  if (!wave.data) return "no samples";
  const Bytes& f = *wave.format;
  const uint16_t tag = Le16(f, 0), channels = Le16(f, 2), bits = Le16(f, 14);
  const uint32_t rate = Le32(f, 4);
  if (tag != 1) return "format tag " + std::to_string(tag);
  if (channels == 0 || rate == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    return "a format of " + std::to_string(channels) + " channels, " + std::to_string(bits) +
           " bits, rate " + std::to_string(rate);
  }
  if (wave.BlockAlign() != channels * (bits / 8)) {
    return "block align " + std::to_string(wave.BlockAlign());
  }
  if (wave.data->size() % wave.BlockAlign() != 0) return "samples that are no whole frames";
  return std::string();
}

// A loop that runs past a wave's `frames`, said; or nothing.
std::string LoopsPast(const std::optional<std::vector<Loop>>& loops, size_t frames) {
  if (!loops) return std::string();
  for (const Loop& loop : *loops) {
    if (uint64_t{loop.start} + loop.length > frames) {
      return "a loop of " + std::to_string(loop.start) + "+" + std::to_string(loop.length) +
             " past its " + std::to_string(frames) + " frames";
    }
  }
  return std::string();
}

void InstrumentDisagreements(const Collection& collection, const Instrument& instrument,
                             std::vector<std::string>& faults) {
  const std::string who = Describe(instrument) + ": ";
  for (const std::string& fault : instrument.faults) faults.push_back(who + fault);
  if (!instrument.hasHeader) faults.push_back(who + "no header");
  if (instrument.hasHeader && instrument.announcedRegions != instrument.regions.size()) {
    faults.push_back(who + "its header announces " + std::to_string(instrument.announcedRegions) +
                     " regions, it holds " + std::to_string(instrument.regions.size()));
  }
  const size_t entries = collection.table ? collection.table->offsets.size() : 0;
  for (const Region& region : instrument.regions) {
    const std::string where = who + "region " + std::to_string(region.position) + ": ";
    if (!region.hasHeader) faults.push_back(where + "no header");
    if (!region.tableIndex) faults.push_back(where + "no wave link");
    if (region.twiceOther) faults.push_back(where + "two copies of a chunk it holds once differ");
    if (region.tableIndex && *region.tableIndex >= entries) {
      faults.push_back(where + "links entry " + std::to_string(*region.tableIndex) +
                       " of a pool table of " + std::to_string(entries));
    }
    for (const std::string& range :
         {Range127("key", region.keyLow, region.keyHigh),
          Range127("velocity", region.velocityLow, region.velocityHigh)}) {
      if (!range.empty()) faults.push_back(where + range);
    }
    const Wave* played = collection.Played(region);
    if (played != nullptr && FormatDisagreement(*played).empty()) {
      if (const std::string loops = LoopsPast(region.loops, played->Frames()); !loops.empty()) {
        faults.push_back(where + loops);
      }
    }
  }
}

void PoolDisagreements(const Collection& collection, std::vector<std::string>& faults) {
  for (const std::string& fault : collection.poolFaults) faults.push_back(fault);
  if (!collection.table) {
    faults.push_back("no pool table");
    return;
  }
  const PoolTable& table = *collection.table;
  if (!table.fault.empty()) faults.push_back(table.fault);
  if (table.counted && table.announced < table.offsets.size()) {
    faults.push_back("the pool table counts " + std::to_string(table.announced) +
                     " entries, its chunk holds " + std::to_string(table.offsets.size()));
  }
  if (table.offsets.size() != collection.waves.size()) {
    faults.push_back("the pool table has " + std::to_string(table.offsets.size()) +
                     " entries for " + std::to_string(collection.waves.size()) + " waves");
  }
  for (uint32_t e = 0; e < table.offsets.size(); ++e) {
    if (collection.WaveOfEntry(e) == nullptr) {
      faults.push_back("pool table entry " + std::to_string(e) + " (offset " +
                       std::to_string(table.offsets[e]) + ") lands on no wave");
    }
  }
  for (const Wave& wave : collection.waves) {
    if (!collection.EntryOf(wave.position)) {
      faults.push_back(Describe(collection, wave) + ": no pool table entry lands on it");
    }
    if (const std::string format = FormatDisagreement(wave); !format.empty()) {
      faults.push_back(Describe(collection, wave) + ": " + format);
    } else if (const std::string loops = LoopsPast(wave.loops, wave.Frames()); !loops.empty()) {
      faults.push_back(Describe(collection, wave) + ": " + loops);
    }
    if (wave.twice) faults.push_back(Describe(collection, wave) + ": a chunk held twice");
  }
}

}  // namespace

const Wave* Collection::WaveOfEntry(uint32_t entry) const {
  if (!table || entry >= table->offsets.size()) return nullptr;
  for (const Wave& wave : waves) {
    if (wave.offset == table->offsets[entry]) return &wave;
  }
  return nullptr;
}

std::optional<uint32_t> Collection::EntryOf(size_t position) const {
  if (!table || position >= waves.size()) return std::nullopt;
  for (uint32_t e = 0; e < table->offsets.size(); ++e) {
    if (table->offsets[e] == waves[position].offset) return e;
  }
  return std::nullopt;
}

const Wave* Collection::Played(const Region& region) const {
  return region.tableIndex ? WaveOfEntry(*region.tableIndex) : nullptr;
}

std::vector<std::string> Collection::Disagreements() const {
  std::vector<std::string> faults = walk.faults;
  if (walk.after != 0) faults.push_back(std::to_string(walk.after) + " bytes after the form");
  for (size_t stray : Strays(walk)) {
    faults.push_back(TagText(walk.nodes[stray].id) + " where it does not stand, at " +
                     std::to_string(walk.nodes[stray].begin));
  }
  faults.insert(faults.end(), countFaults.begin(), countFaults.end());
  if (instrumentLists != 1) faults.push_back(std::to_string(instrumentLists) + " instrument lists");
  if (pools != 1) faults.push_back(std::to_string(pools) + " wave pools");
  if (!announcedInstruments) {
    faults.push_back("no collection header");
  } else if (*announcedInstruments != instruments.size()) {
    faults.push_back("the collection header announces " + std::to_string(*announcedInstruments) +
                     " instruments, the collection holds " + std::to_string(instruments.size()));
  }
  for (const Instrument& instrument : instruments) {
    InstrumentDisagreements(*this, instrument, faults);
  }
  PoolDisagreements(*this, faults);
  return faults;
}

// The first pool table whose header stands whole in `image`, wherever it
// stands: where bytes were lost or put in before it with no size fixed, the
// walk of the root meets no item where the table's header stands.
std::optional<PoolTable> TableAtItsHeader(const Bytes& image) {
  constexpr uint8_t kId[] = {'p', 't', 'b', 'l'};
  for (auto at = image.begin();; ++at) {
    at = std::search(at, image.end(), std::begin(kId), std::end(kId));
    if (at == image.end()) return std::nullopt;
    const auto begin = static_cast<size_t>(at - image.begin());
    const size_t size = Le32(image, begin + 4);
    if (size >= 8 && begin + 8 + size <= image.size()) {
      return ReadTable(image, {Tag("ptbl"), false, begin, begin + 8 + size, 0, 1, false});
    }
  }
}

// The waves of the first pool whose header stands in `image`, wherever it
// stands, found where their headers stand (ReadPoolAtHeaders): where bytes
// were lost or put in before it with no size fixed, the walk of the root
// meets no pool.
void ReadPoolFoundAtItsHeader(const Bytes& image, const Walk& walk, Collection& collection) {
  const std::vector<size_t> pools = ListHeaders(image, 12, image.size(), kWvpl);
  if (pools.empty()) return;
  const size_t declaredEnd = pools.front() + 8 + size_t{Le32(image, pools.front() + 4)};
  ReadPoolAtHeaders(image, pools.front(), std::min(image.size(), declaredEnd + walk.after),
                    collection);
}

// `image` with the sizes of the form and of the pool at `wvpl` grown by
// `bytes`.
Bytes WithPoolGrownBy(const Bytes& image, const Walk& walk, size_t wvpl, size_t bytes) {
  Bytes grown = image;
  for (const size_t field : {size_t{4}, walk.nodes[wvpl].begin + 4}) {
    PutLe32(grown, field, static_cast<uint32_t>(Le32(image, field) + bytes));
  }
  return grown;
}

// The walk of `image` as it was before whole waves were put into the pool
// at `wvpl` with no size fixed, which leaves the pool and the form short
// by their bytes, and as many bytes past the form's end: the file read
// with both sizes grown by those bytes holds together. None where it does
// not.
std::optional<Walk> WalkOfAPoolLeftShort(const Bytes& image, const Walk& walk, size_t wvpl) {
  if (walk.after == 0 || walk.nodes[wvpl].cut || Le32(image, 4) > UINT32_MAX - walk.after) {
    return std::nullopt;
  }
  Walk whole = WalkImage(WithPoolGrownBy(image, walk, wvpl, walk.after));
  if (!whole.Whole() || whole.after != 0) return std::nullopt;
  return whole;
}

Collection ReadCollection(const Bytes& image, size_t pool) {
  Collection collection;
  collection.walk = WalkImage(image);
  const Walk& walk = collection.walk;
  if (walk.nodes.empty()) return collection;
  std::optional<size_t> lins, wvpl;
  for (size_t n : Children(walk, 0)) {
    const Node& node = walk.nodes[n];
    if (node.list && node.id == kLins && collection.instrumentLists++ == 0) lins = n;
    if (node.list && node.id == kWvpl && collection.pools++ == pool) wvpl = n;
    if (!node.list && node.id == Tag("colh") && node.Size() >= 4 &&
        !collection.announcedInstruments) {
      collection.announcedInstruments = Le32(image, node.Data());
    }
    if (!node.list && node.id == Tag("ptbl") && !collection.table) {
      collection.table = ReadTable(image, node);
    }
  }
  if (!collection.table) collection.table = TableAtItsHeader(image);
  if (lins) {
    collection.instrumentList = walk.nodes[*lins].Whole();
    ReadInstruments(image, walk, *lins, collection);
  }
  ReadOutsideInstruments(image, walk, lins, collection);
  for (const Node& node : walk.nodes) {
    if (std::string fault = CountFault(image, node); !fault.empty()) {
      collection.countFaults.push_back(std::move(fault));
    }
  }
  if (wvpl) {
    collection.pool = walk.nodes[*wvpl].Whole();
    collection.poolCut = walk.nodes[*wvpl].cut;
    if (const std::optional<Walk> whole = WalkOfAPoolLeftShort(image, walk, *wvpl)) {
      ReadPool(image, *whole, *wvpl, collection);
      collection.poolShortBy = walk.after;
    } else if (const size_t end = std::min(image.size(), collection.pool.end + walk.after);
               WavesStandUnwalked(image, walk, *wvpl, end)) {
      ReadPoolAtHeaders(image, walk.nodes[*wvpl].begin, end, collection);
    } else {
      ReadPool(image, walk, *wvpl, collection);
    }
  } else if (pool == 0) {
    ReadPoolFoundAtItsHeader(image, walk, collection);
  }
  return collection;
}

const std::vector<Known>& KnownItems() {
  static const std::vector<Known> items = {
      {Tag("colh"), false}, {Tag("vers"), false}, {Tag("dlid"), false}, {Tag("ptbl"), false},
      {Tag("insh"), false}, {Tag("rgnh"), false}, {Tag("wlnk"), false}, {Tag("wsmp"), false},
      {Tag("art1"), false}, {Tag("art2"), false}, {Tag("fmt "), false}, {Tag("data"), false},
      {Tag("cdl "), false}, {kInam, false},       {kLins, true},        {kIns, true},
      {kLrgn, true},        {kRgn, true},         {kRgn2, true},        {Tag("lart"), true},
      {Tag("lar2"), true},  {kWvpl, true},        {kWave, true},        {kInfo, true}};
  return items;
}

bool StandsIn(uint32_t id, bool list, uint32_t parent) {
  struct Place {
    uint32_t parent;
    std::vector<uint32_t> chunks;
    std::vector<uint32_t> lists;
  };
  static const std::vector<Place> places = {
      {Tag("DLS "),
       {Tag("colh"), Tag("vers"), Tag("dlid"), Tag("ptbl"), Tag("cdl ")},
       {kLins, kWvpl, kInfo}},
      {kLins, {}, {kIns}},
      {kIns, {Tag("insh"), Tag("dlid"), Tag("cdl ")}, {kLrgn, Tag("lart"), Tag("lar2"), kInfo}},
      {kLrgn, {}, {kRgn, kRgn2}},
      {kRgn, {Tag("rgnh"), kWsmp, Tag("wlnk"), Tag("cdl ")}, {Tag("lart"), Tag("lar2"), kInfo}},
      {kRgn2, {Tag("rgnh"), kWsmp, Tag("wlnk"), Tag("cdl ")}, {Tag("lart"), Tag("lar2"), kInfo}},
      // The loader gives an articulation list the kind of the chunk it
      // holds, so either level's chunk stands in either list.
      {Tag("lart"), {Tag("art1"), Tag("art2"), Tag("cdl ")}, {}},
      {Tag("lar2"), {Tag("art1"), Tag("art2"), Tag("cdl ")}, {}},
      {kWvpl, {}, {kWave}},
      {kWave, {Tag("fmt "), Tag("data"), kWsmp, Tag("dlid")}, {kInfo}},
  };
  if (parent == kInfo) return !list && (id & 0xFF) == 'I';
  for (const Place& place : places) {
    if (place.parent != parent) continue;
    const std::vector<uint32_t>& ids = list ? place.lists : place.chunks;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  return true;
}

std::vector<size_t> Strays(const Walk& walk) {
  std::vector<size_t> strays;
  std::vector<bool> inside(walk.nodes.size(), false);
  for (size_t n = 1; n < walk.nodes.size(); ++n) {
    const Node& node = walk.nodes[n];
    const size_t parent = static_cast<size_t>(node.parent);
    inside[n] = inside[parent];
    if (inside[n]) continue;
    const bool known = std::any_of(KnownItems().begin(), KnownItems().end(), [&](const Known& k) {
      return k.id == node.id && k.list == node.list;
    });
    if (known && !StandsIn(node.id, node.list, walk.nodes[parent].id)) {
      strays.push_back(n);
      inside[n] = true;
    }
  }
  return strays;
}

std::vector<Wave> WavesWithin(const Bytes& image, const std::vector<Range>& ranges) {
  const Walk walk = WalkImage(image);
  std::vector<Wave> waves;
  for (size_t n = 0; n < walk.nodes.size(); ++n) {
    const Node& node = walk.nodes[n];
    const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const Range& range) {
      return range.begin <= node.begin && node.end <= range.end;
    });
    if (node.list && node.id == kWave && inside) {
      waves.push_back(ReadWave(image, walk, n, waves.size(), node.begin));
    }
  }
  return waves;
}

std::string Describe(const Instrument& instrument) {
  std::string text =
      "instrument " + std::to_string(instrument.position) + " \"" + instrument.name + "\"";
  if (!instrument.hasHeader) return text + " (no header)";
  return text + " (bank " + std::to_string((instrument.bank >> 8) & 0x7F) + ":" +
         std::to_string(instrument.bank & 0x7F) + " program " +
         std::to_string(instrument.program & 0x7F) +
         ((instrument.bank & 0x80000000u) != 0 ? " drum" : "") + ")";
}

std::string Describe(const Region& region) {
  return "region " + std::to_string(region.position) + " (keys " + std::to_string(region.keyLow) +
         "-" + std::to_string(region.keyHigh) + " velocities " +
         std::to_string(region.velocityLow) + "-" + std::to_string(region.velocityHigh) + ")";
}

std::string Describe(const Collection& collection, const Wave& wave) {
  const std::optional<uint32_t> entry = collection.EntryOf(wave.position);
  return "wave " + (entry ? std::to_string(*entry) : "?") + " \"" + wave.name + "\" (pool item " +
         std::to_string(wave.position) + ")";
}

}  // namespace damage
