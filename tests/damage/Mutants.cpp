#include "Mutants.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#include "DlsWalk.h"

namespace damage {

namespace {

using Random = std::mt19937_64;

size_t Below(Random& random, size_t bound) { return bound == 0 ? 0 : random() % bound; }

template <typename T, size_t N>
T OneOf(Random& random, const T (&values)[N]) {
  return values[Below(random, N)];
}

// One damage made on a copy of the source.
struct Damage {
  std::string what;
  Bytes image;
  std::vector<Range> touched;
  std::vector<Range> copied = {};
  std::vector<Range> resized = {};
};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

class Maker {
 public:
  Maker(const Bytes& source, Random& random)
      : m_source(source), m_walk(WalkImage(source)), m_random(random) {}

  // Damages that change bytes in place (no byte moves), which two at once
  // may combine.
  std::optional<Damage> InPlace(const std::string& kind) {
    if (kind == "Flip") return Flip();
    if (kind == "Size") return Size();
    if (kind == "ZeroHeader") return ZeroHeader();
    if (kind == "ZeroSector") return ZeroSector();
    if (kind == "ListType") return ListType();
    if (kind == "ChunkId") return ChunkId();
    if (kind == "PoolOffset") return PoolOffset();
    if (kind == "PoolCount") return PoolCount();
    if (kind == "WaveLink") return WaveLink();
    if (kind == "LoopCount") return LoopCount();
    if (kind == "Format") return Format();
    if (kind == "CbSize") return CbSize();
    if (kind == "Range") return RangeField();
    if (kind == "Count") return Count();
    if (kind == "Swap") return Swap();
    if (kind == "PadByte") return PadByte();
    if (kind == "LoopPast") return LoopPast();
    return std::nullopt;
  }

  std::optional<Damage> Moving(const std::string& kind) {
    if (kind == "Delete") return Delete();
    if (kind == "Duplicate") return Duplicate();
    if (kind == "Insert") return Insert();
    if (kind == "Truncate") return Truncate();
    if (kind == "Stray") return Stray();
    if (kind == "PoolShift") return PoolShift();
    if (kind == "After") return After();
    if (kind == "Twice") return Twice();
    return std::nullopt;
  }

  // Damages that lose or put in bytes with no size fixed, or that leave a
  // second pool table or damage the table's own fields: drawn only when
  // asked for.
  std::optional<Damage> MovedBytes(const std::string& kind) {
    if (kind == "Lose") return Lose();
    if (kind == "ZeroIn") return ZeroIn();
    if (kind == "CrLf") return CrLf();
    if (kind == "Sector") return Sector();
    if (kind == "StaleTable") return StaleTable();
    if (kind == "TableField") return TableField();
    return std::nullopt;
  }

  // `count` bytes lost at `at`, no size fixed; none where they would run
  // past the file's end.
  std::optional<Damage> LostAt(size_t at, size_t count) const {
    if (count == 0 || at + count > m_source.size()) return std::nullopt;
    Damage damage{std::to_string(count) + " bytes lost at " + std::to_string(at) + " (" +
                      Locate(at) + "), no size fixed",
                  m_source,
                  {{at, at + count}}};
    damage.image.erase(damage.image.begin() + static_cast<std::ptrdiff_t>(at),
                       damage.image.begin() + static_cast<std::ptrdiff_t>(at + count));
    return damage;
  }

  // `count` zero bytes put in at `at`, no size fixed.
  std::optional<Damage> ZerosInAt(size_t at, size_t count) const {
    if (count == 0 || at > m_source.size()) return std::nullopt;
    Damage damage{std::to_string(count) + " zero bytes put in at " + std::to_string(at) + " (" +
                      Locate(at) + "), no size fixed",
                  m_source,
                  {{at, at}}};
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
    return damage;
  }

  // The 4096 bytes at `at` written over by the 4096 at `from`.
  std::optional<Damage> SectorAt(size_t at, size_t from) const {
    constexpr size_t kSector = 4096;
    if (at == from || at + kSector > m_source.size() || from + kSector > m_source.size()) {
      return std::nullopt;
    }
    Damage damage{std::to_string(kSector) + " bytes at " + std::to_string(at) + " (" + Locate(at) +
                      ") written over by those at " + std::to_string(from) + " (" + Locate(from) +
                      ")",
                  m_source,
                  {{at, at + kSector}},
                  {{from, from + kSector}}};
    std::copy(m_source.begin() + static_cast<std::ptrdiff_t>(from),
              m_source.begin() + static_cast<std::ptrdiff_t>(from + kSector),
              damage.image.begin() + static_cast<std::ptrdiff_t>(at));
    return damage;
  }

  // The bytes of a wave's headers: its list header, its "fmt ", and what
  // stands before its samples, with their first 16 bytes; none without a
  // "data" chunk.
  std::optional<Range> HeadersOf(size_t wave) const {
    const Item item = ItemOf(At(wave));
    if (item.data == nullptr) return std::nullopt;
    return Range{At(wave).begin, std::min(At(wave).end, item.data->Data() + 16)};
  }

  // The waves of the collection's pool, in pool order.
  std::vector<size_t> PoolWaves() const {
    std::vector<size_t> waves;
    const auto pool = Pool();
    if (!pool) return waves;
    for (size_t n : Children(m_walk, *pool)) {
      if (At(n).list && At(n).id == Tag("wave")) waves.push_back(n);
    }
    return waves;
  }

 private:
  const Node& At(size_t n) const { return m_walk.nodes[n]; }

  // A node other than the form that `fits`, drawn at random.
  std::optional<size_t> Pick(const std::function<bool(const Node&)>& fits) {
    std::vector<size_t> found;
    for (size_t n = 1; n < m_walk.nodes.size(); ++n) {
      if (fits(At(n))) found.push_back(n);
    }
    if (found.empty()) return std::nullopt;
    return found[Below(m_random, found.size())];
  }

  std::optional<size_t> PickChunk(uint32_t id, size_t minimum = 0) {
    return Pick(
        [&](const Node& node) { return !node.list && node.id == id && node.Size() >= minimum; });
  }

  // The bytes an item fills with its pad byte.
  Range Extent(const Node& node) const {
    return {node.begin, std::min(m_source.size(), node.end + (node.Size() & 1))};
  }

  std::string Where(const Node& node) const {
    return TagText(node.id) + (node.list ? " list" : "") + " at " + std::to_string(node.begin);
  }

  Damage Field(const std::string& what, size_t at, size_t width, uint32_t value) {
    Damage damage{what + " := " + Hex(value), m_source, {{at, at + width}}};
    if (width == 1) {
      damage.image[at] = static_cast<uint8_t>(value);
    } else if (width == 2) {
      PutLe16(damage.image, at, static_cast<uint16_t>(value));
    } else {
      PutLe32(damage.image, at, value);
    }
    return damage;
  }

  std::optional<Damage> Flip() {
    size_t at = 8 + Below(m_random, m_source.size() - 8);
    // Half the flips fall in the first bytes of a chunk, where its header
    // and fields stand.
    if (Below(m_random, 2) == 0) {
      if (const auto n = Pick([](const Node&) { return true; })) {
        at = std::min(m_source.size() - 1, At(*n).begin + Below(m_random, 28));
      }
    }
    const int bit = static_cast<int>(Below(m_random, 8));
    Damage damage{"bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped",
                  m_source,
                  {{at, at + 1}}};
    damage.image[at] = static_cast<uint8_t>(damage.image[at] ^ (1 << bit));
    return damage;
  }

