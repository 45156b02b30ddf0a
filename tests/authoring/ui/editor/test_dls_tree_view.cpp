/*
 * Checks the tree's contents, selection, colours and relabelling on a small collection opened
 * through the fixture. Tests act in two ways: they select a node and read the messages it
 * announces, or they play another view by sending a message, after editing the document where
 * needed, and then read the tree. Taking the recorded messages also empties the record, so each
 * check covers only what was heard since the previous one. Labels are listed in display order,
 * whereas nodes are looked up by their index in the collection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Screenshot.h"
#include "TreeViewFixture.h"

namespace {

using treetest::Heard;
using treetest::TreeViewTest;

TEST_F(TreeViewTest, BuildsEveryNodeFromTheMirror) {
  OpenStandard();
  const wxTreeItemId root = m_tree->GetRootItem();
  EXPECT_EQ(m_tree->GetItemText(root), "Test Kit (Basic)");
  EXPECT_EQ(ChildLabels(root), (std::vector<wxString>{"Instrument List (2)", "Wave List (3)"}));
  EXPECT_EQ(ChildLabels(m_tree->InstrumentsFolder()),
            (std::vector<wxString>{"Grand Piano (0, 0, 0)", "Strings (0, 0, 48)"}));
  EXPECT_EQ(ChildLabels(m_tree->WavesFolder()),
            (std::vector<wxString>{"Exact", "Long pad", "Piano C4"}));

  // The find methods go by collection indexes, and -1 stands for a level that does not apply:
  // region -1 with DLS_REGION gives the region folder itself.
  const DlsTreeItemData* piano = m_tree->FindInstrumentNode(0, 0);
  EXPECT_EQ(ChildLabels(Item(piano)), (std::vector<wxString>{"Articulation", "Region List (3)"}));
  // Right-aligned keys sort the regions by key range, whatever their order
  // in the collection.
  const DlsTreeItemData* regions = m_tree->FindNode(0, 0, -1, DLS_REGION);
  EXPECT_EQ(
      ChildLabels(Item(regions)),
      (std::vector<wxString>{"  5 ->  10 / Long pad", " 40 ->  50 / Exact", "100 -> 127 / Top"}));
  // Region 0 is shown last, because its keys start at 100. It is called "Top" after its own name,
  // while the other two show the names of their waves.
  const DlsTreeItemData* top = m_tree->FindNode(0, 0, 0, DLS_REGION);
  EXPECT_EQ(ChildLabels(Item(top)), (std::vector<wxString>{"Articulation", "Wave setting"}));

  // One record per node, each with its item's indexes.
  EXPECT_EQ(m_tree->Nodes().size(), m_tree->GetCount());
  // Checks the link in both directions: a record leads to its item, and that item leads back to
  // the same record object.
  for (const DlsTreeItemData* record : m_tree->Nodes()) {
    EXPECT_EQ(m_tree->Record(record->GetId()), record);
  }
  const DlsTreeItemData* wave = m_tree->FindWaveNode(0, 1);
  EXPECT_EQ(Label(wave), "Long pad");
  EXPECT_EQ(m_tree->GetItemImage(Item(wave)), DlsTreeView::IMG_WAVE);
  EXPECT_EQ(m_tree->GetItemImage(Item(top)), DlsTreeView::IMG_REGION);
  EXPECT_EQ(m_tree->GetItemImage(Item(regions)), DlsTreeView::IMG_FOLDER);
  EXPECT_FALSE(m_tree->GetSelection().IsOk());  // the build selects nothing

  m_tree->ExpandAll();
  m_frame->Show();
  SaveScreenshot(m_frame, "dls_tree_loaded");
}

// With nothing to count the folders keep the labels built without a number, "Instruments List"
// rather than "Instrument List (0)".
TEST_F(TreeViewTest, AnEmptyCollectionKeepsTheFirstFolderLabels) {
  dlstest::CollectionBuilder builder;
  Open(builder.Image());
  EXPECT_EQ(ChildLabels(m_tree->GetRootItem()),
            (std::vector<wxString>{"Instruments List", "Waves List"}));
}

TEST_F(TreeViewTest, ClosingTheDocumentEmptiesTheTree) {
  OpenStandard();
  // Something has to be selected before closing, or the check that no current node remains would
  // prove nothing.
  Select(m_tree->FindNode(0, 0, 1, DLS_REGION));
  m_document->Close();
  EXPECT_EQ(m_tree->GetCount(), 0u);
  EXPECT_TRUE(m_tree->Nodes().empty());
  EXPECT_EQ(m_tree->Current(), nullptr);
}

// ---- Selection ----

struct SelectionCase {
  const char* name;
  DlsItemKind kind;
  // In these three indexes -1 means that the node has no such part, or that it is the folder
  // holding such items.
  int instrument;
  int region;
  int wave;
  Heard expected;
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class TreeSelectionTest : public TreeViewTest, public testing::WithParamInterface<SelectionCase> {
 protected:
  // Collections and waves have their own lookups; the other kinds go through FindNode. An
  // instrument of -1 gives the instruments folder and a wave of -1 the waves folder.
  const DlsTreeItemData* Node(const SelectionCase& c) const {
    if (c.kind == DLS_COLLECTION) return m_tree->FindCollectionNode(0);
    if (c.kind == DLS_WAVE) return m_tree->FindWaveNode(0, c.wave);
    return m_tree->FindNode(0, c.instrument, c.region, c.kind);
  }
};

TEST_P(TreeSelectionTest, AnnouncesTheNodeWithItsIndexes) {
  OpenStandard();
  const SelectionCase& c = GetParam();
  Select(Node(c));
  // Comparing with a list of one also fails if the selection announces anything more than this
  // message.
  EXPECT_EQ(m_recorder.Take(), std::vector<Heard>{c.expected});
  int code = 0, collection = 0, instrument = 0, region = 0, articulation = 0, wave = 0;
  m_tree->GetCurrentItemInfo(code, collection, instrument, region, articulation, wave);
  // The code reported for the current node is the same number as the message that announced it, so
  // one expected value serves both checks.
  EXPECT_EQ(static_cast<uint32>(code), c.expected.what);
  EXPECT_EQ(instrument, c.instrument);
}

// Messages for collections, instruments, regions and articulations carry five indexes: collection,
// instrument, region, articulation and wave. The wave setting sends four and a wave just
// collection and wave. The instrument's articulation is thus {0, 0, -1, 0, -1}, with no region and
// articulation 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TreeSelectionTest,
    testing::Values(
        SelectionCase{
            "Collection", DLS_COLLECTION, -1, -1, -1, {VM_SELECT_COLLECTION, {0, -1, -1, -1, -1}}},
        SelectionCase{"InstrumentsFolder",
                      DLS_INSTRUMENT,
                      -1,
                      -1,
                      -1,
                      {VM_SELECT_INSTRUMENT, {0, -1, -1, -1, -1}}},
        SelectionCase{
            "Instrument", DLS_INSTRUMENT, 1, -1, -1, {VM_SELECT_INSTRUMENT, {0, 1, -1, -1, -1}}},
        SelectionCase{"InstrumentArticulation",
                      DLS_ARTICULATION,
                      0,
                      -1,
                      -1,
                      {VM_SELECT_ARTICULATION, {0, 0, -1, 0, -1}}},
        SelectionCase{
            "RegionFolder", DLS_REGION, 0, -1, -1, {VM_SELECT_REGION, {0, 0, -1, -1, -1}}},
        SelectionCase{"Region", DLS_REGION, 0, 2, -1, {VM_SELECT_REGION, {0, 0, 2, -1, -1}}},
        SelectionCase{"RegionArticulation",
                      DLS_ARTICULATION,
                      0,
                      0,
                      -1,
                      {VM_SELECT_ARTICULATION, {0, 0, 0, 0, -1}}},
        SelectionCase{
            "WaveSetting", DLS_WAVE_SETTING, 0, 0, -1, {VM_SELECT_WAVE_SETTING, {0, 0, 0, 0}}},
        SelectionCase{"WavesFolder", DLS_WAVE, -1, -1, -1, {VM_SELECT_WAVE, {0, -1}}},
        SelectionCase{"Wave", DLS_WAVE, -1, -1, 1, {VM_SELECT_WAVE, {0, 1}}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(TreeViewTest, SelectingTheSameNodeAgainBroadcastsNothing) {
  OpenStandard();
  const DlsTreeItemData* region = m_tree->FindNode(0, 0, 1, DLS_REGION);
  Select(region);
  // Drops the message of the first selection, so the check below sees only what the two repeats
  // cause.
  m_recorder.Take();
  Select(region);
  // The repeat is tried both ways, as a selection in the tree and as a message from another view.
  Hear(VM_SELECT_REGION, {0, 0, 1});
  EXPECT_TRUE(m_recorder.Take().empty());
  EXPECT_EQ(m_tree->Current(), region);

  // A new synthesizer gets the selection announced again.
  Hear(VM_SYNTH_SELECTED, {});
  EXPECT_EQ(m_recorder.Take(), (std::vector<Heard>{{VM_SELECT_REGION, {0, 0, 1, -1, -1}}}));
}

TEST_F(TreeViewTest, SelectionsOfOtherViewsSelectWithoutBroadcasting) {
  OpenStandard();
  // Each message names a node in a different branch, so the current node has to move every time
  // while nothing is sent back.
  Hear(VM_SELECT_REGION, {0, 0, 2});
  EXPECT_EQ(m_tree->Current(), m_tree->FindNode(0, 0, 2, DLS_REGION));
  Hear(VM_SELECT_WAVE_SETTING, {0, 0, 0, 0});
  EXPECT_EQ(m_tree->Current(), m_tree->FindNode(0, 0, 0, DLS_WAVE_SETTING));
  Hear(VM_SELECT_WAVE, {0, 2, 0, 2});
  EXPECT_EQ(m_tree->Current(), m_tree->FindWaveNode(0, 2));
  EXPECT_TRUE(m_recorder.Take().empty());

  // A message naming a node the tree does not have changes nothing.
  Hear(VM_SELECT_REGION, {0, 5, 0});
  // There is no instrument 5, so the wave selected before stays current.
  EXPECT_EQ(m_tree->Current(), m_tree->FindWaveNode(0, 2));
  EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(TreeViewTest, CollectionAndInstrumentMessagesAreAnnouncedAgain) {
  OpenStandard();
  // Unlike the region and wave messages, this one is answered: {0, 1} comes in and goes out filled
  // up to five indexes as {0, 1, -1, -1, -1}.
  Hear(VM_SELECT_INSTRUMENT, {0, 1});
  EXPECT_EQ(m_tree->Current(), m_tree->FindInstrumentNode(0, 1));
  EXPECT_EQ(m_recorder.Take(), (std::vector<Heard>{{VM_SELECT_INSTRUMENT, {0, 1, -1, -1, -1}}}));
}

// ---- Colours and relabelling ----

TEST_F(TreeViewTest, TeskColoursMarkWavesPastTheLimitAndTheirUsers) {
  OpenStandard();
  const auto colour = [this](const DlsTreeItemData* record) {
    return m_tree->GetItemTextColour(Item(record));
  };
  EXPECT_EQ(colour(m_tree->FindWaveNode(0, 1)), *wxRED);    // 16375 frames
  EXPECT_EQ(colour(m_tree->FindWaveNode(0, 2)), *wxBLACK);  // 16374 frames
  // Red passes upwards from the wave: region 1 plays wave 1, and the piano holds region 1. Region
  // 2 plays wave 2, one frame shorter, and stays black.
  EXPECT_EQ(colour(m_tree->FindNode(0, 0, 1, DLS_REGION)), *wxRED);
  EXPECT_EQ(colour(m_tree->FindNode(0, 0, 2, DLS_REGION)), *wxBLACK);
  EXPECT_EQ(colour(m_tree->FindInstrumentNode(0, 0)), *wxRED);
  EXPECT_EQ(colour(m_tree->FindInstrumentNode(0, 1)), *wxBLACK);

  // The setting has to change before the message, since the tree recolours its nodes when it hears
  // it.
  m_services.teskDisplay = false;
  Hear(VM_TESK_DISPLAY_CHANGED, {});
  EXPECT_EQ(colour(m_tree->FindWaveNode(0, 1)), *wxBLACK);
  EXPECT_EQ(colour(m_tree->FindNode(0, 0, 1, DLS_REGION)), *wxBLACK);
  EXPECT_EQ(colour(m_tree->FindInstrumentNode(0, 0)), *wxBLACK);

  m_services.teskDisplay = true;
  Hear(VM_TESK_DISPLAY_CHANGED, {});
  EXPECT_EQ(colour(m_tree->FindInstrumentNode(0, 0)), *wxRED);
}

TEST_F(TreeViewTest, EditsOfOtherViewsRelabelAndResort) {
  OpenStandard();
  const int low = 110;
  const int high = 120;
  // Both keys are set before the one message, taking the region from 5 -> 10 to 110 -> 120. Its
  // label then sorts after the one starting with 100, which moves it from first place to last.
  m_document->SetRegionParam(0, 0, 1, DlsDocument::REGION_KEY_LOW, &low);
  m_document->SetRegionParam(0, 0, 1, DlsDocument::REGION_KEY_HIGH, &high);
  Hear(VM_REGION_CHANGED, {0, 0, 1});
  EXPECT_EQ(
      ChildLabels(Item(m_tree->FindNode(0, 0, -1, DLS_REGION))),
      (std::vector<wxString>{" 40 ->  50 / Exact", "100 -> 127 / Top", "110 -> 120 / Long pad"}));

  // The new name begins with a letter before the "G" of "Grand Piano", so the two instruments
  // change places.
  m_document->SetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, "Acoustic", 0, 1, -1, -1);
  Hear(VM_INSTRUMENT_CHANGED, {0, 1});
  EXPECT_EQ(ChildLabels(m_tree->InstrumentsFolder()),
            (std::vector<wxString>{"Acoustic (0, 0, 48)", "Grand Piano (0, 0, 0)"}));

  // A renamed wave renames the regions that show its name.
  m_document->SetInfo(DLS_WAVE, DlsDocument::kInfoName, "Bright", 0, -1, -1, 2);
  // Region 2 has no name of its own and shows the wave's, so a message about the wave must reach
  // the region's label too.
  Hear(VM_WAVE_CHANGED, {0, 2});
  EXPECT_EQ(Label(m_tree->FindWaveNode(0, 2)), "Bright");
  EXPECT_EQ(Label(m_tree->FindNode(0, 0, 2, DLS_REGION)), " 40 ->  50 / Bright");

  m_document->SetInfo(DLS_COLLECTION, DlsDocument::kInfoName, "Renamed", 0, -1, -1, -1);
  Hear(VM_COLLECTION_CHANGED, {0});
  EXPECT_EQ(m_tree->GetItemText(m_tree->GetRootItem()), "Renamed (Basic)");
  // Covers all the edits above: relabelling and sorting after another view's message sends nothing
  // out, so views do not answer each other in a loop.
  EXPECT_TRUE(m_recorder.Take().empty());
}

}  // namespace
