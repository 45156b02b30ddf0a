// Feeds arbitrary bytes to kxString's unflattening, search, editing and
// matching, and to the tokenizer and the string array's parser. The wildcard
// matcher is checked against fnmatch(3) on patterns where both agree.
#include <fnmatch.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"
#include "kxcore/kxStringTokenizer.h"

namespace {

// Splits the input at its first NUL into two texts.
struct Input {
  std::string first;
  std::string second;
};

Input Split(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = memchr(data, 0, size);
  size_t firstLength = nul != nullptr ? static_cast<const uint8_t*>(nul) - data : size;
  Input input{std::string(text, firstLength), ""};
  if (firstLength < size) input.second.assign(text + firstLength + 1, size - firstLength - 1);
  return input;
}

// Patterns where fnmatch and the matcher must agree: no bracket expressions,
// no escapes, and no '?' directly after a '*'.
bool ComparableWithFnmatch(const std::string& pattern) {
  return pattern.find_first_of("[\\") == std::string::npos &&
         pattern.find("*?") == std::string::npos;
}

void ExerciseString(const kxString& s, const kxString& other, uint32 position) {
  s.IndexOf(other, position);
  s.LastIndexOf(other, position);
  s.find_first_of(other, position);
  s.find_last_of(other.c_str(), position);
  s.find_first_not_of(other.c_str(), position);
  s.find_last_not_of(other, position);
  s.Substring(position, position + other.Length());
  s.BeforeLast(other.Last());
  s.Trim();
  kxString edited(s);
  edited.Replace(other, kxString("<>"), true);
  edited.Insert(position, other);
  edited.Erase(position / 2, other.Length());
  edited.Append(edited);
  long number;
  s.ToLong(&number, 0);
  s.HashCode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  kxString flattened;
  flattened.Unflatten(data, static_cast<uint32>(size));

  const Input input = Split(data, size);
  const kxString first(input.first.c_str());
  const kxString second(input.second.c_str());
  const uint32 position = size > 0 ? data[0] : 0;
  ExerciseString(first, second, position);
  ExerciseString(flattened, first, position);

  if (ComparableWithFnmatch(input.first)) {
    bool expected = fnmatch(input.first.c_str(), input.second.c_str(), 0) == 0;
    if (second.Matches(first.c_str()) != expected) abort();
  }

  const auto mode = static_cast<kxStringTokenizerMode>(position % 5);
  kxStringTokenizer tokenizer(second, first.Left(3), mode);
  uint32 counted = tokenizer.CountTokens();
  uint32 taken = 0;
  while (tokenizer.HasMoreTokens() && taken <= counted) {
    tokenizer.GetNextToken();
    ++taken;
  }
  if (taken != counted) abort();

  kxStringArray pieces;
  pieces.ParseString(second, first.Left(3).c_str());
  pieces.MakeFlattenedString(',');
  return 0;
}
