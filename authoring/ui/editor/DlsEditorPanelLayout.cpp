// The pane's controls: created from the pane's tables in their order, then
// placed at the tables' design coordinates scaled to the toolkit's metrics.
// The design was drawn for a theme whose text fields, choices and sliders
// are 20 pixels high; the scale comes from the best sizes of the controls
// themselves, so that no control is cut and no two overlap.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "controls/DeferredChoice.h"
#include "controls/DeferredNotebook.h"
#include "controls/EnvelopeButton.h"
#include "controls/KeyboardButton.h"
#include "controls/LongChoice.h"
#include "controls/NumberTextCtrl.h"
#include "controls/RegionButton.h"
#include "controls/WaveButton.h"
#include "controls/geometry/KeyStrip.h"
#include "editor/CommandTable.h"
#include "editor/DlsEditorPanel.h"
#include "resources/ResourceImages.h"

namespace {

using Kind = PaneControlKind;

const wxColour kEnvelopeBackground(231, 227, 173);

// The envelope graphs start from these values until the first fill.
constexpr double kEnvelopeStart[6] = {0.5, 0.5, 0.5, 0, 0.5, 0};

// The design gap above the keyboard group, and the wave view's height in a
// pane of the smallest height.
constexpr int kGroupGap = 5;
constexpr int kWaveViewHeight = 300;

// Kinds whose width comes from their own text. MeasureScale lets them widen the scale, and
// PlaceControl never makes them narrower than their best width; a kind added here needs the same
// treatment there.
bool HasNaturalWidth(Kind kind) {
  return kind == Kind::Label || kind == Kind::Check || kind == Kind::Radio;
}

}  // namespace

// Each control is created with the window already stored for its parent, so the table must list a
// parent before its children. Only after the whole pass can the scale be measured, as it depends
// on the finished controls' best sizes.
void DlsEditorPanel::CreateControls() {
  for (const PaneControl& control : EditorPaneControls()) {
    wxWindow* parent = control.parent == kPaneItself ? this : m_controls[control.parent];
    m_controls[control.slot] = CreateControl(control, parent);
    if (control.slot == kWaveView) CreateWaveViewMenu();
  }
  m_scale = MeasureScale();
  // The pages are listed in notebook order, because the notebook hands its page index straight to
  // Build. Moving a page in the table means moving it here too.
  m_rows.Attach(
      {m_controls[kVolumeEgPageSlot], m_controls[kPitchEgPageSlot],
       m_controls[kModulationLfoPageSlot], m_controls[kVibratoLfoPageSlot],
       m_controls[kFilterPageSlot], m_controls[kAdvancedPageSlot], m_controls[kOutputPageSlot]},
      m_scale);
  auto* notebook = ControlAs<DeferredNotebook>(kNotebook);
  // Installed before the first page is chosen, so the callback is already in place for page 0.
  notebook->SetPageShowing([this](size_t page) { m_rows.Build(static_cast<int>(page)); });
  notebook->ChangeSelection(0);
  PlaceControls();
}

