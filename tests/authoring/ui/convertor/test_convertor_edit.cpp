// "Edit" in the convertor: the selected DLS file replaces the open collection
// in the editor only once it is known to open, and unsaved edits of the open
// collection are saved, dropped or kept as the user answers; never lost.
#include <wx/button.h>

#include "ConvertorBench.h"
#include "document/DlsDocument.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"

namespace {

using Panel = XmfConvertorPanel;

// Presses Edit in the convertor against the application's own document, then checks which file is
// open, whether the edits survived and how often the editor was switched to. SetUp opens one
// collection and writes a second one to switch to. A test may then modify the open one, queue its
// answers in m_prompts and call EditRow, which does the whole exchange within the click, so
// answers queued later would come too late. The messages noted by the listener show whether the
// views heard of a change.
class ConvertorEdit : public ConvertorBench {
 protected:
  void SetUp() override {
    ConvertorBench::SetUp();
    wxGetApp().AddListener(this, OnMessage);
    m_open = Write("open.dls", Bank());
    m_next = Write("next.dls", Bank());
    Document()->Open(m_open);
    // Opening the first collection sends messages of its own; a test's list starts after them.
    m_messages.clear();
  }
  void TearDown() override {
    // The application holds a bare pointer to this fixture. It is withdrawn before the bench is
    // torn down, so no message sent from then on can reach a fixture that is going away.
    wxGetApp().RemoveListener(this);
    ConvertorBench::TearDown();
  }
  static void OnMessage(void* object, kxMessage* message) {
    // Keeps just the message code, by value, so nothing here depends on how long the message
    // lives.
    static_cast<ConvertorEdit*>(object)->m_messages.push_back(message->what);
  }

  DlsDocument* Document() const { return wxGetApp().GetDocument(); }
  void EditRow(const wxString& path) {
    m_panel->AddDlsFile(wxFileName(path));
    // The row is looked up by its text, so the helper does not depend on where the list puts a new
    // file or on whether the path was listed before.
    for (long row = 0; row < m_panel->DlsList()->GetItemCount(); ++row) {
      if (m_panel->DlsList()->GetItemText(row) == path) SelectRows(m_panel->DlsList(), {row});
    }
    Click(Button(Panel::ID_EDIT_DLS));
  }
  // Renames the open collection, which leaves it modified.
  void EditTheOpenCollection() {
    Document()->SetInfo(DLS_COLLECTION, DlsDocument::kInfoName, "Edited", 0, -1, -1, -1);
    ASSERT_TRUE(Document()->IsModified());
  }
  wxString OpenName() const {
    return ToWx(Document()->GetInfo(DLS_COLLECTION, DlsDocument::kInfoName, 0, -1, -1, -1));
  }

  wxString m_open, m_next;
  std::vector<uint32> m_messages;
};

TEST_F(ConvertorEdit, AnUnmodifiedCollectionIsReplacedAndTheEditorShown) {
  EditRow(m_next);
  EXPECT_TRUE(m_prompts.Questions().empty());
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_next);
  EXPECT_EQ(m_services.switches, 1);
  // The order is part of the check: the selection is cleared before the old collection is reported
  // closed, and that comes before the new one is reported opened.
  EXPECT_EQ(m_messages,
            (std::vector<uint32>{VM_SELECT_NONE, VM_SELECT_NONE, VM_DOC_CLOSED, VM_DOC_OPENED}));
  EXPECT_EQ(m_panel->DlsList()->GetLabel(), m_next);
}

TEST_F(ConvertorEdit, CancelKeepsTheEditedCollectionOpen) {
  EditTheOpenCollection();
  m_prompts.Answer(wxCANCEL);
  EditRow(m_next);
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message, "Do you want to save open.dls");
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Melvane Warning");
  EXPECT_TRUE(m_prompts.Questions()[0].style & wxCANCEL);
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_open);
  EXPECT_TRUE(Document()->IsModified());
  EXPECT_EQ(OpenName(), "Edited");
  EXPECT_EQ(m_services.switches, 0);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ConvertorEdit, YesSavesTheEditsBeforeTheNewCollectionOpens) {
  EditTheOpenCollection();
  m_prompts.Answer(wxYES);
  EditRow(m_next);
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_next);
  EXPECT_EQ(m_services.switches, 1);
  // The name is read back from the disk: the document is closed and open.dls loaded again, so
  // "Edited" can come just from the saved file.
  Document()->Close();
  Document()->Open(m_open);
  EXPECT_EQ(OpenName(), "Edited");
}

