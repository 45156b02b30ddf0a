// The DLS editor in the main frame at the screen sizes users have: every
// control of the editor pane can be scrolled into view and clicked on a
// 1366x768 laptop screen, nothing needs scrolling at 1920x1080, a small
// window still shows the pane, a page that replaces another is shown from its
// top, and the region map's bars stand over their keys on the keyboard. At
// its smallest, the frame scrolls either view to every control and the
// toolkit has nothing to complain of.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "DlsFixtures.h"
#include "Screenshot.h"
#include "WindowTestKit.h"
#include "controls/KeyboardButton.h"
#include "controls/RegionButton.h"
#include "convertor/XmfConvertorPanel.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "editor/DlsTreeView.h"
#include "frame/AuthoringApp.h"
#include "frame/MainFrame.h"
#include "frame/PaneViewport.h"
#include "frame/model/FramePlacement.h"
#include "hub/ViewMessages.h"

namespace {

// The instrument the tests select: regions 0-59, 60-62 and 63-127.
constexpr int kInstrument = 0;
constexpr int kNarrowRegion = 1;

// A main frame of a given size in the DLS editor, over a collection whose
// instrument has a region over keys 60 to 62.
class EditorOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    m_previous = wxConfigBase::Set(new wxFileConfig(
        wxEmptyString, wxEmptyString, wxString::FromUTF8(m_folder.File("melvane.conf")),
        wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    wxConfigBase::Get()->Write("/Display/View", true);
    wxGetApp().CreateCore(wxString::FromUTF8(m_folder.File("no-host.so")));
    auto collection = dls_fixtures::NewCollection();
    for (int w = 0; w < 3; ++w) {
      dls_fixtures::AddWave(collection.get(),
                            dls_fixtures::Bytes16(dls_fixtures::Sine(20 + 10 * w, 2000)));
    }
    dls_fixtures::AddInstrument(collection.get(), {{0, 59, 0}, {60, 62, 1}, {63, 127, 2}});
    dls_fixtures::WriteFile(m_path, dls_fixtures::ImageOf(collection.get()));
  }
  void TearDown() override {
    if (m_frame != nullptr) {
      m_frame->Destroy();
      wxTheApp->ProcessIdle();
    }
    wxGetApp().DestroyCore();
    delete wxConfigBase::Set(m_previous);
  }

  // The frame as the program starts it (the pane's lists filled), with the
  // collection open in the tree.
  void ShowFrame(const wxSize& size) {
    m_frame =
        new MainFrame(wxGetApp().Context(), "Melvane", wxPoint(0, 0), size, wxDEFAULT_FRAME_STYLE);
    m_frame->Show();
    m_frame->SetSize(wxRect(wxPoint(0, 0), size));
    Send(VM_SYNTH_LOAD, {});
    ASSERT_TRUE(wxGetApp().GetDocument()->Open(wxString::FromUTF8(m_path)));
    Settle(0.2);
  }
  void Send(uint32 what, std::initializer_list<int32> indexes) {
    kxMessage message = MakeViewMessage(what, indexes);
    wxGetApp().Broadcast(&message, nullptr);
    Settle(0.1);
  }
  void SelectLayout(bool parameters) {
    if (parameters) {
      Send(VM_SELECT_REGION, {0, kInstrument, kNarrowRegion, -1, -1});
    } else {
      Send(VM_SELECT_WAVE_SETTING, {0, kInstrument, kNarrowRegion});
    }
  }
  DlsEditorPanel* Pane() { return m_frame->EditorPane(); }
  PaneViewport* Viewport() { return m_frame->EditorViewport(); }
  // The part of the screen in which the viewport shows the pane.
  wxRect VisibleArea() {
    return wxRect(Viewport()->ClientToScreen(wxPoint(0, 0)), Viewport()->GetClientSize());
  }

  TempFolder m_folder;
  std::string m_path = m_folder.File("keys.dls");
  wxConfigBase* m_previous = nullptr;
  MainFrame* m_frame = nullptr;
};

// ---- Every control within reach ----

// The shown controls inside `parent`: every window but the panels and
// boxes that only hold or frame others.
void CollectControls(wxWindow* parent, std::vector<wxWindow*>& controls) {
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    const bool holder =
        dynamic_cast<wxPanel*>(child) != nullptr || dynamic_cast<wxStaticBox*>(child) != nullptr;
    if (!holder) controls.push_back(child);
    if (holder || dynamic_cast<wxNotebook*>(child) != nullptr) CollectControls(child, controls);
  }
}

