#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "DlsFixtures.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "ShownMenuEntry.h"
#include "WindowTestKit.h"
#include "convertor/XmfConvertorPanel.h"
#include "document/DlsDocument.h"
#include "editor/DlsTreeView.h"
#include "editor/MenuEntries.h"
#include "files/SettingsFile.h"
#include "frame/AuthoringApp.h"
#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"
#include "frame/model/FramePlacement.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "kxcore/file_size_limit.h"

namespace {

struct MessageLog {
  std::vector<kxMessage> messages;
  static void OnMessage(void* object, kxMessage* message) {
    static_cast<MessageLog*>(object)->messages.push_back(*message);
  }
  std::vector<uint32> Codes() const {
    std::vector<uint32> codes;
    for (const kxMessage& message : messages) codes.push_back(message.what);
    return codes;
  }
};

std::vector<wxString> MenuTitles(wxMenuBar* bar) {
  std::vector<wxString> titles;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) titles.push_back(bar->GetMenuLabel(i));
  return titles;
}

// A frame over a fresh document, with a configuration of its own in memory.
class MainFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    m_previous = wxConfigBase::Set(new wxFileConfig(
        wxEmptyString, wxEmptyString, wxString::FromUTF8(m_folder.File("melvane.conf")),
        wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    wxGetApp().CreateCore(wxString::FromUTF8(m_folder.File("no-host.so")));
  }
  void TearDown() override {
    if (m_frame != nullptr) DestroyFrame();
    wxGetApp().DestroyCore();
    delete wxConfigBase::Set(m_previous);
  }

  MainFrame* CreateFrame() {
    m_frame = new MainFrame(wxGetApp().Context(), "Melvane", wxPoint(50, 50), wxSize(1000, 700),
                            wxDEFAULT_FRAME_STYLE);
    m_frame->Show();
    return m_frame;
  }
  void DestroyFrame() {
    m_frame->Destroy();
    m_frame = nullptr;
    wxTheApp->ProcessIdle();
  }
  void Command(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    m_frame->GetEventHandler()->ProcessEvent(command);
  }
  wxString WriteSampleCollection(const char* name) {
    auto collection = dls_fixtures::NewCollection();
    dls_fixtures::AddWave(collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(50, 400)));
    dls_fixtures::AddWave(collection.get(), std::vector<uint8_t>(400, 0x80), 8);
    dls_fixtures::AddInstrument(collection.get(), {{0, 59, 0}, {60, 127, 1}}, 3);
    const std::string path = m_folder.File(name);
    dls_fixtures::WriteFile(path, dls_fixtures::ImageOf(collection.get()));
    return wxString::FromUTF8(path);
  }
  bool Enabled(int id) { return m_frame->GetMenuBar()->IsEnabled(MenuEntryId(id)); }
  wxString Label(int id) { return m_frame->GetMenuBar()->GetLabel(MenuEntryId(id)); }

  TempFolder m_folder;
  wxConfigBase* m_previous = nullptr;
  MainFrame* m_frame = nullptr;
  ScriptedPrompts m_prompts;
};

TEST_F(MainFrameTest, FirstStartShowsTheConvertorWithoutFileEditOrToolbar) {
  CreateFrame();
  EXPECT_EQ(m_frame->ShownView(), MainFrame::kXmfConvertor);
  EXPECT_EQ(MenuTitles(m_frame->GetMenuBar()), (std::vector<wxString>{"&View", "&Tool", "&Help"}));
  EXPECT_EQ(m_frame->GetToolBar(), nullptr);
  EXPECT_EQ(m_frame->GetTitle(), "Melvane - XMF Convertor");
  EXPECT_TRUE(Enabled(ID_SHOW_DLS_EDITOR));
  EXPECT_FALSE(Enabled(ID_SHOW_XMF_CONVERTOR));
  EXPECT_TRUE(m_frame->IsTeskDisplayOn());
  SaveScreenshot(m_frame, "main_frame_convertor");
}