  std::optional<Damage> Size() {
    const auto n = Pick([](const Node&) { return true; });
    if (!n) return std::nullopt;
    const Node& node = At(*n);
    const Node& parent = At(static_cast<size_t>(node.parent));
    const uint32_t was = static_cast<uint32_t>(node.Size());
    const uint32_t sizes[] = {was + 1,
                              was - 1,
                              was + 2,
                              was + 8,
                              was - 8,
                              was * 2,
                              was / 2,
                              0,
                              0xFFFFFFFFu,
                              static_cast<uint32_t>(parent.end - node.begin),
                              static_cast<uint32_t>(m_source.size() - node.begin - 8)};
    return Field("size of " + Where(node) + " (was " + std::to_string(was) + ")", node.begin + 4, 4,
                 OneOf(m_random, sizes));
  }

  std::optional<Damage> ZeroHeader() {
    const auto n = Pick([](const Node& node) { return node.list || node.Size() >= 8; });
    if (!n) return std::nullopt;
    const size_t begin = At(*n).begin;
    const size_t end = std::min(m_source.size(), begin + 16);
    Damage damage{"16 bytes zeroed at " + Where(At(*n)), m_source, {{begin, end}}};
    std::fill(damage.image.begin() + static_cast<std::ptrdiff_t>(begin),
              damage.image.begin() + static_cast<std::ptrdiff_t>(end), 0);
    return damage;
  }

  std::optional<Damage> ZeroSector() {
    const size_t sector = Below(m_random, 2) == 0 ? 512 : 4096;
    const size_t sectors = (m_source.size() + sector - 1) / sector;
    const size_t begin = std::max<size_t>(12, Below(m_random, sectors) * sector);
    const size_t end = std::min(m_source.size(), (begin / sector + 1) * sector);
    if (begin >= end) return std::nullopt;
    Damage damage{std::to_string(sector) + "-byte sector zeroed at " + std::to_string(begin),
                  m_source,
                  {{begin, end}}};
    std::fill(damage.image.begin() + static_cast<std::ptrdiff_t>(begin),
              damage.image.begin() + static_cast<std::ptrdiff_t>(end), 0);
    return damage;
  }

  // A list type or chunk id with one character changed, or a region list
  // of the other level.
  Damage Retyped(const Node& node, size_t at) {
    uint32_t id = node.id;
    if (node.list && (id == Tag("rgn ") || id == Tag("rgn2")) && Below(m_random, 3) == 0) {
      id = id == Tag("rgn ") ? Tag("rgn2") : Tag("rgn ");
    } else {
      const unsigned shift = static_cast<unsigned>(8 * Below(m_random, 4));
      const uint32_t letter = static_cast<uint32_t>(OneOf(m_random, "zZ x?q")) << shift;
      id = (id & ~(0xFFu << shift)) | letter;
      if (id == node.id) id ^= 1u << shift;
    }
    return Field((node.list ? "type of " : "id of ") + Where(node), at, 4, id);
  }

  std::optional<Damage> ListType() {
    const auto n = Pick([](const Node& node) { return node.list; });
    if (!n) return std::nullopt;
    return Retyped(At(*n), At(*n).begin + 8);
  }

  std::optional<Damage> ChunkId() {
    const auto n = Pick([](const Node& node) { return !node.list; });
    if (!n) return std::nullopt;
    return Retyped(At(*n), At(*n).begin);
  }

  // One pool-table entry's offset changed; a quarter of them set two or
  // three adjacent entries to land on no wave instead.
  std::optional<Damage> PoolOffset() {
    const auto n = PickChunk(Tag("ptbl"), 12);
    if (!n) return std::nullopt;
    const Node& table = At(*n);
    const uint32_t count = std::min<uint32_t>(Le32(m_source, table.Data() + 4),
                                              static_cast<uint32_t>((table.Size() - 8) / 4));
    if (count == 0) return std::nullopt;
    if (Below(m_random, 4) == 0) return AdjacentOffsetsOnNoWave(table, count);
    const uint32_t entry = static_cast<uint32_t>(Below(m_random, count));
    const size_t at = table.Data() + Le32(m_source, table.Data()) + entry * 4;
    const uint32_t was = Le32(m_source, at);
    const uint32_t other =
        Le32(m_source, table.Data() + Le32(m_source, table.Data()) + Below(m_random, count) * 4);
    const uint32_t offsets[] = {was + 8, was - 8, was + 4, was + 2, was + 12, other, 0xFFFFFFF0u};
    return Field("offset of pool table entry " + std::to_string(entry) + " (was " +
                     std::to_string(was) + ")",
                 at, 4, OneOf(m_random, offsets));
  }

  // Two or three adjacent entries of the pool table, each set inside its
  // wave's list header or past the pool: no wave starts where they land.
  std::optional<Damage> AdjacentOffsetsOnNoWave(const Node& table, uint32_t count) {
    const uint32_t entries = 2 + static_cast<uint32_t>(Below(m_random, 2));
    if (count < entries) return std::nullopt;
    const uint32_t first = static_cast<uint32_t>(Below(m_random, count - entries + 1));
    const size_t at = table.Data() + Le32(m_source, table.Data()) + first * 4;
    Damage damage{"offsets of pool table entries " + std::to_string(first) + " to " +
                      std::to_string(first + entries - 1) + " set to land on no wave:",
                  m_source,
                  {{at, at + 4 * entries}}};
    for (uint32_t e = 0; e < entries; ++e) {
      const uint32_t was = Le32(m_source, at + 4 * e);
      const uint32_t offsets[] = {was + 2, was + 4, was + 8, 0xFFFFFFF0u};
      const uint32_t now = OneOf(m_random, offsets);
      PutLe32(damage.image, at + 4 * e, now);
      damage.what +=
          std::string(e == 0 ? " " : ", ") + Hex(now) + " (was " + std::to_string(was) + ")";
    }
    return damage;
  }

  std::optional<Damage> PoolCount() {
    const auto n = PickChunk(Tag("ptbl"), 8);
    if (!n) return std::nullopt;
    const Node& table = At(*n);
    const uint32_t count = Le32(m_source, table.Data() + 4);
    if (Below(m_random, 3) == 0) {
      const uint32_t sizes[] = {4, 12, 16, 0, 0xFFFFFFFFu};
      return Field("header size of the pool table", table.Data(), 4, OneOf(m_random, sizes));
    }
    const uint32_t counts[] = {count + 1, count - 1, 0, count * 2, 0xFFFFFFFFu};
    return Field("count of the pool table (was " + std::to_string(count) + ")", table.Data() + 4, 4,
                 OneOf(m_random, counts));
  }

  std::optional<Damage> WaveLink() {
    const auto n = PickChunk(Tag("wlnk"), 12);
    if (!n) return std::nullopt;
    const size_t at = At(*n).Data() + 8;
    const uint32_t was = Le32(m_source, at);
    const uint32_t links[] = {was + 1, was - 1, was + 1000, 0xFFFFFFFFu, 0};
    return Field("wave link of " + Where(At(*n)) + " (was " + std::to_string(was) + ")", at, 4,
                 OneOf(m_random, links));
  }

