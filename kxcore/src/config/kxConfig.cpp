/*
 * Provides the current configuration object and the typed reading and writing that configuration
 * stores share. Reads and writes of int, bool and double are built on the long and text slots, and
 * text reads expand environment references on the way out. A read with a default writes that
 * default back when recording is on. kxSplitPath and kxConfigPathScope serve stores that keep
 * entries in a tree of groups, the scope moving the current path for one call and putting it back.
 */
#include "kxcore/kxConfig.h"

#include <charconv>
#include <climits>

#include "kxcore/kxEnv.h"
#include "kxcore/kxRegConfig.h"
#include "logging/kxLogInternal.h"

namespace {

constexpr const char* kNullParameter = "kxConfig::Read(): NULL parameter";

}  // namespace

kxConfigBase* kxConfigBase::ms_pConfig = nullptr;
bool kxConfigBase::ms_bAutoCreate = true;

// ---- The current configuration ----

kxConfigBase* kxConfigBase::Get(bool createOnDemand) {
  if (ms_pConfig == nullptr && createOnDemand) Create();
  return ms_pConfig;
}

// Only the pointer is swapped: nothing is deleted, so the caller has to deal with the returned
// object.
kxConfigBase* kxConfigBase::Set(kxConfigBase* config) {
  kxConfigBase* previous = ms_pConfig;
  ms_pConfig = config;
  return previous;
}

// An existing configuration is kept and the names are then ignored. Null is returned after
// DontCreateOnDemand if none is set, or when memory runs out.
kxConfigBase* kxConfigBase::Create(const kxString& appName, const kxString& vendorName) {
  if (ms_bAutoCreate && ms_pConfig == nullptr) {
    ms_pConfig = new (std::nothrow) kxRegConfig(appName, vendorName);
  }
  return ms_pConfig;
}

void kxConfigBase::DontCreateOnDemand() { ms_bAutoCreate = false; }

// ---- Construction ----

kxConfigBase::kxConfigBase(const kxString& appName, const kxString& vendorName,
                           const kxString& /*localFilename*/, const kxString& /*globalFilename*/,
                           long style)
    : m_appName(appName), m_vendorName(vendorName), m_style(style), m_locker("LockSem", true) {}

kxConfigBase::~kxConfigBase() = default;

kxConfigBase::EntryType kxConfigBase::GetEntryType(const kxString& key) const {
  return HasEntry(key) ? EntryType_String : EntryType_Unknown;
}

kxString kxConfigBase::ExpandEnvVars(const kxString& text) const {
  return m_expandEnvVars ? kxExpandEnvVars(text) : text;
}

// ---- Typed reads ----

template <typename T, typename Writer>
void kxConfigBase::RecordDefault(const kxString& key, T value, Writer writer) const {
  // Reads are const, yet recording a default has to change the store, hence the cast.
  if (m_recordDefaults) (const_cast<kxConfigBase*>(this)->*writer)(key, value);
}

bool kxConfigBase::Read(const kxString& key, kxString* out) const {
  if (out == nullptr) return KX_DCHECK_FAILED(kNullParameter);
  if (!DoReadString(key, out)) return false;
  *out = ExpandEnvVars(*out);
  return true;
}

bool kxConfigBase::Read(const kxString& key, kxString* out, const kxString& defaultValue) const {
  if (out == nullptr) return KX_DCHECK_FAILED(kNullParameter);
  const bool found = DoReadString(key, out);
  if (!found) {
    // The default is stored before expansion, so a reference such as $HOME in it stays a reference
    // in the store.
    RecordDefault<const kxString&>(key, defaultValue, &kxConfigBase::DoWriteString);
    *out = defaultValue;
  }
  *out = ExpandEnvVars(*out);
  return found;
}

kxString kxConfigBase::Read(const kxString& key, const kxString& defaultValue) const {
  kxString text;
  Read(key, &text, defaultValue);
  return text;
}

// One typed read with a default, through the given read and write slots.
#define KX_CONFIG_TYPED_READS(Type, DoRead, DoWrite)                                 \
  bool kxConfigBase::Read(const kxString& key, Type* out) const {                    \
    if (out == nullptr) return KX_DCHECK_FAILED(kNullParameter);                     \
    return DoRead(key, out);                                                         \
  }                                                                                  \
  bool kxConfigBase::Read(const kxString& key, Type* out, Type defaultValue) const { \
    if (out == nullptr) return KX_DCHECK_FAILED(kNullParameter);                     \
    if (DoRead(key, out)) return true;                                               \
    RecordDefault<Type>(key, defaultValue, &kxConfigBase::DoWrite);                  \
    *out = defaultValue;                                                             \
    return false;                                                                    \
  }                                                                                  \
  Type kxConfigBase::Read(const kxString& key, Type defaultValue) const {            \
    Type value = defaultValue;                                                       \
    Read(key, &value, defaultValue);                                                 \
    return value;                                                                    \
  }