TEST_F(MainFrameTest, SwitchingToTheEditorPutsFileAndEditFirst) {
  MessageLog log;
  wxGetApp().AddListener(&log, MessageLog::OnMessage);
  CreateFrame();
  Command(ID_SHOW_DLS_EDITOR);
  wxGetApp().RemoveListener(&log);

  EXPECT_EQ(m_frame->ShownView(), MainFrame::kDlsEditor);
  EXPECT_EQ(MenuTitles(m_frame->GetMenuBar()),
            (std::vector<wxString>{"&File", "&Edit", "&View", "&Tool", "&Help"}));
  EXPECT_EQ(m_frame->GetToolBar(), m_frame->Toolbar());
  EXPECT_EQ(m_frame->GetTitle(), "Melvane  - DLS Editor");
  EXPECT_FALSE(Enabled(ID_SHOW_DLS_EDITOR));
  EXPECT_TRUE(Enabled(ID_SHOW_XMF_CONVERTOR));
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages.back().what, static_cast<uint32>(VM_VIEW_SWITCHED));

  Command(ID_SHOW_XMF_CONVERTOR);
  EXPECT_EQ(MenuTitles(m_frame->GetMenuBar()), (std::vector<wxString>{"&View", "&Tool", "&Help"}));
}

// A view's key does what its View entry allows: F1 shows the convertor and
// F2 the editor, and the key of the view shown does nothing, from the first
// key the shown window gets (the preference opens it in either view) and
// after a switch.
struct ViewKeyCase {
  const char* name;
  MainFrame::View start;
  bool switchedOnce;  // to the other view, through the View menu, before the key
  int key;
  MainFrame::View shown;  // after the key
};

void PrintTo(const ViewKeyCase& c, std::ostream* out) { *out << c.name; }

constexpr MainFrame::View kEditor = MainFrame::kDlsEditor;
constexpr MainFrame::View kConvertor = MainFrame::kXmfConvertor;

MainFrame::View OtherView(MainFrame::View view) { return view == kEditor ? kConvertor : kEditor; }
int ViewCommand(MainFrame::View view) {
  return view == kEditor ? ID_SHOW_DLS_EDITOR : ID_SHOW_XMF_CONVERTOR;
}
int ViewKey(MainFrame::View view) { return view == kEditor ? WXK_F2 : WXK_F1; }

class ViewKeyTest : public MainFrameTest, public testing::WithParamInterface<ViewKeyCase> {
 protected:
  // Presses `key` with the pointer over the frame (without a window manager
  // keys go to the window under the pointer) and waits until the toolkit has
  // handled it. The key's press and release may reach no window of ours (a
  // menu's key is the menu bar's), so a pointer move follows them: the X
  // server sends its events in order, and once the move has reached the
  // frame, the key's events were handled before it; then what the handlers
  // queued is delivered.
  void Press(int key) {
    wxUIActionSimulator user;
    const wxPoint inside = m_frame->GetScreenRect().GetPosition() + wxPoint(300, 300);
    user.MouseMove(inside);
    ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == inside; }))
        << "the pointer did not reach the frame";
    EventCount motions(wxEVT_MOTION);
    user.Char(key);
    user.MouseMove(inside + wxPoint(1, 1));
    ASSERT_TRUE(WaitFor([&] { return motions.count() > 0; })) << "the pointer's move never came";
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
};