  std::optional<Damage> LoopCount() {
    const auto n = PickChunk(Tag("wsmp"), 20);
    if (!n) return std::nullopt;
    const Node& wsmp = At(*n);
    const uint32_t count = Le32(m_source, wsmp.Data() + 16);
    const size_t loop = wsmp.Data() + Le32(m_source, wsmp.Data());
    if (count > 0 && loop + 16 <= wsmp.end && Below(m_random, 2) == 0) {
      const uint32_t values[] = {0xFFFFFFFFu, 100000, 1u << 20};
      const size_t field = loop + 8 + 4 * Below(m_random, 2);
      return Field(
          "loop " + std::string(field == loop + 8 ? "start" : "length") + " of " + Where(wsmp),
          field, 4, OneOf(m_random, values));
    }
    const uint32_t counts[] = {count + 1, count + 2, count - 1, 0xFFFFFFFFu};
    return Field("loop count of " + Where(wsmp) + " (was " + std::to_string(count) + ")",
                 wsmp.Data() + 16, 4, OneOf(m_random, counts));
  }

  std::optional<Damage> Format() {
    const auto n = PickChunk(Tag("fmt "), 16);
    if (!n) return std::nullopt;
    const Node& format = At(*n);
    // A third of them set the tag to 0, which names no format at all.
    if (Below(m_random, 3) == 0) {
      return Field("format tag of " + Where(format), format.Data(), 2, 0);
    }
    struct FieldValues {
      const char* name;
      size_t offset;
      size_t width;
      std::vector<uint32_t> values;
    };
    const uint16_t align = Le16(m_source, format.Data() + 12);
    const FieldValues fields[] = {
        {"format tag", 0, 2, {0, 2, 3, 0xFFFE, 0x55}},
        {"channels", 2, 2, {0, 2, 3, 2049}},
        {"sample rate", 4, 4, {0, 0xFFFFFFFFu}},
        {"block align", 12, 2, {0, align + 1u, align * 2u}},
        {"bits", 14, 2, {0, 12, 8, 16, 32}},
    };
    const FieldValues& field = OneOf(m_random, fields);
    return Field(std::string(field.name) + " of " + Where(format), format.Data() + field.offset,
                 field.width, field.values[Below(m_random, field.values.size())]);
  }

  std::optional<Damage> CbSize() {
    const auto n = Pick([](const Node& node) {
      return !node.list && node.Size() >= 8 &&
             (node.id == Tag("art1") || node.id == Tag("art2") || node.id == Tag("wsmp"));
    });
    if (!n) return std::nullopt;
    const uint32_t was = Le32(m_source, At(*n).Data());
    const uint32_t sizes[] = {was + 4, was - 4, 0, 12, 4, was + 16, 0xFFFFFFFFu};
    return Field("header size of " + Where(At(*n)) + " (was " + std::to_string(was) + ")",
                 At(*n).Data(), 4, OneOf(m_random, sizes));
  }

  std::optional<Damage> RangeField() {
    const auto n = PickChunk(Tag("rgnh"), 8);
    if (!n) return std::nullopt;
    const size_t data = At(*n).Data();
    if (Below(m_random, 3) == 0) {
      // Low above high: the two ends of one range swapped.
      const size_t range = data + 4 * Below(m_random, 2);
      Damage damage = Field("low and high of a range of " + Where(At(*n)) + " swapped", range, 4,
                            static_cast<uint32_t>(Le16(m_source, range + 2)) |
                                static_cast<uint32_t>(Le16(m_source, range)) << 16);
      if (Le16(m_source, range) != Le16(m_source, range + 2)) return damage;
    }
    const char* names[] = {"key low", "key high", "velocity low", "velocity high"};
    const size_t field = Below(m_random, 4);
    const uint32_t values[] = {128, 255, 4096, 0xFFFF};
    return Field(std::string(names[field]) + " of " + Where(At(*n)), data + 2 * field, 2,
                 OneOf(m_random, values));
  }

  std::optional<Damage> Count() {
    const bool instrument = Below(m_random, 2) == 0;
    const auto n = PickChunk(instrument ? Tag("insh") : Tag("colh"), 4);
    if (!n) return std::nullopt;
    const uint32_t was = Le32(m_source, At(*n).Data());
    const uint32_t counts[] = {was + 1, was + 3, was - 1, 0, 0xFFFFFFFFu};
    return Field("count of " + Where(At(*n)) + " (was " + std::to_string(was) + ")", At(*n).Data(),
                 4, OneOf(m_random, counts));
  }

  // Two items of one list trade places; the sizes stay right. Waves may
  // take their pool-table entries with them.
  std::optional<Damage> Swap() {
    const auto n = Pick([&](const Node& node) {
      return node.parent > 0 && Children(m_walk, static_cast<size_t>(node.parent)).size() >= 2;
    });
    if (!n) return std::nullopt;
    const std::vector<size_t> siblings = Children(m_walk, static_cast<size_t>(At(*n).parent));
    const size_t first = Below(m_random, siblings.size() - 1);
    const size_t second = first + 1 + Below(m_random, siblings.size() - first - 1);
    const Range a = Extent(At(siblings[first])), b = Extent(At(siblings[second]));
    Damage damage{Where(At(siblings[first])) + " and " + Where(At(siblings[second])) + " swapped",
                  Bytes(),
                  {{a.begin, b.end}}};
    const auto part = [&](size_t begin, size_t end) {
      damage.image.insert(damage.image.end(), m_source.begin() + static_cast<std::ptrdiff_t>(begin),
                          m_source.begin() + static_cast<std::ptrdiff_t>(end));
    };
    part(0, a.begin);
    part(b.begin, b.end);
    part(a.end, b.begin);
    part(a.begin, a.end);
    part(b.end, m_source.size());
    if (At(siblings[first]).id == Tag("wave") && Below(m_random, 2) == 0) {
      FollowWaves(damage, At(static_cast<size_t>(At(*n).parent)).Data(), a, b);
    }
    return damage;
  }

  // The pool-table entries of two swapped waves of the pool that starts at
  // `pool` follow them.
  void FollowWaves(Damage& damage, size_t pool, const Range& a, const Range& b) {
    const auto n = PickChunk(Tag("ptbl"), 8);
    if (!n) return;
    const Node& table = At(*n);
    const size_t header = std::min<size_t>(Le32(m_source, table.Data()), table.Size());
    const size_t count =
        std::min<size_t>(Le32(m_source, table.Data() + 4), (table.Size() - header) / 4);
    const int64_t aLength = static_cast<int64_t>(a.end - a.begin);
    const int64_t bLength = static_cast<int64_t>(b.end - b.begin);
    const auto offset = [&](size_t at) { return static_cast<int64_t>(at - pool); };
    for (size_t e = 0; e < count; ++e) {
      const size_t at = table.Data() + header + 4 * e;
      const int64_t was = Le32(m_source, at);
      int64_t now = was;
      if (was == offset(a.begin)) now = offset(b.end) - aLength;
      if (was == offset(b.begin)) now = offset(a.begin);
      if (was >= offset(a.end) && was < offset(b.begin)) now = was + bLength - aLength;
      if (now == was) continue;
      PutLe32(damage.image, at, static_cast<uint32_t>(now));
      damage.touched.push_back({at, at + 4});
    }
    damage.what += ", the pool table following them";
  }

