// The configuration base: paths, typed reads with defaults, expansion of
// environment variables and the process's current configuration. The text
// store without files serves as the store under test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kxcore/kxEnv.h"
#include "kxcore/kxFileConfig.h"
#include "kxcore/kxKernel.h"
#include "kxcore/kxRegConfig.h"
#include "log_capture.h"
#include "registry_fixture.h"

namespace {

// Gives each test a new, empty store. _InitRoot runs before the store is constructed, and the
// unique_ptr frees the store with the fixture.
class ConfigBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    _InitRoot();
    m_config = std::make_unique<kxFileConfig>();
  }
  std::unique_ptr<kxFileConfig> m_config;
};

TEST(ConfigPaths, SplitPathTable) {
  struct Case {
    const char* path;
    std::vector<std::string> names;
    bool warns;
  };
  // A '..' removes the name before it, so "/a/b/../c" leaves a and c, and "a/.." leaves nothing
  // without complaint. Only a '..' with no name left to remove is dropped with a warning, as in
  // "../a" and "/..". Empty parts and '.' vanish silently.
  const Case cases[] = {
      {"/a/b/../c", {"a", "c"}, false},
      {"a//b/", {"a", "b"}, false},
      {"../a", {"a"}, true},
      {"a/./b", {"a", "b"}, false},
      {"/", {}, false},
      {"", {}, false},
      {"a/..", {}, false},
      {"/..", {}, true},
  };
  for (const Case& c : cases) {
    kxStringArray parts;
    // The leftover item shows that kxSplitPath empties the array first; otherwise "stale" would
    // lead each list of names.
    parts.AddItem("stale");
    LogCapture log;
    kxSplitPath(parts, c.path);
    const std::string text = log.Take();
    std::vector<std::string> names;
    for (uint32 i = 0; i < parts.GetCount(); ++i) names.push_back(parts[int32(i)].c_str());
    EXPECT_EQ(names, c.names) << c.path;
    EXPECT_EQ(text.find("has extra '..', ignored.") != std::string::npos, c.warns) << c.path;
  }
}

TEST_F(ConfigBaseTest, PathScopeChangesAndRestoresTheGroup) {
  m_config->SetPath("/x");
  {
    // The text after the last slash becomes the name and the rest becomes the current group until
    // the scope is destroyed, which puts "/x" back.
    kxConfigPathScope scope(m_config.get(), "/a/b");
    EXPECT_STREQ(scope.Name().c_str(), "b");
    EXPECT_STREQ(m_config->GetPath().c_str(), "/a");
  }
  EXPECT_STREQ(m_config->GetPath().c_str(), "/x");
  {
    // Without a slash there is no group to enter, so the path stays as it is.
    kxConfigPathScope scope(m_config.get(), "plain");
    EXPECT_STREQ(scope.Name().c_str(), "plain");
    EXPECT_STREQ(m_config->GetPath().c_str(), "/x");
  }
  {
    kxConfigPathScope scope(m_config.get(), "/top");
    EXPECT_STREQ(scope.Name().c_str(), "top");
    // The root group reads back as an empty string, not as "/".
    EXPECT_STREQ(m_config->GetPath().c_str(), "");
  }
  EXPECT_STREQ(m_config->GetPath().c_str(), "/x");
  m_config->Write("/a/b", "v");
  EXPECT_TRUE(m_config->Exists("/a"));
  EXPECT_TRUE(m_config->Exists("/a/b"));
  EXPECT_FALSE(m_config->Exists("/a/c"));
}

// A read with a default leaves the store untouched until SetRecordDefaults is called; after that,
// a missing key is written with the default it was read with.
TEST_F(ConfigBaseTest, DefaultsAreRecordedOnlyWhenAsked) {
  kxString text = "unchanged";
  EXPECT_FALSE(m_config->Read("missing", &text));
  // Without a default, a failed read must not touch the output.
  EXPECT_STREQ(text.c_str(), "unchanged");
  EXPECT_FALSE(m_config->Read("t", &text, kxString("dflt")));
  EXPECT_STREQ(text.c_str(), "dflt");
  EXPECT_EQ(m_config->Read("n", 4L), 4);
  EXPECT_FALSE(m_config->HasEntry("t"));
  EXPECT_FALSE(m_config->HasEntry("n"));

  m_config->SetRecordDefaults();
  EXPECT_STREQ(m_config->Read("t", "dflt").c_str(), "dflt");
  EXPECT_EQ(m_config->Read("n", 4L), 4);
  EXPECT_EQ(m_config->Read("i", 5), 5);
  EXPECT_TRUE(m_config->Read("b", true));
  EXPECT_DOUBLE_EQ(m_config->Read("d", 2.5), 2.5);
  for (const char* key : {"t", "n", "i", "b", "d"}) EXPECT_TRUE(m_config->HasEntry(key)) << key;
  // The recorded "dflt" now counts as a real entry: the read returns true and the new default
  // "other" is ignored.
  EXPECT_TRUE(m_config->Read("t", &text, kxString("other")));
  EXPECT_STREQ(text.c_str(), "dflt");
  long number = 0;
  // The default true was recorded in a form that also reads as the number 1.
  EXPECT_TRUE(m_config->Read("b", &number));
  EXPECT_EQ(number, 1);
}

