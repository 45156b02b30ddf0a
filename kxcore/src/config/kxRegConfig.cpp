/*
 * Keeps settings in the Windows registry: a user key under HKCU and, when UsesGlobal() holds, a
 * machine-wide key under HKLM. SetPath turns a '/' path into the names of both keys, and lookups,
 * reads, writes and enumeration then work on the keys it last named. Reads try the user key first
 * and fall back to the machine-wide one, while for immutable names the machine-wide key comes
 * first. Writes, renames and deletions go to the user key only. LocalKey creates that key on
 * demand, so code that merely looks must test Exists() first.
 */
#include "kxcore/kxRegConfig.h"

#include <climits>

#include "logging/kxLogInternal.h"

namespace {

// Cookie values below this bit are plain indices of the machine-wide pass, so such an index must
// stay under 0x8000 to leave the bit clear.
constexpr long kUserPass = 0x8000;  // cookie bit: the machine-wide pass is over

kxString RegistryForm(const kxString& path) {
  kxString form = path;
  form.Replace('/', '\\');
  return form;
}

// Opens a machine-wide key when it exists; a missing one stays closed
// without a message.
void OpenIfExists(kxRegKey& key) {
  if (key.Exists()) key.Open();
}

// The path made of a full path: runs of '/' become one, a ".." that is a
// whole name removes the name before it with its '/', a '/' at the end goes
// unless it is all there is. What reduces to nothing is the empty path.
kxString SimplifyPath(const kxString& full) {
  kxString out;
  const uint32 length = full.Length();
  for (uint32 i = 0; i < length; ++i) {
    const char c = full[i];
    if (c == '/') {
      if (out.IsEmpty() || out.Last() != '/') out += '/';
      continue;
    }
    // The dots must follow a '/' and end at a '/' or at the end of the path, so names such as
    // "..x", "a.." and "..." are copied as they are.
    const bool dotDot = c == '.' && i > 0 && full[i - 1] == '/' && i + 1 < length &&
                        full[i + 1] == '.' && (i + 2 == length || full[i + 2] == '/');
    if (!dotDot) {
      out += c;
      continue;
    }
    ++i;
    // Only the leading '/' is left, so there is no name to remove; the ".." is dropped with a
    // warning and the path stays at the root.
    if (out.Length() <= 1) {
      kxLogWarning("'%s' has extra '..', ignored.", full.c_str());
      continue;
    }
    // The copied part ends in the '/' that stood before the dots. For "/a/b/../c" it is "/a/b/":
    // this cut gives "/a/b", the cut at the last '/' gives "/a", and the rest of the loop makes
    // "/a/c".
    out.Truncate(out.Length() - 1);
    const int32 slash = out.LastIndexOf('/');
    if (slash < 0) KX_ASSERT_FAILED("error in kxRegConfig::SetPath");
    out.Truncate(slash < 0 ? 0 : static_cast<uint32>(slash));
  }
  if (out.Length() > 1 && out.Last() == '/') out.Truncate(out.Length() - 1);
  return out;
}

}  // namespace

// ---- Construction and paths ----

kxRegConfig::kxRegConfig(const kxString& appName, const kxString& vendorName,
                         const kxString& localRoot, const kxString& globalRoot, long style)
    : kxConfigBase(appName, vendorName, localRoot, globalRoot, style) {
  kxString defaultRoot;
  // The default root is built only if at least one root in use was left empty. Vendor "v" and
  // application "app" give "v\app", hence "Software\v\app"; with no vendor it is just "app".
  if (localRoot.IsEmpty() || (globalRoot.IsEmpty() && UsesGlobal())) {
    defaultRoot = vendorName;
    if (!vendorName.IsEmpty()) defaultRoot += '\\';
    defaultRoot += appName;
  }
  m_keyLocalRoot.ReserveMemoryForName(512);
  m_keyLocal.ReserveMemoryForName(512);
  m_keyLocalRoot.SetName(kxRegKey::HKCU,
                         "Software\\" + (localRoot.IsEmpty() ? defaultRoot : localRoot));
  // An empty name below the root makes the working key start out as the root itself, until SetPath
  // renames it.
  m_keyLocal.SetName(m_keyLocalRoot, kxString());
  if (UsesGlobal()) {
    m_keyGlobalRoot.ReserveMemoryForName(512);
    m_keyGlobal.ReserveMemoryForName(512);
    m_keyGlobalRoot.SetName(kxRegKey::HKLM,
                            "Software\\" + (globalRoot.IsEmpty() ? defaultRoot : globalRoot));
    m_keyGlobal.SetName(m_keyGlobalRoot, kxString());
  }
  // The user root is created first so that the working key, which names the same place, can be
  // opened. The machine-wide keys are never created here, only opened if present.
  m_keyLocalRoot.Create();
  m_keyLocal.Open();
  if (UsesGlobal()) {
    OpenIfExists(m_keyGlobalRoot);
    OpenIfExists(m_keyGlobal);
  }
}

kxRegConfig::~kxRegConfig() = default;

