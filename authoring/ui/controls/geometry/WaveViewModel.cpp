/*
 * Maps sample frames to pixels and turns mouse drags into marker and selection changes. SetWave
 * derives the frame count, -1 when there is nothing to show; the first visible frame and the
 * fractional visible count then set the scale in PixelsPerFrame, which the conversions share.
 * Press picks a drag mode from the marker near x, DragTo moves that marker, and Release ends the
 * mode and sends loop markers through SendMarkerEvent. Zooming and scrolling finish in FitView,
 * which keeps the view's start in range.
 */
#include "controls/geometry/WaveViewModel.h"

#include <algorithm>
#include <cstdint>

namespace {

int Truncate(double value) { return static_cast<int>(value); }

}  // namespace

void WaveViewModel::SetWave(const void* samples, int byteLength, int bitsPerSample, bool signedData,
                            int channels, int waveStart, int waveEnd, int loopStart, int loopEnd,
                            bool keepView, bool keepSelection) {
  const bool knownFormat =
      (bitsPerSample == 8 || bitsPerSample == 16) && (channels == 1 || channels == 2);
  m_samples = static_cast<const unsigned char*>(samples);
  m_byteLength = byteLength;
  m_bitsPerSample = bitsPerSample;
  m_signedData = signedData;
  m_channels = channels;
  m_waveStart = waveStart;
  m_waveEnd = waveEnd;
  m_loopStart = loopStart;
  m_loopEnd = loopEnd;
  // Size 0 marks an unknown format and is tested before the division below. A partial last frame
  // is dropped: 10 bytes of 16-bit stereo make 2 frames.
  const int frameBytes = knownFormat ? channels * (bitsPerSample / 8) : 0;
  m_frameCount =
      samples != nullptr && byteLength > 0 && frameBytes > 0 ? byteLength / frameBytes : -1;
  // Fewer bytes than one frame also count as no wave, so the frame count is never 0.
  if (m_frameCount == 0) m_frameCount = -1;

  // A kept view slides back when the new wave is shorter: 300 frames from 600 in a wave of 800 now
  // start at 500. It shrinks only when the whole wave is shorter than the view.
  if (keepView && m_visibleCount > 0 && m_frameCount > 0) {
    if (m_firstVisible + m_visibleCount > m_frameCount) {
      if (m_visibleCount > m_frameCount) {
        m_visibleCount = m_frameCount;
        m_firstVisible = 0;
      } else {
        m_firstVisible = Truncate(m_frameCount - m_visibleCount);
      }
    }
  } else {
    m_visibleCount = m_frameCount;
    m_firstVisible = 0;
  }
  FitView();

  // Without a wave the frame count is -1, which no start lies below, so the selection is dropped.
  if (!keepSelection || m_selectionStart >= m_frameCount) {
    m_selectionStart = m_selectionEnd = -1;
  } else if (m_selectionEnd > m_frameCount) {
    m_selectionEnd = m_frameCount;
  }
}

void WaveViewModel::SetWaveStart(int sample) {
  m_waveStart = sample;
  if (m_linkStart) m_loopStart = sample;
}

void WaveViewModel::SetWaveEnd(int sample) {
  m_waveEnd = sample;
  if (m_linkEnd) m_loopEnd = sample;
}

void WaveViewModel::SetLoopStart(int sample) {
  m_loopStart = sample;
  if (m_linkStart) m_waveStart = sample;
}

void WaveViewModel::SetLoopEnd(int sample) {
  m_loopEnd = sample;
  if (m_linkEnd) m_waveEnd = sample;
}

void WaveViewModel::LinkLoopStart(bool link) {
  m_linkStart = link;
  // The wave start jumps to the loop start, not the reverse; unlinking leaves both where they are.
  if (link) m_waveStart = m_loopStart;
}

void WaveViewModel::LinkLoopEnd(bool link) {
  m_linkEnd = link;
  if (link) m_waveEnd = m_loopEnd;
}

