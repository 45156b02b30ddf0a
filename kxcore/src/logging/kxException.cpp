/*
 * Carries an error code and an optional message in a heap array that belongs to one object alone:
 * copying duplicates the text, so each destructor frees its own.
 */
#include "kxcore/kxException.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char* DuplicateMessage(const char* message) {
  if (message == nullptr) return nullptr;
  size_t size = strlen(message) + 1;
  char* copy = new char[size];
  memcpy(copy, message, size);
  return copy;
}

}  // namespace

kxException::kxException(int32 code) : m_code(code), m_message(nullptr) {}

kxException::kxException(int32 code, const char* format, ...)
    : m_code(code), m_message(new char[kMessageBufferSize]) {
  va_list args;
  va_start(args, format);
  // Longer text is cut to kMessageBufferSize - 1 characters and stays terminated.
  vsnprintf(m_message, kMessageBufferSize, format, args);
  va_end(args);
}

kxException::kxException(const kxException& other)
    : m_code(other.m_code), m_message(DuplicateMessage(other.m_message)) {}

kxException& kxException::operator=(const kxException& other) {
  if (this == &other) return *this;
  // Copied before the old text is freed, so a failed allocation leaves this object unchanged.
  char* copy = DuplicateMessage(other.m_message);
  delete[] m_message;
  m_message = copy;
  m_code = other.m_code;
  return *this;
}

kxException::~kxException() { delete[] m_message; }

const char* kxException::what() const {
  return m_message != nullptr ? m_message : "Unknown exception.";
}
