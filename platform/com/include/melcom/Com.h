// A small component object layer: 16-byte class and interface identifiers,
// reference-counted interfaces with QueryInterface/AddRef/Release, and the
// creation of objects served by in-process libraries.
//
// Classes are found through a registration file: one line per class,
//   {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} library-path
// with '#' starting a comment line. A relative library path is taken from the
// folder of the registration file. The file is "melcom.classes" beside the
// melcom library, or the file named by the environment variable
// MELCOM_CLASSES. A serving library exports DllGetClassObject and
// DllCanUnloadNow (see ComServer below).
#ifndef MELCOM_COM_H
#define MELCOM_COM_H

#include <cstdint>
#include <cstring>

#define MELCOM_API extern "C" __attribute__((visibility("default")))

struct GUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(GUID) == 16, "identifiers are 16 bytes");

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Results: negative values are failures.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

// Creation contexts; only in-process ones are served.
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;

inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Interfaces are released through Release, never deleted through a base
// pointer, so the destructor is protected and not virtual: the three methods
// below are the first three slots of every interface's table.
struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) = 0;
  virtual HRESULT LockServer(int lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Start and end the use of the layer on the calling thread. The first call on
// a thread gives S_OK, further ones S_FALSE; each needs a CoUninitialize.
// When the last thread ends its use, libraries that report they can be
// unloaded are closed.
MELCOM_API HRESULT CoInitialize(void* reserved);
MELCOM_API void CoUninitialize();

// Creates an object of a registered class and asks it for an interface.
// Needs CoInitialize on the calling thread; outer objects are not supported.
MELCOM_API HRESULT CoCreateInstance(const GUID& classId, IUnknown* outer, uint32_t context,
                                    const GUID& iid, void** object);

// What a serving library exports, looked up by these names.
using DllGetClassObjectFunction = HRESULT (*)(const GUID& classId, const GUID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();

#endif