void kxRegConfig::SetPath(const kxString& path) {
  kxString full = "/";
  if (!path.IsEmpty()) {
    full = path;
    // A path without a leading '/' is relative: "b" under "/a" becomes "/a/b". An empty path means
    // the root.
    if (path[0u] != '/') {
      full = m_strPath;
      if (full.IsEmpty() || full.Last() != '/') full += '/';
      full += path;
    }
  }
  const kxString simplified = SimplifyPath(full);
  if (simplified == m_strPath) return;
  m_strPath = simplified;
  const kxString form = RegistryForm(m_strPath);
  // The user key is only renamed here, not created, so moving to a group that does not exist
  // leaves no empty key behind.
  m_keyLocal.SetName(m_keyLocalRoot, form);
  if (UsesGlobal()) {
    m_keyGlobal.SetName(m_keyGlobalRoot, form);
    OpenIfExists(m_keyGlobal);
  }
}

// Callable from const methods although it may create the key in the registry. Methods that must
// not do so check Exists() before calling it.
kxRegKey& kxRegConfig::LocalKey() const {
  if (!m_keyLocal.IsOpened()) m_keyLocal.Create();
  return m_keyLocal;
}

// ---- Enumeration ----

bool kxRegConfig::GetNextItem(kxString& name, long& cookie, bool groups) const {
  // Yields one name per call, machine-wide names first and then the user's. The cookie carries
  // both the pass and the index within it, so the caller must hand it back unchanged and keep to
  // the same path and kind of item.
  auto next = [groups](const kxRegKey& key, kxString& item, int32& index) {
    return groups ? key.GetNextKey(item, index) : key.GetNextValue(item, index);
  };
  auto has = [groups](const kxRegKey& key, const kxString& item) {
    return groups ? key.HasSubKey(item) : key.HasValue(item);
  };
  if (UsesGlobal() && m_keyGlobal.IsOpened() && (cookie & kUserPass) == 0) {
    int32 index = static_cast<int32>(cookie);
    while (next(m_keyGlobal, name, index)) {
      cookie = index;
      // A name the user key also holds is skipped here because the second pass will report it;
      // otherwise it would come up twice.
      if (!(m_keyLocal.Exists() && has(m_keyLocal, name))) return true;
    }
    cookie = kUserPass;
  }
  if (!m_keyLocal.Exists()) return false;
  // The pass bit is stripped to recover the index: 0x8000 starts at 0 and 0x8003 goes on at 3. A
  // cookie of -1 has every bit set, so it skips the machine-wide pass above and must be kept whole
  // here.
  int32 index = cookie == -1 ? -1 : static_cast<int32>(cookie & ~kUserPass);
  const bool found = next(LocalKey(), name, index);
  cookie = found ? (index | kUserPass) : index;
  return found;
}

bool kxRegConfig::GetFirstGroup(kxString& name, long& cookie) const {
  cookie = 0;
  return GetNextGroup(name, cookie);
}

bool kxRegConfig::GetNextGroup(kxString& name, long& cookie) const {
  return GetNextItem(name, cookie, true);
}

bool kxRegConfig::GetFirstEntry(kxString& name, long& cookie) const {
  cookie = 0;
  return GetNextEntry(name, cookie);
}

bool kxRegConfig::GetNextEntry(kxString& name, long& cookie) const {
  return GetNextItem(name, cookie, false);
}

// Uses a cookie of its own, so an enumeration the caller has under way is not disturbed. A name in
// both keys counts once.
uint32 kxRegConfig::CountItems(bool groups) const {
  uint32 count = 0;
  kxString name;
  long cookie = 0;
  while (GetNextItem(name, cookie, groups)) ++count;
  return count;
}

// The argument is ignored: the count covers the current group and does not descend into subgroups.
uint32 kxRegConfig::GetNumberOfEntries(bool) const { return CountItems(false); }
uint32 kxRegConfig::GetNumberOfGroups(bool) const { return CountItems(true); }

// ---- Questions ----

bool kxRegConfig::HasGroup(const kxString& path) const {
  // The scope must be built before the keys are asked, since they are then queried with its Name()
  // rather than with the full path.
  kxConfigPathScope scope(this, path);
  if (m_keyLocal.Exists() && m_keyLocal.HasSubKey(scope.Name())) return true;
  return UsesGlobal() && m_keyGlobal.HasSubKey(scope.Name());
}

bool kxRegConfig::HasEntry(const kxString& path) const {
  kxConfigPathScope scope(this, path);
  if (m_keyLocal.Exists() && m_keyLocal.HasValue(scope.Name())) return true;
  return UsesGlobal() && m_keyGlobal.HasValue(scope.Name());
}

kxConfigBase::EntryType kxRegConfig::GetEntryType(const kxString& path) const {
  kxConfigPathScope scope(this, path);
  const kxString& name = scope.Name();
  const kxRegKey* key = nullptr;
  // When both keys hold the name, the user's value decides the type.
  if (m_keyLocal.Exists() && m_keyLocal.HasValue(name)) {
    key = &m_keyLocal;
  } else if (UsesGlobal() && m_keyGlobal.HasValue(name)) {
    key = &m_keyGlobal;
  }
  if (key == nullptr) return EntryType_Unknown;
  return key->IsNumericValue(name) ? EntryType_Integer : EntryType_String;
}

