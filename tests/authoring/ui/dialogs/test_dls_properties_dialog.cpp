/*
 * Drives the DLS properties dialog through the tree view and checks what it shows for the selected
 * item and what typing in it writes. The tree opens the dialog, which then stays open and follows
 * later selections. An edit runs the other way: a keystroke changes the document, a changed
 * message names the item by its indices, and the tree relabels its node. Selecting sends messages
 * too, so the edit tests empty m_recorder after the selection and before they type.
 */
#include <gtest/gtest.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "Screenshot.h"
#include "TreeViewFixture.h"
#include "dialogs/DlsPropertiesDialog.h"
#include "hub/TextCrossing.h"

namespace {

using treetest::Heard;

class PropertiesDialogTest : public treetest::TreeViewTest {
 protected:
  void SetUp() override {
    TreeViewTest::SetUp();
    OpenStandard();
  }
  DlsPropertiesDialog* OpenDialog() {
    // The tree keeps a single dialog: when one is open already, this returns the same pointer
    // instead of making a second.
    m_tree->ShowPropertiesDialog();
    return m_tree->PropertiesDialog();
  }
  // One typed character at the end of a field.
  static void Type(wxTextCtrl* field, wxChar character) {
    // The emulated key goes in at the insertion point, so the caret is moved to the end first: X
    // typed into Strings must give StringsX.
    field->SetInsertionPointEnd();
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = character;
    key.m_uniChar = character;
    field->EmulateKeyPress(key);
  }
  std::vector<wxString> FieldTexts(DlsPropertiesDialog* dialog) const {
    std::vector<wxString> texts;
    for (int id = 0; id < DlsPropertiesDialog::FIELD_COUNT; ++id) {
      texts.push_back(dialog->Field(id)->GetValue());
    }
    return texts;
  }
};

TEST_F(PropertiesDialogTest, AnArticulationShowsNothingAndAWaveItsTextsAndFormat) {
  Select(m_tree->FindNode(0, 0, 0, DLS_ARTICULATION));
  DlsPropertiesDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Properties...");
  EXPECT_TRUE(dialog->NothingText()->IsShown());
  EXPECT_FALSE(dialog->Field(DlsPropertiesDialog::ID_NAME)->IsShown());

  Select(m_tree->FindWaveNode(0, 1));
  EXPECT_EQ(dialog->GetTitle(), "Wave properties");
  EXPECT_FALSE(dialog->NothingText()->IsShown());
  EXPECT_EQ(dialog->Field(DlsPropertiesDialog::ID_NAME)->GetValue(), "Long pad");
  EXPECT_TRUE(dialog->WaveFormatText()->IsShown());
  // 32750 / 1024 is 31.98, which one decimal rounds to 32.0.
  EXPECT_EQ(dialog->WaveFormatText()->GetLabel(),
            "Properties :\n\t\t- Size : 32750 Bytes (32.0 Kb)\n\t\t- Frequency : 22050 \n\t\t- "
            "Channel nb : 1 \n\t\t- Bits per sample : 16");
  EXPECT_EQ(dialog->Field(DlsPropertiesDialog::ID_COMMENT)->GetSize().GetHeight(), 20);
  SaveScreenshot(dialog, "properties_wave");

  // The waves folder is a node without properties of its own, so the dialog must go back from the
  // wave's fields to its nothing text.
  Select(m_tree->WavesFolder().IsOk() ? m_tree->Record(m_tree->WavesFolder()) : nullptr);
  EXPECT_TRUE(dialog->NothingText()->IsShown());
}

TEST_F(PropertiesDialogTest, TheCollectionShowsItsTypeAndSize) {
  Select(m_tree->FindCollectionNode(0));
  DlsPropertiesDialog* dialog = OpenDialog();
  EXPECT_EQ(dialog->GetTitle(), "Collection properties");
  EXPECT_EQ(dialog->Field(DlsPropertiesDialog::ID_NAME)->GetValue(), "Test Kit");
  EXPECT_TRUE(dialog->BasicButton()->IsShown());
  EXPECT_TRUE(dialog->BasicButton()->GetValue());
  EXPECT_FALSE(dialog->OptionalButton()->GetValue());
  const int bytes = m_document->GetFileSize();
  EXPECT_EQ(dialog->SizeText()->GetLabel(),
            wxString::Format("Dls size :         %.2f kb (%d bytes) ", bytes / 1024.0, bytes));
  EXPECT_EQ(dialog->Field(DlsPropertiesDialog::ID_COMMENT)->GetSize().GetHeight(), 50);
  SaveScreenshot(dialog, "properties_collection");
}

TEST_F(PropertiesDialogTest, RefreshingFromSelectionsWritesNothing) {
  DlsPropertiesDialog* dialog = OpenDialog();
  ASSERT_FALSE(m_document->IsModified());
  Select(m_tree->FindInstrumentNode(0, 1));
  EXPECT_EQ(dialog->Field(DlsPropertiesDialog::ID_NAME)->GetValue(), "Strings");
  Select(m_tree->FindNode(0, 0, 0, DLS_REGION));
  EXPECT_EQ(dialog->Field(DlsPropertiesDialog::ID_NAME)->GetValue(), "Top");
  Select(m_tree->FindCollectionNode(0));
  Select(m_tree->FindWaveNode(0, 0));
  EXPECT_FALSE(m_document->IsModified());
  // This range check relies on the select codes standing together in their numbering, from
  // VM_SELECT_COLLECTION to VM_SELECT_WAVE. A changed message among them would mean that filling
  // the fields was taken for an edit.
  for (uint32 code : m_recorder.TakeCodes()) {
    EXPECT_TRUE(code >= VM_SELECT_COLLECTION && code <= VM_SELECT_WAVE) << code;
  }
}

TEST_F(PropertiesDialogTest, OneKeystrokeWritesOnceAndRelabelsTheTree) {
  Select(m_tree->FindInstrumentNode(0, 1));
  DlsPropertiesDialog* dialog = OpenDialog();
  // Drops what the selection sent, so the single message expected below can come only from the
  // keystroke.
  m_recorder.Take();

  Type(dialog->Field(DlsPropertiesDialog::ID_NAME), 'X');

  EXPECT_EQ(m_recorder.Take(), (std::vector<Heard>{{VM_INSTRUMENT_CHANGED, {0, 1}}}));
  EXPECT_EQ(ToWx(m_document->GetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, 0, 1, -1, -1)),
            "StringsX");
  EXPECT_TRUE(m_document->IsModified());
  EXPECT_EQ(Label(m_tree->FindInstrumentNode(0, 1)), "StringsX (0, 0, 48)");