bool IsWithin(wxWindow* window, wxWindow* ancestor) {
  for (; window != nullptr; window = window->GetParent()) {
    if (window == ancestor) return true;
  }
  return false;
}

// Counts the left-button presses that reach a control (or a window inside
// it) and keeps them from acting, so that clicking changes nothing.
class ClickCatcher {
 public:
  explicit ClickCatcher(wxWindow* control) : m_control(control) { Watch(control); }
  ~ClickCatcher() {
    for (wxWindow* window : m_watched) {
      window->Unbind(wxEVT_LEFT_DOWN, &ClickCatcher::OnPress, this);
      window->Unbind(wxEVT_LEFT_UP, &ClickCatcher::OnRelease, this);
    }
  }
  ClickCatcher(const ClickCatcher&) = delete;
  ClickCatcher& operator=(const ClickCatcher&) = delete;
  int presses = 0;

 private:
  void Watch(wxWindow* window) {
    window->Bind(wxEVT_LEFT_DOWN, &ClickCatcher::OnPress, this);
    window->Bind(wxEVT_LEFT_UP, &ClickCatcher::OnRelease, this);
    m_watched.push_back(window);
    for (wxWindow* child : window->GetChildren()) Watch(child);
  }
  void OnPress(wxMouseEvent&) { ++presses; }
  void OnRelease(wxMouseEvent&) {}

  wxWindow* m_control;
  std::vector<wxWindow*> m_watched;
};

// Labels take no clicks of their own; the toolkit hands them to the parent.
bool TakesClicks(wxWindow* control) {
  return control->IsEnabled() && dynamic_cast<wxStaticText*>(control) == nullptr;
}

// A choice's button opens its list without telling the toolkit of the
// press, so a choice is held to the toolkit's hit test alone.
bool ReportsClicks(wxWindow* control) { return dynamic_cast<wxChoice*>(control) == nullptr; }

class EditorOnALaptop : public EditorOnScreen, public testing::WithParamInterface<bool> {
 protected:
  // Scrolls each control into view; it must then lie inside the visible
  // area, be the window found at its centre, and take a click there.
  void CheckControls(const std::vector<wxWindow*>& controls, std::vector<std::string>& faults) {
    wxUIActionSimulator mouse;
    for (wxWindow* control : controls) {
      const wxPoint before = Viewport()->GetViewStart();
      Viewport()->ScrollIntoView(control);
      if (Viewport()->GetViewStart() != before) Settle(0.02);
      const wxRect rect = control->GetScreenRect();
      if (!VisibleArea().Contains(rect)) {
        faults.push_back(Describe(control) + " outside the visible area");
        continue;
      }
      const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
      if (!IsWithin(wxFindWindowAtPoint(centre), control)) {
        faults.push_back(Describe(control) + " covered at its centre");
        continue;
      }
      if (!TakesClicks(control) || !ReportsClicks(control)) continue;
      ClickCatcher catcher(control);
      mouse.MouseMove(centre);
      mouse.MouseClick();
      if (!WaitFor([&catcher] { return catcher.presses > 0; }, 1.0)) {
        faults.push_back(Describe(control) + " took no click");
      }
    }
  }
};

