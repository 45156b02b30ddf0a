// The region map: an instrument's regions as labelled bars over the 128
// keys, stacked in lanes (three in view, a scroll bar for more). A click on
// a bar and the end of each edge-drag step send RegionEvents to the
// control's grandparent. The arithmetic is RegionMapModel's; this class
// paints it, keeps the scroll bar in step and feeds it the mouse.
#ifndef MELVANE_UI_CONTROLS_REGIONBUTTON_H
#define MELVANE_UI_CONTROLS_REGIONBUTTON_H

#include <wx/bitmap.h>
#include <wx/scrolbar.h>

#include "controls/DrawnControl.h"
#include "controls/geometry/RegionMapModel.h"
#include "controls/geometry/WheelNotches.h"

class RegionButton : public DrawnControl {
 public:
  // The lane-number margin holds at least this many pixels, and always two
  // digits of the map's font.
  static constexpr int kLeftMargin = 7;

  // For creation by name; call Create afterwards.
  RegionButton();
  RegionButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // Makes the lane area `width` pixels wide and the map `height` high.
  void SetMapSize(int width, int height);
  // The strip left of the lane area that holds the lane numbers.
  int LeftMargin() const { return m_leftMargin; }
  int ScrollBarWidth() const;
  // Adds a region under a new identifier (valid until RemoveAllRegions);
  // `data` stays the caller's. Repaints when `refresh`.
  int AddRegion(int keyLow, int keyHigh, const wxString& label, void* data, bool refresh);
  // Deletes every region and the selection.
  void RemoveAllRegions();
  // New key range; the region is placed again and drawn last.
  void MoveRegion(int regionId, int keyLow, int keyHigh);
  void SetRegionLabel(int regionId, const wxString& text);
  // -1, or an identifier the map does not hold, selects none.
  void SelectRegion(int regionId);
  // Null selects none.
  void SelectRegionByData(void* data);
  // -1 when no region carries `data` (or for null).
  int GetRegionId(void* data) const { return m_model.Lanes().IdOf(data); }
  // Null when the map holds no such region.
  void* GetRegionData(int regionId) const;
  // Outlines and labels in red every region above lane 0 while on.
  void SetTeskDisplay(bool on);
  bool Enable(bool enable = true) override;

  const RegionMapModel& Model() const { return m_model; }
  wxScrollBar* GetScrollBar() const { return m_scrollBar; }

  // Paints the map without its scroll bar into `target` (the client size
  // less the scroll bar).
  void Render(wxBitmap& target) const override;

 private:
  void UpdateScrollbar();
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnDragLost() override;

  wxScrollBar* m_scrollBar = nullptr;
  RegionMapModel m_model;
  WheelNotches m_wheel;
  bool m_teskDisplay = false;
  int m_leftMargin = kLeftMargin;

  wxDECLARE_DYNAMIC_CLASS(RegionButton);
};

#endif  // MELVANE_UI_CONTROLS_REGIONBUTTON_H
