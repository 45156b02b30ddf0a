/*
 * Copies one flattenable object into another by way of a byte image, and moves raw bytes in and
 * out of such images. CopyTo and CopyFrom treat a self-copy as done and refuse a type code that
 * the receiver does not allow; only then is the source flattened and the target unflattened.
 */
#include "kxcore/kxFlattenable.h"

#include <cstring>
#include <memory>
#include <new>

#include "logging/kxLogInternal.h"

namespace {

// Images up to this size are built on the stack.
constexpr uint32 kStackImageSize = 256;

// Flattens source and unflattens the image into target; -1 when the image
// does not fit on the stack and no heap buffer can be had.
int32 CopyThroughImage(const kxFlattenable& source, kxFlattenable& target) {
  // Sets both the room given to Flatten and the length passed to Unflatten, so it must cover
  // everything Flatten writes.
  uint32 size = source.FlattenedSize();
  uint8 stackImage[kStackImageSize];
  std::unique_ptr<uint8[]> heapImage;
  uint8* image = stackImage;
  if (size > kStackImageSize) {
    heapImage.reset(new (std::nothrow) uint8[size]);
    if (!heapImage) {
      KX_LOG_OUT_OF_MEMORY();
      return -1;
    }
    image = heapImage.get();
  }
  source.Flatten(image);
  return target.Unflatten(image, size);
}

}  // namespace

kxFlattenable::~kxFlattenable() = default;

bool kxFlattenable::AllowsTypeCode(uint32 code) const {
  return code == KX_RAW_TYPE_CODE || code == TypeCode();
}

int32 kxFlattenable::CopyTo(kxFlattenable& target) const {
  if (&target == this) return 0;
  if (!target.AllowsTypeCode(TypeCode())) return -1;
  return CopyToImplementation(target);
}

int32 kxFlattenable::CopyFrom(const kxFlattenable& source) {
  if (&source == this) return 0;
  if (!AllowsTypeCode(source.TypeCode())) return -1;
  return CopyFromImplementation(source);
}

int32 kxFlattenable::CopyToImplementation(kxFlattenable& target) const {
  return CopyThroughImage(*this, target);
}

int32 kxFlattenable::CopyFromImplementation(const kxFlattenable& source) {
  return CopyThroughImage(source, *this);
}

void kxFlattenable::WriteData(uint8* buffer, uint32* offset, const void* data, uint32 size) {
  if (size == 0) return;
  memcpy(buffer + *offset, data, size);
  *offset += size;
}

int32 kxFlattenable::ReadData(const uint8* buffer, uint32 bufferSize, uint32* offset, void* out,
                              uint32 size) {
  // Compares with the bytes left, because offset + size could wrap: with 10 bytes and offset 8, a
  // size of 4 exceeds the remaining 2, giving -1 and an unmoved offset.
  if (*offset > bufferSize || size > bufferSize - *offset) return -1;
  if (size > 0) memcpy(out, buffer + *offset, size);
  *offset += size;
  return 0;
}