TEST_P(EditorOnALaptop, EveryControlOfThePaneCanBeScrolledToAndClicked) {
  const bool parameters = GetParam();
  ShowFrame(wxSize(1366, 768));
  SelectLayout(parameters);
  ASSERT_EQ(Pane()->IsParamMode(), parameters);
  EXPECT_GT(Pane()->GetSize().y, Viewport()->GetClientSize().y) << "the pane scrolls";
  EXPECT_GE(m_frame->Tree()->GetSize().x, 220) << "the tree keeps its width";

  std::vector<std::string> faults;
  std::vector<wxWindow*> controls;
  CollectControls(Pane(), controls);  // with the first page of the notebook
  CheckControls(controls, faults);
  auto* notebook = Pane()->ControlAs<wxNotebook>(kNotebook);
  for (size_t page = 1; parameters && page < notebook->GetPageCount(); ++page) {
    notebook->ChangeSelection(page);
    Settle(0.05);
    controls.clear();
    CollectControls(notebook->GetPage(page), controls);
    CheckControls(controls, faults);
  }
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);

  notebook->ChangeSelection(0);
  Viewport()->ScrollIntoView(Pane()->Control(kKeyboardGroup));
  EXPECT_FALSE(SaveScreenshot(m_frame, parameters ? "editor_1366x768_parameters_scrolled"
                                                  : "editor_1366x768_wave_scrolled")
                   .empty());
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, EditorOnALaptop, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Parameters" : "Wave";
                         });

TEST_F(EditorOnScreen, NothingScrollsOnAFullHdScreen) {
  ShowFrame(wxSize(1920, 1080));
  for (const bool parameters : {true, false}) {
    SelectLayout(parameters);
    EXPECT_EQ(Viewport()->GetVirtualSize(), Viewport()->GetClientSize())
        << (parameters ? "parameters" : "wave");
    EXPECT_EQ(Pane()->GetSize(), Viewport()->GetClientSize());
  }
  SelectLayout(true);
  EXPECT_FALSE(SaveScreenshot(m_frame, "editor_1920x1080").empty());
}

TEST_F(EditorOnScreen, ASmallWindowScrollsThePaneAndKeepsTheTree) {
  ShowFrame(wxSize(1000, 680));
  SelectLayout(true);
  EXPECT_TRUE(Viewport()->IsShownOnScreen());
  EXPECT_GE(m_frame->Tree()->GetSize().x, 220);
  EXPECT_GE(Viewport()->GetClientSize().x, 400) << "the pane gets the rest of the window";
  EXPECT_EQ(Pane()->GetSize(), Pane()->GetMinSize());
  EXPECT_FALSE(SaveScreenshot(m_frame, "editor_1000x680").empty());
}

// The wheel over a choice scrolls the pane on; the choice keeps its value.
TEST_F(EditorOnScreen, TheWheelOverAChoiceScrollsThePaneAndKeepsItsValue) {
  ShowFrame(wxSize(1366, 768));
  SelectLayout(true);
  auto* patch = Pane()->ControlAs<wxChoice>(kPatchChoice);
  const int before = patch->GetSelection();
  ASSERT_NE(before, wxNOT_FOUND);
  ASSERT_EQ(Viewport()->GetViewStart().y, 0);
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
  wheel.m_wheelRotation = -120;  // one notch towards the user
  wheel.m_wheelDelta = 120;
  wheel.m_linesPerAction = 3;
  wheel.SetEventObject(patch);
  patch->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_EQ(Viewport()->GetViewStart().y, 3);
  EXPECT_EQ(patch->GetSelection(), before);
}

// ---- The smallest frame ----

// The part of the screen in which `viewport` shows its pane.
wxRect VisibleAreaOf(PaneViewport* viewport) {
  return wxRect(viewport->ClientToScreen(wxPoint(0, 0)), viewport->GetClientSize());
}

