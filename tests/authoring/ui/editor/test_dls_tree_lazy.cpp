// The tree makes the nodes below a folder or an instrument only when they
// are first expanded or looked into. Every action must leave the same tree,
// and announce the same messages, whether the branches it touches were made
// before it or not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TreeViewFixture.h"

namespace {

using treetest::Heard;

// The table's actions are plain lambdas, not members, so they can use only what this class makes
// public.
class LazyTreeTest : public treetest::TreeViewTest {
 public:
  // For the actions of the table.
  using TreeViewTest::Hear;
  using TreeViewTest::m_document;
  using TreeViewTest::m_folder;
  using TreeViewTest::m_prompts;
  using TreeViewTest::m_services;
  using TreeViewTest::m_tree;

  // The root's children are made with the root: the instruments folder
  // first, then the waves folder.
  wxTreeItemId Folder(size_t position) const { return Child(m_tree->GetRootItem(), position); }
  // Steps from the first child to its siblings and returns an invalid item when `position` is past
  // the end. It reads only the items that exist, so the parent's children must have been made
  // before.
  wxTreeItemId Child(const wxTreeItemId& parent, size_t position) const {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = m_tree->GetFirstChild(parent, cookie);
    for (size_t i = 0; i < position && child.IsOk(); ++i)
      child = m_tree->GetNextChild(parent, cookie);
    return child;
  }
  // Shows the instruments folder and selects the instrument at `position`
  // there (sorted by label), without looking it up.
  void SelectShownInstrument(size_t position) {
    // Expanding comes first because it makes the instrument items; before that the lookup below
    // would find no child.
    m_tree->Expand(Folder(0));
    m_tree->SelectItem(Child(Folder(0), position));
  }
  // The returned items are ignored. The calls are made because looking into a folder makes the
  // nodes below it.
  void MakeEverything() {
    m_tree->InstrumentsFolder();
    m_tree->WavesFolder();
  }

  // Every node, depth first, with what the user sees of it and its record.
  std::vector<std::string> Dump() {
    // Both runs are dumped with all their nodes made. Otherwise the lazy run would differ just
    // because some branches had not been opened yet.
    MakeEverything();
    std::vector<std::string> lines;
    DumpNode(m_tree->GetRootItem(), 0, lines);
    return lines;
  }
  // Writes a parent before its children, indented two spaces per level, so a difference in sibling
  // order or nesting changes the dump as surely as a different label does. The record is used
  // without a check: every item in the tree must have one.
  void DumpNode(const wxTreeItemId& item, int depth, std::vector<std::string>& lines) const {
    const DlsTreeItemData* record = m_tree->Record(item);
    const wxColour colour = m_tree->GetItemTextColour(item);
    // An item without a valid colour is written as "default", which keeps it apart from one set to
    // black, written as #000000.
    std::string line = std::string(static_cast<size_t>(depth) * 2, ' ') +
                       m_tree->GetItemText(item).ToStdString() + " image " +
                       std::to_string(m_tree->GetItemImage(item)) + " colour " +
                       (colour.IsOk() ? colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString()
                                      : std::string("default"));
    line += " record " + std::to_string(record->kind) + "," + std::to_string(record->instrument) +
            "," + std::to_string(record->region) + "," + std::to_string(record->articulation) +
            "," + std::to_string(record->wave);
    if (m_tree->IsExpanded(item)) line += " expanded";
    if (m_tree->IsSelected(item)) line += " selected";
    // Current node and copy source are compared as record pointers, so the dump tells which node
    // holds each role even if several have the same label.
    if (m_tree->Current() == record) line += " current";
    if (m_tree->CopySource() == record) line += " copied";
    lines.push_back(line);
    // Each level of the recursion needs its own cookie, as it holds the position of that level's
    // walk.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
         child = m_tree->GetNextChild(item, cookie)) {
      DumpNode(child, depth + 1, lines);
    }
  }