void WaveViewModel::FitView() {
  // The thumb is truncated, so 62.5 visible frames of 1000 allow a first frame up to 938.
  const int last = std::max(0, m_frameCount - ThumbSize());
  m_firstVisible = std::clamp(m_firstVisible, 0, last);
}

void WaveViewModel::ScrollTo(int firstVisible) {
  m_firstVisible = firstVisible;
  FitView();
}

void WaveViewModel::ZoomIn() {
  // The count is fractional so that zooming out restores it: 101, 50.5, then 101 again.
  m_visibleCount /= 2;
  FitView();
}

void WaveViewModel::ZoomOut() {
  // Capped at exactly the frame count, the value CanZoomOut compares with.
  m_visibleCount = std::min(m_visibleCount * 2, static_cast<double>(m_frameCount));
  FitView();
}

int WaveViewModel::LastVisibleFrame() const {
  const int last = Truncate(m_firstVisible + m_visibleCount - 1);
  // Less than one frame can be in view: first 10 with count 0.5 truncates to 9 and is raised to
  // 10. The inner max keeps the bounds in order when there is no wave.
  return std::clamp(last, m_firstVisible, std::max(m_firstVisible, m_frameCount - 1));
}

double WaveViewModel::PixelsPerFrame() const {
  // A single visible frame spans the whole width.
  const int frames = std::max(1, LastVisibleFrame() - m_firstVisible);
  // Two pixels stay free on each side. Width 104 showing frames 0 to 10 gives 10 pixels a frame,
  // with frame 0 at x 2 and frame 10 at x 102.
  return (m_width - 4) / static_cast<double>(frames);
}

double WaveViewModel::FrameToX(int frame) const {
  return (frame - m_firstVisible) * PixelsPerFrame() + 2;
}

int WaveViewModel::XToSample(int x) const {
  const double pixels = PixelsPerFrame();
  // A width of 4 or less gives no positive scale to divide by.
  if (pixels <= 0) return m_firstVisible;
  // Half a frame's width is added before dividing: at 10 pixels a frame from frame 0, x 34 gives
  // frame 3 and x 35 gives frame 4. The result has no upper limit here.
  const int sample = Truncate(m_firstVisible + Truncate(x + pixels / 2) / pixels);
  return std::max(sample, 0);
}

bool WaveViewModel::IsInView(int frame) const {
  return HasWave() && frame >= m_firstVisible && frame <= LastVisibleFrame();
}

// A span of 25000 frames gives step 3, which keeps the number of drawn frames near 10000 or below.
int WaveViewModel::DrawStep() const { return (LastVisibleFrame() - m_firstVisible) / 10000 + 1; }

int WaveViewModel::LoopStartX() const {
  return IsInView(m_loopStart) ? Truncate(FrameToX(m_loopStart)) : -1;
}

int WaveViewModel::LoopEndX() const {
  return IsInView(m_loopEnd) ? Truncate(FrameToX(m_loopEnd)) + 1 : -1;
}

int WaveViewModel::SelectionStartX() const {
  // An unset start of -1 also gives 0 here, so callers test HasSelection first.
  return m_selectionStart < m_firstVisible ? 0 : Truncate(FrameToX(m_selectionStart));
}

int WaveViewModel::SelectionEndX() const {
  return m_selectionEnd > LastVisibleFrame() ? m_width : Truncate(FrameToX(m_selectionEnd));
}

// Levels are shifted to start at 0: signed 8-bit -128 becomes 0 and 0 becomes 128. 16-bit samples
// are read low byte first and as signed, whatever m_signedData says. An index outside the data
// gives the middle level.
int WaveViewModel::Level(int frame, int channel) const {
  const int index = frame * m_channels + channel;
  if (m_bitsPerSample == 8) {
    if (index < 0 || index >= m_byteLength) return 128;
    const unsigned char byte = m_samples[index];
    return m_signedData ? static_cast<signed char>(byte) + 128 : byte;
  }
  if (index < 0 || 2 * index + 1 >= m_byteLength) return 32768;
  const auto value = static_cast<int16_t>(m_samples[2 * index] | (m_samples[2 * index + 1] << 8));
  return value + 32768;
}

