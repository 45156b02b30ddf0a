// The rows of the articulation notebook, built a page at a time: a page's
// label, slider, value field and unit of each row are made when the page is
// first shown or one of its controls is asked for. Until then its rows keep
// what the pane writes to them (slider position, field text, enabled state,
// red text) and their controls take it when built, so a page reads and
// shows the same whenever it was built. Every read and write of a row goes
// through here; Built() alone decides which of the two holds a row.
#ifndef MELVANE_UI_EDITOR_ARTICULATIONPAGES_H
#define MELVANE_UI_EDITOR_ARTICULATIONPAGES_H

#include <wx/string.h>

#include <array>

#include "editor/PaneScale.h"
#include "editor/model/ArticulationRows.h"

class NumberTextCtrl;
class SpinStepCtrl;
class wxStaticText;
class wxWindow;

// Red text, or the theme's own colour: a fixed black would hide the
// disabled look of a control.
void PaintRed(wxWindow* window, bool red);
bool IsPaintedRed(const wxWindow* window);

class ArticulationPages {
 public:
  // Widens `scale` to what every shown row needs: its label and unit whole,
  // its field wide enough for the texts of both ends of its slider, its
  // slider and field at their best heights. Measured on one control of each
  // kind, made on `page` as the rows' are.
  static void Measure(wxWindow* page, PaneScale& scale);

  // The notebook's pages in page order, and the scale that places the rows;
  // nothing is built yet.
  void Attach(const std::array<wxWindow*, kArticulationPageCount>& pages, const PaneScale& scale);
  // Makes and places the rows of `page` and hands them what they were given
  // while waiting; a page is built once.
  void Build(int page);
  bool IsBuilt(int page) const { return m_built[page]; }

  // A row's controls, its page built first if need be.
  wxStaticText* Label(int artId);
  SpinStepCtrl* Slider(int artId);
  NumberTextCtrl* Field(int artId);
  wxStaticText* Unit(int artId);

  // A slider position is clamped to the slider's range, as the slider does.
  void SetPosition(int artId, int position);
  int Position(int artId) const;
  void SetText(int artId, const wxString& text);
  wxString Text(int artId) const;
  // Enables or disables the row's four controls.
  void Enable(int artId, bool enable);
  // Paints the row's label, field and unit red or back.
  void Paint(int artId, bool red);
  bool IsRed(int artId) const;
  // Every slider's wheel step.
  void SetStep(int step);

 private:
  struct Controls {
    wxStaticText* label = nullptr;
    SpinStepCtrl* slider = nullptr;
    NumberTextCtrl* field = nullptr;
    wxStaticText* unit = nullptr;
  };
  // What a row of a page not yet built was given.
  struct Waiting {
    int position = 0;
    wxString text;
    bool enabled = true;
    bool red = false;
  };

  static Controls Create(wxWindow* page, const ArticulationRow& row, int id);
  // The row's controls, or null while its page waits.
  const Controls* Built(int artId) const;
  const Controls& BuiltNow(int artId);
  void Place(const ArticulationRow& row, const Controls& controls) const;
  void Replay(const ArticulationRow& row, const Controls& controls) const;
  static void EnableControls(const Controls& controls, bool enable);
  // The label, field and unit.
  static void PaintTexts(const Controls& controls, bool red);

  std::array<wxWindow*, kArticulationPageCount> m_pages{};
  std::array<bool, kArticulationPageCount> m_built{};
  std::array<Controls, kArticulationRowCount> m_controls{};
  std::array<Waiting, kArticulationRowCount> m_waiting{};
  PaneScale m_scale;
  int m_step = 1;
};

#endif  // MELVANE_UI_EDITOR_ARTICULATIONPAGES_H
