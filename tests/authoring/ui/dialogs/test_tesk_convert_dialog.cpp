/*
 * Tests the dialog that converts the open collection, with its options, its warning question and
 * the optional copy saved first. SetUp opens a collection whose single instrument has two
 * overlapping regions, so the region count tells whether the layers option was applied: 2 without
 * it, 1 with it. Convert asks first: Cancel leaves everything alone, No converts at once, and Yes
 * offers to save a copy before converting. Answers are queued in m_prompts before the button is
 * pressed, and m_recorder shows what the rest of the program was told.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Screenshot.h"
#include "TreeViewFixture.h"
#include "WindowTestKit.h"
#include "dialogs/DialogFit.h"
#include "dialogs/TeskConvertDialog.h"

namespace {

using Option = TeskConvertDialog::Option;

// One instrument whose two regions overlap (keys 0-60 and 40-100), both on
// wave 0.
dlstest::Bytes LayeredCollection() {
  dlstest::CollectionBuilder builder;
  builder.AddWave(200);
  cDlsList* instrument = builder.AddInstrument();
  // After the instrument come the wave, then the lowest and highest key. The two regions share
  // keys 40 to 60, which is the overlap that layering has to remove.
  builder.AddRegion(instrument, 0, 0, 60);
  builder.AddRegion(instrument, 0, 40, 100);
  return builder.Image();
}

size_t RegionCount(const DlsDocument& document) {
  return document.GetTree()->instruments.at(0).regions.size();
}

class TeskConvertDialogTest : public treetest::TreeViewTest {
 protected:
  void SetUp() override {
    TreeViewTest::SetUp();
    Open(LayeredCollection(), "layered.dls");
    m_dialog = new TeskConvertDialog(m_frame, wxGetApp().Context());
  }
  void TearDown() override {
    // The dialog is a child of the fixture's frame, so it goes before the base class takes its own
    // things down.
    m_dialog->Destroy();
    TreeViewTest::TearDown();
  }
  void Check(Option option, bool value) {
    // SetValue changes the box without an event, but the dialog enables or disables Convert in
    // answer to one, so the click is sent as well.
    m_dialog->OptionBox(option)->SetValue(value);
    wxCommandEvent click(wxEVT_CHECKBOX, TeskConvertDialog::ID_OPTION);
    click.SetEventObject(m_dialog->OptionBox(option));
    click.SetInt(value);
    m_dialog->OptionBox(option)->GetEventHandler()->ProcessEvent(click);
  }
  void PressConvert() {
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(m_dialog->ConvertButton());
    m_dialog->ConvertButton()->GetEventHandler()->ProcessEvent(click);
  }

  TeskConvertDialog* m_dialog = nullptr;
};

TEST_F(TeskConvertDialogTest, ConvertNeedsAtLeastOneOption) {
  EXPECT_TRUE(m_dialog->OptionBox(TeskConvertDialog::OPT_RELEASE_LOOPS)->GetValue());
  EXPECT_FALSE(m_dialog->OptionBox(TeskConvertDialog::OPT_LAYERS)->GetValue());
  EXPECT_TRUE(m_dialog->ConvertButton()->IsEnabled());
  Check(TeskConvertDialog::OPT_RELEASE_LOOPS, false);
  EXPECT_FALSE(m_dialog->ConvertButton()->IsEnabled());
  Check(TeskConvertDialog::OPT_LAYERS, true);
  EXPECT_TRUE(m_dialog->ConvertButton()->IsEnabled());
}

// Wide enough for the whole title; the boxes in one column, the texts in
// another, each box level with its text's first line; nothing outside.
TEST_F(TeskConvertDialogTest, TheDialogShowsItsWholeTitleAndLinesUpItsRows) {
  m_dialog->Show();
  Settle(0.2);
  EXPECT_GE(m_dialog->GetClientSize().x, TitleBarWidth(*m_dialog));
  std::vector<wxStaticText*> texts;
  for (wxWindow* child : m_dialog->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) texts.push_back(text);
    EXPECT_TRUE(wxRect(m_dialog->GetClientSize()).Contains(child->GetRect()))
        << child->GetClassInfo()->GetClassName() << " " << child->GetLabel();
  }
  // The texts were collected in child order, which must match the order of the options, since
  // texts[option] is paired with the box of the same number below.
  ASSERT_EQ(texts.size(), size_t{TeskConvertDialog::OPT_COUNT});
  for (int option = 0; option < TeskConvertDialog::OPT_COUNT; ++option) {
    SCOPED_TRACE(option);
    const wxRect box = m_dialog->OptionBox(static_cast<Option>(option))->GetRect();
    const wxRect text = texts[option]->GetRect();
    EXPECT_EQ(box.x, m_dialog->OptionBox(Option{})->GetRect().x);
    EXPECT_EQ(text.x, texts[0]->GetRect().x);
    EXPECT_LT(box.GetRight(), text.x);
    // A text may run over several lines, so the box is compared with the middle of the first line
    // and not of the whole text. With y 40 and a character height of 16 that is 48; a box at y 39
    // and 17 high has its centre at 39 + 8 = 47, within the 2 pixels allowed.
    const int firstLineCentre = text.y + texts[option]->GetCharHeight() / 2;
    EXPECT_NEAR(box.y + box.height / 2, firstLineCentre, 2);
  }
  SaveScreenshot(m_dialog, "tesk_convert_dialog");
}

TEST_F(TeskConvertDialogTest, CancellingTheQuestionChangesNothing) {
  m_dialog->Show();
  m_prompts.Answer(wxCANCEL);
  PressConvert();
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Warning");
  EXPECT_EQ(m_prompts.Questions()[0].style, wxYES_NO | wxCANCEL | wxCENTRE);
  EXPECT_TRUE(m_dialog->IsShown());
  EXPECT_FALSE(m_document->IsModified());
  EXPECT_TRUE(m_recorder.Take().empty());
}

// regionsAfter is the region count of the instrument after the conversion, starting from 2.
struct ChoiceCase {
  const char* name;
  bool layers;
  size_t regionsAfter;
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class TeskChoiceTest : public TeskConvertDialogTest,
                       public testing::WithParamInterface<ChoiceCase> {};

TEST_P(TeskChoiceTest, TheChosenConversionsReachTheDocument) {
  Check(TeskConvertDialog::OPT_LAYERS, GetParam().layers);
  // No means convert without a copy, so no file chooser may open.
  m_prompts.Answer(wxNO);
  PressConvert();
  EXPECT_TRUE(m_prompts.FileChoices().empty()) << "no copy";
  EXPECT_EQ(RegionCount(*m_document), GetParam().regionsAfter);
  EXPECT_TRUE(m_document->IsModified());
  EXPECT_EQ(m_document->GetFileName().GetFullPath(), wxString(m_path));
  // The tree selects the collection it is told of and announces it again.
  EXPECT_EQ(m_recorder.TakeCodes(),
            (std::vector<uint32>{VM_SELECT_NONE, VM_DOC_CLOSED, VM_DOC_OPENED, VM_DOC_RELOADED,
                                 VM_SELECT_COLLECTION, VM_SELECT_COLLECTION}));
  EXPECT_FALSE(m_dialog->IsShown());
  EXPECT_TRUE(m_dialog->Failure().empty());
  // The tree was rebuilt from the converted collection.
  EXPECT_EQ(Label(m_tree->FindNode(0, 0, -1, DLS_REGION)),
            wxString::Format("Region List (%zu)", GetParam().regionsAfter));
}

// Without layering the regions 0-60 and 40-100 both stay; with it a single region is left.
INSTANTIATE_TEST_SUITE_P(Options, TeskChoiceTest,
                         testing::Values(ChoiceCase{"LoopsOnlyKeepsTheLayers", false, 2},
                                         ChoiceCase{"LayeringRemovesTheOverlap", true, 1}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                           // This becomes part of the test's name, so the case names may hold only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST_F(TeskConvertDialogTest, SavingACopyFirstKeepsItUnconverted) {
  Check(TeskConvertDialog::OPT_LAYERS, true);
  const std::string copy = m_folder.File("copy.dls");
  m_prompts.Answer(wxYES);
  m_prompts.ChooseFile(copy);
  PressConvert();

  ASSERT_TRUE(std::filesystem::exists(copy));
  // The copy is read back through a hub of its own, so opening it adds nothing to the messages in
  // m_recorder.
  ListenerHub quiet;
  DlsDocument saved(quiet, nullptr);
  saved.Open(copy);
  EXPECT_EQ(RegionCount(saved), 2u);
  EXPECT_EQ(RegionCount(*m_document), 1u);
  EXPECT_EQ(m_document->GetFileName().GetFullPath(), wxString(m_path));
  // With a copy saved, the first message is VM_DOC_RELOADED and not the VM_SELECT_NONE that leads
  // when no copy is made.
  EXPECT_EQ(m_recorder.TakeCodes().front(), VM_DOC_RELOADED);
}

TEST_F(TeskConvertDialogTest, ACancelledCopyStillConverts) {
  Check(TeskConvertDialog::OPT_LAYERS, true);
  // No file is queued for the chooser, which therefore counts as cancelled. It still opened once,
  // and the conversion went ahead without a copy.
  m_prompts.Answer(wxYES);
  PressConvert();
  EXPECT_EQ(m_prompts.FileChoices().size(), 1u);
  EXPECT_EQ(RegionCount(*m_document), 1u);
}

}  // namespace
