// The system's last error and its text.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "kxcore/kxLog.h"

namespace {

// The text of one error, owned by the calling thread until its next call.
constexpr size_t kMessageSize = 2048;
thread_local char t_message[kMessageSize];

// glibc's answer for a code it has no text for.
constexpr char kUnknownPrefix[] = "Unknown error";

}  // namespace

int32 kxSysErrorCode() { return errno; }

const char* kxSysErrorMsg(uint32 code) {
  const int error = code == 0 ? errno : static_cast<int>(code);
  char scratch[kMessageSize];
  const char* text = strerror_r(error, scratch, sizeof scratch);
  if (text == nullptr || strncmp(text, kUnknownPrefix, sizeof kUnknownPrefix - 1) == 0) {
    t_message[0] = '\0';
    return t_message;
  }
  strncpy(t_message, text, kMessageSize - 1);
  t_message[kMessageSize - 1] = '\0';
  size_t length = strlen(t_message);
  while (length > 0 && (t_message[length - 1] == '\n' || t_message[length - 1] == '\r')) {
    t_message[--length] = '\0';
  }
  t_message[0] = static_cast<char>(tolower(static_cast<unsigned char>(t_message[0])));
  return t_message;
}
