// The step slider, the number field, the bitmap button, the deferred
// choice and the deferred notebook on screen.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ControlHarness.h"
#include "Screenshot.h"
#include "controls/BitmapButton.h"
#include "controls/DeferredChoice.h"
#include "controls/DeferredNotebook.h"
#include "controls/NumberTextCtrl.h"
#include "controls/SpinStepCtrl.h"

namespace {

// Puts controls in a real host window, acts on them as a user or the program would, and checks
// what they hold and report afterwards. The slider, number field and notebook fixtures collect
// events or callbacks in vectors, so a test can compare their order and payload. The choice tests
// read twice: plain calls give what a program sees, while calls qualified with wxChoice:: bypass
// the overrides and give what the toolkit really holds.
class SliderOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    // The 35 is the id that the handlers record, 100 the starting value, and 200 the maximum that
    // the second slider test runs into.
    slider = new SpinStepCtrl(host.parent(), 35, 100, 0, 200, wxPoint(20, 20), wxSize(200, 30));
    host.receiver()->Bind(wxEVT_SCROLL_LINEUP, [this](wxScrollEvent& e) {
      scrolls.push_back({e.GetId(), e.GetPosition()});
      kinds.push_back("lineup");
    });
    host.receiver()->Bind(wxEVT_SCROLL_LINEDOWN, [this](wxScrollEvent& e) {
      scrolls.push_back({e.GetId(), e.GetPosition()});
      kinds.push_back("linedown");
    });
    host.receiver()->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
      scrolls.push_back({e.GetId(), e.GetInt()});
      kinds.push_back("slider");
    });
    host.Show();
    // TurnWheel names no window, so the pointer is parked on the middle of the 200 by 30 slider
    // first.
    Mouse(slider).MoveTo(100, 15);
    // Showing the host and moving the mouse may already have sent events. Both vectors are emptied
    // so that index 0 belongs to a test's first notch.
    scrolls.clear();
    kinds.clear();
  }

  ControlHost host{2};
  SpinStepCtrl* slider = nullptr;
  // Id and value of each event, filled in step with kinds: entry i of both vectors describes the
  // same event.
  std::vector<std::pair<int, int>> scrolls;
  std::vector<std::string> kinds;
};

TEST_F(SliderOnScreen, EachWheelNotchMovesExactlyOneStep) {
  slider->SetStep(7);
  ASSERT_TRUE(TurnWheel(true));
  EXPECT_EQ(slider->GetValue(), 107);
  EXPECT_EQ(kinds, (std::vector<std::string>{"lineup", "slider"}));
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{35, 107}, {35, 107}}));
  // Two notches down from 107 give 107 - 14 = 93.
  ASSERT_TRUE(TurnWheel(false));
  ASSERT_TRUE(TurnWheel(false));
  EXPECT_EQ(slider->GetValue(), 93);
  // Three notches at two events each. Indices 0 and 1 are the notch up, so kinds[2] is the first
  // event of the first notch down.
  EXPECT_EQ(kinds.size(), 6u);
  EXPECT_EQ(kinds[2], "linedown");
}

TEST_F(SliderOnScreen, AtTheMaximumANotchKeepsTheValueAndStillReports) {
  slider->SetValue(200);
  ASSERT_TRUE(TurnWheel(true));
  EXPECT_EQ(slider->GetValue(), 200);
  // The list is exact, so it also shows that SetValue sent nothing: one notch accounts for both
  // events.
  EXPECT_EQ(kinds, (std::vector<std::string>{"lineup", "slider"}));
  EXPECT_EQ(scrolls.back().second, 200);
}

class NumberFieldOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    field = new NumberTextCtrl(host.parent(), 24, "-0.05", wxPoint(20, 20), wxSize(80, 26));
    // In the tests below 0.1 acts as the step and 0 as the upper limit.
    field->SetRange(0.1, -96, 0, 0);
    host.receiver()->Bind(
        wxEVT_TEXT_ENTER, [this](wxCommandEvent& e) { commits.push_back(e.GetString()); }, 24);
    host.Show();
  }

  // Hands the field a kill-focus event directly. ProcessEvent runs the handlers before it returns,
  // so commits can be checked right after, and no second window has to take the focus.
  void LoseFocus() {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
    lost.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(lost);
  }

  ControlHost host{2};
  NumberTextCtrl* field = nullptr;
  std::vector<wxString> commits;
};

// The single-line GTK entry takes no wheel events of its own, so the notch
// is handed to the field as the toolkit would hand it.
void Wheel(wxWindow* window, int rotation) {
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  // With a delta of 120, a rotation of 120 or -120 is exactly one notch.
  wheel.m_wheelRotation = rotation;
  wheel.m_wheelDelta = 120;
  wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
  wheel.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(wheel);
}

TEST_F(NumberFieldOnScreen, AWheelNotchStepsWithinTheRangeAndCommits) {
  // A negative rotation raises the value here: -0.05 + 0.1 = 0.05 passes the upper limit, so the
  // field holds 0.0. The positive notch after it lowers the value by one step to -0.1.
  Wheel(field, -120);
  EXPECT_EQ(field->GetValue(), "0.0");
  EXPECT_EQ(commits, (std::vector<wxString>{"0.0"}));
  Wheel(field, 120);
  EXPECT_EQ(field->GetValue(), "-0.1");
  EXPECT_EQ(commits.back(), "-0.1");
  // Text that is no number has nothing to step from. The notch must leave it alone and commit
  // nothing, so the count stays at the two commits made above.
  field->ChangeValue("loud");
  Wheel(field, 120);
  EXPECT_EQ(field->GetValue(), "loud");
  EXPECT_EQ(commits.size(), 2u);
}

TEST_F(NumberFieldOnScreen, LeavingCommitsOnlyATextTheUserChanged) {
  LoseFocus();
  EXPECT_TRUE(commits.empty()) << "tabbing through changes nothing";
  field->ChangeValue("-3.0");
  LoseFocus();
  EXPECT_TRUE(commits.empty()) << "the program's own text is no change";
  // An edit that does not come through SetValue or ChangeValue, as typing.
  field->SetSelection(-1, -1);
  // The selection set above covers the whole text, so WriteText replaces "-3.0" instead of adding
  // to it. The assertion below confirms this before any commit is judged.
  field->WriteText("-12.5");
  ASSERT_EQ(field->GetValue(), "-12.5");
  LoseFocus();
  EXPECT_EQ(commits, (std::vector<wxString>{"-12.5"}));
  LoseFocus();
  EXPECT_EQ(commits.size(), 1u) << "committed once";
}

TEST(BitmapButton, MadeByNameItIsAnEmptyButtonThatShowsItsPress) {
  ControlHost host(1);
  // Looks the class up by name in the wxWidgets runtime class table. The object has no window yet,
  // so Create must run before it is used.
  std::unique_ptr<wxObject> object(wxCreateDynamicObject("BitmapButton"));
  // Ownership leaves the unique_ptr because the parent window deletes its children; keeping it
  // here would delete the button twice.
  auto* button = dynamic_cast<BitmapButton*>(object.release());
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->Create(host.parent(), 3, wxPoint(20, 20), wxSize(40, 24)));
  EXPECT_EQ(button->GetLabel(), "BitmapButton");
  host.Show();
  Mouse mouse(button);
  mouse.Press(20, 12);
  EXPECT_EQ(button->GetState(), BitmapButton::kPressed);
  wxBitmap bitmap(40, 24, 24);
  button->Render(bitmap);
  // Row 0 is the top edge, which is darker (150) while the button is down and lighter (200) once
  // it is up.
  EXPECT_EQ(PixelAt(bitmap.ConvertToImage(), 10, 0), wxColour(150, 150, 150)) << "sunken";
  mouse.Release();
  // The pointer still rests on the button after the release, so the check asks just for "not
  // pressed" and leaves the exact state open.
  EXPECT_NE(button->GetState(), BitmapButton::kPressed);
  button->Render(bitmap);
  EXPECT_EQ(PixelAt(bitmap.ConvertToImage(), 10, 0), wxColour(200, 200, 200)) << "raised";
  button->Disable();
  EXPECT_EQ(button->GetState(), BitmapButton::kDisabled);
}

