// The variables the program sets in its environment before the toolkit
// starts: never one the user set; the memory settings only without a bus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frame/model/ProgramEnvironment.h"

void PrintTo(const EnvironmentSetting& s, std::ostream* out) { *out << s.name << "=" << s.value; }

namespace {

struct EnvironmentCase {
  std::string name;
  EnvironmentFacts facts;
  std::vector<EnvironmentSetting> expected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

const EnvironmentSetting kNoGl = {"GDK_GL", "disable"};
const EnvironmentSetting kMemorySettings = {"GSETTINGS_BACKEND", "memory"};

const std::vector<EnvironmentCase> kCases = {
    {"DesktopSessionWithItsBusAddressKeepsTheSettingsBackend",
     {.sessionBusAddress = "unix:path=/run/user/1000/bus"},
     {kNoGl}},
    {"NoBusAddressAndNoUserBusSelectsMemorySettings", {}, {kNoGl, kMemorySettings}},
    {"EmptyBusAddressCountsAsNone", {.sessionBusAddress = ""}, {kNoGl, kMemorySettings}},
    {"UserBusFoundWithoutAnAddressKeepsTheSettingsBackend", {.userBusSocket = true}, {kNoGl}},
    {"BackendTheUserChoseIsKeptWithoutABus", {.gsettingsBackend = "dconf"}, {kNoGl}},
    {"EmptyBackendTheUserSetIsKept", {.gsettingsBackend = ""}, {kNoGl}},
    {"GlTheUserChoseIsKept", {.gdkGl = "gles", .sessionBusAddress = "unix:abstract=x"}, {}},
    {"GlTheUserChoseIsKeptAndMemorySettingsStillChosen", {.gdkGl = ""}, {kMemorySettings}},
};

class ProgramEnvironment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(ProgramEnvironment, SetsOnlyWhatTheUserLeftOpen) {
  const EnvironmentCase& c = GetParam();
  EXPECT_EQ(ProgramEnvironmentSettings(c.facts), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramEnvironment, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EnvironmentCase>& info) {
                           return info.param.name;
                         });

}  // namespace
