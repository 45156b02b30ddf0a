// The configuration store in the registry: groups are keys and entries are
// values below HKEY_CURRENT_USER\Software\<vendor>\<application> (or a given
// root), with the machine-wide tree under HKEY_LOCAL_MACHINE as defaults when
// the style asks for it. Every write goes to the registry at once.
#ifndef KXCORE_KXREGCONFIG_H
#define KXCORE_KXREGCONFIG_H

#include "kxcore/kxConfig.h"
#include "kxcore/kxRegKey.h"

class KX_EXPORT kxRegConfig : public kxConfigBase {
 public:
  explicit kxRegConfig(const kxString& appName = kxString(),
                       const kxString& vendorName = kxString(),
                       const kxString& localRoot = kxString(),
                       const kxString& globalRoot = kxString(), long style = 0);
  ~kxRegConfig() override;

  void SetPath(const kxString& path) override;
  const kxString& GetPath() const override { return m_strPath; }

  bool GetFirstGroup(kxString& name, long& cookie) const override;
  bool GetNextGroup(kxString& name, long& cookie) const override;
  bool GetFirstEntry(kxString& name, long& cookie) const override;
  bool GetNextEntry(kxString& name, long& cookie) const override;
  uint32 GetNumberOfEntries(bool recursive = false) const override;
  uint32 GetNumberOfGroups(bool recursive = false) const override;

  bool HasGroup(const kxString& path) const override;
  bool HasEntry(const kxString& path) const override;
  EntryType GetEntryType(const kxString& path) const override;

  bool Flush(bool currentOnly = false) override;
  bool RenameEntry(const kxString& oldName, const kxString& newName) override;
  bool RenameGroup(const kxString& oldName, const kxString& newName) override;
  bool DeleteEntry(const kxString& key, bool deleteGroupIfEmpty = true) override;
  bool DeleteGroup(const kxString& key) override;
  // Deletes the per-user tree; the machine-wide one is never touched.
  bool DeleteAll() override;

 protected:
  kxRegKey& LocalKey() const;

  bool DoReadString(const kxString& key, kxString* out) const override;
  bool DoReadLong(const kxString& key, long* out) const override;
  bool DoWriteString(const kxString& key, const kxString& value) override;
  bool DoWriteLong(const kxString& key, long value) override;

 private:
  bool UsesGlobal() const { return (GetStyle() & KX_CONFIG_GLOBAL_FILE) != 0; }
  // Shared by the group and entry enumerations.
  bool GetNextItem(kxString& name, long& cookie, bool groups) const;
  uint32 CountItems(bool groups) const;
  // The value behind name, read from the tree that answers for it.
  template <typename Reader>
  bool ReadValue(const kxString& key, Reader read) const;
  bool WriteAllowed(const kxString& name) const;

  mutable kxRegKey m_keyLocalRoot;
  mutable kxRegKey m_keyLocal;
  mutable kxRegKey m_keyGlobalRoot;
  mutable kxRegKey m_keyGlobal;
  kxString m_strPath;
};

#endif  // KXCORE_KXREGCONFIG_H