  // Adds `delta` to the size of every list that holds the bytes at `at`,
  // when the damage fixes the sizes.
  void FixSizes(Damage& damage, size_t parent, int64_t delta) {
    for (int up = static_cast<int>(parent); up >= 0; up = At(static_cast<size_t>(up)).parent) {
      const size_t field = At(static_cast<size_t>(up)).begin + 4;
      PutLe32(damage.image, field,
              static_cast<uint32_t>(static_cast<int64_t>(Le32(m_source, field)) + delta));
      damage.resized.push_back({field, field + 4});
    }
    damage.what += ", sizes fixed";
  }

  std::optional<Damage> Delete() {
    const auto n = Pick([](const Node&) { return true; });
    if (!n) return std::nullopt;
    const Range item = Extent(At(*n));
    Damage damage{Where(At(*n)) + " deleted", m_source, {item}};
    damage.image.erase(damage.image.begin() + static_cast<std::ptrdiff_t>(item.begin),
                       damage.image.begin() + static_cast<std::ptrdiff_t>(item.end));
    if (Below(m_random, 2) == 0) {
      FixSizes(damage, static_cast<size_t>(At(*n).parent),
               -static_cast<int64_t>(item.end - item.begin));
    }
    return damage;
  }

  // Puts a copy of the source's bytes `copied` at `at` inside the list
  // `parent`.
  Damage Inserted(const std::string& what, const Range& copied, size_t at, size_t parent) {
    const Bytes bytes = BytesOf(copied);
    Damage damage{what, m_source, {{at, at}}, {copied}};
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                        bytes.end());
    if (Below(m_random, 3) != 0) FixSizes(damage, parent, static_cast<int64_t>(bytes.size()));
    return damage;
  }

  Bytes BytesOf(const Range& range) const {
    return Bytes(m_source.begin() + static_cast<std::ptrdiff_t>(range.begin),
                 m_source.begin() + static_cast<std::ptrdiff_t>(range.end));
  }

  std::optional<Damage> Duplicate() {
    const auto n = Pick([](const Node&) { return true; });
    if (!n) return std::nullopt;
    const Range item = Extent(At(*n));
    return Inserted(Where(At(*n)) + " duplicated", item, item.end,
                    static_cast<size_t>(At(*n).parent));
  }

  // An item put into another list that holds items of its kind (a region
  // into another instrument, a wave into the pool at another place); a
  // quarter of them put bytes after the fields of a chunk instead.
  std::optional<Damage> Insert() {
    if (Below(m_random, 4) == 0) return Longer();
    const auto n = Pick([](const Node& node) { return node.depth >= 2; });
    if (!n) return std::nullopt;
    const Node& item = At(*n);
    const auto into = Pick([&](const Node& node) {
      return node.list && node.id == At(static_cast<size_t>(item.parent)).id;
    });
    if (!into) return std::nullopt;
    const std::vector<size_t> items = Children(m_walk, *into);
    const size_t at =
        items.empty() ? At(*into).Data() : Extent(At(items[Below(m_random, items.size())])).end;
    return Inserted(Where(item) + " inserted at " + std::to_string(at), Extent(item), at, *into);
  }

  // Bytes put after the fields of a chunk whose fields take a fixed size,
  // or after the items of one that counts them; the sizes fixed.
  std::optional<Damage> Longer() {
    const uint32_t ids[] = {Tag("rgnh"), Tag("insh"), Tag("wlnk"),
                            Tag("wsmp"), Tag("art1"), Tag("art2")};
    const auto n = Pick([&](const Node& node) {
      return !node.list && !node.cut &&
             std::find(std::begin(ids), std::end(ids), node.id) != std::end(ids);
    });
    if (!n) return std::nullopt;
    const Node& node = At(*n);
    const size_t extras[] = {1, 4, 8, 16};
    const size_t extra = OneOf(m_random, extras);
    const Range was = Extent(node);
    Bytes chunk = Chunk(node.id, node.Size() + extra);
    std::copy(m_source.begin() + static_cast<std::ptrdiff_t>(node.Data()),
              m_source.begin() + static_cast<std::ptrdiff_t>(node.end), chunk.begin() + 8);
    for (size_t b = 8 + node.Size(); b < 8 + node.Size() + extra; ++b) {
      chunk[b] = static_cast<uint8_t>(m_random());
    }
    Damage damage{
        std::to_string(extra) + " bytes put after the fields of " + Where(node), m_source, {was}};
    damage.image.erase(damage.image.begin() + static_cast<std::ptrdiff_t>(was.begin),
                       damage.image.begin() + static_cast<std::ptrdiff_t>(was.end));
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(was.begin),
                        chunk.begin(), chunk.end());
    FixSizes(damage, static_cast<size_t>(node.parent),
             static_cast<int64_t>(chunk.size()) - static_cast<int64_t>(was.end - was.begin));
    return damage;
  }

  // A cut inside a wave's loop: the wave keeps a whole number of frames
  // and part of one, inside its first loop; none when no wave has a loop.
  std::optional<size_t> CutInsideALoop() {
    const auto n = Pick([&](const Node& node) {
      if (!node.list || node.id != Tag("wave")) return false;
      const Item wave = ItemOf(node);
      return wave.data != nullptr && wave.align != 0 && wave.loopLength > 1;
    });
    if (!n) return std::nullopt;
    const Item wave = ItemOf(At(*n));
    const size_t frame = wave.loopStart + 1 + Below(m_random, wave.loopLength - 1);
    const size_t at = wave.data->Data() + frame * wave.align + Below(m_random, wave.align);
    if (at >= wave.data->end) return std::nullopt;
    return at;
  }

  // What a cut inside a wave needs of it.
  struct Item {
    const Node* data = nullptr;
    const Node* format = nullptr;
    size_t align = 0;
    size_t loopStart = 0;
    size_t loopLength = 0;
  };

  Item ItemOf(const Node& wave) const {
    Item item;
    for (size_t c : Children(m_walk, static_cast<size_t>(&wave - m_walk.nodes.data()))) {
      const Node& chunk = At(c);
      if (chunk.list) continue;
      if (chunk.id == Tag("data")) item.data = &chunk;
      if (chunk.id == Tag("fmt ") && chunk.Size() >= 16) {
        item.format = &chunk;
        item.align = Le16(m_source, chunk.Data() + 12);
      }
      const size_t header = Le32(m_source, chunk.Data());
      if (chunk.id == Tag("wsmp") && chunk.Size() >= 20 && Le32(m_source, chunk.Data() + 16) > 0 &&
          header + 16 <= chunk.Size()) {
        item.loopStart = Le32(m_source, chunk.Data() + header + 8);
        item.loopLength = Le32(m_source, chunk.Data() + header + 12);
      }
    }
    return item;
  }

  // Anywhere, inside a wave's samples, or inside a wave's loop.
  std::optional<Damage> Truncate() {
    size_t keep = 12 + Below(m_random, m_source.size() - 12);
    const size_t where = Below(m_random, 3);
    if (where == 1) {
      if (const auto n = PickChunk(Tag("data"), 2)) {
        keep = At(*n).Data() + 1 + Below(m_random, At(*n).Size() - 1);
      }
    } else if (where == 2) {
      keep = CutInsideALoop().value_or(keep);
    }
    return Damage{
        "cut to " + std::to_string(keep) + " bytes", BytesOf({0, keep}), {{keep, m_source.size()}}};
  }

  // ---- What a whole collection may meet.

