// The wave view without a window: the wave's format and markers, the frames
// in view, the frame-to-pixel arithmetic, the marker and selection drags,
// the marker menu's entries and the levels drawn. Every marker move comes
// back as the list of changes the view reports, in order.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_WAVEVIEWMODEL_H
#define MELVANE_UI_CONTROLS_GEOMETRY_WAVEVIEWMODEL_H

#include <vector>

// marker 0 wave start, 1 wave end, 2 loop start, 3 loop end, 4 selection
// start, 5 selection end; sample is the marker's new frame index.
struct WaveMarkerChange {
  int marker;
  int sample;

  bool operator==(const WaveMarkerChange&) const = default;
};

// Which entries the marker menu shows for a frame, and which are enabled.
struct WaveMarkerMenu {
  bool hasWaveStart;
  bool hasWaveEnd;
  bool hasSeparator;
  bool waveStartEnabled;
  bool waveEndEnabled;
  bool loopStartEnabled;
  bool loopEndEnabled;
};

class WaveViewModel {
 public:
  enum Marker { kWaveStart = 0, kWaveEnd, kLoopStart, kLoopEnd, kSelectionStart, kSelectionEnd };
  enum DragMode {
    kNoDrag = 0,
    kDragLoopStart = 1,
    kDragLoopEnd = 2,
    kDragSelectionStart = 5,
    kDragSelectionEnd = 6
  };
  using Changes = std::vector<WaveMarkerChange>;

  // Takes a new wave: the caller keeps `samples` (interleaved by channel,
  // 8 or 16 bits, 1 or 2 channels) alive until the next SetWave. Another
  // format, or no bytes, is shown as no wave.
  void SetWave(const void* samples, int byteLength, int bitsPerSample, bool signedData,
               int channels, int waveStart, int waveEnd, int loopStart, int loopEnd, bool keepView,
               bool keepSelection);
  // The width of the drawn wave area.
  void SetWidth(int width) { m_width = width; }
  int Width() const { return m_width; }

  // Marker setters: no change is reported; a linked pair moves together.
  void SetWaveStart(int sample);
  void SetWaveEnd(int sample);
  void SetLoopStart(int sample);
  void SetLoopEnd(int sample);
  void LinkLoopStart(bool link);
  void LinkLoopEnd(bool link);

  bool HasWave() const { return m_frameCount > 0; }
  int FrameCount() const { return m_frameCount; }
  int Channels() const { return m_channels; }
  int BitsPerSample() const { return m_bitsPerSample; }
  int WaveStart() const { return m_waveStart; }
  int WaveEnd() const { return m_waveEnd; }
  int LoopStart() const { return m_loopStart; }
  int LoopEnd() const { return m_loopEnd; }
  bool LinkedStart() const { return m_linkStart; }
  bool LinkedEnd() const { return m_linkEnd; }
  // A selection covers the frames from its start up to, not including, its end.
  int SelectionStart() const { return m_selectionStart; }
  int SelectionEnd() const { return m_selectionEnd; }
  bool HasSelection() const { return m_selectionStart != -1 && m_selectionEnd != -1; }

  // Frames in view and the scroll bar over them (range FrameCount, thumb
  // ThumbSize, position FirstVisible).
  int FirstVisible() const { return m_firstVisible; }
  double VisibleCount() const { return m_visibleCount; }
  int ThumbSize() const { return static_cast<int>(m_visibleCount); }
  void ScrollTo(int firstVisible);
  void ZoomIn();
  void ZoomOut();
  // "+" keeps a frame at most 25 pixels wide; "-" is there while part of the
  // wave is out of view.
  bool CanZoomIn(int clientWidth) const { return m_visibleCount > clientWidth / 25; }
  bool CanZoomOut() const { return m_visibleCount != m_frameCount; }

  int LastVisibleFrame() const;
  double PixelsPerFrame() const;
  double FrameToX(int frame) const;
  int XToSample(int x) const;
  bool IsInView(int frame) const;
  // Every DrawStep-th frame is drawn.
  int DrawStep() const;
  // Where the markers are drawn; -1 while out of view or unset.
  int LoopStartX() const;
  int LoopEndX() const;
  // The selection's drawn edges: 0 before the view, Width() after it.
  int SelectionStartX() const;
  int SelectionEndX() const;

  // The sample level of a frame's channel, 0 to MaxLevel().
  int Level(int frame, int channel) const;
  int MaxLevel() const { return m_bitsPerSample == 8 ? 255 : 65535; }

  // Whether x is within a pixel of the loop markers or a selection end.
  bool IsNearMarker(int x) const;
  // Left button down at x: grabs the first marker near x (loop start, loop
  // end, selection start, selection end) or starts a new selection there.
  void Press(int x);
  Changes DragTo(int x);
  Changes Release(int x);
  // The capture was lost: the drag ends where it stands.
  void CancelDrag() { m_dragMode = kNoDrag; }
  // Double click: frames 0 to FrameCount().
  Changes SelectAll();
  // Moves a marker as the user did (marker menu, end of a loop drag).
  Changes SendMarkerEvent(int marker, int sample);
  WaveMarkerMenu MarkerMenuAt(int sample) const;

  DragMode Dragging() const { return m_dragMode; }
  // The frame the tooltip shows during a drag.
  int TooltipSample() const { return m_tooltipSample; }

 private:
  static bool IsNear(int x, int markerX) {
    return markerX != -1 && x >= markerX - 1 && x <= markerX + 1;
  }
  int LimitSelectionEnd(int sample) const;
  void FitView();

  const unsigned char* m_samples = nullptr;
  int m_byteLength = -1;
  int m_frameCount = -1;
  bool m_signedData = false;
  int m_bitsPerSample = 16;
  int m_channels = 1;
  int m_width = 0;
  int m_firstVisible = 0;
  double m_visibleCount = -1.0;
  int m_waveStart = -1;
  int m_waveEnd = -1;
  int m_loopStart = -1;
  int m_loopEnd = -1;
  int m_selectionStart = -1;
  int m_selectionEnd = -1;
  bool m_linkStart = false;
  bool m_linkEnd = false;
  DragMode m_dragMode = kNoDrag;
  int m_tooltipSample = 0;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_WAVEVIEWMODEL_H