// ---- The deferred choice ----

wxArrayString Numbers(int count) {
  wxArrayString numbers;
  for (int i = 0; i < count; ++i) numbers.Add(wxString::Format("%d", i));
  return numbers;
}

// What a program reads of a choice.
struct ChoiceReading {
  wxArrayString entries;
  int selection;
  wxString selected;
  // Position of the entry "7", or wxNOT_FOUND, so that a search is compared along with the plain
  // reads.
  int found;
  bool operator==(const ChoiceReading& other) const {
    return entries == other.entries && selection == other.selection && selected == other.selected &&
           found == other.found;
  }
};

// Takes the base class, so the reads go through virtual calls, as they do for code that knows just
// a wxChoice.
ChoiceReading Read(const wxChoice& choice) {
  return {choice.GetStrings(), choice.GetSelection(), choice.GetStringSelection(),
          choice.FindString("7")};
}

TEST(DeferredChoice, ADisabledChoiceWaitsAndReadsAsTheFilledChoiceItBecomes) {
  ControlHost host(1);
  auto* choice = new DeferredChoice(host.parent(), 5, wxPoint(10, 10), wxSize(80, -1));
  // Must come before SetEntries: entries given to a disabled choice wait, while an enabled one
  // hands them over at once.
  choice->Disable();
  choice->SetEntries(Numbers(128), 127);
  ASSERT_TRUE(choice->IsDeferred());
  const ChoiceReading waiting = Read(*choice);
  EXPECT_EQ(waiting.entries, Numbers(128));
  EXPECT_EQ(waiting.selection, 127);
  EXPECT_EQ(waiting.selected, "127");
  EXPECT_EQ(waiting.found, 7);
  // The toolkit holds the selected entry alone, so the choice shows it.
  EXPECT_EQ(choice->wxChoice::GetCount(), 1u);
  EXPECT_EQ(choice->wxChoice::GetStringSelection(), "127");

  choice->SetSelection(wxNOT_FOUND);
  EXPECT_TRUE(choice->IsDeferred()) << "clearing the selection needs no entries";
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(choice->wxChoice::GetCount(), 0u) << "it shows nothing";

  // Selecting a real position needs the entries, so the waiting ends here although the choice is
  // still disabled: the toolkit goes from 0 entries to 128.
  choice->SetSelection(64);
  EXPECT_FALSE(choice->IsDeferred());
  EXPECT_EQ(choice->wxChoice::GetCount(), 128u);
  EXPECT_EQ(choice->GetStringSelection(), "64");
}

TEST(DeferredChoice, EnablingHandsTheToolkitEveryEntryAndTheSelection) {
  ControlHost host(1);
  auto* choice = new DeferredChoice(host.parent(), 5, wxPoint(10, 10), wxSize(80, -1));
  choice->Disable();
  choice->SetEntries(Numbers(16), 3);
  // Taken while the entries wait and compared after Enable: a caller must not be able to tell the
  // two states apart by reading.
  const ChoiceReading waiting = Read(*choice);
  choice->Enable();
  EXPECT_FALSE(choice->IsDeferred());
  EXPECT_EQ(choice->wxChoice::GetCount(), 16u);
  EXPECT_EQ(Read(*choice), waiting);
  EXPECT_EQ(choice->wxChoice::GetStringSelection(), "3");
}

TEST(DeferredChoice, AnEnabledChoiceTakesItsEntriesAtOnce) {
  ControlHost host(1);
  auto* choice = new DeferredChoice(host.parent(), 5, wxPoint(10, 10), wxSize(80, -1));
  choice->SetEntries(Numbers(10), 99);
  EXPECT_FALSE(choice->IsDeferred());
  EXPECT_EQ(choice->wxChoice::GetCount(), 10u);
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND) << "a position it does not have selects none";
}

