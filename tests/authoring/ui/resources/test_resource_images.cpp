// The images compiled into the program are found by name and decode to
// pictures of the sizes their users lay out.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <string>
#include <vector>

#include "resources/ResourceImages.h"

namespace {

// Each case pairs a resource name with the pixel size expected of it; imageCases() builds the
// list, and the parameterized test loads, measures and inspects one entry per run.
struct ImageCase {
  std::string name;
  int width;
  int height;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as ImageCase; failures then show the name.
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class ResourceImage : public testing::TestWithParam<ImageCase> {};

TEST_P(ResourceImage, DecodesAtItsSizeAndIconsLetTheirBackgroundThrough) {
  const ImageCase& c = GetParam();
  const wxBitmap bitmap = LoadResourceImage(c.name.c_str());
  // Stops here on a failed load, since the size and pixel reads below need a valid bitmap.
  ASSERT_TRUE(bitmap.IsOk());
  EXPECT_EQ(bitmap.GetWidth(), c.width);
  EXPECT_EQ(bitmap.GetHeight(), c.height);
  const wxImage image = bitmap.ConvertToImage();
  // The splash picture is held to its size alone and may be fully opaque.
  if (c.name != "SPLASH_BMP") {
    // Must be fatal: GetAlpha below needs an alpha channel.
    ASSERT_TRUE(image.HasAlpha());
    int coverage = 0;
    int transparent = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        coverage += image.GetAlpha(x, y);
        transparent += image.GetAlpha(x, y) == 0 ? 1 : 0;
      }
    }
    // The summed alpha must exceed an eighth of full opacity: for 16x16 that is 255 * 256 / 8 =
    // 8160, the weight of 32 opaque pixels.
    EXPECT_GT(coverage, 255 * c.width * c.height / 8) << "an image should show something";
    EXPECT_GT(transparent, 0) << "an icon should let its background through";
  }
}

std::vector<ImageCase> imageCases() {
  std::vector<ImageCase> cases = {{"APP_PLAY", 12, 12}, {"APP_PLAY_DESABLED", 12, 12},
                                  {"APP_STOP", 12, 12}, {"APP_STOP_DESABLED", 12, 12},
                                  {"APP_ICON", 32, 32}, {"SPLASH_BMP", 400, 300}};
  for (const char* name :
       {"TREE_ART", "TREE_WAVE", "TREE_INSTRU", "TREE_REGION", "TREE_FOLDER", "TREE_WAVE_PARAM",
        "APP_BAR_DLS", "APP_BAR_NEW", "APP_BAR_OPEN", "APP_BAR_SAVE", "APP_BAR_INSTR",
        "APP_BAR_REGION", "APP_BAR_ART", "APP_BAR_WAVEP", "APP_BAR_WAVE", "APP_BAR_REMOVE"}) {
    cases.push_back({name, 16, 16});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ByName, ResourceImage, testing::ValuesIn(imageCases()),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                           // Becomes part of the test's name, so names must be unique and hold
                           // only letters, digits and underscores.
                           return info.param.name;
                         });

TEST(ResourceImages, AnUnknownNameGivesAnInvalidBitmap) {
  EXPECT_FALSE(LoadResourceImage("APP_NOTHING").IsOk());
  EXPECT_FALSE(LoadResourceImage(nullptr).IsOk());
}

TEST(ResourceImages, DisabledButtonImagesAreGrey) {
  for (const char* name : {"APP_PLAY_DESABLED", "APP_STOP_DESABLED"}) {
    const wxImage image = LoadResourceImage(name).ConvertToImage();
    // Equal red, green and blue mean grey; one pixel near the middle of the 12x12 image is
    // sampled.
    EXPECT_EQ(image.GetRed(5, 6), image.GetGreen(5, 6)) << name;
    EXPECT_EQ(image.GetGreen(5, 6), image.GetBlue(5, 6)) << name;
  }
}

}  // namespace