  // A well-formed item the reader knows, of a kind that does not stand in
  // the list `into`: a copy of the source's first such chunk, or a chunk of
  // zeros; a list holds one name.
  Bytes StrayItem(const Known& item) const {
    if (item.list) {
      Bytes list = Chunk(Tag("LIST"), 4);
      PutLe32(list, 8, item.id);
      const Bytes name = NameChunk("Stray");
      if (item.id == Tag("INFO")) return Wrapped(list, name);
      Bytes info = Chunk(Tag("LIST"), 4);
      PutLe32(info, 8, Tag("INFO"));
      return Wrapped(list, Wrapped(info, name));
    }
    for (const Node& node : m_walk.nodes) {
      if (!node.list && node.id == item.id && !node.cut) return BytesOf(Extent(node));
    }
    return Chunk(item.id, item.id == Tag("dlid") ? 16 : 12);
  }

  static Bytes Chunk(uint32_t id, size_t size) {
    Bytes chunk(8 + size + (size & 1), 0);
    PutLe32(chunk, 0, id);
    PutLe32(chunk, 4, static_cast<uint32_t>(size));
    return chunk;
  }

  static Bytes NameChunk(const std::string& name) {
    Bytes chunk = Chunk(Tag("INAM"), name.size() + 1);
    std::copy(name.begin(), name.end(), chunk.begin() + 8);
    return chunk;
  }

  // The list `list` (its header alone) holding `inner`, its size fixed.
  static Bytes Wrapped(Bytes list, const Bytes& inner) {
    list.insert(list.end(), inner.begin(), inner.end());
    PutLe32(list, 4, static_cast<uint32_t>(list.size() - 8));
    return list;
  }

