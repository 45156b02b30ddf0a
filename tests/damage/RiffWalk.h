// A small RIFF walker of the damage judge's own, safe on any bytes: it
// lists every chunk and list of an image in file order and says where the
// layout did not hold (an item past its list, a form that runs past the
// file's end). Bytes after the form's end are no part of it: the walk
// counts them. An item that runs past its list is cut at the list's end, as a
// lenient reader takes what stands there. The judge reads sources, mutants
// and saves with it and never with the library it judges.
#ifndef MELVANE_TESTS_DAMAGE_RIFFWALK_H
#define MELVANE_TESTS_DAMAGE_RIFFWALK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace damage {

using Bytes = std::vector<uint8_t>;

// Bytes [begin, end) of a file; an empty range marks a position (where
// bytes were inserted).
struct Range {
  size_t begin = 0;
  size_t end = 0;
  bool operator==(const Range&) const = default;
};

std::string Describe(const Range& range);

// An id as it stands in the file, its first character in the low byte.
constexpr uint32_t Tag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

std::string TagText(uint32_t tag);

// Little-endian fields; 0 past the end of the image.
uint16_t Le16(const Bytes& image, size_t at);
uint32_t Le32(const Bytes& image, size_t at);
void PutLe16(Bytes& image, size_t at, uint16_t value);
void PutLe32(Bytes& image, size_t at, uint32_t value);

struct Node {
  uint32_t id = 0;    // a chunk's id, or a list's type
  bool list = false;  // a "LIST" (or the "RIFF" form itself)
  size_t begin = 0;   // where its header starts
  size_t end = 0;     // where its data ends (without the pad byte)
  int parent = -1;    // index of the list it stands in; -1 for the form
  int depth = 0;      // 0 for the form
  bool cut = false;   // it ran past its list and was cut at the list's end

  size_t Data() const { return begin + (list ? 12 : 8); }
  size_t Size() const { return end - begin - 8; }  // the size field's value
  Range Whole() const { return {begin, end}; }
};

struct Walk {
  std::vector<Node> nodes;          // the form first; empty when the image is no RIFF form
  std::vector<std::string> faults;  // where the layout did not hold
  size_t after = 0;                 // bytes after the form's end
  bool Whole() const { return !nodes.empty() && faults.empty(); }
};

Walk WalkImage(const Bytes& image);

// The walk of the list whose header stands at `list.begin`, read as ending
// at `list.end` whatever its size says (where a reader found it to end by
// the headers around it); its node first, at depth 0.
Walk WalkList(const Bytes& image, const Range& list);

// Where lists of type `type` stand from `begin` to `end` of `image`: every
// "LIST" header whose size holds a type, in file order, wherever it stands.
std::vector<size_t> ListHeaders(const Bytes& image, size_t begin, size_t end, uint32_t type);

// The lists and chunks that stand directly in node `parent`, in file order.
std::vector<size_t> Children(const Walk& walk, size_t parent);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_RIFFWALK_H
