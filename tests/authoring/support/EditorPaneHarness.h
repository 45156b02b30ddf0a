// An editor pane in a frame over a document opened on a collection of the
// test's choice, with the user's moves on its controls as the toolkit
// delivers them (each control's own event, processed by the control), the
// view messages every listener received, and the questions asked.
#ifndef TESTS_AUTHORING_SUPPORT_EDITORPANEHARNESS_H
#define TESTS_AUTHORING_SUPPORT_EDITORPANEHARNESS_H

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DlsFixtures.h"
#include "ScriptedPrompts.h"
#include "controls/WaveButton.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "frame/AuthoringApp.h"
#include "hub/FrameServices.h"
#include "hub/ViewMessages.h"

namespace pane_harness {

class CountingServices final : public FrameServices {
 public:
  bool IsTeskDisplayOn() const override { return false; }
  void UpdateSaveLabels() override { ++menuRefreshes; }
  void SwitchToEditor() override {}
  int menuRefreshes = 0;
};

// A view message as a listener received it: its code and INDEX fields.
struct Heard {
  uint32 what;
  std::vector<int32> indexes;
  bool operator==(const Heard& other) const = default;
};

inline void PrintTo(const Heard& heard, std::ostream* out) {
  *out << heard.what << " {";
  for (int32 index : heard.indexes) *out << " " << index;
  *out << " }";
}

// Sets an environment variable and restores its old value afterwards.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    if (old != nullptr) old_ = old;
    hadValue_ = old != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentValue() {
    if (hadValue_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool hadValue_ = false;
};

class EditorPaneHarness : public testing::Test {
 protected:
  void SetUp() override {
    wxGetApp().CreateCore();
    wxGetApp().SetFrameServices(&services_);
    wxGetApp().AddListener(this, [](void* object, kxMessage* message) {
      std::vector<int32> indexes;
      for (uint32 i = 0; i < ViewMessageIndexCount(*message); ++i) {
        indexes.push_back(ViewMessageIndex(*message, i));
      }
      static_cast<EditorPaneHarness*>(object)->heard_.push_back({message->what, indexes});
    });
    frame_ = new wxFrame(nullptr, wxID_ANY, "Editor pane", wxDefaultPosition, wxSize(1260, 1000));
    pane_ = new DlsEditorPanel(frame_, wxGetApp().Context());
    pane_->Reset();
  }
  void TearDown() override {
    wxGetApp().RemoveListener(this);
    delete frame_;
    wxGetApp().SetFrameServices(nullptr);
    wxGetApp().DestroyCore();
  }

  void Open(const std::vector<uint8_t>& image) {
    const std::string path = folder_.File("collection.dls");
    dls_fixtures::WriteFile(path, image);
    if (Document().GetTree() != nullptr) Document().Close();
    ASSERT_TRUE(Document().Open(wxString::FromUTF8(path)));
    Send(VM_SELECT_NONE, {});
    heard_.clear();
  }
  // Shows the frame with the pane filling it, laid out.
  void ShowFrame() {
    frame_->Show();
    pane_->SetSize(frame_->GetClientSize());
    wxSizeEvent resized(pane_->GetSize(), pane_->GetId());
    pane_->GetEventHandler()->ProcessEvent(resized);
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  }

  DlsDocument& Document() { return *wxGetApp().GetDocument(); }
  void Send(uint32 what, std::initializer_list<int32> indexes) {
    kxMessage message = MakeViewMessage(what, indexes);
    wxGetApp().Broadcast(&message, nullptr);
  }
  void SelectRegion(int ins, int rgn) { Send(VM_SELECT_REGION, {0, ins, rgn, -1, -1}); }
  void SelectWave(int wave) { Send(VM_SELECT_WAVE, {0, wave}); }
  // The view messages heard since the last call.
  std::vector<Heard> TakeHeard() {
    std::vector<Heard> heard;
    heard.swap(heard_);
    return heard;
  }

  template <class T>
  T* Get(PaneSlot slot) {
    return pane_->ControlAs<T>(slot);
  }
  // Hands `event` to the control's own handler, as the toolkit does.
  void Emit(wxWindow* control, wxEvent& event) {
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }
  // A drawn control's event, handed to the pane as the control does.
  void Deliver(wxEvent& event) { pane_->GetEventHandler()->ProcessEvent(event); }
  // Any of the pane's choices, the toolkit's or a LongChoice.
  void Choose(PaneSlot slot, int position) {
    wxWindow* choice = pane_->Control(slot);
    dynamic_cast<wxItemContainer*>(choice)->SetSelection(position);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetInt(position);
    Emit(choice, chosen);
  }
  void Tick(PaneSlot slot, bool on) {
    auto* box = Get<wxCheckBox>(slot);
    box->SetValue(on);
    wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
    clicked.SetInt(on ? 1 : 0);
    Emit(box, clicked);
  }
  void Press(PaneSlot slot) {
    wxWindow* button = pane_->Control(slot);
    wxCommandEvent clicked(wxEVT_BUTTON, button->GetId());
    Emit(button, clicked);
  }
  void PickRadio(PaneSlot slot) {
    auto* radio = Get<wxRadioButton>(slot);
    radio->SetValue(true);
    wxCommandEvent picked(wxEVT_RADIOBUTTON, radio->GetId());
    picked.SetInt(1);
    Emit(radio, picked);
  }
  void Type(PaneSlot slot, const wxString& text) {
    auto* field = Get<wxTextCtrl>(slot);
    field->ChangeValue(text);
    wxCommandEvent entered(wxEVT_TEXT_ENTER, field->GetId());
    entered.SetString(text);
    Emit(field, entered);
  }
  void Slide(PaneSlot slot, int position) {
    auto* slider = Get<wxSlider>(slot);
    slider->SetValue(position);
    wxScrollEvent scrolled(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position);
    Emit(slider, scrolled);
  }
  // A command of the wave view's pop-up menu, which reaches the view's parent.
  void MenuCommand(int id) {
    wxCommandEvent chosen(wxEVT_MENU, id);
    Emit(pane_->Control(kWaveView), chosen);
  }

  // The wave view's mouse: a press, a drag and a release at client x.
  WaveButton* View() { return Get<WaveButton>(kWaveView); }
  int XOfFrame(int frame) {
    const int x = static_cast<int>(std::lround(View()->Model().FrameToX(frame)));
    EXPECT_EQ(View()->Model().XToSample(x), frame) << "x " << x;
    return x;
  }
  void Mouse(wxEventType type, int x, bool leftDown) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, 10));
    event.m_leftDown = leftDown;
    event.SetId(View()->GetId());
    Emit(View(), event);
  }
  void DragAcrossView(int fromX, int toX) {
    Mouse(wxEVT_LEFT_DOWN, fromX, true);
    Mouse(wxEVT_MOTION, (fromX + toX) / 2, true);
    Mouse(wxEVT_MOTION, toX, true);
    Mouse(wxEVT_LEFT_UP, toX, false);
  }

  // Wave settings as stored.
  int RegionValue(int ins, int rgn, int selector) {
    int value = -1;
    Document().GetRegionParam(0, ins, rgn, selector, &value);
    return value;
  }
  std::vector<int16_t> WaveSamples(int wave) {
    const WaveRecord& record = Document().GetTree()->waves.at(static_cast<size_t>(wave));
    return dls_fixtures::Samples16(record.data, static_cast<size_t>(record.sampleCount) * 2);
  }

  TempFolder folder_;
  CountingServices services_;
  ScriptedPrompts prompts_;
  wxFrame* frame_ = nullptr;
  DlsEditorPanel* pane_ = nullptr;
  std::vector<Heard> heard_;
};

}  // namespace pane_harness

#endif  // TESTS_AUTHORING_SUPPORT_EDITORPANEHARNESS_H