  // Hands the key event straight to the tree's handler, so it is processed before the call returns
  // and needs neither keyboard focus nor a running event loop.
  void Press(int key) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.SetEventObject(m_tree);
    m_tree->GetEventHandler()->ProcessEvent(event);
  }

 protected:
  // What the two runs are compared by: the messages in the order heard, the dumped tree, and the
  // number of questions put to the user.
  struct Outcome {
    std::vector<Heard> heard;
    std::vector<std::string> tree;
    size_t questions;
  };
  // Opens the standard collection, makes every node first when `madeFirst`,
  // runs the action and tells what it did.
  Outcome Run(const std::function<void(LazyTreeTest&)>& action, bool madeFirst) {
    // The second run finds the document the first one edited still open. Closing and opening again
    // gives each action a collection that it has not changed yet.
    if (m_document->GetCollection() != nullptr) m_document->Close();
    OpenStandard();
    if (madeFirst) MakeEverything();
    // Throws away what was heard while opening and making nodes, so that only messages from the
    // action remain to be compared.
    m_recorder.Take();
    // The list of questions keeps growing over both runs, so the count before the action is
    // subtracted from the count after it.
    const size_t asked = m_prompts.Questions().size();
    action(*this);
    // The messages are taken before Dump makes the remaining nodes, so nothing heard during the
    // dump is counted as the action's.
    Outcome outcome{m_recorder.Take(), {}, m_prompts.Questions().size() - asked};
    outcome.tree = Dump();
    return outcome;
  }
};

// An action runs twice on the same fixture, so it must not depend on anything its first run left
// behind.
struct LazyCase {
  const char* name;
  std::function<void(LazyTreeTest&)> action;
};

