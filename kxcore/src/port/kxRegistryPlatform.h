// The registry store behind kxRegKey. Keys live under seven standard roots;
// each root is a folder, each key a folder below it, and a key's values are
// kept in one file inside its folder. Names of keys and values are compared
// without regard to ASCII case. Every call returns 0 on success or an error
// code (an errno value, or kxREG_NO_MORE_ITEMS at the end of an enumeration).
#ifndef KXCORE_SRC_PORT_KXREGISTRYPLATFORM_H
#define KXCORE_SRC_PORT_KXREGISTRYPLATFORM_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

// An enumeration ran past its last item.
constexpr int32 kxREG_NO_MORE_ITEMS = 259;

// Redirects the whole store (every root) below the folder it names.
constexpr const char* kxREG_STORE_ENV = "MELVANE_REGISTRY_ROOT";

// An open key; made by kxRegOpenKey/kxRegCreateKey, released by kxRegCloseKey.
struct kxRegHandle;

// Opens root\path (components separated by backslashes). The empty path is
// the root itself, which always exists.
int32 kxRegOpenKey(uint32 root, const kxString& path, kxRegHandle** key);
// Opens root\path, creating every missing key on the way.
int32 kxRegCreateKey(uint32 root, const kxString& path, kxRegHandle** key);
void kxRegCloseKey(kxRegHandle* key);

// Reads a value: its type and its bytes. A null name is the default value.
int32 kxRegQueryValue(kxRegHandle* key, const char* name, uint32* type, kxString* data);
int32 kxRegSetValue(kxRegHandle* key, const char* name, uint32 type, const void* data, uint32 size);
int32 kxRegDeleteValue(kxRegHandle* key, const char* name);

// The name of the value or subkey at index, in a stable order.
int32 kxRegEnumValue(kxRegHandle* key, uint32 index, kxString* name);
int32 kxRegEnumKey(kxRegHandle* key, uint32 index, kxString* name);

// Counts of subkeys and values and the longest names of each.
int32 kxRegQueryInfo(kxRegHandle* key, uint32* subkeys, uint32* maxSubkeyLen, uint32* values,
                     uint32* maxValueLen);

// Removes root\path, which must have no subkeys; a root cannot be removed.
int32 kxRegDeleteKey(uint32 root, const kxString& path);

#endif  // KXCORE_SRC_PORT_KXREGISTRYPLATFORM_H
