// Small tools for window tests: a configuration of the test's own in memory,
// clicks and list selections sent as the toolkit sends them, waiting for
// events from other threads or the X server, and layout checks.
#ifndef MELVANE_TESTS_WINDOWTESTKIT_H
#define MELVANE_TESTS_WINDOWTESTKIT_H

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/eventfilter.h>
#include <wx/fileconf.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hub/FrameServices.h"

// While it lives, the toolkit's configuration is an empty one in memory.
class ScratchConfig {
 public:
  ScratchConfig()
      : m_previous(wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString,
                                                      wxEmptyString, wxCONFIG_USE_LOCAL_FILE))) {
    wxConfigBase::Get()->DeleteAll();
  }
  ~ScratchConfig() { delete wxConfigBase::Set(m_previous); }
  ScratchConfig(const ScratchConfig&) = delete;
  ScratchConfig& operator=(const ScratchConfig&) = delete;

 private:
  wxConfigBase* m_previous;
};

// Frame services that count the switches to the DLS editor.
class RecordingFrameServices final : public FrameServices {
 public:
  bool IsTeskDisplayOn() const override { return true; }
  void UpdateSaveLabels() override {}
  void SwitchToEditor() override { ++switches; }
  int switches = 0;
};

// A button click as the toolkit delivers it: to the button, then upwards.
inline void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// Any command event of `type` from `control` (radio buttons, check boxes).
inline void SendCommand(wxWindow* control, wxEventType type) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(event);
}

// Selects exactly `rows` of a list control (sending the toolkit's selection
// events).
inline void SelectRows(wxListCtrl* list, const std::vector<long>& rows) {
  for (long row = 0; row < list->GetItemCount(); ++row) {
    list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  }
  for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Lets the toolkit deliver what other threads queued until `done` holds or
// `seconds` have passed; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 5.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return done();
}

// Counts the events of one type that the toolkit hands to any window while
// it lives.
class EventCount : public wxEventFilter {
 public:
  explicit EventCount(wxEventType type) : m_type(type) { wxEvtHandler::AddFilter(this); }
  ~EventCount() override { wxEvtHandler::RemoveFilter(this); }
  EventCount(const EventCount&) = delete;
  EventCount& operator=(const EventCount&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == m_type) ++m_count;
    return Event_Skip;
  }
  int count() const { return m_count; }

 private:
  wxEventType m_type;
  int m_count = 0;
};

// Does `action`, which makes the X server send events, and waits until the
// toolkit has handed `count` events of `type` to its windows, or a second has
// passed (where none comes: at a disabled control, or after a lost capture);
// then delivers what their handlers queued.
inline void AwaitEvents(wxEventType type, int count, const std::function<void()>& action) {
  EventCount seen(type);
  action();
  WaitFor([&seen, count] { return seen.count() >= count; }, 1.0);
  wxTheApp->ProcessPendingEvents();
  wxTheApp->Yield(true);
}

// Lets the toolkit deliver whatever comes, ten milliseconds of sleep at a
// time until `seconds` of sleep have passed, and once more at the end.
inline void Settle(double seconds = 0.06) {
  const long milliseconds = std::lround(seconds * 1000);
  for (long slept = 0; slept < milliseconds; slept += 10) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  wxTheApp->Yield(true);
}

// The texts of a list's row, column by column.
inline std::vector<wxString> RowTexts(wxListCtrl* list, long row) {
  std::vector<wxString> texts;
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    texts.push_back(list->GetItemText(row, column));
  }
  return texts;
}

// The colour of the log text at the first place `text` appears.
inline wxColour ColourOf(wxTextCtrl* field, const wxString& text) {
  const int at = field->GetValue().Find(text);
  if (at == wxNOT_FOUND) return wxColour();
  wxTextAttr style;
  field->GetStyle(at, style);
  return style.GetTextColour();
}

// A window's class and label, for messages.
inline std::string Describe(wxWindow* window) {
  return (wxString(window->GetClassInfo()->GetClassName()) + " \"" + window->GetLabel() + "\"")
      .ToStdString();
}

// Lists and multi-line fields scroll what does not fit.
inline bool Scrolls(wxWindow* window) {
  if (dynamic_cast<wxListCtrl*>(window) != nullptr) return true;
  auto* text = dynamic_cast<wxTextCtrl*>(window);
  return text != nullptr && text->IsMultiLine();
}

// Every shown window below `root` sits inside its parent and overlaps none
// of its shown siblings, and no control that cannot scroll is smaller than
// it asks to be.
inline void ExpectTidyLayout(wxWindow* root) {
  std::vector<wxWindow*> shown;
  for (wxWindow* child : root->GetChildren()) {
    if (child->IsShown() && !child->IsTopLevel()) shown.push_back(child);
  }
  const wxRect inside(wxPoint(0, 0), root->GetClientSize());
  for (size_t i = 0; i < shown.size(); ++i) {
    const wxRect rect = shown[i]->GetRect();
    const std::string name = Describe(shown[i]);
    EXPECT_TRUE(inside.Contains(rect)) << name << " leaves its parent";
    if (!Scrolls(shown[i])) {
      EXPECT_GE(rect.width, shown[i]->GetBestSize().x) << name << " is clipped";
      EXPECT_GE(rect.height, shown[i]->GetBestSize().y) << name << " is clipped";
    }
    for (size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(rect.Intersects(shown[j]->GetRect()))
          << name << " overlaps " << Describe(shown[j]);
    }
    ExpectTidyLayout(shown[i]);
  }
}

#endif  // MELVANE_TESTS_WINDOWTESTKIT_H