bool WaveViewModel::IsNearMarker(int x) const {
  if (IsNear(x, LoopStartX()) || IsNear(x, LoopEndX())) return true;
  return HasSelection() && (IsNear(x, SelectionStartX()) || IsNear(x, SelectionEndX()));
}

int WaveViewModel::LimitSelectionEnd(int sample) const {
  // The frame count itself is allowed because the selection's end is exclusive.
  return std::clamp(sample, 0, std::max(m_frameCount, 0));
}

void WaveViewModel::Press(int x) {
  const int sample = XToSample(x);
  m_tooltipSample = sample;
  if (IsNear(x, LoopStartX())) {
    m_dragMode = kDragLoopStart;
  } else if (IsNear(x, LoopEndX())) {
    m_dragMode = kDragLoopEnd;
  } else if (HasSelection() && IsNear(x, SelectionStartX())) {
    m_dragMode = kDragSelectionStart;
  } else if (HasSelection() && IsNear(x, SelectionEndX())) {
    m_dragMode = kDragSelectionEnd;
  } else {
    m_dragMode = kDragSelectionEnd;
    // Both ends start at the press and DragTo finds the direction; if they still meet at Release,
    // the selection is cleared.
    m_selectionStart = m_selectionEnd = LimitSelectionEnd(sample);
  }
}

WaveViewModel::Changes WaveViewModel::DragTo(int x) {
  const int sample = XToSample(x);
  switch (m_dragMode) {
    case kDragLoopStart:
      // Loop start stays at least one frame before loop end. Loop drags return no changes while
      // moving; Release reports them.
      m_loopStart = std::clamp(sample, 0, std::max(0, m_loopEnd - 1));
      if (m_linkStart) m_waveStart = m_loopStart;
      m_tooltipSample = sample;
      return {};
    case kDragLoopEnd:
      m_loopEnd = std::clamp(sample, m_loopStart + 1, std::max(m_loopStart + 1, m_frameCount - 1));
      if (m_linkEnd) m_waveEnd = m_loopEnd;
      m_tooltipSample = sample;
      return {};
    case kDragSelectionStart:
      // The ends swap roles when the start is dragged past the end: 100-200 with the start moved
      // to 250 becomes 200-250, and the drag goes on with the end.
      if (sample > m_selectionEnd) {
        m_selectionStart = m_selectionEnd;
        m_selectionEnd = LimitSelectionEnd(sample);
        m_dragMode = kDragSelectionEnd;
        m_tooltipSample = m_selectionEnd;
        return {{kSelectionEnd, m_selectionEnd}};
      }
      m_selectionStart = std::max(sample, 0);
      m_tooltipSample = m_selectionStart;
      return {{kSelectionStart, m_selectionStart}};
    case kDragSelectionEnd:
      if (sample >= m_selectionStart) {
        m_selectionEnd = LimitSelectionEnd(sample);
        m_tooltipSample = m_selectionEnd;
        return {{kSelectionEnd, m_selectionEnd}};
      }
      // The mirrored case: 100-200 with the end moved to 50 becomes 50-100, and the drag goes on
      // with the start.
      m_selectionEnd = m_selectionStart;
      m_selectionStart = std::max(sample, 0);
      m_dragMode = kDragSelectionStart;
      m_tooltipSample = m_selectionStart;
      return {{kSelectionStart, m_selectionStart}};
    default:
      return {};
  }
}

