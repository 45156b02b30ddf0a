/*
 * Holds a media type with its version numbers, id and list of file extensions, and turns it into a
 * flat byte image and back. The image is two words, three parts that each follow their own size
 * word, then the id word. Flatten, FlattenedSize and Unflatten must agree on that order. The
 * extensions live as strings under one field of a message, so they are flattened as that message.
 */
#include "kxcore/kxMimeType.h"

#include "kxcore/kxException.h"
#include "kxcore/kxStatus.h"
#include "objects/kxLittleEndian.h"

namespace {

constexpr uint32 kWordSize = 4;
const kxString kExtensionField("Ext");

// Reads a word at *offset; false when it runs past the end.
bool ReadWord(const uint8* buffer, uint32 size, uint32* offset, uint32* value) {
  uint8 bytes[kWordSize];
  if (kxFlattenable::ReadData(buffer, size, offset, bytes, kWordSize) != 0) return false;
  *value = kxLoadLE32(bytes);
  return true;
}

// Reads a size word and fills part from that many bytes after it.
bool ReadPart(const uint8* buffer, uint32 size, uint32* offset, kxFlattenable& part) {
  uint32 partSize = 0;
  // The size word comes from the input, so it is compared with the bytes left. Adding it to the
  // offset instead could wrap for a size near 2^32.
  if (!ReadWord(buffer, size, offset, &partSize) || partSize > size - *offset) return false;
  if (part.Unflatten(buffer + *offset, partSize) != 0) return false;
  *offset += partSize;
  return true;
}

void WriteWord(uint8* buffer, uint32* offset, uint32 value) {
  kxStoreLE32(buffer + *offset, value);
  *offset += kWordSize;
}

void WritePart(uint8* buffer, uint32* offset, const kxFlattenable& part) {
  const uint32 partSize = part.FlattenedSize();
  WriteWord(buffer, offset, partSize);
  part.Flatten(buffer + *offset);
  *offset += partSize;
}

}  // namespace

kxMimeType::kxMimeType() : m_major(0), m_minor(0), m_id(0) {}

kxMimeType::~kxMimeType() = default;

int32 kxMimeType::AddFileExtension(const kxString& extension) {
  uint32 code = 0;
  // A missing field passes, as the first AddString creates it. A message taken over by Unflatten
  // may hold this field with another type, and then the extension is refused.
  if (m_extensions.GetInfo(kExtensionField, &code, nullptr, nullptr) == 0 &&
      code != KX_STRING_TYPE_CODE) {
    return -1;
  }
  return m_extensions.AddString(kExtensionField, extension);
}

int32 kxMimeType::GetFileExtension(uint32 index, kxString& out) const {
  return m_extensions.FindString(kExtensionField, index, out);
}

bool kxMimeType::IsFixedSize() const { return false; }
uint32 kxMimeType::TypeCode() const { return kxTypeCode("OPTR"); }

uint32 kxMimeType::FlattenedSize() const {
  // Six words are major, minor, three part sizes and the id. Flatten does no bounds check, so a
  // buffer below this size would be overrun.
  return 6 * kWordSize + m_type.FlattenedSize() + m_subtype.FlattenedSize() +
         m_extensions.FlattenedSize();
}

void kxMimeType::Flatten(uint8* buffer) const {
  if (buffer == nullptr) throw kxException(KX_BAD_VALUE, "kxMimeType::Flatten");
  uint32 offset = 0;
  WriteWord(buffer, &offset, m_major);
  WriteWord(buffer, &offset, m_minor);
  WritePart(buffer, &offset, m_type);
  WritePart(buffer, &offset, m_subtype);
  WritePart(buffer, &offset, m_extensions);
  WriteWord(buffer, &offset, static_cast<uint32>(m_id));
}

int32 kxMimeType::Unflatten(const uint8* buffer, uint32 size) {
  if (buffer == nullptr) return KX_BAD_VALUE;
  uint32 offset = 0;
  uint32 major = 0;
  uint32 minor = 0;
  uint32 id = 0;
  kxString type;
  kxString subtype;
  kxMessage extensions;
  // Everything is read into locals first, so input that fails midway leaves the object as it was.
  // Bytes after the id are ignored.
  if (!ReadWord(buffer, size, &offset, &major) || !ReadWord(buffer, size, &offset, &minor) ||
      !ReadPart(buffer, size, &offset, type) || !ReadPart(buffer, size, &offset, subtype) ||
      !ReadPart(buffer, size, &offset, extensions) || !ReadWord(buffer, size, &offset, &id)) {
    return KX_BAD_VALUE;
  }
  m_major = major;
  m_minor = minor;
  m_type = type;
  m_subtype = subtype;
  m_extensions.SwapContents(extensions);
  m_id = static_cast<int32>(id);
  return 0;
}
