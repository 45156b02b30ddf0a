// Reads arbitrary text as the component layer's class registration file. The
// first 16 bytes are the class looked for; a well-formed line for it added
// after the text must be found (unless an earlier line names the class), and
// a library found is a trimmed path of one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "ClassRegistry.h"

namespace {

std::string GuidText(const GUID& guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(GUID) || size > 65536) return 0;
  GUID wanted;
  std::memcpy(&wanted, data, sizeof wanted);
  const std::string text(reinterpret_cast<const char*>(data) + sizeof wanted, size - sizeof wanted);
  melcom::ParseGuid(text.substr(0, 38));
  const std::string line = GuidText(wanted);
  const std::optional<GUID> parsed = melcom::ParseGuid(line);
  if (!parsed || !(*parsed == wanted)) abort();

  std::istringstream registry(text);
  const std::optional<std::string> found = melcom::FindClassLibrary(registry, wanted);
  std::istringstream extended(text + "\n" + line + "\tprobe.so \n");
  const std::optional<std::string> extendedFound = melcom::FindClassLibrary(extended, wanted);
  if (!extendedFound) abort();
  if (found && *found != *extendedFound) abort();
  if (!found && *extendedFound != "probe.so") abort();
  if (found && (found->empty() || IsBlank(found->front()) || IsBlank(found->back()) ||
                found->find('\n') != std::string::npos)) {
    abort();
  }
  return 0;
}
