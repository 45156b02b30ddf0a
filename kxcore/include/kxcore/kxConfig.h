// The configuration store: a tree of groups holding named entries, addressed
// by paths whose names are joined by '/', read and written as texts, numbers,
// floating-point numbers and booleans. kxFileConfig keeps it in text files,
// kxRegConfig in the registry.
#ifndef KXCORE_KXCONFIG_H
#define KXCORE_KXCONFIG_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxLocker.h"
#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"

enum {
  KX_CONFIG_LOCAL_FILE = 1,     // use a per-user store
  KX_CONFIG_GLOBAL_FILE = 2,    // use a machine-wide store as well
  KX_CONFIG_RELATIVE_PATH = 4,  // file names that are not absolute stay as they are
  KX_CONFIG_NO_ESCAPES = 8,     // values are written and read without escapes or quotes
};

class KX_EXPORT kxConfigBase {
 public:
  enum EntryType {
    EntryType_Unknown = 0,
    EntryType_String = 1,
    EntryType_Integer = 3,
  };

  // The process's current configuration; made on demand (a registry store)
  // when createOnDemand is set and none is current.
  static kxConfigBase* Get(bool createOnDemand = true);
  // Makes config current and hands the previous one back to the caller.
  static kxConfigBase* Set(kxConfigBase* config);
  static kxConfigBase* Create(const kxString& appName = kxString(),
                              const kxString& vendorName = kxString());
  static void DontCreateOnDemand();

  explicit kxConfigBase(const kxString& appName = kxString(),
                        const kxString& vendorName = kxString(),
                        const kxString& localFilename = kxString(),
                        const kxString& globalFilename = kxString(), long style = 0);
  virtual ~kxConfigBase();
  kxConfigBase(const kxConfigBase&) = delete;
  kxConfigBase& operator=(const kxConfigBase&) = delete;

  virtual void SetPath(const kxString& path) = 0;
  virtual const kxString& GetPath() const = 0;

  virtual bool GetFirstGroup(kxString& name, long& cookie) const = 0;
  virtual bool GetNextGroup(kxString& name, long& cookie) const = 0;
  virtual bool GetFirstEntry(kxString& name, long& cookie) const = 0;
  virtual bool GetNextEntry(kxString& name, long& cookie) const = 0;
  virtual uint32 GetNumberOfEntries(bool recursive = false) const = 0;
  virtual uint32 GetNumberOfGroups(bool recursive = false) const = 0;

  virtual bool HasGroup(const kxString& path) const = 0;
  virtual bool HasEntry(const kxString& path) const = 0;
  virtual EntryType GetEntryType(const kxString& path) const;
  bool Exists(const kxString& path) const { return HasGroup(path) || HasEntry(path); }

  virtual bool Flush(bool currentOnly = false) = 0;
  virtual bool RenameEntry(const kxString& oldName, const kxString& newName) = 0;
  virtual bool RenameGroup(const kxString& oldName, const kxString& newName) = 0;
  virtual bool DeleteEntry(const kxString& key, bool deleteGroupIfEmpty = true) = 0;
  virtual bool DeleteGroup(const kxString& key) = 0;
  virtual bool DeleteAll() = 0;

  // Typed reads. The forms with a default store it (and return false) when
  // the entry is missing, writing it into the store first when defaults are
  // recorded. Texts read pass through ExpandEnvVars.
  bool Read(const kxString& key, kxString* out) const;
  bool Read(const kxString& key, kxString* out, const kxString& defaultValue) const;
  kxString Read(const kxString& key, const kxString& defaultValue) const;
  kxString Read(const kxString& key, const char* defaultValue) const {
    return Read(key, kxString(defaultValue));
  }
  bool Read(const kxString& key, long* out) const;
  bool Read(const kxString& key, long* out, long defaultValue) const;
  long Read(const kxString& key, long defaultValue) const;
  bool Read(const kxString& key, int* out) const;
  bool Read(const kxString& key, int* out, int defaultValue) const;
  int Read(const kxString& key, int defaultValue) const;
  bool Read(const kxString& key, double* out) const;
  bool Read(const kxString& key, double* out, double defaultValue) const;
  double Read(const kxString& key, double defaultValue) const;
  bool Read(const kxString& key, bool* out) const;
  bool Read(const kxString& key, bool* out, bool defaultValue) const;
  bool Read(const kxString& key, bool defaultValue) const;

