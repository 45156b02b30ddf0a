/*
 * Gives points and rectangles their flat image: their floats in index order, little-endian, four
 * bytes each. Both classes keep their values in a tuple and share two helpers that take the count
 * from the tuple's type. Flattening trusts the caller's buffer to be large enough, while
 * unflattening checks the size first.
 */
#include "kxcore/kxPoint.h"

#include "objects/kxLittleEndian.h"

namespace {

constexpr uint32 kFloatSize = 4;

template <uint32 N>
void FlattenFloats(const kxTuple<float, N>& tuple, uint8* buffer) {
  // For a rectangle, N is 4, so bottom, at index 3, goes to bytes 12 to 15.
  for (uint32 i = 0; i < N; ++i) kxStoreNumberLE(buffer + i * kFloatSize, tuple.ValueAt(i));
}

template <uint32 N>
int32 UnflattenFloats(kxTuple<float, N>& tuple, const uint8* buffer, uint32 size) {
  // Checking the whole size before the first store keeps the tuple unchanged on failure. A point
  // needs 8 bytes and a rectangle 16; extra bytes are ignored.
  if (buffer == nullptr || size < N * kFloatSize) return -1;
  for (uint32 i = 0; i < N; ++i) tuple.ValueAt(i) = kxLoadNumberLE<float>(buffer + i * kFloatSize);
  return 0;
}

}  // namespace

kxPoint::kxPoint(float x, float y) noexcept {
  m_values[0] = x;
  m_values[1] = y;
}

kxPoint::kxPoint(const kxPoint& other) noexcept : kxFlattenable(other), kxTuple(other) {}

kxPoint& kxPoint::operator=(const kxPoint& other) noexcept {
  if (&other != this) kxTuple::operator=(other);
  return *this;
}

kxPoint::~kxPoint() = default;

bool kxPoint::IsFixedSize() const { return true; }
uint32 kxPoint::TypeCode() const { return kxTypeCode("BPNT"); }
uint32 kxPoint::FlattenedSize() const { return 2 * kFloatSize; }
void kxPoint::Flatten(uint8* buffer) const { FlattenFloats(*this, buffer); }
int32 kxPoint::Unflatten(const uint8* buffer, uint32 size) {
  return UnflattenFloats(*this, buffer, size);
}

// The default has right and bottom less than left and top, which sets it apart from a zero-sized
// rectangle at the origin.
kxRect::kxRect() noexcept : kxRect(0.0f, 0.0f, -1.0f, -1.0f) {}

kxRect::kxRect(float left, float top, float right, float bottom) noexcept {
  Set(left, top, right, bottom);
}

kxRect::kxRect(const kxRect& other) noexcept : kxFlattenable(other), kxTuple(other) {}

kxRect& kxRect::operator=(const kxRect& other) noexcept {
  if (&other != this) kxTuple::operator=(other);
  return *this;
}

kxRect::~kxRect() = default;

void kxRect::Set(float left, float top, float right, float bottom) {
  m_values[0] = left;
  m_values[1] = top;
  m_values[2] = right;
  m_values[3] = bottom;
}

bool kxRect::IsFixedSize() const { return true; }
uint32 kxRect::TypeCode() const { return kxTypeCode("RECT"); }
uint32 kxRect::FlattenedSize() const { return 4 * kFloatSize; }
void kxRect::Flatten(uint8* buffer) const { FlattenFloats(*this, buffer); }
int32 kxRect::Unflatten(const uint8* buffer, uint32 size) {
  return UnflattenFloats(*this, buffer, size);
}