TEST(DeferredChoice, ChangesToItsEntriesApplyToTheWaitingOnes) {
  ControlHost host(1);
  auto* choice = new DeferredChoice(host.parent(), 5, wxPoint(10, 10), wxSize(80, -1));
  choice->Disable();
  choice->SetEntries(Numbers(3), 1);
  // The entries become none, 0, 1, 2. The selection follows its entry, not its position: "1" moves
  // from position 1 to 2 and stays selected.
  choice->Insert("none", 0);
  EXPECT_FALSE(choice->IsDeferred());
  ASSERT_EQ(choice->GetCount(), 4u);
  EXPECT_EQ(choice->GetString(0), "none");
  EXPECT_EQ(choice->GetString(3), "2");
  EXPECT_EQ(choice->GetStringSelection(), "1");
  choice->SetEntries(Numbers(3), 2);
  // Clearing has to drop entries the toolkit was never given, too, or they would still be counted
  // as the choice's own.
  choice->Clear();
  EXPECT_FALSE(choice->IsDeferred());
  EXPECT_TRUE(choice->IsEmpty());
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
}

// A notebook of three empty pages that notes each page it is told of and
// the page shown at that moment.
class NotebookOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    notebook = new DeferredNotebook(host.parent(), wxID_ANY, wxPoint(10, 10), wxSize(500, 300));
    for (const char* title : {"First", "Second", "Third"}) {
      notebook->AddPage(new wxPanel(notebook), title);
    }
    // Set after the pages are added, so told holds nothing from AddPage. Reading GetSelection
    // inside the callback is what lets a test prove that the call came before the switch.
    notebook->SetPageShowing([this](size_t page) {
      told.push_back({page, notebook->GetSelection()});
    });
    host.Show();
  }
  // A point on the tab of `page`, found with the notebook's own hit test.
  wxPoint TabOf(int page) {
    // Where the tabs lie depends on theme and font, so the top 60 pixels are scanned in steps
    // smaller than a tab.
    for (int y = 2; y < 60; y += 2) {
      for (int x = 2; x < notebook->GetSize().x; x += 3) {
        if (notebook->HitTest(wxPoint(x, y)) == page) return {x, y};
      }
    }
    // The ASSERT macros return without a value and cannot be used in this function. The failure is
    // recorded and the caller goes on with a dummy point.
    ADD_FAILURE() << "no tab of page " << page;
    return {0, 0};
  }
  // Each page told of was about to show: another page was shown then.
  void ExpectToldBeforeShown() {
    // GetSelection is signed and gives wxNOT_FOUND when no page is shown, hence the cast of the
    // page number.
    for (const auto& [page, shown] : told) EXPECT_NE(static_cast<int>(page), shown) << page;
  }

  ControlHost host{1};
  DeferredNotebook* notebook = nullptr;
  std::vector<std::pair<size_t, int>> told;  // page about to show, page shown
};

TEST_F(NotebookOnScreen, TheProgramsSelectionsTellThePageBeforeItShows) {
  // In wxWidgets ChangeSelection sends no page events while SetSelection does, so the callback
  // must work without relying on those events.
  notebook->ChangeSelection(2);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().first, 2u);
  notebook->SetSelection(1);
  EXPECT_EQ(told.back().first, 1u);
  ExpectToldBeforeShown();
  EXPECT_EQ(notebook->GetSelection(), 1);
}

TEST_F(NotebookOnScreen, PickingATabTellsItsPageBeforeItShows) {
  const wxPoint tab = TabOf(2);
  Mouse(notebook).Click(tab.x, tab.y);
  ASSERT_TRUE(WaitFor([this] { return notebook->GetSelection() == 2; }, 2.0));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().first, 2u);
  ExpectToldBeforeShown();
}

}  // namespace
