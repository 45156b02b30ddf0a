// The wave view: one wave's samples (the caller's buffer) with its wave and
// loop markers and a selection, a horizontal scroll bar and zoom buttons
// "-" and "+". Marker and selection moves are sent as WaveEvents to the
// control's parent. The arithmetic is WaveViewModel's; this class paints
// it, keeps the scroll bar and buttons in step and feeds it the mouse.
#ifndef MELVANE_UI_CONTROLS_WAVEBUTTON_H
#define MELVANE_UI_CONTROLS_WAVEBUTTON_H

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>

#include <memory>

#include "controls/DrawnControl.h"
#include "controls/geometry/WaveViewModel.h"

class WaveButton : public DrawnControl {
 public:
  static constexpr int kBarHeight = 15;
  // Command ids of the marker menu's entries.
  enum { kMenuWaveStart = 6, kMenuWaveEnd = 7, kMenuLoopStart = 8, kMenuLoopEnd = 9 };

  // For creation by name; call Create afterwards.
  WaveButton();
  WaveButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
  ~WaveButton() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

  // Shows a wave; `samples` stays the caller's and must live until the next
  // SetWave. keepView keeps the zoom and scroll position where they fit;
  // keepSelection keeps a selection that still lies within the wave.
  void SetWave(const void* samples, int byteLength, int bitsPerSample, bool signedData,
               int channels, int waveStart, int waveEnd, int loopStart, int loopEnd, bool keepView,
               bool keepSelection);
  // Marker setters send no event; a linked pair moves together.
  void SetWaveStart(int sample);
  void SetWaveEnd(int sample);
  void SetLoopStart(int sample);
  void SetLoopEnd(int sample);
  // Links the loop start to the wave start (and the wave start takes the
  // loop start's place), or the loop end to the wave end.
  void LinkLoopStart(bool link);
  void LinkLoopEnd(bool link);
  bool HasSelection() const { return m_model.HasSelection(); }
  // false: a right click does nothing.
  void EnableMarkerMenu(bool enable) { m_markerMenuEnabled = enable; }
  // The right-click menu in place of the marker menu; the view owns it.
  // Its commands reach the view's parent.
  void SetPopupMenu(wxMenu* menu);
  void ZoomIn();
  void ZoomOut();
  // Moves a marker (0 to 5) as the user would and sends its events.
  void SendMarkerEvent(int marker, int sample);

  // The selection covers frames GetSelectionStart() up to, not including,
  // GetSelectionEnd(); -1 for none.
  int GetSelectionStart() const { return m_model.SelectionStart(); }
  int GetSelectionEnd() const { return m_model.SelectionEnd(); }
  int GetLoopStart() const { return m_model.LoopStart(); }
  int GetLoopEnd() const { return m_model.LoopEnd(); }
  const WaveViewModel& Model() const { return m_model; }
  wxScrollBar* GetScrollBar() const { return m_scrollBar; }
  wxButton* GetZoomInButton() const { return m_zoomIn; }
  wxButton* GetZoomOutButton() const { return m_zoomOut; }

  // The marker menu for a frame: wave start, wave end, loop start, loop end
  // entries, each disabled where it would break the markers' order.
  std::unique_ptr<wxMenu> CreateMarkerMenu(int sample) const;
  // Paints the wave area into `target` (the client size less the bar).
  void Render(wxBitmap& target) const override;

 private:
  void Send(const WaveViewModel::Changes& changes);
  void UpdateScrollbar();
  void UpdateZoomButtons();
  void DrawWave(wxDC& dc, int width, int height) const;
  void DrawSelection(wxBitmap& target) const;
  void DrawLoopMarkers(wxDC& dc, int height) const;
  void OnSize(wxSizeEvent& event);
  void PaintWindow(wxDC& dc) override;
  void OnScroll(wxScrollEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnMarkerMenu(wxCommandEvent& event);
  void OnDragLost() override;

  wxScrollBar* m_scrollBar = nullptr;
  wxButton* m_zoomIn = nullptr;
  wxButton* m_zoomOut = nullptr;
  wxPoint m_click;
  WaveViewModel m_model;
  bool m_markerMenuEnabled = true;
  std::unique_ptr<wxMenu> m_popupMenu;

  wxDECLARE_DYNAMIC_CLASS(WaveButton);
};

#endif  // MELVANE_UI_CONTROLS_WAVEBUTTON_H