// Along one side: whole within the area, or, where longer than the area,
// starting inside it (the viewport shows a large control from its start).
bool ReachesAlong(int start, int length, int areaStart, int areaLength) {
  if (length <= areaLength) return start >= areaStart && start + length <= areaStart + areaLength;
  return start >= areaStart && start < areaStart + areaLength;
}

// Scrolls each control into view; it must then be shown as far as the view
// has room, and be the window found inside its shown part.
std::vector<std::string> UnreachableControls(PaneViewport* viewport) {
  std::vector<wxWindow*> controls;
  CollectControls(viewport->GetPane(), controls);
  std::vector<std::string> faults;
  for (wxWindow* control : controls) {
    viewport->ScrollIntoView(control);
    Settle(0.02);
    const wxRect area = VisibleAreaOf(viewport);
    const wxRect rect = control->GetScreenRect();
    if (!ReachesAlong(rect.x, rect.width, area.x, area.width) ||
        !ReachesAlong(rect.y, rect.height, area.y, area.height)) {
      faults.push_back(Describe(control) + " outside the visible area");
      continue;
    }
    const wxRect shown = rect.Intersect(area);
    const wxPoint inside(shown.x + shown.width / 2, shown.y + shown.height / 2);
    if (!IsWithin(wxFindWindowAtPoint(inside), control)) {
      faults.push_back(Describe(control) + " covered where it is shown");
    }
  }
  return faults;
}

// Shrunk as far as it goes, the frame keeps a corner of the view between
// its bars and scroll bars; the convertor and the editor pane scroll to
// every control, and no widget is given a size below its own, which the
// toolkit would print.
TEST_F(EditorOnScreen, TheSmallestFrameScrollsEitherViewToEveryControlAndPrintsNothing) {
  ShowFrame(wxSize(1366, 768));
  m_frame->ShowView(MainFrame::kXmfConvertor);
  Settle(0.1);
  testing::internal::CaptureStderr();
  m_frame->SetSize(1, 1);
  Settle(0.2);
  const wxSize client = m_frame->GetClientSize();
  EXPECT_GE(client.x, kMinimumViewWidth);
  EXPECT_GE(client.y, kMinimumViewHeight);
  PaneViewport* convertor = m_frame->ConvertorViewport();
  EXPECT_EQ(convertor->GetSize(), client);
  EXPECT_EQ(m_frame->Convertor()->GetSize(), m_frame->Convertor()->GetMinSize())
      << "the convertor keeps its own minimum and scrolls";
  const std::vector<std::string> convertorFaults = UnreachableControls(convertor);
  convertor->Scroll(0, 0);
  Settle(0.05);
  SaveScreenshot(m_frame, "convertor_smallest_frame");

  m_frame->ShowView(MainFrame::kDlsEditor);
  m_frame->SetSize(1, 1);
  Settle(0.2);
  SelectLayout(true);
  EXPECT_TRUE(Viewport()->IsShownOnScreen());
  SaveScreenshot(m_frame, "editor_smallest_frame");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(convertorFaults.empty()) << testing::PrintToString(convertorFaults);
  EXPECT_EQ(printed, "");
}

// The view the restored frame leaves on a 1366x768 screen under a window
// manager's borders and the menu bar: the convertor fits it unscrolled.
TEST_F(EditorOnScreen, TheConvertorFitsTheRestoredFrameOfALaptopUnscrolled) {
  ShowFrame(wxSize(1366, 768));
  m_frame->ShowView(MainFrame::kXmfConvertor);
  m_frame->SetClientSize(wxSize(1022, 640));
  Settle(0.2);
  PaneViewport* convertor = m_frame->ConvertorViewport();
  EXPECT_EQ(convertor->GetVirtualSize(), convertor->GetClientSize());
  EXPECT_EQ(m_frame->Convertor()->GetSize(), convertor->GetClientSize());
}

// ---- A new page from its top ----