  // A known item into a list where it does not stand, the sizes fixed; a
  // third of them nested a hundred or more lists deep.
  std::optional<Damage> Stray() {
    const auto into = Pick([](const Node& node) { return node.list; });
    std::vector<Known> strays;
    const size_t parent = into ? *into : 0;
    for (const Known& item : KnownItems()) {
      if (!StandsIn(item.id, item.list, At(parent).id)) strays.push_back(item);
    }
    if (strays.empty()) return std::nullopt;
    const Known item = strays[Below(m_random, strays.size())];
    Bytes bytes = StrayItem(item);
    std::string what = TagText(item.id) + (item.list ? " list" : "");
    if (Below(m_random, 3) == 0) {
      const size_t depth = 100 + Below(m_random, 300);
      const uint32_t type = item.list ? item.id : Tag("wvpl");
      Bytes header = Chunk(Tag("LIST"), 4);
      PutLe32(header, 8, type);
      for (size_t d = 0; d < depth; ++d) bytes = Wrapped(header, bytes);
      what += " nested " + std::to_string(depth) + " lists deep in " + TagText(type) + " lists";
    }
    const std::vector<size_t> items = Children(m_walk, parent);
    const size_t at = items.empty() || Below(m_random, items.size() + 1) == 0
                          ? At(parent).Data()
                          : Extent(At(items[Below(m_random, items.size())])).end;
    Damage damage{
        "stray " + what + " inserted into " + Where(At(parent)) + " at " + std::to_string(at),
        m_source,
        {{at, at}}};
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                        bytes.end());
    FixSizes(damage, parent, static_cast<int64_t>(bytes.size()));
    return damage;
  }

  // The first pool in the form.
  std::optional<size_t> Pool() const {
    for (size_t n : Children(m_walk, 0)) {
      if (At(n).list && At(n).id == Tag("wvpl")) return n;
    }
    return std::nullopt;
  }

  // A whole wave deleted from the pool, or a copy of one inserted, at its
  // start, middle or end; the sizes fixed, the pool table left as it was.
  std::optional<Damage> PoolShift() {
    const auto pool = Pool();
    if (!pool) return std::nullopt;
    const std::vector<size_t> waves = Children(m_walk, *pool);
    if (waves.size() < 2) return std::nullopt;
    const size_t places[] = {0, waves.size() / 2, waves.size()};
    const size_t place = OneOf(m_random, places);
    if (Below(m_random, 2) == 0) {
      const size_t gone = std::min(place, waves.size() - 1);
      const Range item = Extent(At(waves[gone]));
      Damage damage{"wave " + std::to_string(gone) + " of the pool deleted, the pool table left",
                    m_source,
                    {item}};
      damage.image.erase(damage.image.begin() + static_cast<std::ptrdiff_t>(item.begin),
                         damage.image.begin() + static_cast<std::ptrdiff_t>(item.end));
      FixSizes(damage, *pool, -static_cast<int64_t>(item.end - item.begin));
      return damage;
    }
    const size_t copy = Below(m_random, waves.size());
    const size_t at = place < waves.size() ? At(waves[place]).begin : At(*pool).end;
    const Range item = Extent(At(waves[copy]));
    const Bytes bytes = BytesOf(item);
    Damage damage{"a copy of wave " + std::to_string(copy) + " inserted before pool item " +
                      std::to_string(place) + ", the pool table left",
                  m_source,
                  {{at, at}},
                  {item}};
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                        bytes.end());
    FixSizes(damage, *pool, static_cast<int64_t>(bytes.size()));
    return damage;
  }

  // Bytes after the form: a second form (a short RIFF WAVE or the
  // collection again) or other bytes.
  std::optional<Damage> After() {
    Bytes bytes;
    std::string what;
    switch (Below(m_random, 3)) {
      case 0: {
        Bytes format = Chunk(Tag("fmt "), 16);
        PutLe16(format, 8, 1);
        PutLe16(format, 10, 1);
        PutLe32(format, 12, 22050);
        PutLe32(format, 16, 44100);
        PutLe16(format, 20, 2);
        PutLe16(format, 22, 16);
        Bytes wave = Chunk(Tag("RIFF"), 4);
        PutLe32(wave, 8, Tag("WAVE"));
        wave = Wrapped(Wrapped(wave, format), Chunk(Tag("data"), 400));
        bytes = wave;
        what = "a RIFF WAVE form";
        break;
      }
      case 1:
        bytes = m_source;
        what = "a copy of the collection";
        break;
      default:
        bytes.resize(1 + Below(m_random, 600));
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(m_random());
        what = "other bytes";
    }
    Damage damage{what + " (" + std::to_string(bytes.size()) + " bytes) after the form",
                  m_source,
                  {{m_source.size(), m_source.size()}}};
    damage.image.insert(damage.image.end(), bytes.begin(), bytes.end());
    return damage;
  }

  // Whether samples of `size` bytes are whole frames of `format`'s block
  // align and hold `frames` frames.
  static bool Fits(const Bytes& format, size_t size, size_t frames) {
    const uint16_t align = Le16(format, 12);
    return align != 0 && size % align == 0 && size / align >= frames;
  }

  // A second "data" or "fmt " chunk in a wave, one that does not fit the
  // wave (not whole frames, or fewer than its loop needs), before or after
  // the wave's own; the sizes fixed.
  std::optional<Damage> Twice() {
    const auto n = Pick([&](const Node& node) {
      const Item wave = ItemOf(node);
      return node.list && node.id == Tag("wave") && wave.data != nullptr && wave.format != nullptr;
    });
    if (!n) return std::nullopt;
    const Item wave = ItemOf(At(*n));
    const Bytes format(m_source.begin() + static_cast<std::ptrdiff_t>(wave.format->Data()),
                       m_source.begin() + static_cast<std::ptrdiff_t>(wave.format->end));
    const size_t needed = std::max<size_t>(1, wave.loopStart + wave.loopLength);
    const bool data = Below(m_random, 2) == 0;
    Bytes chunk;
    if (data) {
      size_t size = wave.align * (needed - 1) + (wave.align > 1 ? 1 : 0);
      if (size == 0 || Fits(format, size, needed)) return std::nullopt;
      chunk = Chunk(Tag("data"), size);
      for (size_t b = 8; b < 8 + size; ++b) chunk[b] = static_cast<uint8_t>(m_random());
    } else {
      const uint16_t shapes[][2] = {{1, 24}, {2, 16}, {2, 24}, {1, 32}, {2, 32}};
      for (const auto& shape : shapes) {
        Bytes other = format;
        const uint16_t align = static_cast<uint16_t>(shape[0] * shape[1] / 8);
        PutLe16(other, 2, shape[0]);
        PutLe32(other, 8, Le32(format, 4) * align);
        PutLe16(other, 12, align);
        PutLe16(other, 14, shape[1]);
        if (Fits(other, wave.data->Size(), needed)) continue;
        chunk = Chunk(Tag("fmt "), other.size());
        std::copy(other.begin(), other.end(), chunk.begin() + 8);
        break;
      }
      if (chunk.empty()) return std::nullopt;
    }
    const Node& own = data ? *wave.data : *wave.format;
    const size_t at = Below(m_random, 2) == 0 ? own.begin : Extent(own).end;
    Damage damage{"a second " + TagText(own.id) + " chunk of " + std::to_string(chunk.size() - 8) +
                      " bytes in " + Where(At(*n)) + " at " + std::to_string(at),
                  m_source,
                  {{at, at}}};
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(),
                        chunk.end());
    FixSizes(damage, *n, static_cast<int64_t>(chunk.size()));
    return damage;
  }

  // The pad byte after a chunk of odd size set to another value.
  std::optional<Damage> PadByte() {
    const auto n = Pick([&](const Node& node) {
      return !node.list && (node.Size() & 1) != 0 && node.end < m_source.size() && !node.cut;
    });
    if (!n) return std::nullopt;
    const size_t at = At(*n).end;
    return Field("pad byte of " + Where(At(*n)), at, 1,
                 static_cast<uint8_t>(1 + Below(m_random, 255)));
  }

  // The frames of the wave a "wsmp" loops: its own wave's, or the wave its
  // region's link gives through the pool table.
  std::optional<size_t> FramesLooped(const Node& wsmp) const {
    const Node& owner = At(static_cast<size_t>(wsmp.parent));
    const Node* wave = &owner;
    if (owner.id != Tag("wave")) {
      const auto pool = Pool();
      const auto table = std::find_if(m_walk.nodes.begin(), m_walk.nodes.end(), [](const Node& n) {
        return !n.list && n.id == Tag("ptbl") && n.depth == 1;
      });
      const Node* link = nullptr;
      for (size_t c : Children(m_walk, static_cast<size_t>(wsmp.parent))) {
        if (!At(c).list && At(c).id == Tag("wlnk") && At(c).Size() >= 12) link = &At(c);
      }
      if (!pool || table == m_walk.nodes.end() || link == nullptr) return std::nullopt;
      const uint32_t entry = Le32(m_source, link->Data() + 8);
      const size_t at = table->Data() + Le32(m_source, table->Data()) + 4 * size_t{entry};
      if (entry >= Le32(m_source, table->Data() + 4) || at + 4 > table->end) return std::nullopt;
      const size_t begin = At(*pool).Data() + Le32(m_source, at);
      wave = nullptr;
      for (size_t w : Children(m_walk, *pool)) {
        if (At(w).begin == begin) wave = &At(w);
      }
      if (wave == nullptr) return std::nullopt;
    }
    const Item item = ItemOf(*wave);
    if (item.data == nullptr || item.align == 0) return std::nullopt;
    return item.data->Size() / item.align;
  }

  // A loop of a wave or a region that runs past the wave's last frame.
  std::optional<Damage> LoopPast() {
    const auto n = Pick([&](const Node& node) {
      if (node.list || node.id != Tag("wsmp") || node.Size() < 20) return false;
      const size_t header = Le32(m_source, node.Data());
      return Le32(m_source, node.Data() + 16) > 0 && header + 16 <= node.Size() &&
             FramesLooped(node).value_or(0) > 1;
    });
    if (!n) return std::nullopt;
    const Node& wsmp = At(*n);
    const size_t frames = *FramesLooped(wsmp);
    const size_t loop = wsmp.Data() + Le32(m_source, wsmp.Data());
    const uint32_t start = Le32(m_source, loop + 8);
    const uint32_t past = static_cast<uint32_t>(1 + Below(m_random, 16));
    if (start >= frames) {
      return Field(
          "loop start of " + Where(wsmp) + " past the wave's " + std::to_string(frames) + " frames",
          loop + 8, 4, static_cast<uint32_t>(frames + past));
    }
    return Field(
        "loop length of " + Where(wsmp) + " past the wave's " + std::to_string(frames) + " frames",
        loop + 12, 4, static_cast<uint32_t>(frames - start + past));
  }

  // ---- Bytes lost or put in with no size fixed, and the pool table's own
  // damage.

  // The name the INFO list of the list at node `n` gives it, or "".
  std::string NameOf(size_t n) const {
    for (size_t info : Children(m_walk, n)) {
      if (!At(info).list || At(info).id != Tag("INFO")) continue;
      for (size_t c : Children(m_walk, info)) {
        if (At(c).list || At(c).id != Tag("INAM")) continue;
        std::string name(m_source.begin() + static_cast<std::ptrdiff_t>(At(c).Data()),
                         m_source.begin() + static_cast<std::ptrdiff_t>(At(c).end));
        return name.substr(0, name.find('\0'));
      }
    }
    return {};
  }

  // Where byte `at` of the source stands: the innermost item that holds it
  // (its pad byte too), and the wave or instrument that holds that.
  std::string Locate(size_t at) const {
    std::optional<size_t> inner;
    // The nodes stand in file order, each after the lists that hold it.
    for (size_t n = 0; n < m_walk.nodes.size(); ++n) {
      if (At(n).begin <= at && at < Extent(At(n)).end) inner = n;
    }
    if (!inner) return at >= m_source.size() ? "at the file's end" : "after the form";
    std::string text = "in " + Where(At(*inner));
    for (int up = static_cast<int>(*inner); up > 0; up = At(static_cast<size_t>(up)).parent) {
      const size_t n = static_cast<size_t>(up);
      if (!At(n).list || (At(n).id != Tag("wave") && At(n).id != Tag("ins "))) continue;
      const std::vector<size_t> siblings = Children(m_walk, static_cast<size_t>(At(n).parent));
      const size_t position =
          static_cast<size_t>(std::find(siblings.begin(), siblings.end(), n) - siblings.begin());
      text += std::string(At(n).id == Tag("wave") ? ", wave " : ", instrument ") +
              std::to_string(position) + " \"" + NameOf(n) + "\"";
      break;
    }
    return text;
  }

  // A place drawn over the whole file past the form's header: a quarter
  // of them inside a wave, a quarter in a wave's headers (HeadersOf), a
  // quarter inside an instrument.
  size_t Place() {
    const size_t anywhere = 12 + Below(m_random, m_source.size() - 12);
    const auto inside = [&](const std::optional<Range>& range) {
      return range && range->end > range->begin
                 ? range->begin + Below(m_random, range->end - range->begin)
                 : anywhere;
    };
    switch (Below(m_random, 4)) {
      case 0: {
        const auto n = Pick([](const Node& node) { return node.list && node.id == Tag("wave"); });
        return inside(n ? std::optional<Range>(Extent(At(*n))) : std::nullopt);
      }
      case 1: {
        const auto n = Pick([](const Node& node) { return node.list && node.id == Tag("wave"); });
        return inside(n ? HeadersOf(*n) : std::nullopt);
      }
      case 2: {
        const auto n = Pick([](const Node& node) { return node.list && node.id == Tag("ins "); });
        return inside(n ? std::optional<Range>(Extent(At(*n))) : std::nullopt);
      }
      default:
        return anywhere;
    }
  }

  static constexpr size_t kMovedCounts[] = {1, 2, 64, 512, 4096};

  // Bytes lost at a place (Place), no size fixed; a place too near the
  // file's end moves back, so that the bytes lost end at the file's end.
  std::optional<Damage> Lose() {
    const size_t count = OneOf(m_random, kMovedCounts);
    if (m_source.size() < 12 + count) return std::nullopt;
    return LostAt(std::min(Place(), m_source.size() - count), count);
  }

  std::optional<Damage> ZeroIn() {
    const size_t count = OneOf(m_random, kMovedCounts);
    return ZerosInAt(Place(), count);
  }

  // A text-mode transfer: every CR LF turned into LF, no size fixed.
  std::optional<Damage> CrLf() {
    Damage damage{"", Bytes(), {}};
    damage.image.reserve(m_source.size());
    for (size_t at = 0; at < m_source.size(); ++at) {
      if (m_source[at] == 0x0D && at + 1 < m_source.size() && m_source[at + 1] == 0x0A) {
        damage.touched.push_back({at, at + 1});
        continue;
      }
      damage.image.push_back(m_source[at]);
    }
    if (damage.touched.empty()) return std::nullopt;
    damage.what = "every CR LF turned into LF (" + std::to_string(damage.touched.size()) +
                  " of them, the first at " + std::to_string(damage.touched.front().begin) + " (" +
                  Locate(damage.touched.front().begin) + ")), no size fixed";
    return damage;
  }

  // One 4096-byte sector of the file, on the file's 4096-byte grid,
  // written over by another: the next or the one before half the time.
  std::optional<Damage> Sector() {
    constexpr size_t kSector = 4096;
    const size_t sectors = m_source.size() / kSector;
    if (sectors < 2) return std::nullopt;
    const size_t at = Below(m_random, sectors);
    size_t from = Below(m_random, sectors - 1);
    if (from >= at) ++from;
    if (Below(m_random, 2) == 0) from = at + 1 < sectors ? at + 1 : at - 1;
    return SectorAt(at * kSector, from * kSector);
  }

  // The root's first pool table.
  std::optional<size_t> Table() const {
    for (size_t n : Children(m_walk, 0)) {
      if (!At(n).list && At(n).id == Tag("ptbl") && At(n).Size() >= 8) return n;
    }
    return std::nullopt;
  }

  // A stale pool table put in the root before the right one, the form's
  // size fixed: what a writer that appends a new table leaves of the old
  // one. It is the table of the pool before one of its waves (the last,
  // half the time) was added, or of the pool with two of its waves in the
  // other's place, or the right table with two entries' offsets traded.
  std::optional<Damage> StaleTable() {
    const auto n = Table();
    const std::vector<size_t> waves = PoolWaves();
    if (!n || waves.size() < 2) return std::nullopt;
    const Node& table = At(*n);
    const size_t header = Le32(m_source, table.Data());
    if (header < 8 || header > table.Size()) return std::nullopt;
    const size_t count =
        std::min<size_t>(Le32(m_source, table.Data() + 4), (table.Size() - header) / 4);
    if (count < 2) return std::nullopt;
    const size_t pool = At(*Pool()).Data();
    std::vector<uint32_t> offsets;
    for (size_t e = 0; e < count; ++e) {
      offsets.push_back(Le32(m_source, table.Data() + header + 4 * e));
    }
    // The wave in pool order each entry lands on.
    const auto waveOf = [&](uint32_t offset) -> std::optional<size_t> {
      for (size_t w = 0; w < waves.size(); ++w) {
        if (At(waves[w]).begin == pool + offset) return w;
      }
      return std::nullopt;
    };
    const auto length = [&](size_t w) {
      return static_cast<uint32_t>(Extent(At(waves[w])).end - At(waves[w]).begin);
    };
    std::vector<uint32_t> stale;
    std::string what;
    switch (Below(m_random, 3)) {
      case 0: {
        const size_t added =
            Below(m_random, 2) == 0 ? waves.size() - 1 : Below(m_random, waves.size());
        for (const uint32_t offset : offsets) {
          const auto w = waveOf(offset);
          if (w && *w == added) continue;
          stale.push_back(w && *w > added ? offset - length(added) : offset);
        }
        what = "the table of the pool before its wave " + std::to_string(added) + " was added";
        break;
      }
      case 1: {
        const size_t a = Below(m_random, waves.size() - 1);
        const size_t b = a + 1 + Below(m_random, waves.size() - a - 1);
        // Where each wave stands in a pool that holds a and b traded.
        std::vector<size_t> order(waves.size());
        for (size_t w = 0; w < waves.size(); ++w) order[w] = w;
        std::swap(order[a], order[b]);
        std::vector<uint32_t> at(waves.size());
        uint32_t next = static_cast<uint32_t>(At(waves[0]).begin - pool);
        for (const size_t w : order) {
          at[w] = next;
          next += length(w);
        }
        for (const uint32_t offset : offsets) {
          const auto w = waveOf(offset);
          stale.push_back(w ? at[*w] : offset);
        }
        what = "the table of the pool with its waves " + std::to_string(a) + " and " +
               std::to_string(b) + " in each other's place";
        break;
      }
      default: {
        const size_t a = Below(m_random, count - 1);
        const size_t b = a + 1 + Below(m_random, count - a - 1);
        stale = offsets;
        std::swap(stale[a], stale[b]);
        what = "the table with the offsets of its entries " + std::to_string(a) + " and " +
               std::to_string(b) + " traded";
      }
    }
    if (stale == offsets) return std::nullopt;
    Bytes chunk = Chunk(Tag("ptbl"), header + 4 * stale.size());
    std::copy(m_source.begin() + static_cast<std::ptrdiff_t>(table.Data()),
              m_source.begin() + static_cast<std::ptrdiff_t>(table.Data() + header),
              chunk.begin() + 8);
    PutLe32(chunk, 12, static_cast<uint32_t>(stale.size()));
    for (size_t e = 0; e < stale.size(); ++e) PutLe32(chunk, 8 + header + 4 * e, stale[e]);
    // Right before the right table half the time, else after any item of
    // the root before it, or first.
    std::vector<size_t> places = {At(0).Data()};
    for (size_t c : Children(m_walk, 0)) {
      if (At(c).begin >= table.begin) break;
      places.push_back(Extent(At(c)).end);
    }
    const size_t at =
        Below(m_random, 2) == 0 ? table.begin : places[Below(m_random, places.size())];
    Damage damage{"a stale pool table (" + what + ", " + std::to_string(stale.size()) +
                      " entries) put in the root at " + std::to_string(at) +
                      ", before the right one at " + std::to_string(table.begin),
                  m_source,
                  {{at, at}}};
    damage.image.insert(damage.image.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(),
                        chunk.end());
    FixSizes(damage, 0, static_cast<int64_t>(chunk.size()));
    return damage;
  }

  // The pool table's id with one bit flipped, its count one too many, or
  // its chunk size 4 bytes short.
  std::optional<Damage> TableField() {
    const auto n = Table();
    if (!n) return std::nullopt;
    const Node& table = At(*n);
    switch (Below(m_random, 3)) {
      case 0: {
        const size_t bit = Below(m_random, 32);
        const size_t at = table.begin + bit / 8;
        Damage damage{"bit " + std::to_string(bit % 8) + " of byte " + std::to_string(at) +
                          " flipped: the pool table's id",
                      m_source,
                      {{at, at + 1}}};
        damage.image[at] = static_cast<uint8_t>(damage.image[at] ^ (1u << (bit % 8)));
        damage.what += " reads " + TagText(Le32(damage.image, table.begin));
        return damage;
      }
      case 1: {
        const uint32_t count = Le32(m_source, table.Data() + 4);
        return Field("count of the pool table (was " + std::to_string(count) + "), one too many",
                     table.Data() + 4, 4, count + 1);
      }
      default:
        return Field("size of the pool table at " + std::to_string(table.begin) + " (was " +
                         std::to_string(table.Size()) + "), 4 bytes short",
                     table.begin + 4, 4, static_cast<uint32_t>(table.Size() - 4));
    }
  }

  const Bytes& m_source;
  Walk m_walk;
  Random& m_random;
};