void PrintTo(const LazyCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class LazyActionTest : public LazyTreeTest, public testing::WithParamInterface<LazyCase> {};

TEST_P(LazyActionTest, LeavesTheTreeAndTheMessagesOfAMadeTree) {
  const LazyCase& c = GetParam();
  // The run with every node made first is the reference that the lazy run has to match.
  const Outcome made = Run(c.action, true);
  const Outcome lazy = Run(c.action, false);
  EXPECT_EQ(lazy.heard, made.heard);
  EXPECT_EQ(lazy.tree, made.tree);
  EXPECT_EQ(lazy.questions, made.questions);
}

std::string WaveFile(const TempFolder& folder) {
  const std::string path = folder.File("click.wav");
  treetest::WriteWaveFile(path, 500);
  return path;
}

const LazyCase kLazyCases[] = {
    {"SelectRegionFromAMessage",
     [](LazyTreeTest& t) {
       // The numbers are collection, instrument and region. In the lazy run neither the piano nor
       // its region folder has a node yet when the message arrives.
       t.Hear(VM_SELECT_REGION, {0, 0, 2});
     }},
    {"SelectWaveSettingFromAMessage",
     [](LazyTreeTest& t) {
       t.Hear(VM_SELECT_WAVE_SETTING, {0, 0, 0, 0});
     }},
    {"SelectWaveFromAMessage",
     [](LazyTreeTest& t) {
       t.Hear(VM_SELECT_WAVE, {0, 2, 0, 2});
     }},
    {"SelectInstrumentFromAMessage",
     [](LazyTreeTest& t) {
       t.Hear(VM_SELECT_INSTRUMENT, {0, 1});
     }},
    {"InsertInstrumentOnTheFolder",
     [](LazyTreeTest& t) {
       t.m_tree->SelectItem(t.Folder(0));
       t.m_tree->InsertInstrument();
     }},
    {"InsertWaveOnTheFolder",
     [](LazyTreeTest& t) {
       // The file has to be chosen in advance, because InsertWave asks for it during the call.
       t.m_prompts.ChooseFile(WaveFile(t.m_folder));
       t.m_tree->SelectItem(t.Folder(1));
       t.m_tree->InsertWave();
     }},
    {"InsertArticulationOnAnInstrument",
     [](LazyTreeTest& t) {
       t.SelectShownInstrument(1);  // "Strings", without an articulation
       t.m_tree->InsertArticulation();
     }},
    {"RemoveArticulationOfAnInstrument",
     [](LazyTreeTest& t) {
       t.SelectShownInstrument(0);  // "Grand Piano"
       t.m_tree->RemoveArticulation();
     }},
    {"RemoveAnInstrument",
     [](LazyTreeTest& t) {
       t.SelectShownInstrument(0);
       t.m_tree->RemoveSelected();
     }},
    {"PasteRegionOntoAnInstrument",
     [](LazyTreeTest& t) {
       // Copying needs the region's node, so the piano's branch is made in both runs. The target
       // is merely shown in its folder, not looked into.
       t.Hear(VM_SELECT_REGION, {0, 0, 0});
       t.m_tree->CopySelected();
       t.SelectShownInstrument(1);
       t.m_tree->Paste();
     }},
    {"PasteArticulationOntoAnInstrument",
     [](LazyTreeTest& t) {
       t.Hear(VM_SELECT_REGION, {0, 0, 0});
       t.m_tree->CopySelected();
       t.Hear(VM_SELECT_INSTRUMENT, {0, 0});
       // Region -1 means the instrument's own articulation, not one of a region. The result is
       // used at once, so the piano must have such a node.
       t.m_tree->SelectItem(t.m_tree->FindNode(0, 0, -1, DLS_ARTICULATION)->GetId());
       t.m_tree->CopySelected();
       t.SelectShownInstrument(1);
       t.m_tree->Paste();
     }},
    {"PasteInstrumentOntoTheFolder",
     [](LazyTreeTest& t) {
       t.Hear(VM_SELECT_INSTRUMENT, {0, 1});
       t.m_tree->CopySelected();
       // The folder is made but closed at this point, so the dump also tells whether pasting
       // expands it.
       t.m_tree->Collapse(t.Folder(0));
       t.m_tree->SelectItem(t.Folder(0));
       t.m_tree->Paste();
     }},
    {"RegionRemovedByAnotherView",
     [](LazyTreeTest& t) {
       // The region on the long wave goes: the piano is no longer red.
       t.m_document->RemoveItem(DLS_REGION, 0, 0, 1, -1, -1);
       // An edit by another view is played in two steps: first the document changes, then the
       // message tells the tree about it.
       t.Hear(VM_REGION_REMOVED, {0, 0, 1});
     }},
    {"RegionChangedByAnotherView",
     [](LazyTreeTest& t) {
       // The region starts as 5 -> 10, first in its folder. A low key of 110 lies above the 100 of
       // the last region, so its place is affected as well as its label.
       const int low = 110;
       t.m_document->SetRegionParam(0, 0, 1, DlsDocument::REGION_KEY_LOW, &low);
       t.Hear(VM_REGION_CHANGED, {0, 0, 1});
     }},
    {"RegionWaveChangedByAnotherView",
     [](LazyTreeTest& t) {
       // The region leaves the long wave 1 for wave 0, which puts its shown name, its colour and
       // the piano's colour at stake together.
       const int wave = 0;
       t.m_document->SetRegionParam(0, 0, 1, DlsDocument::REGION_WAVE, &wave);
       t.Hear(VM_REGION_WAVE_CHANGED, {0, 0, 1});
     }},
    {"WaveRenamedByAnotherView",
     [](LazyTreeTest& t) {
       // Region 2 shows the name of wave 2. In the lazy run that region has no node yet and must
       // get the new name when it is made.
       t.m_document->SetInfo(DLS_WAVE, DlsDocument::kInfoName, "Bright", 0, -1, -1, 2);
       t.Hear(VM_WAVE_CHANGED, {0, 2});
     }},
    {"InstrumentRenamedByAnotherView",
     [](LazyTreeTest& t) {
       // "Acoustic" sorts before "Grand Piano", so the rename also moves the instrument from
       // second place to first.
       t.m_document->SetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, "Acoustic", 0, 1, -1, -1);
       t.Hear(VM_INSTRUMENT_CHANGED, {0, 1});
     }},
    {"TeskDisplaySwitchedOff",
     [](LazyTreeTest& t) {
       t.m_services.teskDisplay = false;
       t.Hear(VM_TESK_DISPLAY_CHANGED, {});
     }},
    {"TeskDisplaySwitchedOffAndOn",
     [](LazyTreeTest& t) {
       t.m_services.teskDisplay = false;
       t.Hear(VM_TESK_DISPLAY_CHANGED, {});
       // In the lazy run the instruments are made here, while the display is off, so the second
       // message has to colour nodes that were made without it.
       t.m_tree->Expand(t.Folder(0));
       t.m_services.teskDisplay = true;
       t.Hear(VM_TESK_DISPLAY_CHANGED, {});
     }},
    {"RemoveAUsedWave",
     [](LazyTreeTest& t) {
       t.Hear(VM_SELECT_WAVE, {0, 1});
       t.m_prompts.Answer(wxYES);
       t.m_tree->RemoveWave();
     }},
    {"ImportIntoBothFolders",
     [](LazyTreeTest& t) {
       // Imports a copy of the collection that is already open, so the new instruments and waves
       // arrive with labels the tree already shows.
       const std::string path = t.m_folder.File("more.dls");
       dlstest::WriteBytes(path, treetest::StandardCollection());
       t.m_prompts.ChooseFile(path);
       t.m_tree->ImportDls();
     }},
    {"KeyboardOpensAFolderAndWalksIn",
     [](LazyTreeTest& t) {
       t.m_tree->SelectItem(t.Folder(0));
       // Right opens the selected folder and Down steps to its first child; the second pair
       // repeats this one level deeper.
       t.Press(WXK_RIGHT);
       t.Press(WXK_DOWN);
       t.Press(WXK_RIGHT);
       t.Press(WXK_DOWN);
     }},
    {"ExpandAfterAnEdit",
     [](LazyTreeTest& t) {
       t.m_document->SetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, "Acoustic", 0, 1, -1, -1);
       t.Hear(VM_INSTRUMENT_CHANGED, {0, 1});
       t.m_tree->ExpandAll();
     }},
};