// ---- Reading and writing ----

template <typename Reader>
bool kxRegConfig::ReadValue(const kxString& key, Reader read) const {
  kxConfigPathScope scope(this, key);
  const kxString& name = scope.Name();
  bool askGlobal = UsesGlobal();
  if (askGlobal && IsImmutable(name)) {
    if (m_keyGlobal.IsOpened() && m_keyGlobal.HasValue(name) && read(m_keyGlobal, name)) {
      if (m_keyLocal.Exists() && m_keyLocal.HasValue(name)) {
        kxLogWarning("User value for immutable key '%s' ignored.", name.c_str());
      }
      return true;
    }
    // The machine-wide key has already had its turn, so only the user key is left to try.
    askGlobal = false;
  }
  if (m_keyLocal.Exists() && m_keyLocal.HasValue(name) && read(m_keyLocal, name)) return true;
  return askGlobal && m_keyGlobal.IsOpened() && m_keyGlobal.HasValue(name) &&
         read(m_keyGlobal, name);
}

bool kxRegConfig::DoReadString(const kxString& key, kxString* out) const {
  if (out == nullptr) return KX_DCHECK_FAILED("kxRegConfig::Read(): NULL param");
  return ReadValue(key, [out](const kxRegKey& reg, const kxString& name) {
    return reg.QueryValue(name, *out, false);
  });
}

bool kxRegConfig::DoReadLong(const kxString& key, long* out) const {
  if (out == nullptr) return KX_DCHECK_FAILED("kxRegConfig::Read(): NULL param");
  return ReadValue(key, [out](const kxRegKey& reg, const kxString& name) {
    // Reading through a 32-bit local leaves the caller's variable untouched when the query fails.
    int32 value = 0;
    if (!reg.QueryValue(name, &value)) return false;
    *out = value;
    return true;
  });
}

bool kxRegConfig::WriteAllowed(const kxString& name) const {
  if (!IsImmutable(name)) return true;
  kxLogError("Can't change immutable entry '%s'.", name.c_str());
  return false;
}

bool kxRegConfig::DoWriteString(const kxString& key, const kxString& value) {
  kxConfigPathScope scope(this, key);
  return WriteAllowed(scope.Name()) && LocalKey().SetValue(scope.Name(), value);
}

// A registry number holds 32 bits: a value beyond them is refused rather
// than stored cut short.
bool kxRegConfig::DoWriteLong(const kxString& key, long value) {
  kxConfigPathScope scope(this, key);
  if (!WriteAllowed(scope.Name())) return false;
  // Where long is itself 32 bits wide, as on Windows, this test cannot be true; with a wider long,
  // 2147483648 is the first positive value refused.
  if (value < INT32_MIN || value > INT32_MAX) {
    kxLogError("Value %ld of entry '%s' does not fit a registry number.", value,
               scope.Name().c_str());
    return false;
  }
  return LocalKey().SetValue(scope.Name(), static_cast<int32>(value));
}

// ---- Changes ----

bool kxRegConfig::Flush(bool) { return true; }

bool kxRegConfig::RenameEntry(const kxString& oldName, const kxString& newName) {
  // The new name must be free in both keys, because HasEntry looks at the machine-wide one too.
  if (!HasEntry(oldName) || HasEntry(newName)) return false;
  return LocalKey().RenameValue(oldName, newName);
}

bool kxRegConfig::RenameGroup(const kxString& oldName, const kxString& newName) {
  if (!HasGroup(oldName) || HasGroup(newName)) return false;
  kxRegKey group(LocalKey(), oldName);
  return group.Rename(newName);
}

bool kxRegConfig::DeleteEntry(const kxString& key, bool deleteGroupIfEmpty) {
  kxConfigPathScope scope(this, key);
  // With no user key there is nothing to delete, which counts as success.
  if (!m_keyLocal.Exists()) return true;
  if (!LocalKey().DeleteValue(scope.Name())) return false;
  // The name is taken before SetPath("..") changes m_strPath. At "/a/b" it is "b"; the path then
  // moves to "/a", and "b" is deleted from there as a subkey. At the root the name is empty, so
  // the root is never removed this way.
  const kxString group = m_strPath.AfterLast('/');
  if (deleteGroupIfEmpty && !group.IsEmpty() && m_keyLocal.IsEmpty()) {
    SetPath("..");
    return LocalKey().DeleteKey(group);
  }
  return true;
}

bool kxRegConfig::DeleteGroup(const kxString& key) {
  kxConfigPathScope scope(this, key);
  if (!m_keyLocal.Exists()) return true;
  return LocalKey().DeleteKey(scope.Name());
}

bool kxRegConfig::DeleteAll() {
  // Windows keeps a deleted key until its last handle is closed, so the working keys are closed
  // first. The machine-wide settings themselves stay.
  m_keyLocal.Close();
  m_keyGlobal.Close();
  return m_keyLocalRoot.DeleteSelf();
}