TEST_P(ViewKeyTest, ShowsTheViewOnlyWhereItsEntryIsEnabled) {
  const ViewKeyCase& c = GetParam();
  wxConfigBase::Get()->Write("/Display/View", c.start == kEditor);
  CreateFrame();
  ASSERT_TRUE(WaitFor([this] { return m_frame->IsShownOnScreen(); }));
  ASSERT_EQ(m_frame->ShownView(), c.start);
  if (c.switchedOnce) {
    Command(ViewCommand(OtherView(c.start)));
    ASSERT_EQ(m_frame->ShownView(), OtherView(c.start));
  }

  // Where the key switches, the switch may come after the key's release;
  // where it does not, the release has been handled and nothing will come.
  ASSERT_NO_FATAL_FAILURE(Press(c.key));
  WaitFor([&] { return m_frame->ShownView() == c.shown; });
  EXPECT_EQ(m_frame->ShownView(), c.shown);
  SaveScreenshot(m_frame, wxString("main_frame_key_") + c.name);

  // The keys reach the frame: the other view's key switches.
  const MainFrame::View next = OtherView(c.shown);
  ASSERT_NO_FATAL_FAILURE(Press(ViewKey(next)));
  EXPECT_TRUE(WaitFor([&] { return m_frame->ShownView() == next; }));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewKeyTest,
    testing::Values(ViewKeyCase{"ConvertorF1", kConvertor, false, WXK_F1, kConvertor},
                    ViewKeyCase{"ConvertorF2", kConvertor, false, WXK_F2, kEditor},
                    ViewKeyCase{"EditorF1", kEditor, false, WXK_F1, kConvertor},
                    ViewKeyCase{"EditorF2", kEditor, false, WXK_F2, kEditor},
                    ViewKeyCase{"ConvertorThenEditorF1", kConvertor, true, WXK_F1, kConvertor},
                    ViewKeyCase{"ConvertorThenEditorF2", kConvertor, true, WXK_F2, kEditor},
                    ViewKeyCase{"EditorThenConvertorF1", kEditor, true, WXK_F1, kConvertor},
                    ViewKeyCase{"EditorThenConvertorF2", kEditor, true, WXK_F2, kEditor}),
    [](const testing::TestParamInfo<ViewKeyCase>& info) { return info.param.name; });

TEST_F(MainFrameTest, StartingInTheEditorBuildsTheConvertorWhenFirstShownWithWhatItWasOffered) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  const wxString bells = WriteSampleCollection("Bells.dls");
  const wxString song = wxString::FromUTF8(m_folder.File("song.mid"));
  dls_fixtures::WriteFile(m_folder.File("song.mid"), std::vector<uint8_t>(100, 0));
  m_frame->OpenInConvertor(song);
  m_frame->OpenInConvertor(bells);
  m_frame->OpenDlsFile(bells);
  EXPECT_EQ(m_frame->Convertor(), nullptr);

  m_frame->ShowView(MainFrame::kXmfConvertor);
  XmfConvertorPanel* convertor = m_frame->Convertor();
  ASSERT_NE(convertor, nullptr);
  EXPECT_TRUE(convertor->IsShown());
  EXPECT_EQ(m_frame->GetTitle(), "Melvane - XMF Convertor");
  ASSERT_EQ(convertor->FileList()->GetItemCount(), 1);
  EXPECT_EQ(convertor->FileList()->GetItemText(0), "song.mid");
  wxListCtrl* dls = convertor->DlsList();
  ASSERT_GE(dls->GetItemCount(), 1);
  EXPECT_EQ(dls->GetItemText(dls->GetItemCount() - 1), bells);
  EXPECT_EQ(dls->GetLabel(), bells) << "the open collection, as its opening announced";
  SaveScreenshot(m_frame, "main_frame_convertor_built_when_shown");

  const wxString chimes = WriteSampleCollection("Chimes.dls");
  m_frame->ShowView(MainFrame::kDlsEditor);
  m_frame->OpenInConvertor(chimes);
  m_frame->ShowView(MainFrame::kXmfConvertor);
  EXPECT_EQ(m_frame->Convertor(), convertor) << "built once";
  EXPECT_EQ(dls->GetItemText(dls->GetItemCount() - 1), chimes);
}

