#include "editor/ArticulationPages.h"

#include <wx/stattext.h>

#include <algorithm>
#include <initializer_list>

#include "controls/NumberTextCtrl.h"
#include "controls/SpinStepCtrl.h"

namespace {

// The design height of a row, which the sliders and value fields fill.
constexpr int kDesignRowHeight = 20;

struct RowTip {
  int artId;
  bool onLabel;  // else on the slider
  const char* tip;
};

constexpr RowTip kRowTips[] = {
    {12, false, "Attack Time = Attack Time + (Velocity/128)*Velocity to Attack"},
    {13, false, "Decay Time = Decay Time + (Pitch/128)*Key to Decay"},
    {14, true, "Hold Time = Hold Time + (Pitch/128)*Key to Hold"},
};

// The width a number field needs to show `text` whole.
int FieldWidthFor(wxTextCtrl* field, const wxString& text) {
  return field->GetSizeFromTextSize(field->GetTextExtent(text).x).x;
}

// The best width of `meter` showing `text`.
int LabelWidthFor(wxStaticText* meter, const char* text) {
  meter->SetLabel(wxGetTranslation(text));
  meter->InvalidateBestSize();  // a label that keeps its size keeps its best size too
  return meter->GetBestSize().x;
}

}  // namespace

void PaintRed(wxWindow* window, bool red) {
  window->SetForegroundColour(red ? *wxRED : wxNullColour);
  window->Refresh();
}

bool IsPaintedRed(const wxWindow* window) { return window->GetForegroundColour() == *wxRED; }

ArticulationPages::Controls ArticulationPages::Create(wxWindow* page, const ArticulationRow& row,
                                                      int id) {
  Controls controls;
  controls.label =
      new wxStaticText(page, wxID_ANY, wxGetTranslation(row.label), wxDefaultPosition,
                       wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE, "staticText");
  controls.slider = new SpinStepCtrl(page, id, 0, 0, row.sliderMax, wxDefaultPosition,
                                     wxSize(200, kDesignRowHeight), wxSL_HORIZONTAL,
                                     wxDefaultValidator, "slider");
  controls.field = new NumberTextCtrl(page, id, wxEmptyString, wxDefaultPosition, wxSize(45, 20),
                                      wxTE_PROCESS_ENTER | wxTE_CENTRE, wxDefaultValidator, "text");
  if (const auto range = ArticulationFieldRange(row)) {
    controls.field->SetRange(range->step, range->minimum, range->maximum, range->format);
  }
  controls.unit = new wxStaticText(page, wxID_ANY, wxGetTranslation(row.unit), wxDefaultPosition,
                                   wxDefaultSize, 0, "staticText");
  return controls;
}

void ArticulationPages::Measure(wxWindow* page, PaneScale& scale) {
  const Controls meter = Create(page, ArticulationRows().front(), wxID_ANY);
  for (const ArticulationRow& row : ArticulationRows()) {
    if (row.hidden) continue;
    const RowGeometry design = ArticulationRowGeometry(row);
    scale.Widen(LabelWidthFor(meter.label, row.label), design.label.width);
    scale.Widen(LabelWidthFor(meter.unit, row.unit), design.unit.width);
    for (const int position : {0, row.sliderMax}) {
      const wxString text = ValueText(row.kind, ValueFromPosition(row.kind, position));
      scale.Widen(FieldWidthFor(meter.field, text), design.field.width);
    }
    scale.Heighten(meter.slider->GetBestSize().y, design.slider.height);
    scale.Heighten(meter.field->GetBestSize().y, design.field.height);
  }
  for (wxWindow* control :
       std::initializer_list<wxWindow*>{meter.label, meter.slider, meter.field, meter.unit}) {
    control->Destroy();
  }
}

void ArticulationPages::Attach(const std::array<wxWindow*, kArticulationPageCount>& pages,
                               const PaneScale& scale) {
  m_pages = pages;
  m_scale = scale;
}

void ArticulationPages::Build(int page) {
  if (m_built[page]) return;
  m_built[page] = true;
  for (const ArticulationRow& row : ArticulationRows()) {
    if (row.page != page) continue;
    Controls& controls = m_controls[row.artId - 1];
    controls = Create(m_pages[page], row, row.artId + kArticulationIdOffset);
    Replay(row, controls);
    if (!row.hidden) Place(row, controls);
  }
}

