// The component object layer: identifiers, the registration file, thread
// start-up and the creation of objects from serving libraries.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ClassRegistry.h"
#include "melcom/Com.h"
#include "synthengine/EngineInterfaces.h"

namespace {

// Exercises the object layer from the text of a class identifier to a live engine object. Parsing
// and the search of a registration file are tested directly on strings and streams, while the
// creation tests go through Create and need the calling thread to be initialised, which ComScope
// does. RegistryOverride redirects the lookup through the environment variable named here. That
// variable belongs to the whole process, so two overrides must not be alive together: the first to
// end would remove the setting of the other.
constexpr const char* kRegistryVariable = "MELCOM_CLASSES";

// Points the layer at a registration file of the test's own while it lives.
class RegistryOverride {
 public:
  explicit RegistryOverride(const std::string& content) {
    char name[] = "/tmp/melcom-test-XXXXXX";
    // mkstemp creates the file under a unique name. The descriptor is closed at once because the
    // content is written through a stream.
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the variable points to it.
    std::ofstream(path_) << content;
    setenv(kRegistryVariable, path_.c_str(), 1);
  }
  ~RegistryOverride() {
    unsetenv(kRegistryVariable);
    std::remove(path_.c_str());
  }
  RegistryOverride(const RegistryOverride&) = delete;
  RegistryOverride& operator=(const RegistryOverride&) = delete;

 private:
  std::string path_;
};

// Pairs the two calls even when an ASSERT leaves the test early. Declared first in a test, it is
// destroyed last, after any override.
class ComScope {
 public:
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

// Asks for the engine's main interface in each call. Callers may treat the result as an IUnknown
// because COM interfaces begin with its methods.
HRESULT Create(const GUID& classId, void** object, uint32_t context = CLSCTX_INPROC_SERVER,
               IUnknown* outer = nullptr) {
  return CoCreateInstance(classId, outer, context, IID_EngineMainInterface, object);
}

std::string EngineLibrary() { return SYNTHENGINE_LIBRARY; }

}  // namespace

TEST(ClassIdentifiers, ParseFromTheirBracedText) {
  const std::optional<GUID> id = melcom::ParseGuid("{8A606DC1-E44D-4956-BDB9-33F3173E2478}");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, CLSID_Engine20);
  // Lower-case digits are accepted too.
  EXPECT_EQ(melcom::ParseGuid("{eaa28f32-fc18-4463-a7a5-545af91559cd}"), CLSID_Engine44);
  // The texts break the form in different ways: empty, no braces, a digit too few or too many, a
  // dash one place off, a letter that is not hexadecimal, and round brackets.
  for (const char* bad :
       {"", "8A606DC1-E44D-4956-BDB9-33F3173E2478", "{8A606DC1-E44D-4956-BDB9-33F3173E247}",
        "{8A606DC1-E44D-4956-BDB9-33F3173E24789}", "{8A606DC1E-44D-4956-BDB9-33F3173E2478}",
        "{8A606DC1-E44D-4956-BDB9-33F3173E247G}", "(8A606DC1-E44D-4956-BDB9-33F3173E2478)"}) {
    EXPECT_FALSE(melcom::ParseGuid(bad)) << bad;
  }
}