TEST_F(ConfigBaseTest, TextsAreExpandedOnReadingOnly) {
  kxSetEnv("KXCFGTEST_SET", "value");
  kxSetEnv("KXCFGTEST_UNSET", nullptr);
  m_config->Write("set", "$(KXCFGTEST_SET)/x");
  m_config->Write("unset", "$(KXCFGTEST_UNSET)");
  EXPECT_STREQ(m_config->Read("set", "").c_str(), "value/x");
  // A variable that is not set keeps its reference as written and does not become an empty string.
  EXPECT_STREQ(m_config->Read("unset", "").c_str(), "$(KXCFGTEST_UNSET)");
  // Expansion applies to the default as well as to stored text, and to the %NAME% form.
  EXPECT_STREQ(m_config->Read("missing", "%KXCFGTEST_SET%").c_str(), "value");
  m_config->SetExpandEnvVars(false);
  // With expansion off the original reference comes back, which proves that Write stored it
  // unexpanded.
  EXPECT_STREQ(m_config->Read("set", "").c_str(), "$(KXCFGTEST_SET)/x");
  // The environment belongs to the whole process, so the variable is removed before other tests
  // run.
  kxSetEnv("KXCFGTEST_SET", nullptr);
}

TEST_F(ConfigBaseTest, TypedReadsOfNumbersBooleansAndDoubles) {
  m_config->Write("big", 2147483647L);
  m_config->Write("two", 2L);
  m_config->Write("text", "12abc");
  // Capturing starts before both reads, so one Take covers the two messages. Each read still
  // returns true and delivers a value; the messages are diagnostics, not failures.
  LogCapture log;
  int i = 0;
  EXPECT_TRUE(m_config->Read("big", &i));
  EXPECT_EQ(i, 2147483647);
  bool flag = false;
  EXPECT_TRUE(m_config->Read("two", &flag));
  EXPECT_TRUE(flag);
  const std::string text = log.Take();
  EXPECT_NE(text.find("overflow in kxConfig::DoReadInt"), std::string::npos);
  EXPECT_NE(text.find("bad bool value in kxConfig::DoReadInt"), std::string::npos);
  long number = 7;
  // "12abc" starts with digits but is not a number as a whole, so the read fails instead of
  // yielding 12, and the form with a default falls back to 3.
  EXPECT_FALSE(m_config->Read("text", &number));
  EXPECT_EQ(m_config->Read("text", 3L), 3);

  const double doubles[] = {0.1,   1.0 / 3.0,           -2.5e-300,
                            1e300, 123456789.123456789, std::numeric_limits<double>::max()};
  for (double value : doubles) {
    EXPECT_TRUE(m_config->Write("d", value));
    double back = 0;
    EXPECT_TRUE(m_config->Read("d", &back));
    // Exact equality is intended: a text form with too few digits would turn 1.0 / 3.0 into
    // something like 0.333333 and fail.
    EXPECT_EQ(back, value);
  }
  double notANumber = 0;
  EXPECT_FALSE(m_config->Read("text", &notANumber));
}

TEST_F(ConfigBaseTest, NullOutputsAreRefused) {
  // The key exists, so each false below comes from the null pointer and not from a missing entry.
  // The casts choose the overload, which a bare nullptr could not do.
  m_config->Write("k", 1L);
  LogCapture log;
  EXPECT_FALSE(m_config->Read("k", static_cast<kxString*>(nullptr)));
  EXPECT_FALSE(m_config->Read("k", static_cast<long*>(nullptr)));
  EXPECT_FALSE(m_config->Read("k", static_cast<int*>(nullptr), 1));
  EXPECT_FALSE(m_config->Read("k", static_cast<bool*>(nullptr)));
  EXPECT_FALSE(m_config->Read("k", static_cast<double*>(nullptr), 1.0));
  EXPECT_NE(log.Take().find("kxConfig::Read(): NULL parameter"), std::string::npos);
}

TEST_F(ConfigBaseTest, NamesAndStyle) {
  kxFileConfig config("app", "vendor", "", "", 0);
  EXPECT_STREQ(config.GetAppName().c_str(), "app");
  EXPECT_STREQ(config.GetVendorName().c_str(), "vendor");
  config.SetAppName("other");
  EXPECT_STREQ(config.GetAppName().c_str(), "other");
  EXPECT_TRUE(config.IsExpandingEnvVars());
  EXPECT_FALSE(config.IsRecordingDefaults());
  config.GetLocker().Lock();
  config.GetLocker().Unlock();
}

using CurrentConfigTest = RegistryFixture;

// Creation on demand can be turned off only once per process, so the whole
// life of the current object is one test.
TEST_F(CurrentConfigTest, CreatedOnDemandUntilTurnedOff) {
  // Passing false only asks for the current object; it does not create one.
  EXPECT_EQ(kxConfigBase::Get(false), nullptr);
  kxConfigBase* made = kxConfigBase::Get(true);
  // An assertion that ends the test, since the lines below use and delete this object.
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<kxRegConfig*>(made), nullptr);
  EXPECT_EQ(kxConfigBase::Get(), made);
  // Create returns the object already in place, so the names given here have no effect.
  EXPECT_EQ(kxConfigBase::Create("x", "y"), made);
  // Set returns the object it replaces and the caller then owns it, hence the delete.
  EXPECT_EQ(kxConfigBase::Set(nullptr), made);
  delete made;

  kxFileConfig own;
  EXPECT_EQ(kxConfigBase::Set(&own), nullptr);
  EXPECT_EQ(kxConfigBase::Get(), &own);
  // The object lives on the stack, so it has to be detached before the test returns or the current
  // pointer would dangle.
  EXPECT_EQ(kxConfigBase::Set(nullptr), &own);

  kxConfigBase::DontCreateOnDemand();
  EXPECT_EQ(kxConfigBase::Get(true), nullptr);
  EXPECT_EQ(kxConfigBase::Create("a", "b"), nullptr);
}

}  // namespace