WaveViewModel::Changes WaveViewModel::Release(int x) {
  const int sample = XToSample(x);
  const DragMode mode = m_dragMode;
  m_dragMode = kNoDrag;
  switch (mode) {
    case kDragLoopStart:
      return SendMarkerEvent(kLoopStart, std::min(sample, m_loopEnd - 1));
    case kDragLoopEnd:
      return SendMarkerEvent(kLoopEnd, std::max(sample, m_loopStart + 1));
    case kDragSelectionStart:
    case kDragSelectionEnd:
      if (m_selectionStart == m_selectionEnd) {
        m_selectionStart = m_selectionEnd = -1;
        return {{kSelectionStart, -1}, {kSelectionEnd, -1}};
      }
      m_selectionEnd = LimitSelectionEnd(m_selectionEnd);
      return {};
    default:
      return {};
  }
}

WaveViewModel::Changes WaveViewModel::SelectAll() {
  m_selectionStart = 0;
  m_selectionEnd = m_frameCount;
  return {{kSelectionStart, 0}, {kSelectionEnd, m_frameCount}};
}

WaveViewModel::Changes WaveViewModel::SendMarkerEvent(int marker, int sample) {
  Changes changes;
  switch (marker) {
    case kWaveStart:
      m_waveStart = sample;
      // The loop may not begin before the wave: moving wave start to 150 takes a loop start of 100
      // along, and the loop's change is listed first.
      if (m_loopStart < sample) {
        m_loopStart = sample;
        changes.push_back({kLoopStart, sample});
      }
      changes.push_back({kWaveStart, m_waveStart});
      break;
    case kWaveEnd:
      m_waveEnd = sample;
      m_loopEnd = std::min(m_loopEnd, m_frameCount - 1);
      if (sample < m_loopEnd) {
        m_loopEnd = sample;
        changes.push_back({kLoopEnd, sample});
      }
      changes.push_back({kWaveEnd, m_waveEnd});
      break;
    case kLoopStart:
      m_loopStart = sample;
      changes.push_back({kLoopStart, sample});
      if (m_linkStart) {
        m_waveStart = m_loopStart;
        changes.push_back({kWaveStart, m_waveStart});
      }
      break;
    case kLoopEnd:
      // Loop end is a frame that exists, so in 1000 frames it stops at 999, while a selection may
      // end at 1000.
      m_loopEnd = std::min(sample, m_frameCount - 1);
      changes.push_back({kLoopEnd, m_loopEnd});
      if (m_linkEnd) {
        m_waveEnd = m_loopEnd;
        changes.push_back({kWaveEnd, m_waveEnd});
      }
      break;
    case kSelectionStart:
      // For the selection markers the sample argument is not used: the stored end is brought into
      // range and reported.
      if (m_selectionStart < 0 && m_selectionStart != m_selectionEnd) m_selectionStart = 0;
      changes.push_back({kSelectionStart, m_selectionStart});
      break;
    case kSelectionEnd:
      if (m_selectionEnd > m_frameCount) m_selectionEnd = m_frameCount;
      changes.push_back({kSelectionEnd, m_selectionEnd});
      break;
    default:
      break;
  }
  return changes;
}

WaveMarkerMenu WaveViewModel::MarkerMenuAt(int s) const {
  WaveMarkerMenu menu{};
  menu.hasWaveStart = !m_linkStart;
  menu.hasWaveEnd = !m_linkEnd;
  menu.hasSeparator = !m_linkStart && !m_linkEnd;
  // With wave 0-1000 and loop 200-800, unlinked, frame 500 enables wave start, loop start and loop
  // end, and frame 900 enables both ends only. A linked pair skips the loop marker's test against
  // its wave marker, since that one moves along.
  menu.waveStartEnabled = s < m_waveEnd && s < m_loopEnd;
  menu.loopStartEnabled = !(s >= m_loopEnd || (s < m_waveStart && !m_linkStart));
  menu.waveEndEnabled = !(s <= m_waveStart || s <= m_loopEnd);
  menu.loopEndEnabled = !(s <= m_loopStart || (s > m_waveEnd && !m_linkEnd));
  return menu;
}
