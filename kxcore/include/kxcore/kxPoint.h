// kxPoint and kxRect: the flattenable point and rectangle that messages hold,
// built on a fixed tuple of floats.
#ifndef KXCORE_KXPOINT_H
#define KXCORE_KXPOINT_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxFlattenable.h"

// N values of type T, stored in order.
template <typename T, uint32 N>
class kxTuple {
 public:
  const T& ValueAt(uint32 i) const { return m_values[i]; }
  T& ValueAt(uint32 i) { return m_values[i]; }

  // Every value compares equal (a NaN makes the tuples unequal).
  bool ValuesEqual(const kxTuple& other) const {
    for (uint32 i = 0; i < N; ++i) {
      if (!(m_values[i] == other.m_values[i])) return false;
    }
    return true;
  }

 protected:
  T m_values[N] = {};
};

// The point (x, y); a new point is (0, 0). Flattened as x and y, 32-bit
// little-endian floats.
class KX_EXPORT kxPoint : public kxFlattenable, public kxTuple<float, 2> {
 public:
  kxPoint() noexcept = default;
  kxPoint(float x, float y) noexcept;
  kxPoint(const kxPoint& other) noexcept;
  kxPoint& operator=(const kxPoint& other) noexcept;
  ~kxPoint() override;

  float x() const { return m_values[0]; }
  float y() const { return m_values[1]; }
  float& x() { return m_values[0]; }
  float& y() { return m_values[1]; }

  bool operator==(const kxPoint& other) const { return this == &other || ValuesEqual(other); }
  bool operator!=(const kxPoint& other) const { return !(*this == other); }

  bool IsFixedSize() const override;
  uint32 TypeCode() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  // -1, unchanged, for fewer than 8 bytes; bytes beyond them are ignored.
  int32 Unflatten(const uint8* buffer, uint32 size) override;
};

// The rectangle (left, top, right, bottom); a new one is (0, 0, -1, -1),
// empty. Flattened as the four values, 32-bit little-endian floats.
class KX_EXPORT kxRect : public kxFlattenable, public kxTuple<float, 4> {
 public:
  kxRect() noexcept;
  kxRect(float left, float top, float right, float bottom) noexcept;
  kxRect(const kxRect& other) noexcept;
  kxRect& operator=(const kxRect& other) noexcept;
  ~kxRect() override;

  void Set(float left, float top, float right, float bottom);

  float left() const { return m_values[0]; }
  float top() const { return m_values[1]; }
  float right() const { return m_values[2]; }
  float bottom() const { return m_values[3]; }
  float& left() { return m_values[0]; }
  float& top() { return m_values[1]; }
  float& right() { return m_values[2]; }
  float& bottom() { return m_values[3]; }

  bool operator==(const kxRect& other) const { return this == &other || ValuesEqual(other); }
  bool operator!=(const kxRect& other) const { return !(*this == other); }

  bool IsFixedSize() const override;
  uint32 TypeCode() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  // -1, unchanged, for fewer than 16 bytes; bytes beyond them are ignored.
  int32 Unflatten(const uint8* buffer, uint32 size) override;
};

#endif  // KXCORE_KXPOINT_H