TEST(ClassRegistration, FindsTheFirstWellFormedLineOfTheClass) {
  struct Case {
    const char* content;
    const char* expected;  // nullptr: not found
  };
  // Blanks around the line and a carriage return are dropped, but a blank inside the path stays.
  // An identifier without a path, or with the path joined straight to it, does not count, and
  // lines that cannot be read are passed over.
  const Case cases[] = {
      {"{8A606DC1-E44D-4956-BDB9-33F3173E2478} libengine.so\n", "libengine.so"},
      {"  {8A606DC1-E44D-4956-BDB9-33F3173E2478}\t/opt/a b/lib.so  \r\n", "/opt/a b/lib.so"},
      {"# {8A606DC1-E44D-4956-BDB9-33F3173E2478} commented.so\n", nullptr},
      {"{8A606DC1-E44D-4956-BDB9-33F3173E2478}\n", nullptr},
      {"{8A606DC1-E44D-4956-BDB9-33F3173E2478}glued.so\n", nullptr},
      {"{EAA28F32-FC18-4463-A7A5-545AF91559CD} other.so\n", nullptr},
      {"garbage\n{8A606DC1-E44D-4956-BDB9-33F3173E2478} second.so\n"
       "{8A606DC1-E44D-4956-BDB9-33F3173E2478} third.so\n",
       "second.so"},
  };
  for (const Case& c : cases) {
    std::istringstream file(c.content);
    const std::optional<std::string> library = melcom::FindClassLibrary(file, CLSID_Engine20);
    if (c.expected == nullptr) {
      EXPECT_FALSE(library) << c.content;
    } else {
      // The fallback text makes a missing result show up as an ordinary mismatch.
      EXPECT_EQ(library.value_or("<none>"), c.expected) << c.content;
    }
  }
}

TEST(ComStartUp, CountsEachThreadsCalls) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE is a success code for a repeated call on the thread, and such a call still needs its
  // own CoUninitialize.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many: ignored
  void* object = nullptr;
  EXPECT_EQ(Create(CLSID_Engine44, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
}

TEST(ComCreation, FindsTheEngineThroughTheBuiltRegistration) {
  ComScope com;
  IUnknown* object = nullptr;
  ASSERT_EQ(Create(CLSID_Engine41, reinterpret_cast<void**>(&object)), S_OK);
  ASSERT_NE(object, nullptr);
  object->Release();
}

TEST(ComCreation, RefusesWhatItCannotServe) {
  ComScope com;
  const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = nullptr;
  struct Case {
    const char* name;
    HRESULT result;
    HRESULT expected;
  };
  // The calls run in order while this array is being filled; the loop below only compares. The
  // outer object for aggregation is merely a non-null address, so the call has to refuse it
  // without using it.
  const Case cases[] = {
      {"unknown class", Create(unknown, &object), REGDB_E_CLASSNOTREG},
      {"out of process", Create(CLSID_Engine44, &object, 0x4), REGDB_E_CLASSNOTREG},
      {"aggregation",
       Create(CLSID_Engine44, &object, CLSCTX_INPROC_SERVER, reinterpret_cast<IUnknown*>(&object)),
       CLASS_E_NOAGGREGATION},
      {"no result pointer", Create(CLSID_Engine44, nullptr), E_POINTER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  // Had one of the refused calls stored a pointer, it would show here.
  EXPECT_EQ(object, nullptr);
}

TEST(ComCreation, TheEnvironmentNamesAnotherRegistration) {
  ComScope com;
  void* object = nullptr;
  {
    RegistryOverride registry("{EAA28F32-FC18-4463-A7A5-545AF91559CD} " + EngineLibrary() + "\n");
    ASSERT_EQ(Create(CLSID_Engine44, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    // The override lists one class, so this failure shows that it replaces the built registration
    // instead of adding to it.
    EXPECT_EQ(Create(CLSID_Engine20, &object), REGDB_E_CLASSNOTREG);
  }
  {
    RegistryOverride registry("{EAA28F32-FC18-4463-A7A5-545AF91559CD} no-such-library.so\n");
    // The class is registered here, so the result must differ from that of an unknown class.
    EXPECT_EQ(Create(CLSID_Engine44, &object), CO_E_DLLNOTFOUND);
  }
  {
    // A library that serves no classes at all.
    RegistryOverride registry("{EAA28F32-FC18-4463-A7A5-545AF91559CD} " +
                              std::string(MELCOM_LIBRARY) + "\n");
    // This library can be loaded, which sets the result apart from that of a missing one.
    EXPECT_EQ(Create(CLSID_Engine44, &object), CO_E_ERRORINDLL);
  }
  {
    RegistryOverride registry("");
    // The destructor will unset the variable a second time, which unsetenv allows.
    unsetenv(kRegistryVariable);  // back to the file beside melcom
    EXPECT_EQ(Create(CLSID_Engine44, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
  }
}
