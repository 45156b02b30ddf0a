// The selection message: what each sender's selection puts into it, and what
// every receiver reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"

namespace {

struct SelectionCase {
  const char* name;
  ViewSelection sent;  // code, collection, instrument, region, wave, articulation
  int fieldCount;
  std::vector<int32> indexes;  // the INDEX fields of the message, in order
  ViewSelection read;
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

std::vector<int32> Indexes(const kxMessage& message) {
  std::vector<int32> indexes;
  for (uint32 i = 0; i < ViewMessageIndexCount(message); ++i) {
    indexes.push_back(ViewMessageIndex(message, i));
  }
  return indexes;
}

std::vector<int> Fields(const ViewSelection& s) {
  return {s.code, s.collection, s.instrument, s.region, s.wave, s.articulation};
}

class SelectionMessageTable : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionMessageTable, WritesTheFieldsOfItsCodeAndReadsThemBack) {
  const SelectionCase& c = GetParam();
  const kxMessage message = SelectionMessage(c.sent, c.fieldCount);
  EXPECT_EQ(message.what, static_cast<uint32>(c.sent.code));
  EXPECT_EQ(Indexes(message), c.indexes);
  const auto read = SelectionFromMessage(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(Fields(*read), Fields(c.read));
}

INSTANTIATE_TEST_SUITE_P(
    Senders, SelectionMessageTable,
    testing::Values(
        SelectionCase{"None", {}, -1, {}, {}},
        SelectionCase{"TeskConversionCollection",
                      {4104, 0},
                      -1,
                      {0, -1, -1, -1, -1},
                      {4104, 0, -1, -1, -1, -1}},
        SelectionCase{"TreeInstrument", {4105, 0, 4}, -1, {0, 4, -1, -1, -1}, {4105, 0, 4}},
        SelectionCase{"TreeRegion", {4106, 0, 2, 3}, -1, {0, 2, 3, -1, -1}, {4106, 0, 2, 3}},
        SelectionCase{"PaneRegionThreeFields", {4106, 0, 2, 3}, 3, {0, 2, 3}, {4106, 0, 2, 3}},
        SelectionCase{"PaneRegionKeepsItsArticulation",
                      {4106, 0, 2, 3, -1, 0},
                      -1,
                      {0, 2, 3, 0, -1},
                      {4106, 0, 2, 3, -1, 0}},
        // The articulation comes before the wave in the five fields.
        SelectionCase{"TreeArticulation",
                      {4107, 0, 1, -1, 6, 0},
                      -1,
                      {0, 1, -1, 0, 6},
                      {4107, 0, 1, -1, 6, 0}},
        // The wave goes out last; no receiver takes it from this message.
        SelectionCase{
            "TreeWaveSettingWritesZero", {4108, 0, 1, 3, 0}, -1, {0, 1, 3, 0}, {4108, 0, 1, 3}},
        SelectionCase{"PaneWaveSetting", {4108, 0, 1, 3, 7, 0}, -1, {0, 1, 3, 7}, {4108, 0, 1, 3}},
        // The wave comes second, before instrument and region.
        SelectionCase{"TreeWaveTwoFields", {4109, 0, -1, -1, 4}, 2, {0, 4}, {4109, 0, -1, -1, 4}},
        SelectionCase{"TreeWavesFolder", {4109, 0, -1, -1, -1}, 2, {0, -1}, {4109, 0}},
        SelectionCase{
            "PaneWaveFourFields", {4109, 0, 2, 3, 4, 1}, -1, {0, 4, 2, 3}, {4109, 0, 2, 3, 4}},
        SelectionCase{
            "CountBeyondTheCodesFields", {4109, 0, 2, 3, 4}, 9, {0, 4, 2, 3}, {4109, 0, 2, 3, 4}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(SelectionFromMessage, OtherCodesAreNoSelection) {
  for (const uint32 code : {uint32{VM_VIEW_SWITCHED}, uint32{VM_DOC_TYPE_CHANGED},
                            uint32{VM_UNSENT_FIRST}, uint32{VM_REGION_INSERTED}}) {
    EXPECT_FALSE(SelectionFromMessage(MakeViewMessage(code, {0, 1, 2})).has_value()) << code;
  }
}

TEST(SelectionFromMessage, ReadsAShortMessageAsFarAsItGoes) {
  const auto region = SelectionFromMessage(MakeViewMessage(VM_SELECT_REGION, {0, 5}));
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(Fields(*region), Fields({4106, 0, 5}));

  const auto none = SelectionFromMessage(MakeViewMessage(VM_SELECT_NONE, {0, 1, 2}));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(Fields(*none), Fields({}));
}

TEST(SelectionMessage, AnotherCodeCarriesNoFields) {
  const kxMessage message = SelectionMessage({VM_REGION_INSERTED, 0, 1, 2});
  EXPECT_EQ(message.what, uint32{VM_REGION_INSERTED});
  EXPECT_EQ(ViewMessageIndexCount(message), 0u);
}

}  // namespace