TEST_F(MainFrameTest, OpeningACollectionNamesItInTheTitleAndEnablesTheFileCommands) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  const wxString path = WriteSampleCollection("Bells.dls");
  m_frame->OpenDlsFile(path);

  EXPECT_EQ(m_frame->GetTitle(), "Melvane  - DLS Editor - Bells.dls");
  for (int id : {ID_CLOSE_DLS, ID_IMPORT_DLS, ID_SAVE_DLS, ID_SAVE_DLS_AS, ID_TESK_CONVERT}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_EQ(Label(ID_SAVE_DLS), "&Save Basic mDLS\tCtrl+S");
  EXPECT_TRUE(Enabled(ID_TYPE_OPTIONAL));
  EXPECT_FALSE(Enabled(ID_TYPE_BASIC));
  ASSERT_EQ(m_frame->RecentFiles()->GetCount(), 1u);
  EXPECT_EQ(m_frame->RecentFiles()->GetHistoryFile(0), path);
  SaveScreenshot(m_frame, "main_frame_editor");

  Command(ID_CLOSE_DLS);
  EXPECT_EQ(m_frame->GetTitle(), "Melvane  - DLS Editor");
  EXPECT_FALSE(Enabled(ID_SAVE_DLS));
  EXPECT_EQ(Label(ID_SAVE_DLS), "&Save mDLS\tCtrl+S");
}

// Every entry of a menu and its submenus.
void CollectEntries(const wxMenu* menu, std::vector<const wxMenuItem*>& entries) {
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    entries.push_back(item);
    if (item->IsSubMenu()) CollectEntries(item->GetSubMenu(), entries);
  }
}

// The keys the menus of the editor show with a Basic collection open, as a
// user knows them, written down here rather than taken from the rows: each
// entry's label without its mnemonic and its key. Every other entry shows
// no key.
const std::map<std::string, std::string> kKnownMenuKeys = {
    {"New DLS", "Ctrl+N"},
    {"Open DLS", "Ctrl+O"},
    {"Save Basic mDLS", "Ctrl+S"},
    {"Save as Basic mDLS as...", "Ctrl+Shift+S"},
    {"Exit", "Alt+X"},
    {"Copy Selected Item", "Ctrl+C"},
    {"Paste Item", "Ctrl+V"},
    {"XMF Convertor", "F1"},
    {"DLS Editor", "F2"},
    {"Help", "Ctrl+F1"},
};

// The toolkit gives an entry whose id is one of its stock ids that item's
// key and icon (Close would show Ctrl+W, Copy Selected Item the scissors):
// each entry shows, in the toolkit's own widgets, its row's label and key
// and nothing else.
TEST_F(MainFrameTest, EveryMenuEntryShowsItsLabelAndKeyAndNothingElse) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  m_frame->OpenDlsFile(WriteSampleCollection("Shown.dls"));
  CommandContext context;
  context.open = true;
  context.type = wxGetApp().GetDocument()->GetCollectionType();
  std::vector<const wxMenuItem*> entries;
  wxMenuBar* bar = m_frame->GetMenuBar();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectEntries(bar->GetMenu(i), entries);

  std::vector<int> commands;
  std::map<std::string, std::string> shownKeys;
  for (const wxMenuItem* entry : entries) {
    SCOPED_TRACE(entry->GetItemLabel().ToStdString());
    EXPECT_FALSE(entry->GetId() >= wxID_LOWEST && entry->GetId() <= wxID_HIGHEST) << "a stock id";
    const int command = CommandOfMenuEntry(entry->GetId());
    commands.push_back(command);
    if (command < ID_RECENT_FIRST || command > ID_RECENT_LAST) {
      const wxString label = MenuLabel(MainFrame::Row(command), context);
      EXPECT_EQ(entry->GetItemLabelText().ToStdString(),
                wxMenuItem::GetLabelText(label).ToStdString());
      EXPECT_EQ(shown_menu::LabelKey(*entry), shown_menu::SameKey(label.AfterFirst('\t')));
    }
    const shown_menu::Entry shown = shown_menu::Shown(*entry);
    EXPECT_EQ(shown.label, entry->GetItemLabelText().ToStdString());
    EXPECT_EQ(shown_menu::SameKey(shown.key), shown_menu::LabelKey(*entry));
    EXPECT_FALSE(shown.stockIcon);
    if (!shown.key.empty()) shownKeys[shown.label] = shown_menu::SameKey(shown.key);
  }
  std::map<std::string, std::string> knownKeys;
  for (const auto& [label, key] : kKnownMenuKeys) knownKeys[label] = shown_menu::SameKey(key);
  EXPECT_EQ(shownKeys, knownKeys);
  for (int command : {ID_CLOSE_DLS, ID_COPY_ITEM, ID_PASTE_ITEM, ID_ABOUT, ID_RECENT_FIRST}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
  }
  // Pictures of the File and Edit menus as they open, for a person to look at.
  wxUIActionSimulator keys;
  keys.MouseMove(m_frame->GetScreenRect().GetPosition() + wxPoint(200, 200));
  for (const auto& [index, mnemonic] : {std::pair<size_t, int>{0, 'f'}, {1, 'e'}}) {
    keys.Char(mnemonic, wxMOD_ALT);
    wxRect seen = m_frame->GetScreenRect();
    ASSERT_TRUE(WaitFor([&] {
      for (const wxMenuItem* item : bar->GetMenu(index)->GetMenuItems()) {
        if (shown_menu::ScreenRect(*item).IsEmpty()) return false;
        seen.Union(shown_menu::ScreenRect(*item));
      }
      return true;
    })) << "menu "
        << index << " did not open";
    Settle(0.1);
    SaveScreenRect(seen, wxString::Format("main_frame_menu_%zu", index));
    keys.Char(WXK_ESCAPE);
    Settle(0.1);
  }
}