const std::vector<std::string>& InPlaceKinds() {
  static const std::vector<std::string> kinds = {
      "Flip",       "Size",      "ZeroHeader", "ZeroSector", "ListType", "ChunkId",
      "PoolOffset", "PoolCount", "WaveLink",   "LoopCount",  "Format",   "CbSize",
      "Range",      "Count",     "PadByte",    "LoopPast",   "Swap"};
  return kinds;
}

const std::vector<std::string>& MovingKinds() {
  static const std::vector<std::string> kinds = {"Delete", "Duplicate", "Insert", "Truncate",
                                                 "Stray",  "PoolShift", "After",  "Twice"};
  return kinds;
}

const std::vector<std::string>& MovedByteKinds() {
  static const std::vector<std::string> kinds = {"Lose",   "ZeroIn",     "CrLf",
                                                 "Sector", "StaleTable", "TableField"};
  return kinds;
}

bool Among(const std::vector<std::string>& kinds, const std::string& kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Two in-place damages: the second made on the first's bytes.
std::optional<Damage> Two(const Bytes& source, Random& random) {
  const std::vector<std::string>& kinds = InPlaceKinds();
  // The last kind, the swap, moves items: it is left out.
  const std::string a = kinds[Below(random, kinds.size() - 1)];
  const std::string b = kinds[Below(random, kinds.size() - 1)];
  std::optional<Damage> first = Maker(source, random).InPlace(a);
  if (!first) return std::nullopt;
  std::optional<Damage> second = Maker(first->image, random).InPlace(b);
  if (!second) return std::nullopt;
  second->what = first->what + "; " + second->what;
  second->touched.insert(second->touched.end(), first->touched.begin(), first->touched.end());
  return second;
}

// A damage of `kind` made on `source`.
std::optional<Damage> Made(const Bytes& source, Random& random, const std::string& kind) {
  if (kind == "Two") return Two(source, random);
  if (Among(MovingKinds(), kind)) return Maker(source, random).Moving(kind);
  if (Among(MovedByteKinds(), kind)) return Maker(source, random).MovedBytes(kind);
  return Maker(source, random).InPlace(kind);
}

}  // namespace

