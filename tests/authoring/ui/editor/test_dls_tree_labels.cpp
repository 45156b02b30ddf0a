/*
 * Checks the functions that build the text of tree nodes and the frame limit that decides a node's
 * colour. Each table row holds a label already built next to the text it has to equal, so one
 * parameterised test covers every label by a plain comparison. Two separate tests check that
 * labels sorted as text come out in key order, and that the limit changes at exactly one frame
 * count.
 */
#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/DlsTreeLabels.h"
#include "editor/model/TeskLimits.h"

namespace {

struct LabelCase {
  const char* name;
  wxString label;
  wxString expected;
};

// googletest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

class NodeLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(NodeLabelTest, ReadsAsShown) { EXPECT_EQ(GetParam().label, GetParam().expected); }

// The last argument turns each case name into a test name suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Labels, NodeLabelTest,
    testing::Values(
        LabelCase{"BasicCollection", CollectionNodeLabel("Drums", 0), "Drums (Basic)"},
        LabelCase{"OptionalCollection", CollectionNodeLabel("Drums", 1), "Drums (Optional)"},
        LabelCase{"UnnamedCollectionOfAnotherType", CollectionNodeLabel("", 7), "Collection"},
        LabelCase{"Instrument", InstrumentNodeLabel("Organ", 121, 1, 19), "Organ (121, 1, 19)"},
        LabelCase{"UnnamedInstrument", InstrumentNodeLabel("", 0, 0, 0), "Instrument (0, 0, 0)"},
        LabelCase{"RegionWithItsOwnName", RegionNodeLabel(5, 10, "Low", "Sine"),
                  "  5 ->  10 / Low"},
        LabelCase{"RegionNamedAfterItsWave", RegionNodeLabel(0, 127, "", "Sine"),
                  "  0 -> 127 / Sine"},
        LabelCase{"RegionWithoutAnyName", RegionNodeLabel(60, 72, "", ""), " 60 ->  72 / "},
        LabelCase{"UnnamedWave", WaveNodeLabel(""), "Wave"},
        LabelCase{"FoldersBeforeAnyChange",
                  InstrumentsFolderLabel() + "|" + RegionFolderLabel() + "|" + WavesFolderLabel(),
                  "Instruments List|Region List|Waves List"},
        LabelCase{
            "CountedFolders",
            InstrumentsFolderLabel(3) + "|" + RegionFolderLabel(0) + "|" + WavesFolderLabel(12),
            "Instrument List (3)|Region List (0)|Wave List (12)"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// The tree sorts a folder by its labels; right-aligned keys make that the
// order of the key ranges.
TEST(RegionLabelOrder, SortsByKeyRange) {
  // Two regions share low key 40 and have names in the opposite order, so the high key has to
  // decide: 45 with "z" comes before 50 with "b".
  std::vector<wxString> labels = {RegionNodeLabel(100, 127, "", "c"),
                                  RegionNodeLabel(5, 10, "", "a"), RegionNodeLabel(40, 50, "", "b"),
                                  RegionNodeLabel(40, 45, "", "z")};
  // Cmp compares character by character, and a space sorts before a digit. Without the padding
  // "100" would come before "40" and "5".
  std::sort(labels.begin(), labels.end(),
            [](const wxString& a, const wxString& b) { return a.Cmp(b) < 0; });
  EXPECT_EQ(labels, (std::vector<wxString>{"  5 ->  10 / a", " 40 ->  45 / z", " 40 ->  50 / b",
                                           "100 -> 127 / c"}));
}

TEST(TeskWaveLimit, TakesWavesUpTo16374Frames) {
  EXPECT_FALSE(IsTeskWaveTooLong(0));
  // 16374 is the last accepted length, and one frame more is too long.
  EXPECT_FALSE(IsTeskWaveTooLong(16374));
  EXPECT_TRUE(IsTeskWaveTooLong(16375));
  EXPECT_EQ(TeskNodeColour(true), *wxRED);
  EXPECT_EQ(TeskNodeColour(false), *wxBLACK);
}

}  // namespace
