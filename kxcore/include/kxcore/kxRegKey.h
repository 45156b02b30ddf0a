// One key of the registry, named by a standard root key and a path of names
// separated by backslashes below it: opened, created, read, written,
// enumerated, copied, renamed and deleted. Failures are logged and returned
// as false; nothing throws.
#ifndef KXCORE_KXREGKEY_H
#define KXCORE_KXREGKEY_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

struct kxRegHandle;

class KX_EXPORT kxRegKey {
 public:
  enum StdKey { HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HKDD, HKMAX };
  static const size_t nStdKeys;

  // The registry's own value type numbers.
  enum ValueType {
    Type_None = 0,
    Type_String = 1,
    Type_Expand_String = 2,
    Type_Binary = 3,
    Type_Dword = 4,
    Type_Dword_big_endian = 5,
  };

  static const char* GetStdKeyName(size_t key);
  static const char* GetStdKeyShortName(size_t key);
  static StdKey GetStdKeyFromHkey(uint32 hkey);
  // Takes the root named before the first backslash off the name (and one
  // trailing backslash); an unknown root gives HKCR and leaves the name.
  static StdKey ExtractKeyName(kxString& name);

  kxRegKey();
  explicit kxRegKey(const kxString& fullName);
  kxRegKey(StdKey keyParent, const kxString& name);
  kxRegKey(const kxRegKey& keyParent, const kxString& name);
  ~kxRegKey();
  kxRegKey(const kxRegKey&) = delete;
  kxRegKey& operator=(const kxRegKey&) = delete;

  void SetName(const kxString& fullName);
  void SetName(StdKey keyParent, const kxString& name);
  void SetName(const kxRegKey& keyParent, const kxString& name);
  void SetHkey(kxRegHandle* hkey);
  void ReserveMemoryForName(size_t length);

  kxString GetName(bool shortPrefix = true) const;
  bool IsOpened() const { return m_hkey != nullptr; }
  operator bool() const { return m_lastError == 0; }
  int32 GetLastError() const { return m_lastError; }

  bool Exists() const;
  bool GetKeyInfo(uint32* subKeys, uint32* maxKeyLen, uint32* values, uint32* maxValueLen) const;
  bool IsEmpty() const { return !HasSubkeys() && !HasValues(); }
  bool HasValue(const char* value) const;
  bool HasValues() const;
  bool HasSubkeys() const;
  bool HasSubKey(const kxString& key) const;
  ValueType GetValueType(const char* value) const;
  bool IsNumericValue(const char* value) const;

  bool Open();
  bool Create(bool okIfExists = true);
  bool Close();

  // A number from a 32-bit value (a big-endian one is converted); any other
  // type fails.
  bool QueryValue(const char* value, int32* data) const;
  // A text from a string value (expanded unless raw); a number fails.
  bool QueryValue(const char* value, kxString& data, bool raw) const;
  bool QueryValue(const char* value, kxString& data) const {
    return QueryValue(value, data, false);
  }
  bool QueryRawValue(const char* value, kxString& data) const {
    return QueryValue(value, data, true);
  }
  kxString QueryDefaultValue() const;
  operator kxString() const { return QueryDefaultValue(); }

  bool SetValue(const char* value, int32 data);
  bool SetValue(const char* value, const kxString& data);
  kxRegKey& operator=(const kxString& data) {
    SetValue(nullptr, data);
    return *this;
  }
  kxRegKey& operator=(int32 data) {
    SetValue(nullptr, data);
    return *this;
  }

  bool DeleteValue(const char* value);
  bool RenameValue(const char* oldName, const char* newName);
  bool CopyValue(const char* value, kxRegKey& keyDst, const char* newName = nullptr);

  bool GetFirstValue(kxString& name, int32& index);
  bool GetNextValue(kxString& name, int32& index) const;
  bool GetFirstKey(kxString& name, int32& index);
  bool GetNextKey(kxString& name, int32& index) const;

  bool DeleteKey(const char* key);
  bool DeleteSelf();
  // Copies everything below this key into a new key, or into an existing
  // one; a destination inside this key's own subtree is refused.
  bool Copy(const kxString& fullNameDst);
  bool Copy(kxRegKey& keyDst);
  bool Rename(const kxString& newName);

 private:
  bool OpenQuietly() const;
  bool QueryRaw(const char* value, uint32* type, kxString* data) const;
  bool IsWithinSubtree(const kxRegKey& other) const;
  bool LogFailure(int32 code, const char* what) const;
  bool EnumNext(bool keys, kxString& name, int32& index) const;

  mutable kxRegHandle* m_hkey;
  uint32 m_root;
  kxString m_name;
  mutable int32 m_lastError;
};

#endif  // KXCORE_KXREGKEY_H