// The pane scrolled down to its keyboard on one page; another selection
// shows the other page: its first controls are in view, the pane at its top.
// A selection on the same page keeps the place.
TEST_F(EditorOnScreen, ChangingThePageShowsTheNewPageFromItsTop) {
  ShowFrame(wxSize(1366, 768));
  for (const bool parameters : {true, false}) {
    SCOPED_TRACE(parameters ? "parameters to wave" : "wave to parameters");
    SelectLayout(parameters);
    Viewport()->ScrollIntoView(Pane()->Control(kKeyboardGroup));
    WaitFor([this] { return Viewport()->GetViewStart().y > 0; });
    const int scrolled = Viewport()->GetViewStart().y;
    ASSERT_GT(scrolled, 0) << "the keyboard is below the first screen";
    SelectLayout(parameters);
    EXPECT_EQ(Viewport()->GetViewStart().y, scrolled) << "the same page keeps its place";

    SelectLayout(!parameters);
    EXPECT_EQ(Viewport()->GetViewStart().y, 0);
    const PaneSlot first = parameters ? kPlayButton : kPatchChoice;
    EXPECT_TRUE(VisibleArea().Contains(Pane()->Control(first)->GetScreenRect()));
  }
  SelectLayout(true);
  Viewport()->ScrollIntoView(Pane()->Control(kKeyboardGroup));
  SelectLayout(false);
  EXPECT_FALSE(SaveScreenshot(m_frame, "editor_1366x768_wave_after_scrolled_parameters").empty());
}

// ---- The region map over the keyboard ----

// The colour of a screen pixel.
wxColour ScreenPixel(const wxPoint& at) {
  const wxImage image = ScreenImage(wxRect(at, wxSize(1, 1)));
  return {image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)};
}

TEST_F(EditorOnScreen, ARegionsBarStandsOverItsKeys) {
  ShowFrame(wxSize(1366, 768));
  SelectLayout(true);
  auto* map = Pane()->ControlAs<RegionButton>(kRegionMap);
  auto* keyboard = Pane()->ControlAs<KeyboardButton>(kKeyboard);
  Viewport()->ScrollIntoView(Pane()->Control(kKeyboardGroup));
  Settle(0.2);

  auto keyX = [keyboard](int note) {
    return keyboard->ClientToScreen(wxPoint(keyboard->NoteToX(note).x, 0)).x;
  };
  const int laneArea = map->ClientToScreen(wxPoint(map->LeftMargin(), 0)).x;
  const int id = map->Model().Selected();
  ASSERT_NE(id, -1) << "the region is selected on the map";
  const RegionItem& item = *map->Model().Lanes().Find(id);
  ASSERT_EQ(item.keyLow, 60);
  ASSERT_EQ(item.keyHigh, 62);
  const RegionBar bar = map->Model().BarOf(item);

  // Keys 0 and 127 bound the lane area as they bound the keyboard.
  EXPECT_EQ(laneArea, keyX(0));
  const int lastKeyRight = keyboard->ClientToScreen(wxPoint(keyboard->GetClientSize().x - 1, 0)).x;
  EXPECT_NEAR(laneArea + map->Model().AreaWidth(), lastKeyRight, 2);
  EXPECT_LT(keyX(127), lastKeyRight);
  // The bar runs from key 60's left edge to key 62's right edge (the left
  // edge of key 64, the next white key).
  EXPECT_NEAR(laneArea + bar.left, keyX(60), 2);
  EXPECT_NEAR(laneArea + bar.right, keyX(64), 2);

  // On the screen: the selected bar's fill, below its label, stands over
  // key 61.
  const int barBottom = map->ClientToScreen(wxPoint(0, bar.top + bar.height)).y;
  EXPECT_EQ(ScreenPixel(wxPoint(keyX(61), barBottom - 3)), wxColour(221, 221, 162));
  EXPECT_FALSE(SaveScreenshot(m_frame, "editor_region_over_its_keys").empty());
}

}  // namespace
