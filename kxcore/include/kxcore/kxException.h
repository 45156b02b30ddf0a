// The exception that the base library's classes throw: a status code and an
// optional formatted message.
#ifndef KXCORE_KXEXCEPTION_H
#define KXCORE_KXEXCEPTION_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxStatus.h"

// Deliberately without a base class: handlers catch it by its own type. The
// type is exported so that one thrown inside the library is caught by type in
// the program.
class KX_EXPORT kxException {
 public:
  // Size of the buffer a formatted message is written into, NUL included.
  static constexpr uint32 kMessageBufferSize = 256;

  explicit kxException(int32 code);
  // The message is formatted printf-style and cut after 255 characters.
  kxException(int32 code, const char* format, ...) KX_PRINTF_FORMAT(3, 4);
  kxException(const kxException& other);
  kxException& operator=(const kxException& other);
  ~kxException();

  int32 ErrorCode() const { return m_code; }
  // The message, or "Unknown exception." when there is none.
  const char* what() const;

 private:
  int32 m_code;
  char* m_message;  // owned, or null
};

#endif  // KXCORE_KXEXCEPTION_H