wxWindow* DlsEditorPanel::CreateControl(const PaneControl& control, wxWindow* parent) {
  // For a picture button the label is the name of its image, and number fields start empty, so
  // neither is translated. The positions and sizes used below are still unscaled; PlaceControls
  // sets the final ones.
  const wxString label = control.kind == Kind::NumberField || control.kind == Kind::PictureButton
                             ? wxString()
                             : wxGetTranslation(control.label);
  const wxPoint at(control.x, control.y);
  const wxSize size = control.width > 0 ? wxSize(control.width, control.height) : wxDefaultSize;
  const int id = control.id;
  switch (control.kind) {
    case Kind::Group:
      return new wxPanel(parent, id, at, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    case Kind::GroupBox:
      return new wxStaticBox(parent, id, label, at, size, 0, "groupBox");
    case Kind::Label:
      return new wxStaticText(parent, id, label, at, size, 0, "staticText");
    case Kind::Button:
      return new wxButton(parent, id, label, at, wxDefaultSize, 0, wxDefaultValidator, "button");
    case Kind::PictureButton: {
      auto* button = new wxBitmapButton(parent, id, LoadResourceImage(control.label), at,
                                        wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, "button");
      // The disabled picture is found by adding this suffix to the normal one's name. The spelling
      // is part of the lookup, so changing it here alone would miss the resource.
      const wxString disabled = wxString(control.label) + "_DESABLED";
      button->SetBitmapDisabled(LoadResourceImage(disabled.utf8_str()));
      return button;
    }
    case Kind::Check:
      return new wxCheckBox(parent, id, label, at, size, 0, wxDefaultValidator, "check");
    case Kind::Radio:
      // wxRB_GROUP opens a new group, and the radio buttons created after it under the same parent
      // join that group. The table's order therefore decides which buttons exclude each other.
      return new wxRadioButton(parent, id, label, at, size,
                               (control.flags & kFirstOfGroup) ? wxRB_GROUP : 0, wxDefaultValidator,
                               "radioButton");
    case Kind::Choice:
      return new DeferredChoice(parent, id, at, size);
    case Kind::LongChoice:
      return new LongChoice(parent, id, at, size);
    case Kind::Slider:
      return new wxSlider(parent, id, 0, 0, control.maximum, at, size,
                          wxSL_HORIZONTAL | wxSL_AUTOTICKS, wxDefaultValidator, "slider");
    case Kind::NumberField:
      return new NumberTextCtrl(
          parent, id, wxEmptyString, at, size,
          wxTE_PROCESS_ENTER | ((control.flags & kCentredText) ? wxTE_CENTRE : 0),
          wxDefaultValidator, "text");
    case Kind::WaveView: {
      auto* view = new WaveButton(parent, id, at);
      view->LinkLoopStart(true);
      view->LinkLoopEnd(true);
      return view;
    }
    case Kind::Notebook:
      return new DeferredNotebook(parent, id, at, size, 0, "notebook");
    case Kind::Page: {
      // A page has to be a child of the notebook: the cast below is unchecked. Pages are numbered
      // in the order they are added.
      auto* page =
          new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
      static_cast<wxNotebook*>(parent)->AddPage(page, label, (control.flags & kSelectedPage) != 0);
      return page;
    }
    case Kind::Envelope: {
      auto* envelope = new EnvelopeButton(parent, id, at, size, 0, kEnvelopeStart[0],
                                          kEnvelopeStart[1], kEnvelopeStart[2], kEnvelopeStart[3],
                                          kEnvelopeStart[4], kEnvelopeStart[5]);
      envelope->SetBackgroundColour(kEnvelopeBackground);
      return envelope;
    }
    case Kind::RegionMap:
      return new RegionButton(parent, id, at, size);
    case Kind::Keyboard:
      return new KeyboardButton(parent, id, at, size);
  }
  return nullptr;
}

// The Effect commands in the Effect submenu's order, each run on this pane.
void DlsEditorPanel::CreateWaveViewMenu() {
  m_waveMenu = new wxMenu;
  for (const int id : EffectCommandIds()) {
    if (id == kSeparator) {
      m_waveMenu->AppendSeparator();
      continue;
    }
    // The result is used without a null test, so each effect id must have a row in the command
    // table. The handler below keeps a reference to that row, which therefore has to outlive the
    // pane.
    const CommandRow& row = *FindCommand(id);
    m_waveMenu->Append(row.paneId, PaneLabel(row));
    Bind(
        wxEVT_MENU, [this, &row](wxCommandEvent& event) { row.run({.pane = this}, event); },
        row.paneId);
  }
  ControlAs<WaveButton>(kWaveView)->SetPopupMenu(m_waveMenu);
}

PaneScale DlsEditorPanel::MeasureScale() const {
  PaneScale scale;
  for (const PaneControl& control : EditorPaneControls()) {
    // Only these kinds ask for room; a best size is dear to work out (a
    // choice measures every entry), so no other control is asked for one.
    wxWindow* window = m_controls[control.slot];
    // A control without a label has no text to make room for, so it does not affect the scale.
    const bool labelled = control.label[0] != '\0';
    if (HasNaturalWidth(control.kind) && labelled) {
      const wxSize best = window->GetBestSize();
      scale.Widen(best.x, control.width);
      scale.Heighten(best.y, control.height);
    } else if (control.kind == Kind::Slider) {
      scale.Heighten(window->GetBestSize().y, control.height);
    }
  }
  // Rows of every page count, built or not.
  ArticulationPages::Measure(m_controls[kVolumeEgPageSlot], scale);
  return scale;
}

// Goes through the table in order, because a control marked kFollowsPrevious needs the final place
// of the one before it. The key strip comes last, as it corrects the positions and widths just
// given to the map and the keyboard.
void DlsEditorPanel::PlaceControls() {
  wxWindow* previous = nullptr;
  for (const PaneControl& control : EditorPaneControls()) {
    PlaceControl(control, previous);
    previous = m_controls[control.slot];
  }
  PlaceKeyStrip();
  SetMinSize(LayoutExtent() + 2 * GetWindowBorderSize());
}

void DlsEditorPanel::PlaceKeyStrip() {
  auto* map = ControlAs<RegionButton>(kRegionMap);
  auto* keyboard = ControlAs<KeyboardButton>(kKeyboard);
  // The table is indexed by slot here, so its rows must stand in slot order.
  const PaneControl& mapDesign = EditorPaneControls()[kRegionMap];
  const PaneControl& keyboardDesign = EditorPaneControls()[kKeyboard];
  const int margin = map->LeftMargin();
  // The keys start far enough right for the map's left margin to fit beside them. With the
  // keyboard at a scaled 10, the map at 5 and a margin of 8, they start at 13. Both controls are
  // then laid out from this one span, which keeps a key and the map column above it in line.
  const KeySpan keys{std::max(m_scale.X(keyboardDesign.x), m_scale.X(mapDesign.x) + margin),
                     m_scale.X(keyboardDesign.width)};
  const ControlSpan mapSpan = RegionMapSpan(keys, margin, map->ScrollBarWidth());
  const ControlSpan keyboardSpan = KeyboardSpan(keys);
  map->SetSize(mapSpan.x, map->GetPosition().y, mapSpan.width, map->GetSize().y);
  keyboard->SetSize(keyboardSpan.x, keyboard->GetPosition().y, keyboardSpan.width,
                    keyboard->GetSize().y);
}

// The least size that holds either mode, so switching between them never needs a larger pane.
// GetBottom is the last row inside a rectangle, hence the + 1: a group at 10 that is 20 high has
// its bottom at 29, and the next free row is 30.
wxSize DlsEditorPanel::LayoutExtent() const {
  const int keyboard = m_controls[kKeyboardGroup]->GetSize().y;
  const int gap = m_scale.Y(kGroupGap);
  const int parameters = m_controls[kRegionGroup]->GetRect().GetBottom() + 1 + gap + keyboard;
  // Uses the wave view's smallest height, not its present one; otherwise a view stretched by
  // DoLayout would raise the pane's minimum size.
  const int wave =
      m_controls[kWaveView]->GetPosition().y + m_scale.Y(kWaveViewHeight) + gap + keyboard;
  return {m_scale.X(695), std::max({m_scale.Y(500), parameters, wave})};
}

void DlsEditorPanel::PlaceControl(const PaneControl& control, wxWindow* previous) {
  wxWindow* window = m_controls[control.slot];
  // Controls that keep the design's size need no best size.
  auto best = [window] { return window->GetBestSize(); };
  int x = m_scale.X(control.x);
  const int y = m_scale.Y(control.y);
  const int width = m_scale.X(control.width);
  const int height = m_scale.Y(control.height);
  if ((control.flags & kFollowsPrevious) && previous != nullptr) {
    // Only ever pushes to the right: with a scaled position of 120 and a previous control whose
    // last column is 131, this one starts at 132. The two must share a parent, as both positions
    // are relative to it.
    x = std::max(x, previous->GetRect().GetRight() + 1);
  }
  switch (control.kind) {
    case Kind::Page:
      return;
    case Kind::WaveView:
      // Only the position is set; DoLayout gives the view its size from the pane's.
      window->Move(x, y);
      return;
    case Kind::Group:
    case Kind::GroupBox:
    case Kind::Notebook:
    case Kind::Envelope:
    case Kind::RegionMap:
    case Kind::Keyboard:
      window->SetSize(x, y, width, height);
      return;
    case Kind::Button:
    case Kind::PictureButton:
      window->SetSize(x, CentredTop(y, height, best().y), best().x, best().y);
      return;
    case Kind::Slider:
      window->SetSize(x, y, width, std::max(height, best().y));
      return;
    case Kind::Choice:
    case Kind::LongChoice:
    case Kind::NumberField:
      window->SetSize(x, CentredTop(y, height, best().y), width, best().y);
      return;
    case Kind::Label:
    case Kind::Check:
    case Kind::Radio:
      window->SetSize(x, CentredTop(y, height, best().y), std::max(width, best().x), best().y);
      return;
  }
}

int DlsEditorPanel::WaveViewHeight(int clientHeight) const {
  // Above the threshold the view takes all the extra height. At a scale of 1, a client height of
  // 600 gives 320, and 580 gives the fixed 300. Since 580 - 280 is also 300, the view grows
  // without a jump.
  if (clientHeight > m_scale.Y(580)) return clientHeight - m_scale.Y(280);
  return m_scale.Y(kWaveViewHeight);
}

void DlsEditorPanel::DoLayout(wxSizeEvent& /*event*/) {
  const int width = GetSize().x - 16;
  const int waveHeight = WaveViewHeight(GetClientSize().y);
  wxWindow* waveView = m_controls[kWaveView];
  wxWindow* waveSetting = m_controls[kWaveSettingGroup];
  waveView->SetSize(width, waveHeight);
  waveSetting->SetSize(width, waveSetting->GetSize().y);
  PlaceSelectionText();
  // Only in wave mode does the keyboard's place depend on the height just computed. In parameter
  // mode it stays below the region group, where SetParamMode put it.
  if (!m_paramMode) {
    wxWindow* keyboard = m_controls[kKeyboardGroup];
    keyboard->Move(m_scale.X(5), waveView->GetPosition().y + waveHeight + m_scale.Y(kGroupGap));
    keyboard->Show();
  }
}

void DlsEditorPanel::SetParamMode(bool on) {
  if (on == m_paramMode) return;
  m_paramMode = on;
  // Holds back painting while groups are swapped, so no half-changed layout shows. Each Freeze
  // needs its Thaw, so no return may be added in between.
  Freeze();
  for (const PaneSlot slot : {kWaveSettingGroup, kWaveView}) m_controls[slot]->Show(!on);
  for (const PaneSlot slot : {kArticulationTitle, kNotebook, kRegionGroup, kInstrumentGroup}) {
    m_controls[slot]->Show(on);
  }
  // Both modes share the one keyboard group, so it moves below whichever control is now the lowest
  // one shown above it.
  const wxRect above = m_controls[on ? kRegionGroup : kWaveView]->GetRect();
  m_controls[kKeyboardGroup]->Move(m_scale.X(5), above.GetBottom() + 1 + m_scale.Y(kGroupGap));
  Thaw();
  ScrollToTop();
}

// The frame puts the pane in a scrolled window, whose place belongs to the
// layout shown before: the new layout's first controls would be out of view.
void DlsEditorPanel::ScrollToTop() {
  // Does nothing when the parent is not a scrolled window. The -1 leaves the horizontal position
  // as it is.
  if (auto* scrolled = dynamic_cast<wxScrollHelper*>(GetParent())) scrolled->Scroll(-1, 0);
}
