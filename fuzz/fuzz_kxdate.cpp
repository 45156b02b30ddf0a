// Feeds arbitrary text to the date parsers and arbitrary formats to Format.
// The first byte picks the operation; for ParseFormat the text is split at
// the first NUL into input and format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "kxcore/kxDateTime.h"
#include "kxcore/kxString.h"

namespace {

int64_t PinnedNow() { return 1118836800250; }

bool Setup() {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  kxDateTime::SetTimeSource(&PinnedNow);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t op = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* input = text.c_str();  // stops at the first NUL
  const char* end = nullptr;
  kxDateTime dt(15, kxDateTime::Jun, 2005, 14, 30);
  switch (op % 7) {
    case 0:
      end = dt.ParseRfc822Date(input);
      break;
    case 1:
      end = dt.ParseDate(input);
      break;
    case 2:
      end = dt.ParseTime(input);
      break;
    case 3:
      end = dt.ParseDateTime(input);
      break;
    case 4: {
      const size_t split = std::strlen(input);
      const char* format = split < text.size() ? input + split + 1 : "%c";
      end = dt.ParseFormat(input, format);
      break;
    }
    case 5: {
      // A format over values inside and outside the C library's range.
      const kxDateTime values[] = {dt, kxDateTime(1, kxDateTime::Jan, 1600),
                                   kxDateTime(int64_t{INT64_MIN / 2})};
      for (const kxDateTime& v : values)
        (void)v.Format(input, kxDateTime::TimeZone(kxDateTime::GMT_5)).Length();
      return 0;
    }
    default:
      (void)kxTimeSpan(int64_t{static_cast<int64_t>(size) * 7919}).Format(input).Length();
      return 0;
  }
  if (end != nullptr && (end < input || end > input + std::strlen(input))) std::abort();
  return 0;
}