// Each line makes three overloads. A failed read with a default overwrites whatever the read slot
// left in out, so text that isn't a number yields the default too.
KX_CONFIG_TYPED_READS(long, DoReadLong, DoWriteLong)
KX_CONFIG_TYPED_READS(int, DoReadInt, DoWriteInt)
KX_CONFIG_TYPED_READS(double, DoReadDouble, DoWriteDouble)
KX_CONFIG_TYPED_READS(bool, DoReadBool, DoWriteBool)

#undef KX_CONFIG_TYPED_READS

// ---- Typed slots built on the text and long ones ----

bool kxConfigBase::DoReadInt(const kxString& key, int* out) const {
  if (out == nullptr) return KX_DCHECK_FAILED(kNullParameter);
  long value = 0;
  if (!DoReadLong(key, &value)) return false;
  if (value >= INT_MAX || value < INT_MIN) {
    KX_ASSERT_FAILED("overflow in kxConfig::DoReadInt");
    // A long that doesn't fit is clamped: 3000000000 becomes 2147483647 where long has 64 bits and
    // int 32.
    value = value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value);
  }
  *out = static_cast<int>(value);
  return true;
}

bool kxConfigBase::DoReadBool(const kxString& key, bool* out) const {
  if (out == nullptr) return KX_DCHECK_FAILED(kNullParameter);
  long value = 0;
  if (!DoReadLong(key, &value)) return false;
  // A value such as 2 is reported but still reads as true.
  if (value != 0 && value != 1) KX_ASSERT_FAILED("bad bool value in kxConfig::DoReadInt");
  *out = value != 0;
  return true;
}

bool kxConfigBase::DoReadDouble(const kxString& key, double* out) const {
  kxString text;
  // Goes through Read rather than DoReadString, so references are expanded before the conversion.
  if (!Read(key, &text)) return false;
  return text.ToDouble(out);
}

bool kxConfigBase::DoWriteInt(const kxString& key, int value) { return DoWriteLong(key, value); }

bool kxConfigBase::DoWriteBool(const kxString& key, bool value) {
  return DoWriteLong(key, value ? 1L : 0L);
}

// Written with enough digits to read back equal, and with '.' whatever the
// locale.
bool kxConfigBase::DoWriteDouble(const kxString& key, double value) {
  // 17 significant digits take at most 24 characters, as in -1.7976931348623157e+308, so the
  // conversion fits. to_chars adds no NUL, which is why one byte is held back.
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 17);
  *result.ptr = '\0';
  return DoWriteString(key, text);
}

// ---- Paths ----

void kxSplitPath(kxStringArray& parts, const char* path) {
  parts.MakeEmpty();
  kxString name;
  // The final NUL is handled like a slash, so the last name is stored too. Empty names and "." are
  // dropped: "/a/./b//../c" becomes a, c.
  for (const char* at = path;; ++at) {
    if (*at != '/' && *at != '\0') {
      name += *at;
      continue;
    }
    if (name == "..") {
      if (parts.GetCount() == 0) {
        kxLogWarning("'%s' has extra '..', ignored.", path);
      } else {
        parts.RemoveIndex(static_cast<int32>(parts.GetCount()) - 1);
      }
    } else if (!name.IsEmpty() && name != ".") {
      parts.AddItem(name);
    }
    name.MakeEmpty();
    if (*at == '\0') return;
  }
}

kxConfigPathScope::kxConfigPathScope(const kxConfigBase* config, const kxString& entry)
    : m_config(const_cast<kxConfigBase*>(config)), m_changed(false) {
  // The entry splits at its last slash: "net/proxy/host" gives path "net/proxy" and name "host",
  // and "/host" gives "/" and "host". A plain name leaves the configuration's path alone.
  const int32 slash = entry.LastIndexOf('/');
  kxString pathPart = slash >= 0 ? entry.Substring(0, static_cast<uint32>(slash)) : kxString();
  if (pathPart.IsEmpty() && entry.StartsWith("/")) pathPart = "/";
  if (pathPart.IsEmpty()) {
    m_name = entry;
    return;
  }
  m_changed = true;
  m_name = entry.Substring(static_cast<uint32>(slash) + 1);
  m_oldPath = m_config->GetPath();
  // The trailing slash turns an empty path into "/", so the destructor's SetPath names the root.
  if (m_oldPath.IsEmpty() || m_oldPath.Last() != '/') m_oldPath += '/';
  m_config->SetPath(pathPart);
}

kxConfigPathScope::~kxConfigPathScope() {
  if (m_changed) m_config->SetPath(m_oldPath);
}