void ArticulationPages::Replay(const ArticulationRow& row, const Controls& controls) const {
  if (row.hidden) {
    for (wxWindow* control : std::initializer_list<wxWindow*>{controls.label, controls.slider,
                                                              controls.field, controls.unit}) {
      control->Hide();
    }
  }
  for (const RowTip& tip : kRowTips) {
    if (tip.artId != row.artId) continue;
    wxWindow* tipped = tip.onLabel ? static_cast<wxWindow*>(controls.label) : controls.slider;
    tipped->SetToolTip(wxGetTranslation(tip.tip));
  }
  const Waiting& waiting = m_waiting[row.artId - 1];
  controls.slider->SetStep(m_step);
  controls.slider->SetValue(waiting.position);
  if (!waiting.text.empty()) controls.field->ChangeValue(waiting.text);
  if (!waiting.enabled) EnableControls(controls, false);
  if (waiting.red) PaintTexts(controls, true);
}

void ArticulationPages::EnableControls(const Controls& controls, bool enable) {
  for (wxWindow* control : std::initializer_list<wxWindow*>{controls.label, controls.slider,
                                                            controls.field, controls.unit}) {
    control->Enable(enable);
  }
}

void ArticulationPages::PaintTexts(const Controls& controls, bool red) {
  for (wxWindow* control :
       std::initializer_list<wxWindow*>{controls.label, controls.field, controls.unit}) {
    PaintRed(control, red);
  }
}

void ArticulationPages::Place(const ArticulationRow& row, const Controls& controls) const {
  const RowGeometry design = ArticulationRowGeometry(row);
  // Sliders fill the row's height at least; texts keep their best height,
  // centred in their design box.
  auto place = [this](wxWindow* window, const RowRect& rect) {
    const int height = std::max(m_scale.Y(rect.height), window->GetBestSize().y);
    const int rowHeight = m_scale.Y(kDesignRowHeight);
    const int top = m_scale.Y(rect.y);
    window->SetSize(m_scale.X(rect.x), CentredTop(top, rowHeight, height), m_scale.X(rect.width),
                    height);
  };
  auto placeText = [this](wxWindow* window, const RowRect& rect) {
    const int height = window->GetBestSize().y;
    window->SetSize(m_scale.X(rect.x),
                    CentredTop(m_scale.Y(rect.y), m_scale.Y(rect.height), height),
                    m_scale.X(rect.width), height);
  };
  placeText(controls.label, design.label);
  place(controls.slider, design.slider);
  placeText(controls.field, design.field);
  placeText(controls.unit, design.unit);
}

const ArticulationPages::Controls* ArticulationPages::Built(int artId) const {
  const ArticulationRow* row = FindArticulationRow(artId);
  return row != nullptr && m_built[row->page] ? &m_controls[artId - 1] : nullptr;
}

const ArticulationPages::Controls& ArticulationPages::BuiltNow(int artId) {
  Build(FindArticulationRow(artId)->page);
  return m_controls[artId - 1];
}

wxStaticText* ArticulationPages::Label(int artId) { return BuiltNow(artId).label; }
SpinStepCtrl* ArticulationPages::Slider(int artId) { return BuiltNow(artId).slider; }
NumberTextCtrl* ArticulationPages::Field(int artId) { return BuiltNow(artId).field; }
wxStaticText* ArticulationPages::Unit(int artId) { return BuiltNow(artId).unit; }

void ArticulationPages::SetPosition(int artId, int position) {
  if (const Controls* built = Built(artId)) {
    built->slider->SetValue(position);
    return;
  }
  m_waiting[artId - 1].position = std::clamp(position, 0, FindArticulationRow(artId)->sliderMax);
}

int ArticulationPages::Position(int artId) const {
  if (const Controls* built = Built(artId)) return built->slider->GetValue();
  return m_waiting[artId - 1].position;
}

void ArticulationPages::SetText(int artId, const wxString& text) {
  if (const Controls* built = Built(artId)) {
    built->field->ChangeValue(text);
    return;
  }
  m_waiting[artId - 1].text = text;
}

wxString ArticulationPages::Text(int artId) const {
  if (const Controls* built = Built(artId)) return built->field->GetValue();
  return m_waiting[artId - 1].text;
}

void ArticulationPages::Enable(int artId, bool enable) {
  if (const Controls* built = Built(artId)) {
    EnableControls(*built, enable);
    return;
  }
  m_waiting[artId - 1].enabled = enable;
}

void ArticulationPages::Paint(int artId, bool red) {
  if (const Controls* built = Built(artId)) {
    PaintTexts(*built, red);
    return;
  }
  m_waiting[artId - 1].red = red;
}

bool ArticulationPages::IsRed(int artId) const {
  if (const Controls* built = Built(artId)) return IsPaintedRed(built->label);
  return m_waiting[artId - 1].red;
}

void ArticulationPages::SetStep(int step) {
  m_step = step;
  for (const ArticulationRow& row : ArticulationRows()) {
    if (const Controls* built = Built(row.artId)) built->slider->SetStep(step);
  }
}
