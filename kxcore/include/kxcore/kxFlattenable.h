// The protocol of objects that turn themselves into a byte image and are
// rebuilt from one.
#ifndef KXCORE_KXFLATTENABLE_H
#define KXCORE_KXFLATTENABLE_H

#include "kxcore/kxDefs.h"

// A type code written as four characters, the first one most significant:
// kxTypeCode("RAWT") is 0x52415754.
constexpr uint32 kxTypeCode(const char (&text)[5]) {
  return (static_cast<uint32>(static_cast<uint8>(text[0])) << 24) |
         (static_cast<uint32>(static_cast<uint8>(text[1])) << 16) |
         (static_cast<uint32>(static_cast<uint8>(text[2])) << 8) |
         static_cast<uint32>(static_cast<uint8>(text[3]));
}

// The code every flattenable accepts by default: raw bytes.
constexpr uint32 KX_RAW_TYPE_CODE = kxTypeCode("RAWT");

// The order of the virtual operations below is part of the exported
// interface; classes of the program derive from this one.
class KX_EXPORT kxFlattenable {
 public:
  constexpr kxFlattenable() noexcept = default;
  constexpr kxFlattenable(const kxFlattenable&) noexcept = default;
  kxFlattenable& operator=(const kxFlattenable&) noexcept = default;
  virtual ~kxFlattenable();

  // True when every object of the class flattens to the same number of bytes.
  virtual bool IsFixedSize() const = 0;
  virtual uint32 TypeCode() const = 0;
  // The number of bytes Flatten writes.
  virtual uint32 FlattenedSize() const = 0;
  // Writes exactly FlattenedSize() bytes at buffer.
  virtual void Flatten(uint8* buffer) const = 0;
  // Whether this object can be filled from an image of that type code: by
  // default raw bytes or the object's own code.
  virtual bool AllowsTypeCode(uint32 code) const;
  // Rebuilds the object from size bytes; 0 on success, negative on failure.
  virtual int32 Unflatten(const uint8* buffer, uint32 size) = 0;

  // Copies this object into target through a flattened image: 0 for the
  // object itself, -1 when target does not accept this type code, else the
  // result of the copy.
  int32 CopyTo(kxFlattenable& target) const;
  // Fills this object from source; the same rules as CopyTo.
  int32 CopyFrom(const kxFlattenable& source);

  // Copies size bytes to buffer at *offset and advances *offset. Unchecked:
  // Flatten implementations use it on a buffer sized by FlattenedSize().
  static void WriteData(uint8* buffer, uint32* offset, const void* data, uint32 size);
  // Copies size bytes from buffer at *offset to out and advances *offset;
  // -1 and nothing copied when fewer than size bytes remain.
  static int32 ReadData(const uint8* buffer, uint32 bufferSize, uint32* offset, void* out,
                        uint32 size);

 protected:
  virtual int32 CopyToImplementation(kxFlattenable& target) const;
  virtual int32 CopyFromImplementation(const kxFlattenable& source);
};

#endif  // KXCORE_KXFLATTENABLE_H