std::vector<std::string> MutantKinds() {
  std::vector<std::string> kinds = InPlaceKinds();
  kinds.insert(kinds.end(), MovingKinds().begin(), MovingKinds().end());
  kinds.push_back("Two");
  return kinds;
}

std::vector<std::string> NewMutantKinds() { return MovedByteKinds(); }

Mutant MakeMutant(const Bytes& source, uint64_t seed, uint64_t index) {
  return MakeMutant(source, seed, index, MutantKinds());
}

Mutant MakeMutant(const Bytes& source, uint64_t seed, uint64_t index,
                  const std::vector<std::string>& kinds) {
  Random random(seed * 0x9E3779B97F4A7C15ull + index);
  // A kind that finds nothing to damage in this source draws again.
  for (int attempt = 0; attempt < 64 && !kinds.empty(); ++attempt) {
    const std::string kind = kinds[Below(random, kinds.size())];
    std::optional<Damage> damage = Made(source, random, kind);
    if (damage && damage->image != source) {
      return {kind,
              damage->what,
              std::move(damage->image),
              std::move(damage->touched),
              std::move(damage->copied),
              std::move(damage->resized)};
    }
  }
  return {"Whole", "unchanged", source, {}, {}};
}

std::vector<std::string> SweepKinds() {
  return {"Lose1", "Lose2", "Lose64", "Lose512", "Lose4096", "ZeroIn512", "Sector"};
}

namespace {

// The count of bytes a sweep's kind names after `prefix` ("Lose64": 64).
std::optional<size_t> CountAfter(const std::string& kind, const std::string& prefix) {
  if (!kind.starts_with(prefix) || kind.size() == prefix.size()) return std::nullopt;
  const std::string digits = kind.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoull(digits);
}

}  // namespace

bool IsSweepKind(const std::string& kind) {
  return kind == "Sector" || CountAfter(kind, "Lose") || CountAfter(kind, "ZeroIn");
}

std::optional<Mutant> SweepMutant(const Bytes& source, const std::string& kind, size_t at) {
  Random unused(0);
  const Maker maker(source, unused);
  std::optional<Damage> damage;
  if (const auto count = CountAfter(kind, "Lose")) {
    damage = maker.LostAt(at, *count);
  } else if (const auto zeros = CountAfter(kind, "ZeroIn")) {
    damage = maker.ZerosInAt(at, *zeros);
  } else if (kind == "Sector") {
    // Written over by the bytes of the next sector, or of the one before
    // near the file's end.
    if (at + 2 * 4096 <= source.size()) {
      damage = maker.SectorAt(at, at + 4096);
    } else if (at >= 4096) {
      damage = maker.SectorAt(at, at - 4096);
    }
  }
  if (!damage) return std::nullopt;
  return Mutant{kind,
                damage->what,
                std::move(damage->image),
                std::move(damage->touched),
                std::move(damage->copied),
                std::move(damage->resized)};
}

size_t PoolWaveCount(const Bytes& source) {
  Random unused(0);
  return Maker(source, unused).PoolWaves().size();
}

std::optional<Range> WaveHeaders(const Bytes& source, size_t wave) {
  Random unused(0);
  const Maker maker(source, unused);
  const std::vector<size_t> waves = maker.PoolWaves();
  if (wave >= waves.size()) return std::nullopt;
  return maker.HeadersOf(waves[wave]);
}

}  // namespace damage
