#include "Mutants.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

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
    return std::nullopt;
  }

  std::optional<Damage> Moving(const std::string& kind) {
    if (kind == "Delete") return Delete();
    if (kind == "Duplicate") return Duplicate();
    if (kind == "Insert") return Insert();
    if (kind == "Truncate") return Truncate();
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
    if (width == 2) {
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

  std::optional<Damage> PoolOffset() {
    const auto n = PickChunk(Tag("ptbl"), 12);
    if (!n) return std::nullopt;
    const Node& table = At(*n);
    const uint32_t count = std::min<uint32_t>(Le32(m_source, table.Data() + 4),
                                              static_cast<uint32_t>((table.Size() - 8) / 4));
    if (count == 0) return std::nullopt;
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
      damage.touched.push_back({field, field + 4});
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
  // into another instrument, a wave into the pool at another place).
  std::optional<Damage> Insert() {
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
      if (chunk.id == Tag("fmt ") && chunk.Size() >= 14)
        item.align = Le16(m_source, chunk.Data() + 12);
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

  const Bytes& m_source;
  Walk m_walk;
  Random& m_random;
};

const std::vector<std::string>& InPlaceKinds() {
  static const std::vector<std::string> kinds = {
      "Flip",    "Size",       "ZeroHeader", "ZeroSector", "ListType",
      "ChunkId", "PoolOffset", "PoolCount",  "WaveLink",   "LoopCount",
      "Format",  "CbSize",     "Range",      "Count",      "Swap"};
  return kinds;
}

const std::vector<std::string>& MovingKinds() {
  static const std::vector<std::string> kinds = {"Delete", "Duplicate", "Insert", "Truncate"};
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
      return {kind, damage->what, std::move(damage->image), std::move(damage->touched),
              std::move(damage->copied)};
    }
  }
  return {"Whole", "unchanged", source, {}, {}};
}

}  // namespace damage
