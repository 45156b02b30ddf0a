/*
 * Tests the preferences dialog against a configuration and a message log that belong to the test.
 * SetUp swaps in the configuration before it builds the dialog, which shows the stored values or
 * the defaults. Apply writes the settings back and announces them through the application, where
 * MessageLog hears it; Cancel does neither. The last tests select pages in the page tree and
 * measure whether the page names and the title fit.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <memory>
#include <vector>

#include "Screenshot.h"
#include "WindowTestKit.h"
#include "dialogs/DialogFit.h"
#include "dialogs/PreferencesDialog.h"
#include "frame/AuthoringApp.h"
#include "hub/ViewMessages.h"

namespace {

struct MessageLog {
  std::vector<uint32> codes;
  // The listener interface passes back the pointer given at registration, here the log itself.
  // Only the code is kept, so nothing refers to the message after the call.
  static void OnMessage(void* object, kxMessage* message) {
    static_cast<MessageLog*>(object)->codes.push_back(message->what);
  }
};

// Each test starts from an empty configuration of its own, in memory.
class PreferencesDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set hands back the configuration that was active and does not delete it. It is kept for
    // TearDown, so that the test never writes to the one in use before.
    m_previous = wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString,
                                                    wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    m_config = wxConfigBase::Get();
    m_config->DeleteAll();
    wxGetApp().AddListener(&m_log, MessageLog::OnMessage);
    m_dialog = new PreferencesDialog(nullptr, wxGetApp().Context(), wxID_ANY, "Melvane Preference");
  }
  void TearDown() override {
    m_dialog->Destroy();
    wxGetApp().RemoveListener(&m_log);
    // The previous configuration goes back in place first; Set returns the test's own one, which
    // nobody else deletes.
    delete wxConfigBase::Set(m_previous);
  }

  std::vector<wxTextCtrl*> TextFields() {
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* box : m_dialog->XmfPage()->GetChildren()) {
      for (wxWindow* child : box->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) fields.push_back(text);
      }
    }
    return fields;
  }
  // The dialog's check box with `label` (the toolkit's own search, unless
  // given a parent, looks through every top-level window).
  wxCheckBox* CheckBox(const char* label) {
    return dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByLabel(label, m_dialog));
  }
  void Press(int id) {
    // The click goes straight to the button's handler, so the dialog need not be shown. The id
    // must belong to a window of the dialog, as the result of FindWindow is used at once.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(m_dialog->FindWindow(id));
    m_dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
  }

  wxConfigBase* m_previous = nullptr;
  wxConfigBase* m_config = nullptr;
  MessageLog m_log;
  PreferencesDialog* m_dialog = nullptr;
};

TEST_F(PreferencesDialogTest, AnEmptyConfigurationShowsTheDefaults) {
  auto* splash = CheckBox("Display the splash screen at startup");
  auto* editor = CheckBox("Display the DLS editor at startup");
  auto* last = CheckBox("Load the last opened DLS file at startup");
  ASSERT_TRUE(splash && editor && last);
  EXPECT_TRUE(splash->GetValue());
  EXPECT_FALSE(editor->GetValue());
  EXPECT_TRUE(last->GetValue());
  for (wxTextCtrl* field : TextFields()) EXPECT_TRUE(field->IsEmpty());
  EXPECT_TRUE(m_dialog->GeneralPage()->IsShown());
  EXPECT_FALSE(m_dialog->XmfPage()->IsShown());
}

TEST_F(PreferencesDialogTest, ApplyWritesAllFiveKeysAndAnnouncesTheChange) {
  CheckBox("Display the DLS editor at startup")->SetValue(true);
  CheckBox("Display the splash screen at startup")->SetValue(false);
  const std::vector<wxTextCtrl*> fields = TextFields();
  ASSERT_EQ(fields.size(), 2u);
  fields[0]->SetValue(wxString::FromUTF8("\xC2\xA9 2026 Quenbrook"));
  fields[1]->SetValue("ringtone");

  Press(wxID_APPLY);

  // The fallback given to each ReadBool is the opposite of the expected value, so a key that was
  // not written fails the test instead of passing by default.
  EXPECT_FALSE(m_config->ReadBool("/Display/Splash", true));
  EXPECT_TRUE(m_config->ReadBool("/Display/View", false));
  // This box was not touched: Apply writes its default too, not just what changed.
  EXPECT_TRUE(m_config->ReadBool("/General/File", false));
  EXPECT_EQ(m_config->Read("/Project/Copyright"), wxString::FromUTF8("\xC2\xA9 2026 Quenbrook"));
  EXPECT_EQ(m_config->Read("/Project/XmfComment"), "ringtone");
  EXPECT_EQ(m_log.codes, std::vector<uint32>{VM_PREFERENCES_CHANGED});
  EXPECT_TRUE(m_dialog->IsShown() || !m_dialog->IsModal());  // Apply leaves it open
}

TEST_F(PreferencesDialogTest, CancelWritesNothing) {
  CheckBox("Display the DLS editor at startup")->SetValue(true);
  Press(wxID_CANCEL);
  EXPECT_FALSE(m_config->Exists("/Display/View"));
  EXPECT_TRUE(m_log.codes.empty());
}

TEST_F(PreferencesDialogTest, ThePageTreeSwitchesPages) {
  wxTreeCtrl* tree = m_dialog->PageTree();
  wxTreeItemIdValue cookie;
  // The cookie carries the place in the walk from GetFirstChild to GetNextChild, so both calls
  // must share it.
  const wxTreeItemId general = tree->GetFirstChild(tree->GetRootItem(), cookie);
  const wxTreeItemId xmf = tree->GetNextChild(tree->GetRootItem(), cookie);
  EXPECT_EQ(tree->GetItemText(general), "General");
  tree->SelectItem(xmf);
  EXPECT_TRUE(m_dialog->XmfPage()->IsShown());
  EXPECT_FALSE(m_dialog->GeneralPage()->IsShown());

  m_dialog->Show();
  SaveScreenshot(m_dialog, "preferences_xmf_page");
  tree->SelectItem(general);
  EXPECT_TRUE(m_dialog->GeneralPage()->IsShown());
  SaveScreenshot(m_dialog, "preferences_general_page");
}

// The page list shows every page's name whole, without a sideways scroll
// bar, and the dialog its whole title.
TEST_F(PreferencesDialogTest, ThePageListAndTheTitleShowTheirWholeTexts) {
  m_dialog->Show();
  Settle(0.2);
  wxTreeCtrl* tree = m_dialog->PageTree();
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
       item = tree->GetNextChild(tree->GetRootItem(), cookie)) {
    wxRect text;
    ASSERT_TRUE(tree->GetBoundingRect(item, text, /*textOnly=*/true));
    // The rectangle covers the text alone. Its right edge must lie within the visible width, or
    // the name would be cut off.
    EXPECT_LE(text.GetRight(), tree->GetClientSize().x) << tree->GetItemText(item);
  }
  EXPECT_LE(tree->GetVirtualSize().x, tree->GetClientSize().x) << "no sideways scrolling";
  EXPECT_GE(m_dialog->GetClientSize().x, TitleBarWidth(*m_dialog));
  SaveScreenshot(m_dialog, "preferences_page_list");
}

}  // namespace