  bool Write(const kxString& key, const kxString& value) { return DoWriteString(key, value); }
  bool Write(const kxString& key, const char* value) { return DoWriteString(key, value); }
  bool Write(const kxString& key, long value) { return DoWriteLong(key, value); }
  bool Write(const kxString& key, int value) { return DoWriteInt(key, value); }
  bool Write(const kxString& key, double value) { return DoWriteDouble(key, value); }
  bool Write(const kxString& key, bool value) { return DoWriteBool(key, value); }

  kxString GetAppName() const { return m_appName; }
  kxString GetVendorName() const { return m_vendorName; }
  void SetAppName(const kxString& name) { m_appName = name; }
  void SetVendorName(const kxString& name) { m_vendorName = name; }
  long GetStyle() const { return m_style; }
  void SetStyle(long style) { m_style = style; }
  bool IsExpandingEnvVars() const { return m_expandEnvVars; }
  void SetExpandEnvVars(bool expand = true) { m_expandEnvVars = expand; }
  bool IsRecordingDefaults() const { return m_recordDefaults; }
  void SetRecordDefaults(bool record = true) { m_recordDefaults = record; }
  // For callers that share the object between threads; never taken here.
  kxLocker& GetLocker() { return m_locker; }

  kxString ExpandEnvVars(const kxString& text) const;

 protected:
  static bool IsImmutable(const kxString& name) { return !name.IsEmpty() && name[0u] == '!'; }

  virtual bool DoReadString(const kxString& key, kxString* out) const = 0;
  virtual bool DoReadLong(const kxString& key, long* out) const = 0;
  virtual bool DoReadInt(const kxString& key, int* out) const;
  virtual bool DoReadDouble(const kxString& key, double* out) const;
  virtual bool DoReadBool(const kxString& key, bool* out) const;
  virtual bool DoWriteString(const kxString& key, const kxString& value) = 0;
  virtual bool DoWriteLong(const kxString& key, long value) = 0;
  virtual bool DoWriteInt(const kxString& key, int value);
  virtual bool DoWriteDouble(const kxString& key, double value);
  virtual bool DoWriteBool(const kxString& key, bool value);

 private:
  // Writes a default that a read did not find, when defaults are recorded.
  template <typename T, typename Writer>
  void RecordDefault(const kxString& key, T value, Writer writer) const;

  bool m_expandEnvVars = true;
  bool m_recordDefaults = false;
  kxString m_appName;
  kxString m_vendorName;
  long m_style;
  kxLocker m_locker;

  static kxConfigBase* ms_pConfig;
  static bool ms_bAutoCreate;
};

// Splits a configuration path into its names: "." is dropped and ".."
// removes the name before it (a ".." above the root is ignored, with a
// warning).
KX_EXPORT void kxSplitPath(kxStringArray& parts, const char* path);

// Makes the group of an entry path current for the length of one operation
// and gives the entry's own name; the previous path comes back at the end.
class KX_EXPORT kxConfigPathScope {
 public:
  kxConfigPathScope(const kxConfigBase* config, const kxString& entry);
  ~kxConfigPathScope();
  kxConfigPathScope(const kxConfigPathScope&) = delete;
  kxConfigPathScope& operator=(const kxConfigPathScope&) = delete;

  const kxString& Name() const { return m_name; }

 private:
  kxConfigBase* m_config;
  kxString m_name;
  kxString m_oldPath;
  bool m_changed;
};

#endif  // KXCORE_KXCONFIG_H