TEST_F(ConvertorEdit, NoDropsTheEdits) {
  // Kept to compare the whole file afterwards, which shows that answering No wrote nothing at all.
  const fixtures::Bytes before = fixtures::ReadFile(m_folder.File("open.dls"));
  EditTheOpenCollection();
  m_prompts.Answer(wxNO);
  EditRow(m_next);
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_next);
  EXPECT_EQ(fixtures::ReadFile(m_folder.File("open.dls")), before);
}

TEST_F(ConvertorEdit, DecliningToReplaceADamagedFileKeepsTheCollectionWithoutAnError) {
  // With its last byte missing the file still opens, but saving over it raises a second question.
  // Two answers are therefore queued, in the order in which the questions come.
  fixtures::Bytes cut = Bank();
  cut.pop_back();
  const wxString damaged = Write("damaged.dls", cut);
  ASSERT_TRUE(Document()->Open(damaged));
  EditTheOpenCollection();
  m_prompts.Answer(wxYES);  // save the edits first
  m_prompts.Answer(wxNO);   // but do not replace the damaged file
  EditRow(m_next);
  ASSERT_EQ(m_prompts.Questions().size(), 2u);
  EXPECT_NE(m_prompts.Questions()[1].message.Find("damaged"), wxNOT_FOUND);
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), damaged);
  EXPECT_TRUE(Document()->IsModified());
  // The cut file is unchanged on disk and the edits are still in memory, so refusing the
  // replacement loses neither.
  EXPECT_EQ(fixtures::ReadFile(m_folder.File("damaged.dls")), cut);
  EXPECT_EQ(m_services.switches, 0);
}

TEST_F(ConvertorEdit, AnUnnamedCollectionIsSavedWhereTheUserChooses) {
  EditTheOpenCollection();
  // Without a name there is no file to save to, so Yes leads on to the file chooser and the
  // question cannot mention a name.
  Document()->SetFileName(wxString());
  m_prompts.Answer(wxYES);
  m_prompts.ChooseFile(Path("chosen.dls"));
  EditRow(m_next);
  ASSERT_EQ(m_prompts.FileChoices().size(), 1u);
  EXPECT_EQ(m_prompts.FileChoices()[0].mode, FileChoice::Save);
  EXPECT_EQ(m_prompts.Questions()[0].message, "Do you want to save this DLS collection");
  EXPECT_TRUE(Exists("chosen.dls"));
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_next);
}

TEST_F(ConvertorEdit, CancellingTheSaveChooserKeepsTheCollection) {
  EditTheOpenCollection();
  Document()->SetFileName(wxString());
  m_prompts.Answer(wxYES);
  EditRow(m_next);  // the chooser is cancelled
  // A cancelled chooser stops the whole Edit. It does not count as leave to drop the edits, so the
  // collection stays open and modified.
  EXPECT_TRUE(Document()->IsModified());
  EXPECT_EQ(OpenName(), "Edited");
  EXPECT_EQ(m_services.switches, 0);
}

TEST_F(ConvertorEdit, AFileThatDoesNotOpenLeavesTheOpenCollectionAsItWas) {
  EditTheOpenCollection();
  // A complete RIFF file of 12 bytes: the size 4 covers just the form type. It is refused because
  // its form is WAVE, not because it is cut short.
  const wxString broken = Write("broken.dls", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EditRow(broken);
  ASSERT_EQ(m_prompts.Questions().size(), 1u);  // no save question before it
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Load Error");
  EXPECT_EQ(m_prompts.Questions()[0].style & wxICON_ERROR, wxICON_ERROR);
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_open);
  EXPECT_TRUE(Document()->IsModified());
  EXPECT_EQ(OpenName(), "Edited");
  EXPECT_EQ(m_services.switches, 0);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ConvertorEdit, AFileThatVanishedIsReported) {
  const wxString gone = Write("gone.dls", Bank());
  // Listed while the file still exists and removed afterwards, which leaves a row without a file
  // behind it for EditRow to find.
  m_panel->AddDlsFile(wxFileName(gone));
  wxRemoveFile(gone);
  EditRow(gone);
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message,
            "The " + gone + " could not be loaded. \nThe file does not exist");
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Load Error");
  EXPECT_EQ(Document()->GetFileName().GetFullPath(), m_open);
}

}  // namespace