INSTANTIATE_TEST_SUITE_P(Actions, LazyActionTest, testing::ValuesIn(kLazyCases),
                         [](const testing::TestParamInfo<LazyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LazyTreeTest, OpeningMakesOnlyTheRootAndTheFolders) {
  OpenStandard();
  // Three items are the root and its two folders.
  EXPECT_EQ(m_tree->GetCount(), 3u);
  EXPECT_EQ(m_tree->Nodes().size(), 3u);
  // The folders show their buttons and their counts.
  EXPECT_TRUE(m_tree->ItemHasChildren(Folder(0)));
  // The button does not depend on child items: it shows although the folder has none yet.
  EXPECT_TRUE(m_tree->ItemHasChildren(Folder(1)));
  EXPECT_EQ(m_tree->GetItemText(Folder(0)), "Instrument List (2)");
  EXPECT_EQ(m_tree->GetItemText(Folder(1)), "Wave List (3)");

  // Expanding the instruments folder makes the instruments, each with its
  // button and colour, and nothing below them.
  m_tree->Expand(Folder(0));
  // The two instruments join the first three items, 3 + 2 = 5.
  EXPECT_EQ(m_tree->GetCount(), 5u);
  const wxTreeItemId piano = Child(Folder(0), 0);
  EXPECT_EQ(m_tree->GetItemText(piano), "Grand Piano (0, 0, 0)");
  EXPECT_TRUE(m_tree->ItemHasChildren(piano));
  EXPECT_EQ(m_tree->GetItemTextColour(piano), *wxRED);
  // Without a second argument the count covers all levels below, so zero means that nothing exists
  // under the piano although it shows a button.
  EXPECT_EQ(m_tree->GetChildrenCount(piano), 0u);
  m_tree->Expand(piano);
  EXPECT_EQ(m_tree->GetChildrenCount(piano, false), 2u);  // articulation, region folder
  EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(LazyTreeTest, EmptyFoldersShowNoButton) {
  dlstest::CollectionBuilder builder;
  Open(builder.Image());
  EXPECT_FALSE(m_tree->ItemHasChildren(Folder(0)));
  EXPECT_FALSE(m_tree->ItemHasChildren(Folder(1)));
}

TEST_F(LazyTreeTest, AFolderEmptiedAfterItWasMadeLosesItsButton) {
  OpenStandard();
  m_tree->Expand(Folder(0));
  // Position 0 is right both times, since removing the first instrument moves the other one up.
  for (int i = 0; i < 2; ++i) {
    m_tree->SelectItem(Child(Folder(0), 0));
    m_tree->RemoveInstrument();
  }
  EXPECT_EQ(m_tree->GetItemText(Folder(0)), "Instrument List (0)");
  EXPECT_FALSE(m_tree->ItemHasChildren(Folder(0)));
}

}  // namespace