// An entry carries another id than its command where the command's is a
// stock id; choosing it runs the command all the same.
TEST_F(MainFrameTest, MenuEntriesRunTheirCommands) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  const wxString first = WriteSampleCollection("First.dls");
  m_frame->OpenDlsFile(first);
  m_frame->OpenDlsFile(WriteSampleCollection("Second.dls"));
  ASSERT_EQ(m_frame->RecentFiles()->GetHistoryFile(1), first);
  Command(MenuEntryId(ID_RECENT_FIRST + 1));
  EXPECT_EQ(m_frame->GetTitle(), "Melvane  - DLS Editor - First.dls");
  Command(MenuEntryId(ID_CLOSE_DLS));
  EXPECT_EQ(wxGetApp().GetDocument()->GetCollection(), nullptr);
}

TEST_F(MainFrameTest, BroadcastSelectionsDriveTheCommandState) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  m_frame->OpenDlsFile(WriteSampleCollection("Two.dls"));

  kxMessage wave = MakeViewMessage(VM_SELECT_WAVE, {0, 0});
  wxGetApp().Broadcast(&wave, nullptr);
  EXPECT_TRUE(Enabled(ID_16_TO_8_BITS));
  EXPECT_TRUE(Enabled(ID_REMOVE_SELECTED));
  EXPECT_FALSE(Enabled(ID_INSERT_INSTRUMENT));
  EXPECT_TRUE(m_frame->Toolbar()->GetToolEnabled(ID_INSERT_WAVE));

  kxMessage eightBits = MakeViewMessage(VM_SELECT_WAVE, {0, 1});
  wxGetApp().Broadcast(&eightBits, nullptr);
  EXPECT_FALSE(Enabled(ID_16_TO_8_BITS));

  kxMessage instrument = MakeViewMessage(VM_SELECT_INSTRUMENT, {0, 0, -1, -1, -1});
  wxGetApp().Broadcast(&instrument, nullptr);
  EXPECT_TRUE(Enabled(ID_INSERT_INSTRUMENT));
  EXPECT_TRUE(Enabled(ID_INSERT_ARTICULATION));
  EXPECT_FALSE(Enabled(ID_INSERT_REGION));
  EXPECT_FALSE(m_frame->Toolbar()->GetToolEnabled(ID_INSERT_REGION));

  kxMessage none = MakeViewMessage(VM_SELECT_NONE);
  wxGetApp().Broadcast(&none, nullptr);
  for (int id = ID_INSERT_INSTRUMENT; id <= ID_REMOVE_SELECTED; ++id)
    EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(MainFrameTest, EditorCommandsDoNothingInTheConvertor) {
  CreateFrame();
  Command(ID_OPEN_DLS);
  Command(ID_SAVE_DLS);
  Command(ID_NEW_DLS);
  EXPECT_TRUE(m_prompts.FileChoices().empty());
  EXPECT_EQ(wxGetApp().GetDocument()->GetCollection(), nullptr);
}

