// kxMimeType: a flattenable MIME type with version numbers, an identifier
// and a list of file extensions.
#ifndef KXCORE_KXMIMETYPE_H
#define KXCORE_KXMIMETYPE_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxFlattenable.h"
#include "kxcore/kxMessage.h"
#include "kxcore/kxString.h"

// Flattened (little-endian): major and minor version; the type's size and
// its flattened text; the subtype's size and text; the extension message's
// size and image; the identifier.
class KX_EXPORT kxMimeType : public kxFlattenable {
 public:
  // Empty type and subtype, versions 0, identifier 0, no extensions.
  kxMimeType();
  ~kxMimeType() override;

  uint32 GetVersionMajorNumber() const { return m_major; }
  uint32 GetVersionMinorNumber() const { return m_minor; }
  void SetVersionMajorNumber(uint32 major) { m_major = major; }
  void SetVersionMinorNumber(uint32 minor) { m_minor = minor; }

  void GetType(kxString& out) const { out = m_type; }
  void GetSubtype(kxString& out) const { out = m_subtype; }
  void SetType(const kxString& type) { m_type = type; }
  void SetSubtype(const kxString& subtype) { m_subtype = subtype; }

  // Set only by Unflatten.
  int32 GetId() const { return m_id; }

  // Appends the extension to the string field "Ext"; -1 when "Ext" holds
  // another kind or cannot be made.
  int32 AddFileExtension(const kxString& extension);
  // The index-th extension: 0, or -1 with out untouched.
  int32 GetFileExtension(uint32 index, kxString& out) const;

  bool IsFixedSize() const override;
  // "OPTR".
  uint32 TypeCode() const override;
  uint32 FlattenedSize() const override;
  // Throws kxException KX_BAD_VALUE for a null buffer.
  void Flatten(uint8* buffer) const override;
  // 0; KX_BAD_VALUE, with the object unchanged, for a null buffer or an
  // image whose parts run past its end or do not read.
  int32 Unflatten(const uint8* buffer, uint32 size) override;

 private:
  uint32 m_major;
  uint32 m_minor;
  kxString m_type;
  kxString m_subtype;
  int32 m_id;
  kxMessage m_extensions;
};

#endif  // KXCORE_KXMIMETYPE_H
