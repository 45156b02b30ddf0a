// Helpers of the message tests: images as byte vectors and words spelled
// little-endian.
#ifndef TESTS_KXCORE_MESSAGE_TEST_SUPPORT_H
#define TESTS_KXCORE_MESSAGE_TEST_SUPPORT_H

#include <initializer_list>
#include <string>
#include <vector>

#include "kxcore/kxFlattenable.h"

typedef std::vector<uint8> Bytes;

inline Bytes FlattenToBytes(const kxFlattenable& object) {
  Bytes image(object.FlattenedSize());
  object.Flatten(image.data());
  return image;
}

// The four bytes of a 32-bit word, least significant first.
inline Bytes Word(uint32 value) {
  return {static_cast<uint8>(value), static_cast<uint8>(value >> 8),
          static_cast<uint8>(value >> 16), static_cast<uint8>(value >> 24)};
}

// The text and its NUL.
inline Bytes Text(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

#endif  // TESTS_KXCORE_MESSAGE_TEST_SUPPORT_H