TEST_F(MainFrameTest, ChangingAnOptionalCollectionToBasicAsksFirst) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  m_frame->OpenDlsFile(WriteSampleCollection("Type.dls"));
  Command(ID_TYPE_OPTIONAL);  // Basic to Optional: no question
  EXPECT_TRUE(m_prompts.Questions().empty());
  EXPECT_EQ(wxGetApp().GetDocument()->GetCollectionType(), 1);

  m_prompts.Answer(wxNO);
  Command(ID_TYPE_BASIC);
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Warning Message");
  EXPECT_EQ(wxGetApp().GetDocument()->GetCollectionType(), 1);

  m_prompts.Answer(wxYES);
  Command(ID_TYPE_BASIC);
  EXPECT_EQ(wxGetApp().GetDocument()->GetCollectionType(), 0);
}

TEST_F(MainFrameTest, TheTeskBoxAnnouncesItsStateAndIsWrittenAtExit) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  MessageLog log;
  wxGetApp().AddListener(&log, MessageLog::OnMessage);
  wxCheckBox* box = dynamic_cast<wxCheckBox*>(m_frame->FindWindow(ID_TESK_BOX));
  ASSERT_NE(box, nullptr);
  box->SetValue(false);
  wxCommandEvent click(wxEVT_CHECKBOX, ID_TESK_BOX);
  click.SetInt(0);
  box->GetEventHandler()->ProcessEvent(click);
  wxGetApp().RemoveListener(&log);

  EXPECT_FALSE(m_frame->IsTeskDisplayOn());
  EXPECT_TRUE(m_prompts.Questions().empty());  // unchecking shows nothing
  EXPECT_EQ(log.Codes(), std::vector<uint32>{VM_TESK_DISPLAY_CHANGED});

  DestroyFrame();
  EXPECT_FALSE(wxConfigBase::Get()->ReadBool("/General/TeskArt", true));
}

TEST_F(MainFrameTest, ClosingWithUnsavedEditsCanBeCancelled) {
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  m_frame->OpenDlsFile(WriteSampleCollection("Edited.dls"));
  wxGetApp().GetDocument()->SetMidiLocale(0, 0, 0, 0, 9, false);
  ASSERT_TRUE(wxGetApp().GetDocument()->IsModified());

  m_prompts.Answer(wxCANCEL);
  EXPECT_FALSE(m_frame->Close(false));
  EXPECT_NE(wxGetApp().GetDocument()->GetCollection(), nullptr);
  EXPECT_TRUE(wxGetApp().GetDocument()->IsModified());
  EXPECT_TRUE(m_frame->IsShown());
}

// Closing writes the settings file while the frame is still there to say
// that it could not; once the frame goes, the toolkit's messages go to
// standard error, since no window is left to show them in.
TEST_F(MainFrameTest, ClosingWritesTheSettingsFileBeforeTheFrameGoes) {
  const std::string path = m_folder.File("Melvane.conf");
  delete wxConfigBase::Set(new SettingsFile("Melvane", "Quenbrook", wxString::FromUTF8(path)));
  const wxString collection = WriteSampleCollection("Recent.dls");
  wxConfigBase::Get()->Write("/Display/View", true);
  CreateFrame();
  m_frame->OpenDlsFile(collection);

  m_frame->Close(true);
  const std::string written = TempFolder::Read(path);
  EXPECT_NE(written.find("file1=" + ToUtf8(collection)), std::string::npos) << written;
  EXPECT_NE(written.find("TeskArt=1"), std::string::npos) << written;
  EXPECT_TRUE(m_prompts.Questions().empty());
  m_frame = nullptr;
  wxTheApp->ProcessIdle();
  EXPECT_NE(dynamic_cast<wxLogStderr*>(wxLog::GetActiveTarget()), nullptr);
}

