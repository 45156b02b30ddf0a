// Where the main frame stands when it leaves its maximised state: its own
// restored place, or the size the user gave it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frame/model/FramePlacement.h"

// Found by argument-dependent lookup, so it stands beside the type.
void PrintTo(const ScreenRect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

namespace {

struct PlacementCase {
  std::string name;
  ScreenRect workArea;
  ScreenRect expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PlacementCase> kCases = {
    {"FullHdTakesThreeQuartersCentred", {0, 0, 1920, 1080}, {240, 135, 1440, 810}},
    {"LaptopTakesThreeQuartersOfItsWidthAndTheConvertorsHeightCentred",
     {0, 0, 1366, 768},
     {171, 39, 1024, 690}},
    {"ScreenOfTheMinimumSizeIsFilledByIt", {0, 0, 800, 560}, {0, 0, 800, 560}},
    {"SmallScreenGetsTheMinimumWidthAndItsWholeHeight", {0, 0, 1024, 600}, {112, 0, 800, 600}},
    {"ScreenBelowTheMinimumIsFilled", {0, 0, 640, 480}, {0, 0, 640, 480}},
    {"PanelAtTheTopMovesTheFrameDownAndTheConvertorsHeightHolds",
     {0, 27, 1366, 741},
     {171, 52, 1024, 690}},
    {"SecondMonitorKeepsItsOrigin", {1920, 0, 1280, 1024}, {2080, 128, 960, 768}},
};

class FramePlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(FramePlacement, RestoredFrameRect) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(RestoredFrameRect(c.workArea), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramePlacement, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                           return info.param.name;
                         });

// What the window manager gives back on restore, on a 1366x768 screen.
struct RestoreCase {
  std::string name;
  ScreenRect given;
  ScreenRect expected;
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

constexpr ScreenRect kLaptop = {0, 0, 1366, 768};
constexpr ScreenRect kLaptopRestored = {171, 39, 1024, 690};

const std::vector<RestoreCase> kRestoreCases = {
    {"StartSizeOfTheWholeWorkAreaTakesTheRestoredPlace", kLaptop, kLaptopRestored},
    {"ToolkitsNaturalSizeTakesTheRestoredPlace", {2, 40, 216, 67}, kLaptopRestored},
    {"TooNarrowForTheEditorTakesTheRestoredPlace", {0, 0, 700, 700}, kLaptopRestored},
    {"TooLowForTheEditorTakesTheRestoredPlace", {0, 0, 1200, 500}, kLaptopRestored},
    {"SizeTheUserGaveIsKept", {20, 30, 900, 600}, {20, 30, 900, 600}},
    {"SizeExactlyAtTheMinimumIsKept", {20, 30, 800, 560}, {20, 30, 800, 560}},
    {"FullWidthButLowerIsKept", {0, 100, 1366, 600}, {0, 100, 1366, 600}},
};

class PlaceAfterRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(PlaceAfterRestore, KeepsAUsableSizeOrTakesTheRestoredPlace) {
  const RestoreCase& c = GetParam();
  EXPECT_EQ(::PlaceAfterRestore(c.given, kLaptop), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaceAfterRestore, testing::ValuesIn(kRestoreCases),
                         [](const testing::TestParamInfo<RestoreCase>& info) {
                           return info.param.name;
                         });

}  // namespace
