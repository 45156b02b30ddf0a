/*
 * Keeps a registry key as a root, a path below it and a handle that stays null until something
 * opens it, and builds reading, writing, copying, renaming and deleting on that. Value reads pass
 * through QueryRaw and enumeration through EnumNext, which call the platform layer and keep a
 * failing code in m_lastError. Copy, Rename and DeleteSelf are made of these smaller steps and
 * work through subkeys recursively. Probing methods such as HasValue silence the log with a
 * counter kept for each thread. An opened handle stays open until Close runs, which naming,
 * deleting and destruction also cause.
 */
#include "kxcore/kxRegKey.h"

#include <cstdarg>
#include <cstring>

#include "kxcore/kxEnv.h"
#include "kxcore/kxStringArray.h"
#include "logging/kxLogInternal.h"
#include "port/kxFileSysInternal.h"
#include "port/kxRegistryPlatform.h"

namespace {

struct StdKeyRow {
  const char* name;
  const char* shortName;
};

// Row order matters: a row's index is both its StdKey value and its offset from kRootHandleBase,
// so HKEY_LOCAL_MACHINE in row 2 belongs to handle 0x80000002. Moving a row would send names to
// the wrong root.
const StdKeyRow kStdKeys[] = {
    {"HKEY_CLASSES_ROOT", "HKCR"},     {"HKEY_CURRENT_USER", "HKCU"},
    {"HKEY_LOCAL_MACHINE", "HKLM"},    {"HKEY_USERS", "HKU"},
    {"HKEY_PERFORMANCE_DATA", "HKPD"}, {"HKEY_CURRENT_CONFIG", "HKCC"},
    {"HKEY_DYN_DATA", "HKDD"},
};
// Windows numbers its predefined root handles upwards from this value, so adding or subtracting it
// turns a StdKey into a root and back.
constexpr uint32 kRootHandleBase = 0x80000000u;

// While positive, this thread's registry keys log nothing.
thread_local int t_quietDepth = 0;

// Silences the log for its lifetime. A depth counter instead of a flag lets scopes nest: HasValue
// holds one while OpenQuietly makes and drops another, and the log must stay quiet until the outer
// one ends.
class QuietScope {
 public:
  QuietScope() { ++t_quietDepth; }
  ~QuietScope() { --t_quietDepth; }
  // A copy would lower the depth once more than it was raised.
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
};

void LogError(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
void LogError(const char* format, ...) {
  if (t_quietDepth > 0) return;
  va_list args;
  va_start(args, format);
  const kxString line = kxString::FormatV(format, args);
  va_end(args);
  // The finished text goes through "%s" because key and value names may hold percent signs, which
  // would otherwise be read as format codes.
  kxLogError("%s", line.c_str());
}

void LogSysError(int32 code, const char* format, ...) KX_PRINTF_FORMAT(2, 3);
void LogSysError(int32 code, const char* format, ...) {
  if (t_quietDepth > 0) return;
  va_list args;
  va_start(args, format);
  const kxString line = kxString::FormatV(format, args);
  va_end(args);
  kxLogSysError(code, "%s", line.c_str());
}

// Takes off one backslash at most; PathNames copes with further ones when paths are compared or
// counted.
void RemoveTrailingBackslash(kxString* name) {
  if (name->Length() > 0 && name->Last() == '\\') name->Truncate(name->Length() - 1);
}

// The names of a key path, empty ones (doubled or outer backslashes) left out.
kxStringArray PathNames(const kxString& path) {
  kxStringArray names;
  kxString current;
  // Runs one step past the last character so that a final name with no backslash after it is
  // stored too.
  for (uint32 i = 0; i <= path.Length(); ++i) {
    if (i < path.Length() && path[i] != '\\') {
      current += path[i];
    } else if (!current.IsEmpty()) {
      names.AddItem(current);
      current.MakeEmpty();
    }
  }
  return names;
}

// A null value stands for the key's default value and leaves the text ending in a backslash.
kxString ValueFullName(const kxRegKey& key, const char* value) {
  return key.GetName() + "\\" + (value != nullptr ? value : "");
}

}  // namespace

const size_t kxRegKey::nStdKeys = sizeof kStdKeys / sizeof kStdKeys[0];

// ---- Root keys ----

const char* kxRegKey::GetStdKeyName(size_t key) {
  if (key >= nStdKeys) {
    KX_DCHECK_FAILED("key < nStdKeyskxT(\"invalid key in kxRegKey::GetStdKeyName\")");
    return nullptr;
  }
  return kStdKeys[key].name;
}

const char* kxRegKey::GetStdKeyShortName(size_t key) {
  if (key >= nStdKeys) {
    KX_DCHECK_FAILED("key < nStdKeys");
    return nullptr;
  }
  return kStdKeys[key].shortName;
}

kxRegKey::StdKey kxRegKey::GetStdKeyFromHkey(uint32 hkey) {
  // 0x80000001 minus the base is 1, the row of HKCU; with seven rows the last handle accepted is
  // 0x80000006. Anything else trips the check and falls back to HKCR.
  if (hkey >= kRootHandleBase && hkey - kRootHandleBase < nStdKeys) {
    return static_cast<StdKey>(hkey - kRootHandleBase);
  }
  KX_DCHECK_FAILED("kxT(\"non root hkey passed to kxRegKey::GetStdKeyFromHkey.\")");
  return HKCR;
}

kxRegKey::StdKey kxRegKey::ExtractKeyName(kxString& name) {
  const kxString prefix = name.BeforeFirst('\\');
  for (size_t row = 0; row < nStdKeys; ++row) {
    if (prefix.IsSameAs(kStdKeys[row].name, false) ||
        prefix.IsSameAs(kStdKeys[row].shortName, false)) {
      name = name.AfterFirst('\\');
      RemoveTrailingBackslash(&name);
      return static_cast<StdKey>(row);
    }
  }
  KX_DCHECK_FAILED("kxT(\"invalid key prefix in kxRegKey::ExtractKeyName.\")");
  return HKCR;
}

// ---- Construction and naming ----

kxRegKey::kxRegKey() : m_hkey(nullptr), m_root(kRootHandleBase), m_lastError(0) {}

// The default constructor has to run first: SetName calls Close, which must find a null handle and
// not an uninitialized one.
kxRegKey::kxRegKey(const kxString& fullName) : kxRegKey() { SetName(fullName); }

kxRegKey::kxRegKey(StdKey keyParent, const kxString& name) : kxRegKey() {
  SetName(keyParent, name);
}

kxRegKey::kxRegKey(const kxRegKey& keyParent, const kxString& name) : kxRegKey() {
  m_root = keyParent.m_root;
  m_name = keyParent.m_name;
  // Parent Software with Foo gives Software\Foo, while under a bare root the path is just Foo. For
  // an empty name the backslash added here is removed again below, which leaves the parent's own
  // path.
  if (!m_name.IsEmpty() && !name.StartsWith("\\")) m_name += '\\';
  m_name += name;
  RemoveTrailingBackslash(&m_name);
}

kxRegKey::~kxRegKey() { Close(); }

void kxRegKey::SetName(const kxString& fullName) {
  // The handle belongs to the old name; left open, it would make Open return at once and later
  // calls would work on the previous key.
  Close();
  m_name = fullName;
  // ExtractKeyName shortens m_name in place, so the full name must be stored there before this
  // call.
  m_root = kRootHandleBase + ExtractKeyName(m_name);
}

void kxRegKey::SetName(StdKey keyParent, const kxString& name) {
  Close();
  m_root = kRootHandleBase + keyParent;
  m_name = name;
  RemoveTrailingBackslash(&m_name);
}

void kxRegKey::SetName(const kxRegKey& keyParent, const kxString& name) {
  Close();
  const kxString parentName = keyParent.m_name;
  m_root = keyParent.m_root;
  m_name = parentName;
  if (!name.IsEmpty() && !name.StartsWith("\\")) m_name += '\\';
  m_name += name;
  RemoveTrailingBackslash(&m_name);
}

// Takes over the handle, which Close will release. Root and path stay as they were, so GetName
// doesn't follow the new handle.
void kxRegKey::SetHkey(kxRegHandle* hkey) {
  Close();
  m_hkey = hkey;
}

void kxRegKey::ReserveMemoryForName(size_t length) {
  m_name.EnsureBufferSize(static_cast<uint32>(length), true);
}

// The result can be given back to SetName, which Copy relies on when it names destination subkeys.
// A bare root gets no backslash after it.
kxString kxRegKey::GetName(bool shortPrefix) const {
  const size_t row = GetStdKeyFromHkey(m_root);
  kxString name = shortPrefix ? kStdKeys[row].shortName : kStdKeys[row].name;
  if (!m_name.IsEmpty()) name += "\\" + m_name;
  return name;
}

// ---- State ----

bool kxRegKey::Exists() const {
  // An open handle is taken as proof and a root is assumed to exist, so neither case asks the
  // registry.
  if (IsOpened() || m_name.IsEmpty()) return true;
  kxRegHandle* handle = nullptr;
  if (kxRegOpenKey(m_root, m_name, &handle) != 0) return false;
  kxRegCloseKey(handle);
  return true;
}

// Does nothing for an open key, so callers can put it before any access. A failure is kept in
// m_lastError and logged unless a QuietScope is active.
bool kxRegKey::Open() {
  if (IsOpened()) return true;
  const int32 code = kxRegOpenKey(m_root, m_name, &m_hkey);
  if (code == 0) return true;
  m_lastError = code;
  LogSysError(code, "---> Can't open registry key '%s'", GetName().c_str());
  return false;
}

bool kxRegKey::OpenQuietly() const {
  QuietScope quiet;
  // The cast lets const queries open the handle on demand; it stays open after they return.
  return const_cast<kxRegKey*>(this)->Open();
}

bool kxRegKey::Create(bool okIfExists) {
  // Exists is also true for a key already open here, so with okIfExists false that is refused as
  // well, without a log entry.
  if (!okIfExists && Exists()) return false;
  if (IsOpened()) return true;
  const int32 code = kxRegCreateKey(m_root, m_name, &m_hkey);
  if (code == 0) return true;
  m_lastError = code;
  LogSysError(code, "---> Can't create registry key '%s'", GetName().c_str());
  return false;
}

bool kxRegKey::Close() {
  if (!IsOpened()) return true;
  kxRegCloseKey(m_hkey);
  // Null marks a closed key and keeps a second Close from releasing the handle twice.
  m_hkey = nullptr;
  return true;
}

bool kxRegKey::GetKeyInfo(uint32* subKeys, uint32* maxKeyLen, uint32* values,
                          uint32* maxValueLen) const {
  if (!IsOpened()) {
    KX_ASSERT_FAILED("key should be opened in GetKeyInfo");
    return false;
  }
  uint32 counts[4] = {};
  const int32 code = kxRegQueryInfo(m_hkey, &counts[0], &counts[1], &counts[2], &counts[3]);
  if (code != 0) {
    m_lastError = code;
    LogSysError(code, "---> Can't get info about registry key '%s'", GetName().c_str());
    return false;
  }
  // Copied out only after success, so a failure leaves the caller's variables alone; a null
  // pointer means that number isn't wanted.
  uint32* outputs[4] = {subKeys, maxKeyLen, values, maxValueLen};
  for (int i = 0; i < 4; ++i) {
    if (outputs[i] != nullptr) *outputs[i] = counts[i];
  }
  return true;
}

bool kxRegKey::HasValue(const char* value) const {
  QuietScope quiet;
  uint32 type = 0;
  kxString data;
  // OpenQuietly has to come first, as m_hkey may be null until then. A key that can't be opened
  // counts as lacking the value.
  return OpenQuietly() && kxRegQueryValue(m_hkey, value, &type, &data) == 0;
}

bool kxRegKey::HasValues() const {
  QuietScope quiet;
  kxString name;
  // Entry 0 is enough to tell, since any value at all would fill that position.
  return OpenQuietly() && kxRegEnumValue(m_hkey, 0, &name) == 0;
}

bool kxRegKey::HasSubkeys() const {
  QuietScope quiet;
  kxString name;
  return OpenQuietly() && kxRegEnumKey(m_hkey, 0, &name) == 0;
}

bool kxRegKey::HasSubKey(const kxString& key) const {
  QuietScope quiet;
  if (!OpenQuietly()) return false;
  if (key.IsEmpty()) return true;
  kxRegHandle* handle = nullptr;
  if (kxRegOpenKey(m_root, m_name + "\\" + key, &handle) != 0) return false;
  kxRegCloseKey(handle);
  return true;
}

kxRegKey::ValueType kxRegKey::GetValueType(const char* value) const {
  uint32 type = Type_None;
  kxString data;
  if (!QueryRaw(value, &type, &data)) return Type_None;
  return static_cast<ValueType>(type);
}

bool kxRegKey::IsNumericValue(const char* value) const {
  const ValueType type = GetValueType(value);
  return type == Type_Dword || type == Type_Dword_big_endian;
}

// ---- Values ----

bool kxRegKey::QueryRaw(const char* value, uint32* type, kxString* data) const {
  // A failed Open has logged itself already, while a failed query below is only recorded. The
  // QueryValue methods test IsOpened to tell the two apart and log just the second.
  if (!const_cast<kxRegKey*>(this)->Open()) return false;
  const int32 code = kxRegQueryValue(m_hkey, value, type, data);
  if (code == 0) return true;
  m_lastError = code;
  return false;
}

bool kxRegKey::QueryValue(const char* value, int32* data) const {
  uint32 type = Type_None;
  kxString bytes;
  if (!QueryRaw(value, &type, &bytes)) {
    if (IsOpened()) {
      LogSysError(m_lastError, "---> Can't read value of key '%s'", GetName().c_str());
    }
    return false;
  }
  if ((type != Type_Dword && type != Type_Dword_big_endian) || bytes.Length() != 4) {
    KX_ASSERT_FAILED("Type mismatch in kxRegKey::QueryValue().");
    return false;
  }
  uint32 number = 0;
  for (uint32 i = 0; i < 4; ++i) {
    // The most significant byte is taken first: index 3 for Type_Dword, index 0 for big-endian.
    // Bytes 04 03 02 01 become 0x01020304 as the former and 0x04030201 as the latter.
    const uint32 at = type == Type_Dword ? 3 - i : i;
    number = (number << 8) | static_cast<uint8>(bytes[at]);
  }
  *data = static_cast<int32>(number);
  return true;
}

bool kxRegKey::QueryValue(const char* value, kxString& data, bool raw) const {
  uint32 type = Type_None;
  kxString bytes;
  if (!QueryRaw(value, &type, &bytes)) {
    if (IsOpened()) {
      LogSysError(m_lastError, "---> Can't read value of '%s'",
                  ValueFullName(*this, value).c_str());
    }
    return false;
  }
  if (type == Type_Dword || type == Type_Dword_big_endian) {
    KX_ASSERT_FAILED("Type mismatch in kxRegKey::QueryValue().");
    return false;
  }
  // Going through c_str ends the text at the first null character, which drops the terminator that
  // SetValue stores with it.
  data = bytes.c_str();
  if (type == Type_Expand_String && !raw) data = kxExpandEnvVars(data);
  return true;
}

kxString kxRegKey::QueryDefaultValue() const {
  kxString text;
  if (!QueryValue(nullptr, text, false)) text.MakeEmpty();
  return text;
}

bool kxRegKey::SetValue(const char* value, int32 data) {
  uint8 bytes[4];
  // Lowest byte first, the order QueryValue expects for Type_Dword: 0x01020304 is written as 04 03
  // 02 01 whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8>(static_cast<uint32>(data) >> (8 * i));
  if (Open()) {
    const int32 code = kxRegSetValue(m_hkey, value, Type_Dword, bytes, sizeof bytes);
    if (code == 0) return true;
    m_lastError = code;
  }
  LogSysError(m_lastError, "---> Can't set value of '%s'", ValueFullName(*this, value).c_str());
  return false;
}

bool kxRegKey::SetValue(const char* value, const kxString& data) {
  if (Open()) {
    // The extra byte stores the terminating null along with the text.
    const int32 code = kxRegSetValue(m_hkey, value, Type_String, data.c_str(), data.Length() + 1);
    if (code == 0) return true;
    m_lastError = code;
  }
  LogSysError(m_lastError, "---> Can't set value of '%s'", ValueFullName(*this, value).c_str());
  return false;
}

bool kxRegKey::DeleteValue(const char* value) {
  if (!Open()) return false;
  const int32 code = kxRegDeleteValue(m_hkey, value);
  if (code == 0) return true;
  m_lastError = code;
  LogSysError(code, "---> Can't delete value '%s' from key '%s'", value != nullptr ? value : "",
              GetName().c_str());
  return false;
}

// Handles Type_String and Type_Dword; any other type, including Type_None from a failed read, is
// logged and refused. Copy uses this for its values, so one such value makes the copy of a whole
// key fail.
bool kxRegKey::CopyValue(const char* value, kxRegKey& keyDst, const char* newName) {
  const char* target = newName != nullptr ? newName : value;
  const ValueType type = GetValueType(value);
  if (type == Type_String) {
    kxString text;
    return QueryValue(value, text, false) && keyDst.SetValue(target, text);
  }
  if (type == Type_Dword) {
    int32 number = 0;
    return QueryValue(value, &number) && keyDst.SetValue(target, number);
  }
  LogError("Can't copy values of unsupported type %d.", static_cast<int>(type));
  return false;
}

bool kxRegKey::RenameValue(const char* oldName, const char* newName) {
  bool ok = false;
  if (HasValue(newName)) {
    LogError("Registry value '%s' already exists.", newName);
  } else {
    // The old value goes only after the new one is written, so a failed copy loses nothing, while
    // a failed delete leaves both names in place.
    ok = CopyValue(oldName, *this, newName) && DeleteValue(oldName);
  }
  if (!ok) LogError("Failed to rename registry value '%s' to '%s'.", oldName, newName);
  return ok;
}

// ---- Enumeration ----

bool kxRegKey::GetFirstValue(kxString& name, int32& index) {
  // Opened here because EnumNext refuses a closed key.
  if (!Open()) return false;
  index = 0;
  return GetNextValue(name, index);
}

bool kxRegKey::GetNextValue(kxString& name, int32& index) const {
  return EnumNext(false, name, index);
}

bool kxRegKey::GetFirstKey(kxString& name, int32& index) {
  if (!Open()) return false;
  index = 0;
  return GetNextKey(name, index);
}

bool kxRegKey::GetNextKey(kxString& name, int32& index) const {
  return EnumNext(true, name, index);
}

// One step of an enumeration of subkeys or values; index -1 marks its end.
bool kxRegKey::EnumNext(bool keys, kxString& name, int32& index) const {
  if (!IsOpened()) {
    KX_ASSERT_FAILED("IsOpened()");
    return false;
  }
  if (index == -1) return false;
  // The index moves on before the call, so it holds the position of the next item: after fetching
  // item 0 the caller has 1.
  const uint32 at = static_cast<uint32>(index++);
  const int32 code = keys ? kxRegEnumKey(m_hkey, at, &name) : kxRegEnumValue(m_hkey, at, &name);
  if (code == 0) return true;
  if (code == kxREG_NO_MORE_ITEMS) {
    m_lastError = 0;
    index = -1;
  } else {
    m_lastError = code;
    LogSysError(code, "---> Can't enumerate %s of key '%s'", keys ? "subkeys" : "values",
                GetName().c_str());
  }
  return false;
}

// ---- Keys ----

bool kxRegKey::DeleteSelf() {
  // A key that can't be opened counts as already gone, so deleting a missing key succeeds.
  if (!OpenQuietly()) return true;
  const kxStringArray names = PathNames(m_name);
  // Refuses roots and the keys directly below them, except below HKCR: HKCU\Software is refused,
  // HKCU\Software\Foo and HKCR\Foo are not.
  if (names.GetCount() == 0 || (m_root != kRootHandleBase + HKCR && names.GetCount() == 1)) {
    LogError(
        "Registry key '%s' is needed for normal system operation,\ndeleting it will leave your "
        "system in unusable state:\noperation aborted.",
        GetName().c_str());
    return false;
  }
  kxStringArray subkeys;
  kxString subkey;
  int32 index = 0;
  // The names are gathered before anything is deleted, because removing a subkey shifts the
  // positions of those after it and a walk by index would skip some.
  for (bool more = GetFirstKey(subkey, index); more; more = GetNextKey(subkey, index)) {
    subkeys.AddItem(subkey);
  }
  for (uint32 i = 0; i < subkeys.GetCount(); ++i) {
    kxRegKey child(*this, subkeys[static_cast<int32>(i)]);
    // Subkeys go before their parent. A failure stops the work at once, and what was deleted up to
    // then stays deleted.
    if (!child.DeleteSelf()) return false;
  }
  Close();
  const int32 code = kxRegDeleteKey(m_root, m_name);
  if (code == 0) return true;
  m_lastError = code;
  LogSysError(code, "---> Can't delete key '%s'", GetName().c_str());
  return false;
}

bool kxRegKey::DeleteKey(const char* key) {
  if (!Open()) return false;
  // An empty name resolves to this key itself, so the call would then delete this key, within the
  // limits DeleteSelf sets.
  kxRegKey child(*this, key);
  return child.DeleteSelf();
}

// True when other is this key or lies below it, not the reverse. Whole names are compared without
// regard to case: for Software\Foo, software\foo\Bar is inside and Software\Foobar is not.
bool kxRegKey::IsWithinSubtree(const kxRegKey& other) const {
  if (other.m_root != m_root) return false;
  const kxStringArray mine = PathNames(m_name);
  const kxStringArray theirs = PathNames(other.m_name);
  if (theirs.GetCount() < mine.GetCount()) return false;
  for (uint32 i = 0; i < mine.GetCount(); ++i) {
    const int32 at = static_cast<int32>(i);
    if (mine[at].CmpNoCase(theirs[at]) != 0) return false;
  }
  return true;
}

bool kxRegKey::Copy(kxRegKey& keyDst) {
  bool ok = true;
  // A copy into its own subtree could keep meeting the keys it has just made and never finish.
  if (IsWithinSubtree(keyDst)) {
    LogError("Registry key '%s' can't be copied into its own subtree.", GetName().c_str());
    ok = false;
  }
  kxString name;
  int32 index = 0;
  for (bool more = ok && GetFirstKey(name, index); more; more = GetNextKey(name, index)) {
    kxRegKey child(*this, name);
    // This overload creates the destination subkey and refuses one that exists, so copying into a
    // key that already has a subkey of that name fails.
    if (!child.Copy(keyDst.GetName() + "\\" + name)) {
      ok = false;
      break;
    }
  }
  for (bool more = ok && GetFirstValue(name, index); more; more = GetNextValue(name, index)) {
    if (!CopyValue(name, keyDst)) {
      LogSysError(m_lastError, "---> Failed to copy registry value '%s'", name.c_str());
      ok = false;
      break;
    }
  }
  if (!ok) {
    LogError("Failed to copy the contents of registry key '%s' to '%s'.", GetName().c_str(),
             keyDst.GetName().c_str());
  }
  return ok;
}

bool kxRegKey::Copy(const kxString& fullNameDst) {
  kxRegKey keyDst(fullNameDst);
  if (IsWithinSubtree(keyDst)) return Copy(keyDst);  // refused there, before anything is made
  // Refusing an existing destination also means that the DeleteSelf below can only hit a key that
  // was created here.
  if (keyDst.Exists() || !keyDst.Create()) return false;
  if (Copy(keyDst)) return true;
  keyDst.DeleteSelf();
  return false;
}

bool kxRegKey::Rename(const kxString& newName) {
  if (m_name.IsEmpty()) {
    KX_DCHECK_FAILED("!!m_strKey_T(\"registry hives can't be renamed\")");
    return false;
  }
  if (!Exists()) {
    LogError("Registry key '%s' does not exist, cannot rename it.", GetName().c_str());
    return false;
  }
  kxRegKey keyDst;
  // With a backslash the new name is a full one, root included; without, it replaces the last name
  // of the path, so Software\Foo renamed to Bar becomes Software\Bar.
  if (newName.Find('\\') >= 0) {
    keyDst.SetName(newName);
  } else {
    kxString path = m_name.BeforeLast('\\');
    if (!path.IsEmpty()) path += '\\';
    keyDst.SetName(GetStdKeyFromHkey(m_root), path + newName);
  }
  bool ok = false;
  // Tested before Create, which would otherwise add the destination to the very key being moved. A
  // new name that differs only in case is refused here too.
  if (IsWithinSubtree(keyDst)) {
    LogError("Registry key '%s' can't be moved into its own subtree.", GetName().c_str());
  } else if (keyDst.Exists()) {
    LogError("Registry key '%s' already exists.", keyDst.GetName().c_str());
  } else if (keyDst.Create()) {
    // A failed copy leaves no half-made destination behind; once the copy is
    // complete the destination is kept whatever happens to the source.
    if (!Copy(keyDst)) {
      keyDst.DeleteSelf();
    } else {
      ok = DeleteSelf();
    }
  }
  if (!ok) {
    LogError("Failed to rename the registry key '%s' to '%s'.", GetName().c_str(),
             keyDst.GetName().c_str());
    return false;
  }
  // Reached only when copy and delete both succeeded; until then the object keeps its old name. It
  // takes on the new root and path with no handle open.
  Close();
  m_root = keyDst.m_root;
  m_name = keyDst.m_name;
  return true;
}
