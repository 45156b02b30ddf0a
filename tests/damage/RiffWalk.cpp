/*
 * Turns RIFF bytes into a flat list of nodes in file order, tied into a tree by parent index and
 * depth. WalkImage starts from the form and WalkList from a given list; both push that node first
 * and leave the rest to WalkItems, which recurses into lists and adds nodes and faults to the same
 * Walk. Children relies on that order. Offsets are those of the whole image throughout.
 */
#include "RiffWalk.h"

#include <algorithm>

namespace damage {

namespace {

constexpr uint32_t kRiff = Tag("RIFF");
constexpr uint32_t kList = Tag("LIST");
// Deeper than any collection nests, and few enough nodes to stay quick on
// a file of tiny chunks.
constexpr int kMaxDepth = 12;
constexpr size_t kMaxNodes = 1 << 20;

void WalkItems(const Bytes& image, size_t begin, size_t end, int parent, int depth, Walk& walk) {
  for (size_t at = begin; at < end;) {
    // A chunk header takes 8 bytes, so fewer cannot start an item. The check also keeps the
    // subtraction below from wrapping.
    if (end - at < 8) {
      walk.faults.push_back(std::to_string(end - at) + " stray bytes at " + std::to_string(at));
      return;
    }
    if (walk.nodes.size() >= kMaxNodes) {
      walk.faults.push_back("too many chunks");
      return;
    }
    const uint32_t id = Le32(image, at);
    size_t size = Le32(image, at + 4);
    // An item that runs past its list is cut at the list's end, as a
    // lenient reader takes what stands there; nothing follows it.
    const bool cut = size > end - at - 8;
    if (cut) {
      walk.faults.push_back(TagText(id) + " at " + std::to_string(at) + " runs past its list");
      size = end - at - 8;
    }
    // A LIST with under 4 bytes has no room for a type, so it is kept as a plain chunk and not
    // entered.
    const bool list = id == kList && size >= 4;
    walk.nodes.push_back(
        {list ? Le32(image, at + 8) : id, list, at, at + 8 + size, parent, depth, cut});
    // A list at the depth limit is still recorded, but its contents are not.
    if (list && depth < kMaxDepth) {
      WalkItems(image, at + 12, at + 8 + size, static_cast<int>(walk.nodes.size() - 1), depth + 1,
                walk);
    }
    if (cut) return;
    // Odd data is followed by a pad byte: 5 bytes at 12 put the next item at 26. A missing pad at
    // the list's end raises no fault, as `at` then merely passes `end`.
    at += 8 + size + (size & 1);
  }
}

}  // namespace

std::string Describe(const Range& range) {
  if (range.begin == range.end) return "at " + std::to_string(range.begin);
  return "[" + std::to_string(range.begin) + ", " + std::to_string(range.end) + ")";
}

std::string TagText(uint32_t tag) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    const char c = static_cast<char>((tag >> shift) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return "'" + text + "'";
}

// Testing `at` against the size first keeps the subtraction from wrapping.
uint16_t Le16(const Bytes& image, size_t at) {
  if (at > image.size() || image.size() - at < 2) return 0;
  return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}

uint32_t Le32(const Bytes& image, size_t at) {
  if (at > image.size() || image.size() - at < 4) return 0;
  return static_cast<uint32_t>(image[at]) | static_cast<uint32_t>(image[at + 1]) << 8 |
         static_cast<uint32_t>(image[at + 2]) << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

void PutLe16(Bytes& image, size_t at, uint16_t value) {
  if (at > image.size() || image.size() - at < 2) return;
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A field that does not fit whole is left alone, so no part of it is written.
void PutLe32(Bytes& image, size_t at, uint32_t value) {
  if (at > image.size() || image.size() - at < 4) return;
  for (int i = 0; i < 4; ++i)
    image[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

Walk WalkImage(const Bytes& image) {
  Walk walk;
  if (image.size() < 12 || Le32(image, 0) != kRiff) {
    walk.faults.push_back("no RIFF form");
    return walk;
  }
  // The size field leaves out the form's first 8 bytes: 92 declares 100, so a file of 110 has 10
  // after it, and one of 90 is walked to 90 with a fault.
  const size_t declared = static_cast<size_t>(Le32(image, 4)) + 8;
  if (declared > image.size()) {
    walk.faults.push_back("the form says " + std::to_string(declared) + " bytes, the file holds " +
                          std::to_string(image.size()));
  } else {
    walk.after = image.size() - declared;
  }
  const size_t end = std::min(image.size(), declared);
  walk.nodes.push_back({Le32(image, 8), true, 0, end, -1, 0, false});
  WalkItems(image, 12, end, 0, 1, walk);
  return walk;
}

// A range too short for a list header and type gives an empty walk without a fault.
Walk WalkList(const Bytes& image, const Range& list) {
  Walk walk;
  const size_t end = std::min(list.end, image.size());
  if (list.begin + 12 > end) return walk;
  walk.nodes.push_back({Le32(image, list.begin + 8), true, list.begin, end, -1, 0, false});
  WalkItems(image, list.begin + 12, end, 0, 1, walk);
  return walk;
}

std::vector<size_t> ListHeaders(const Bytes& image, size_t begin, size_t end, uint32_t type) {
  constexpr uint8_t kListId[] = {'L', 'I', 'S', 'T'};
  std::vector<size_t> found;
  end = std::min(end, image.size());
  for (auto at = image.begin() + static_cast<std::ptrdiff_t>(std::min(begin, end));;) {
    at = std::search(at, image.begin() + static_cast<std::ptrdiff_t>(end), std::begin(kListId),
                     std::end(kListId));
    const auto offset = static_cast<size_t>(at - image.begin());
    // This also ends the search when nothing is found, since `at` is then `end`.
    if (offset + 12 > end) return found;
    if (Le32(image, offset + 4) >= 4 && Le32(image, offset + 8) == type) found.push_back(offset);
    // Going on by one byte, not by the list's size, finds headers nested in this list or at odd
    // offsets.
    ++at;
  }
}

std::vector<size_t> Children(const Walk& walk, size_t parent) {
  std::vector<size_t> children;
  // A node's descendants follow it without a gap, so the first node no deeper than the parent ends
  // its subtree.
  for (size_t n = parent + 1; n < walk.nodes.size(); ++n) {
    if (walk.nodes[n].depth <= walk.nodes[parent].depth) break;
    if (walk.nodes[n].parent == static_cast<int>(parent)) children.push_back(n);
  }
  return children;
}

}  // namespace damage
