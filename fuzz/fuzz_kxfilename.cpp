// Reads arbitrary text as file names in the five path syntaxes: assigning,
// splitting, normalising (without the environment), making relative to a
// base and comparing; none of it may crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kxcore/kxFileName.h"
#include "kxcore/kxString.h"

namespace {

// The input after its first byte, split at NULs into up to three texts.
struct Texts {
  std::string path, cwd, base;
};

Texts Split(const uint8_t* data, size_t size) {
  Texts texts;
  std::string* parts[] = {&texts.path, &texts.cwd, &texts.base};
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && part < 2) {
      ++part;
    } else {
      parts[part]->push_back(static_cast<char>(data[i]));
    }
  }
  return texts;
}

kxString Text(const std::string& text) { return kxString(text.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1024) return 0;
  const auto format = static_cast<kxPathFormat>(data[0] % 5);
  const int32 flags = (data[0] >> 3) & ~kxPATH_NORM_ENV_VARS;
  const Texts texts = Split(data + 1, size - 1);

  kxFileName name(Text(texts.path), format);
  kxFileName(name.GetFullPath(format), format).GetFullPath(format);
  name.GetPath(kxPATH_GET_VOLUME | kxPATH_GET_SEPARATOR, format);
  name.GetFullName();
  name.IsAbsolute(format);
  name.IsOk();

  kxFileName normalised(name);
  normalised.Normalize(flags, Text(texts.cwd), format);
  normalised.GetFullPath(format);
  kxFileName relative(name);
  relative.MakeRelativeTo(Text(texts.base), format);
  relative.GetFullPath(format);
  name.SameAs(relative, format);

  kxFileName built;
  built.Assign(Text(texts.cwd), Text(texts.path), format);
  built.AppendDir(Text(texts.base));
  if (built.GetDirCount() > 0) built.RemoveDir(0);
  built.GetFullPath(format);
  return 0;
}
