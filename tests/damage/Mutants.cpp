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

}  // namespace

std::vector<std::string> MutantKinds() {
  std::vector<std::string> kinds = InPlaceKinds();
  kinds.insert(kinds.end(), MovingKinds().begin(), MovingKinds().end());
  kinds.push_back("Two");
  return kinds;
}

Mutant MakeMutant(const Bytes& source, uint64_t seed, uint64_t index) {
  Random random(seed * 0x9E3779B97F4A7C15ull + index);
  const std::vector<std::string> kinds = MutantKinds();
  // A kind that finds nothing to damage in this source draws again.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string kind = kinds[Below(random, kinds.size())];
    std::optional<Damage> damage =
        kind == "Two" ? Two(source, random)
        : std::find(MovingKinds().begin(), MovingKinds().end(), kind) != MovingKinds().end()
            ? Maker(source, random).Moving(kind)
            : Maker(source, random).InPlace(kind);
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

}  // namespace damage
