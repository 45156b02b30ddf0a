// The registry store as folders and files. A root is a folder, a key a folder
// below it whose name is the key's name with '/', '%' and a leading '.'
// written as %XX, and a key's values are one file "%values" in its folder
// (no key's folder can have that name). Names are compared without regard to
// ASCII case. A change of values rewrites the values file through a
// temporary file and a rename; a deleted key's folder is first renamed out
// of sight, so that every change appears at once or not at all.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "port/kxFileSysInternal.h"
#include "port/kxRegistryPlatform.h"

struct kxRegHandle {
  std::string dir;
  bool isRoot;
};

namespace {

constexpr const char* kValuesFile = "%values";
constexpr const char kMagic[4] = {'K', 'X', 'R', 'V'};
constexpr uint32 kRootCount = 7;
constexpr uint32 kRootBase = 0x80000000u;
const char* const kRootFolders[kRootCount] = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// Guards every read-modify-write of a values file and every key removal.
std::mutex g_storeLock;
std::atomic<uint32> g_removalCounter{0};

struct Value {
  std::string name;
  uint32 type;
  std::string data;
};

bool IsUserRoot(uint32 index) { return index <= 1; }  // classes and current user

std::string EnvText(const char* name) {
  const char* text = getenv(name);
  return text != nullptr ? std::string(text) : std::string();
}

// The folder of a root: below the redirection when it is set, else the
// user's configuration folder for the per-user roots and /etc for the others.
bool RootFolder(uint32 root, std::string* folder) {
  const uint32 index = root - kRootBase;
  if (root < kRootBase || index >= kRootCount) return false;
  std::string base = EnvText(kxREG_STORE_ENV);
  if (base.empty()) {
    if (IsUserRoot(index)) {
      base = EnvText("XDG_CONFIG_HOME");
      if (base.empty() || base[0] != '/') base = EnvText("HOME") + "/.config";
      base += "/melvane/registry";
    } else {
      base = "/etc/melvane/registry";
    }
  }
  *folder = base + "/" + kRootFolders[index];
  return true;
}

std::string EncodeName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '%' || (i == 0 && c == '.')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeName(const char* name) {
  std::string out;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    if (name[i] == '%' && name[i + 1] != '\0') {
      const int high = HexDigit(name[i + 1]);
      const int low = HexDigit(name[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The subkeys of a key folder: (name, folder entry) pairs in name order.
// Hidden entries (a removal in progress) are not keys.
int32 ListSubkeys(const std::string& dir, std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return errno == ENOENT ? 0 : errno;
  while (const dirent* entry = readdir(handle)) {
    if (entry->d_name[0] == '.') continue;
    const bool isDir = entry->d_type == DT_DIR ||
                       (entry->d_type == DT_UNKNOWN && IsDirectory(dir + "/" + entry->d_name));
    if (isDir) out->emplace_back(DecodeName(entry->d_name), entry->d_name);
  }
  closedir(handle);
  std::sort(out->begin(), out->end(), [](const auto& a, const auto& b) {
    const int order = strcasecmp(a.first.c_str(), b.first.c_str());
    return order != 0 ? order < 0 : a.first < b.first;
  });
  return 0;
}

// The folder entry of the subkey called name, empty when there is none.
std::string FindSubkey(const std::string& dir, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> subkeys;
  if (ListSubkeys(dir, &subkeys) != 0) return std::string();
  for (const auto& subkey : subkeys) {
    if (strcasecmp(subkey.first.c_str(), name.c_str()) == 0) return subkey.second;
  }
  return std::string();
}

std::vector<std::string> SplitKeyPath(const kxString& path) {
  std::vector<std::string> parts;
  std::string part;
  for (uint32 i = 0; i <= path.Length(); ++i) {
    const char c = i < path.Length() ? path[i] : '\\';
    if (c != '\\') {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

// Creates the folder and any missing folders above it.
int32 MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return IsDirectory(path) ? 0 : ENOTDIR;
  }
}

int32 WalkKey(uint32 root, const kxString& path, bool create, kxRegHandle** key) {
  *key = nullptr;
  std::string dir;
  if (!RootFolder(root, &dir)) return EINVAL;
  const std::vector<std::string> parts = SplitKeyPath(path);
  if (create && !parts.empty()) {
    const int32 made = MakeFolders(dir);
    if (made != 0) return made;
  }
  for (const std::string& part : parts) {
    std::string entry = FindSubkey(dir, part);
    if (entry.empty()) {
      if (!create) return ENOENT;
      entry = EncodeName(part);
      if (mkdir((dir + "/" + entry).c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    dir += "/" + entry;
  }
  *key = new kxRegHandle{dir, parts.empty()};
  return 0;
}

// A key's folder must still exist; the root's is made on demand.
int32 CheckFolder(const kxRegHandle* key, bool makeRoot) {
  if (IsDirectory(key->dir)) return 0;
  if (key->isRoot) return makeRoot ? MakeFolders(key->dir) : 0;
  return ENOENT;
}

uint32 ReadWord(const std::string& bytes, size_t at) {
  uint32 value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void WriteWord(std::string* bytes, uint32 value) {
  for (int i = 0; i < 4; ++i) *bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Takes count bytes at *at into out; false when they run past the end.
bool TakeBytes(const std::string& bytes, size_t* at, size_t count, std::string* out) {
  if (count > bytes.size() - *at) return false;
  out->assign(bytes, *at, count);
  *at += count;
  return true;
}

bool TakeWord(const std::string& bytes, size_t* at, uint32* value) {
  if (bytes.size() - *at < 4) return false;
  *value = ReadWord(bytes, *at);
  *at += 4;
  return true;
}

bool ParseValues(const std::string& bytes, std::vector<Value>* values) {
  size_t at = 0;
  uint32 count = 0;
  if (bytes.size() < 8 || memcmp(bytes.data(), kMagic, 4) != 0) return false;
  at = 4;
  if (!TakeWord(bytes, &at, &count)) return false;
  for (uint32 i = 0; i < count; ++i) {
    Value value;
    uint32 nameLength = 0;
    uint32 dataLength = 0;
    if (!TakeWord(bytes, &at, &nameLength) || !TakeBytes(bytes, &at, nameLength, &value.name) ||
        !TakeWord(bytes, &at, &value.type) || !TakeWord(bytes, &at, &dataLength) ||
        !TakeBytes(bytes, &at, dataLength, &value.data)) {
      return false;
    }
    values->push_back(std::move(value));
  }
  return at == bytes.size();
}

// A missing values file is a key without values; a damaged one is an error.
int32 ReadValues(const kxRegHandle* key, std::vector<Value>* values) {
  values->clear();
  const kxString path = (key->dir + "/" + kValuesFile).c_str();
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return errno == ENOENT ? 0 : errno;
  std::string bytes;
  char block[8192];
  size_t got = 0;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  const bool failed = ferror(file) != 0;
  fclose(file);
  if (failed) return EIO;
  return ParseValues(bytes, values) ? 0 : EILSEQ;
}

// The values of a key whose folder still exists (see CheckFolder); 0 or the
// error.
int32 LoadValues(const kxRegHandle* key, bool makeRoot, std::vector<Value>* values) {
  const int32 result = CheckFolder(key, makeRoot);
  return result != 0 ? result : ReadValues(key, values);
}

int32 WriteValues(const kxRegHandle* key, const std::vector<Value>& values) {
  std::string bytes(kMagic, 4);
  WriteWord(&bytes, static_cast<uint32>(values.size()));
  for (const Value& value : values) {
    WriteWord(&bytes, static_cast<uint32>(value.name.size()));
    bytes += value.name;
    WriteWord(&bytes, value.type);
    WriteWord(&bytes, static_cast<uint32>(value.data.size()));
    bytes += value.data;
  }
  const kxString path = (key->dir + "/" + kValuesFile).c_str();
  // A full disk or a quota says so, rather than a plain input/output error.
  if (kxReplaceFileInternal(path, bytes.data(), bytes.size())) return 0;
  return errno != 0 ? errno : EIO;
}

std::vector<Value>::iterator FindValue(std::vector<Value>* values, const char* name) {
  const char* wanted = name != nullptr ? name : "";
  return std::find_if(values->begin(), values->end(), [wanted](const Value& value) {
    return strcasecmp(value.name.c_str(), wanted) == 0;
  });
}

// Removes a folder that holds files only.
int32 RemoveFolder(const std::string& dir) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return errno;
  std::vector<std::string> files;
  while (const dirent* entry = readdir(handle)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      files.push_back(dir + "/" + entry->d_name);
    }
  }
  closedir(handle);
  for (const std::string& file : files) unlink(file.c_str());
  return rmdir(dir.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int32 kxRegOpenKey(uint32 root, const kxString& path, kxRegHandle** key) {
  return WalkKey(root, path, false, key);
}

int32 kxRegCreateKey(uint32 root, const kxString& path, kxRegHandle** key) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  return WalkKey(root, path, true, key);
}

void kxRegCloseKey(kxRegHandle* key) { delete key; }

int32 kxRegQueryValue(kxRegHandle* key, const char* name, uint32* type, kxString* data) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  std::vector<Value> values;
  const int32 result = LoadValues(key, false, &values);
  if (result != 0) return result;
  const auto found = FindValue(&values, name);
  if (found == values.end()) return ENOENT;
  *type = found->type;
  *data = kxString(found->data.data(), static_cast<uint32>(found->data.size()));
  return 0;
}

int32 kxRegSetValue(kxRegHandle* key, const char* name, uint32 type, const void* data,
                    uint32 size) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  std::vector<Value> values;
  const int32 result = LoadValues(key, true, &values);
  if (result != 0) return result;
  const std::string bytes(static_cast<const char*>(data), size);
  const auto found = FindValue(&values, name);
  if (found != values.end()) {
    found->type = type;
    found->data = bytes;
  } else {
    values.push_back(Value{name != nullptr ? name : "", type, bytes});
  }
  return WriteValues(key, values);
}

int32 kxRegDeleteValue(kxRegHandle* key, const char* name) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  std::vector<Value> values;
  const int32 result = LoadValues(key, false, &values);
  if (result != 0) return result;
  const auto found = FindValue(&values, name);
  if (found == values.end()) return ENOENT;
  values.erase(found);
  return WriteValues(key, values);
}

int32 kxRegEnumValue(kxRegHandle* key, uint32 index, kxString* name) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  std::vector<Value> values;
  const int32 result = LoadValues(key, false, &values);
  if (result != 0) return result;
  if (index >= values.size()) return kxREG_NO_MORE_ITEMS;
  *name = values[index].name.c_str();
  return 0;
}

int32 kxRegEnumKey(kxRegHandle* key, uint32 index, kxString* name) {
  int32 result = CheckFolder(key, false);
  std::vector<std::pair<std::string, std::string>> subkeys;
  if (result == 0) result = ListSubkeys(key->dir, &subkeys);
  if (result != 0) return result;
  if (index >= subkeys.size()) return kxREG_NO_MORE_ITEMS;
  *name = subkeys[index].first.c_str();
  return 0;
}

int32 kxRegQueryInfo(kxRegHandle* key, uint32* subkeys, uint32* maxSubkeyLen, uint32* values,
                     uint32* maxValueLen) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  int32 result = CheckFolder(key, false);
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<Value> entries;
  if (result == 0) result = ListSubkeys(key->dir, &keys);
  if (result == 0) result = ReadValues(key, &entries);
  if (result != 0) return result;
  *subkeys = static_cast<uint32>(keys.size());
  *values = static_cast<uint32>(entries.size());
  *maxSubkeyLen = 0;
  *maxValueLen = 0;
  for (const auto& k : keys) *maxSubkeyLen = std::max(*maxSubkeyLen, uint32(k.first.size()));
  for (const Value& v : entries) *maxValueLen = std::max(*maxValueLen, uint32(v.name.size()));
  return 0;
}

int32 kxRegDeleteKey(uint32 root, const kxString& path) {
  std::lock_guard<std::mutex> hold(g_storeLock);
  kxRegHandle* key = nullptr;
  const int32 opened = WalkKey(root, path, false, &key);
  if (opened != 0) return opened;
  const std::string dir = key->dir;
  const bool isRoot = key->isRoot;
  delete key;
  std::vector<std::pair<std::string, std::string>> subkeys;
  const int32 listed = ListSubkeys(dir, &subkeys);
  if (listed != 0) return listed;
  if (isRoot || !subkeys.empty()) return EACCES;
  const std::string hidden = dir.substr(0, dir.rfind('/')) + "/.removed-" +
                             std::to_string(getpid()) + "-" +
                             std::to_string(g_removalCounter.fetch_add(1));
  if (rename(dir.c_str(), hidden.c_str()) != 0) return errno;
  RemoveFolder(hidden);
  return 0;
}