  // Each INFO field writes its own text.
  Type(dialog->Field(DlsPropertiesDialog::ID_COPYRIGHT), 'c');
  EXPECT_EQ(m_recorder.Take().size(), 1u);
  EXPECT_EQ(ToWx(m_document->GetInfo(DLS_INSTRUMENT, 3, 0, 1, -1, -1)), "c");
}

TEST_F(PropertiesDialogTest, RegionAndWaveEditsNameTheirItem) {
  Select(m_tree->FindNode(0, 0, 2, DLS_REGION));
  DlsPropertiesDialog* dialog = OpenDialog();
  m_recorder.Take();
  Type(dialog->Field(DlsPropertiesDialog::ID_NAME), 'R');
  // The indices are collection 0, instrument 0 and region 2, the same ones the node was found by.
  EXPECT_EQ(m_recorder.Take(), (std::vector<Heard>{{VM_REGION_CHANGED, {0, 0, 2}}}));
  EXPECT_EQ(Label(m_tree->FindNode(0, 0, 2, DLS_REGION)), " 40 ->  50 / R");

  Select(m_tree->FindWaveNode(0, 0));
  m_recorder.Take();
  Type(dialog->Field(DlsPropertiesDialog::ID_SUBJECT), 's');
  EXPECT_EQ(m_recorder.Take(), (std::vector<Heard>{{VM_WAVE_CHANGED, {0, 0}}}));
  EXPECT_EQ(ToWx(m_document->GetInfo(DLS_WAVE, 10, 0, -1, -1, 0)), "s");
}

TEST_F(PropertiesDialogTest, ClosingForgetsTheDialogAndItsListener) {
  const size_t listeners = wxGetApp().Hub().ListenerCount();
  DlsPropertiesDialog* dialog = OpenDialog();
  m_tree->ShowPropertiesDialog();  // one at a time
  EXPECT_EQ(m_tree->PropertiesDialog(), dialog);
  EXPECT_EQ(wxGetApp().Hub().ListenerCount(), listeners + 1);
  dialog->Close();
  EXPECT_EQ(m_tree->PropertiesDialog(), nullptr);
  // Close makes the tree forget the dialog at once, but the window itself is deleted in idle time,
  // and its listener is gone from the hub only after that.
  wxTheApp->ProcessIdle();  // the deferred destruction
  EXPECT_EQ(wxGetApp().Hub().ListenerCount(), listeners);
}

}  // namespace
