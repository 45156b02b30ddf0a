// kxLibrary: loading a plug-in, finding and calling its symbols, unloading.
#include <memory>
#include <string>

#include "kernel_fixture.h"
#include "kxcore/kxLibrary.h"
#include "log_capture.h"

namespace {

using Twice = int (*)(int);
using WatchUnload = void (*)(int*);

const char* const kPlugin = KX_TEST_PLUGIN;

TEST(Library, LoadsFindsCallsAndUnloads) {
  int unloaded = 0;
  {
    kxLibrary library(kPlugin);
    EXPECT_NE(library.GetHandle(), nullptr);
    EXPECT_STREQ(library.GetPath().c_str(), kPlugin);
    auto twice = reinterpret_cast<Twice>(library.GetSymbol("kx_plugin_twice"));
    EXPECT_EQ(twice(21), 42);
    // The plug-in gets the address of `unloaded` and reports its unload there, so the counter is
    // declared outside the block and outlives the library. It reads 0 with the library in scope
    // and 1 right after, which ties the unload to the destructor.
    reinterpret_cast<WatchUnload>(library.GetSymbol("kx_plugin_watch_unload"))(&unloaded);
    EXPECT_EQ(unloaded, 0);
  }
  EXPECT_EQ(unloaded, 1);
}

TEST(Library, CopiesHoldTheLibraryUntilTheLastIsGone) {
  int unloaded = 0;
  auto first = std::make_unique<kxLibrary>(kPlugin);
  reinterpret_cast<WatchUnload>(first->GetSymbol("kx_plugin_watch_unload"))(&unloaded);
  auto copy = std::make_unique<kxLibrary>(*first);
  EXPECT_EQ(copy->GetHandle(), first->GetHandle());
  EXPECT_STREQ(copy->GetPath().c_str(), kPlugin);
  // The object that did the loading goes first; the count staying at 0 shows that the copy has a
  // hold of its own.
  first.reset();
  EXPECT_EQ(unloaded, 0);
  kxLibrary& same = *copy;
  *copy = same;  // assigning an object to itself keeps its hold
  EXPECT_EQ(reinterpret_cast<Twice>(copy->GetSymbol("kx_plugin_twice"))(4), 8);
  {
    kxLibrary assigned(kPlugin);
    // `assigned` trades the hold from its own load for one shared with `copy`, and gives that up
    // at the end of the block. One release too many would bring the count to 1 there, and one too
    // few would keep it at 0 after the last reset.
    assigned = *copy;
    EXPECT_EQ(assigned.GetHandle(), copy->GetHandle());
  }
  EXPECT_EQ(unloaded, 0);
  copy.reset();
  EXPECT_EQ(unloaded, 1);
}

TEST(Library, MissingLibrariesRaiseLoadFailedNamingThePath) {
  // The message is cut to 255 characters. The text up to and including the opening quote takes 31
  // and "/nonexistent/" 13, so 211 of the 400 x's remain and the closing quote is lost.
  const std::string longPath = "/nonexistent/" + std::string(400, 'x') + ".so";
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"/nonexistent/synth.so", "Failed to load shared library '/nonexistent/synth.so'"},
      {"", "Failed to load shared library ''"},
      {"/tmp/%s%n%x.so", "Failed to load shared library '/tmp/%s%n%x.so'"},
      {MELVANE_TEST_DATA, std::string("Failed to load shared library '") + MELVANE_TEST_DATA + "'"},
      {longPath, ("Failed to load shared library '" + longPath).substr(0, 255)},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_RAISES(kxLibrary library(c.path.c_str()), KX_LOAD_FAILED, c.message);
    const std::string logged = log.Take();
    EXPECT_NE(logged.find(c.message.substr(0, 200)), std::string::npos) << logged;
  }
}

TEST(Library, MissingSymbolRaisesNameNotFoundAndTheLibraryStaysUsable) {
  kxLibrary library(kPlugin);
  EXPECT_RAISES(library.GetSymbol("GetSynthesizer"), KX_NAME_NOT_FOUND,
                "Couldn't find symbol 'GetSynthesizer' in a dynamic library");
  // A name made of conversion specifiers has to come out unchanged, so it must not serve as a
  // format itself.
  EXPECT_RAISES(library.GetSymbol("%s%s%n"), KX_NAME_NOT_FOUND,
                "Couldn't find symbol '%s%s%n' in a dynamic library");
  EXPECT_RAISES(library.GetSymbol(""), KX_NAME_NOT_FOUND,
                "Couldn't find symbol '' in a dynamic library");
  EXPECT_NE(library.GetSymbol("kx_plugin_twice"), nullptr);
}

// What follows the last dot decides: "a.b.so" gives "so" and matches, while "/dir.so/synth" gives
// "so/synth" and doesn't. A null name is answered with false.
TEST(Library, SniffFileNameLooksAtTheLastDotWithCase) {
  struct Case {
    const char* name;
    bool isLibrary;
  };
  const Case cases[] = {
      {"synth.so", true},
      {".so", true},
      {"a.b.so", true},
      {"/dir.d/synth.so", true},
      {"synth.SO", false},
      {"synth.So", false},
      {"synth.so.bak", false},
      {"libsynth.so.1", false},
      {"synth", false},
      {"/dir.so/synth", false},
      {"", false},
      {nullptr, false},
      {"synth.dll", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kxLibrary::SniffFileName(c.name), c.isLibrary) << (c.name ? c.name : "(null)");
  }
}

TEST(Library, VersionInformationIsNotFoundOnThisPlatform) {
  // Both outputs start with recognisable values, so a failing call that still wrote to them would
  // be noticed.
  kxString fileText("untouched");
  int64 fileNumber = 7;
  EXPECT_EQ(kxLibrary::GetLibraryVersion(kPlugin, &fileText, nullptr, &fileNumber, nullptr),
            KX_NAME_NOT_FOUND);
  EXPECT_EQ(kxLibrary::GetLibraryVersion("", nullptr, nullptr, nullptr, nullptr),
            KX_NAME_NOT_FOUND);
  EXPECT_STREQ(fileText.c_str(), "untouched");
  EXPECT_EQ(fileNumber, 7);
}

TEST(Library, MakeVersionStringPrintsTheFourParts) {
  struct Case {
    int64 version;
    const char* text;
  };
  // Each part is 16 bits, the highest first: 0x0001000200030004 gives 1, 2, 3 and 4. The parts are
  // unsigned, so -1, with all bits set, prints 65535 four times.
  const Case cases[] = {
      {0, "0.0.0.0"},
      {0x0001000200030004LL, "1.2.3.4"},
      {static_cast<int64>(0xFFFF00000000FFFFULL), "65535.0.0.65535"},
      {-1, "65535.65535.65535.65535"},
  };
  for (const Case& c : cases) EXPECT_STREQ(kxLibrary::MakeVersionString(c.version).c_str(), c.text);
}

}  // namespace