TEST_F(MainFrameTest, ASettingsFileThatCannotBeWrittenIsToldOnceBeforeTheFrameGoes) {
  const std::string path = m_folder.Write("Melvane.conf", "[General]\nTeskArt=0\n");
  delete wxConfigBase::Set(new SettingsFile("Melvane", "Quenbrook", wxString::FromUTF8(path)));
  CreateFrame();
  {
    FileSizeLimit full(0);
    m_frame->Close(true);
  }
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Settings Error");
  EXPECT_NE(m_prompts.Questions()[0].message.find(wxString::FromUTF8(path)), wxString::npos);
  m_frame = nullptr;
  wxTheApp->ProcessIdle();
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(TempFolder::Read(path), "[General]\nTeskArt=0\n");
}

TEST_F(MainFrameTest, RecentFilesThatNoLongerExistAreDropped) {
  const wxString kept = WriteSampleCollection("Kept.dls");
  wxConfigBase::Get()->Write("/RecentFiles/file1", kept);
  wxConfigBase::Get()->Write("/RecentFiles/file2", wxString::FromUTF8(m_folder.File("Gone.dls")));
  CreateFrame();
  ASSERT_EQ(m_frame->RecentFiles()->GetCount(), 1u);
  EXPECT_EQ(m_frame->RecentFiles()->GetHistoryFile(0), kept);
}

// The tree selects an opened collection in either view; it takes the keys
// only where it is shown, and a hidden tree leaves them to the convertor.
TEST_F(MainFrameTest, TheTreeTakesTheFocusOnlyWhereItIsShown) {
  CreateFrame();
  ASSERT_EQ(m_frame->ShownView(), MainFrame::kXmfConvertor);
  m_frame->OpenDlsFile(WriteSampleCollection("Hidden.dls"));
  Settle(0.1);
  ASSERT_TRUE(m_frame->Tree()->GetSelection().IsOk());
  EXPECT_NE(wxWindow::FindFocus(), m_frame->Tree());

  m_frame->ShowView(MainFrame::kDlsEditor);
  m_frame->OpenDlsFile(WriteSampleCollection("Shown.dls"));
  WaitFor([this] { return wxWindow::FindFocus() == m_frame->Tree(); });
  EXPECT_EQ(wxWindow::FindFocus(), m_frame->Tree());
}

// ---- Placement on the screen ----

wxRect ToWxRect(const ScreenRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Where no window manager maximises it, the frame as the program starts it
// covers the whole work area.
TEST_F(MainFrameTest, StartingMaximisedCoversTheWorkAreaWithoutAWindowManager) {
  m_frame = new MainFrame(wxGetApp().Context(), "Melvane", wxPoint(50, 50), wxDefaultSize,
                          wxDEFAULT_FRAME_STYLE);
  m_frame->PlaceMaximised();
  m_frame->Show();
  Settle(0.2);
  EXPECT_EQ(m_frame->GetRect(), wxDisplay(m_frame).GetClientArea());
}

// Leaving the maximised state: a frame given back the whole work area (its
// start size) or the toolkit's sliver takes its restored place; a size the
// user gave it stays.
TEST_F(MainFrameTest, LeavingTheMaximisedStateTakesTheRestoredPlaceOrKeepsTheUsersSize) {
  CreateFrame();
  const wxRect workArea = wxDisplay(m_frame).GetClientArea();
  const wxRect restored =
      ToWxRect(RestoredFrameRect({workArea.x, workArea.y, workArea.width, workArea.height}));
  ASSERT_GE(restored.width, 800);
  ASSERT_GE(restored.height, 560);
  for (const wxRect& given : {workArea, wxRect(2, 40, 216, 67)}) {
    m_frame->SetSize(given);
    Settle(0.1);
    m_frame->TakeRestoredPlace();
    Settle(0.1);
    EXPECT_EQ(m_frame->GetRect(), restored) << "given " << given.width << "x" << given.height;
  }
  SaveScreenshot(m_frame, "main_frame_restored");

  const wxRect users(60, 40, 900, 620);
  m_frame->SetSize(users);
  Settle(0.1);
  m_frame->TakeRestoredPlace();
  Settle(0.1);
  EXPECT_EQ(m_frame->GetRect(), users);
}

}  // namespace
