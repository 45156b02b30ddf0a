/*
 * Converts between keys, lanes and pixels and runs the edge drag on top of that. SetAreaSize must
 * come first, as it sets the key width that KeyToX and XToKey work with; BarOf builds on KeyToX,
 * and the hit tests compare points with its bars. StartDrag stores the region and edge, DragTo
 * changes the range through the lanes' Move, and Release or CancelDrag clears that state.
 */
#include "controls/geometry/RegionMapModel.h"

#include <algorithm>

#include "controls/geometry/PianoKeys.h"

namespace {

// By pitch class: 0 white with a black key on its right only, 1 black,
// 2 white between two black keys, 3 white with a black key on its left only.
constexpr int kKeyKind[12] = {0, 1, 2, 1, 3, 0, 1, 2, 1, 2, 1, 3};
constexpr int kEdgeGrip = 2;

}  // namespace

void RegionMapModel::SetAreaSize(int width, int height) {
  m_areaWidth = width;
  m_height = height;
  m_keyWidth = width / static_cast<double>(kWhiteKeyCount);
}

// At 10 pixels a white key, key 60 (white 35) spans 350 to 358, black key 61 spans 358 to 363
// around the boundary at 360, and key 62 spans 362 to 368.
int RegionMapModel::KeyToX(int key, Edge edge) const {
  const int white = WhiteKeyIndex(key);
  const int kind = kKeyKind[key % 12];
  const int left = static_cast<int>(white * m_keyWidth);
  const int right = static_cast<int>((white + 1) * m_keyWidth);
  if (edge == kLeftEdge) return kind == 1 ? left - 2 : kind == 0 ? left : left + 2;
  switch (kind) {
    case 1:
      return left + 3;
    case 3:
      return right;
    default:
      return right - 2;
  }
}

int RegionMapModel::XToKey(int x, int y) const {
  return FindKey(x, m_keyWidth, y <= m_height * 3 / 5).note;
}

int RegionMapModel::LaneAt(int y) const {
  const int laneHeight = LaneHeight();
  // Counted from the bottom: with height 90 and first lane 0, y 75 gives 15 / 30, lane 0. A height
  // below 3 gives -1, which matches no region.
  return laneHeight > 0 ? (m_height - y) / laneHeight + m_lanes.FirstLane() : -1;
}

RegionBar RegionMapModel::BarOf(const RegionItem& item) const {
  const int left = KeyToX(item.keyLow, kLeftEdge);
  const int right = std::min(KeyToX(item.keyHigh, kRightEdge), m_areaWidth);
  return {left, right, (2 - item.lane) * LaneHeight(), LaneHeight()};
}

int RegionMapModel::RegionAt(int x, int y) const {
  const int lane = LaneAt(y);
  for (int i = 0; i < m_lanes.Count(); ++i) {
    const RegionItem& item = *m_lanes.ItemAt(i);
    const RegionBar bar = BarOf(item);
    if (item.lane == lane && bar.left <= x && x <= bar.right) return m_lanes.IdAt(i);
  }
  return -1;
}

bool RegionMapModel::IsOnEdge(int x, int y) const {
  const int lane = LaneAt(y);
  for (int i = 0; i < m_lanes.Count(); ++i) {
    const RegionItem& item = *m_lanes.ItemAt(i);
    if (item.lane != lane) continue;
    const RegionBar bar = BarOf(item);
    if ((x >= bar.left && x - bar.left <= kEdgeGrip) ||
        (x <= bar.right && bar.right - x <= kEdgeGrip)) {
      return true;
    }
  }
  return false;
}

std::optional<RegionChange> RegionMapModel::Click(int x, int y) const {
  const int id = RegionAt(x, y);
  const RegionItem* item = m_lanes.Find(id);
  if (item == nullptr) return std::nullopt;
  return RegionChange{0, id, item->keyLow, item->keyHigh};
}

void RegionMapModel::StartDrag(int x, int y) {
  const int id = RegionAt(x, y);
  const RegionItem* item = m_lanes.Find(id);
  if (item == nullptr) return;
  const RegionBar bar = BarOf(*item);
  // The low edge is tested first, so it wins in a bar so narrow that both grips cover x.
  if (x - bar.left <= kEdgeGrip) {
    m_dragEdge = kLowEdge;
    m_dragOffset = bar.left - x;
    m_dragged = id;
  } else if (bar.right - x <= kEdgeGrip) {
    m_dragEdge = kHighEdge;
    m_dragOffset = bar.right - x;
    m_dragged = id;
  }
}

std::optional<RegionChange> RegionMapModel::DragTo(int x) {
  const RegionItem* item = m_lanes.Find(m_dragged);
  if (item == nullptr || m_dragEdge == kNoEdge) return std::nullopt;
  // y 0 lies in the black key zone, so the edge can land on black keys whatever the pointer's
  // height.
  const int key = XToKey(x - m_dragOffset, 0);
  int low = item->keyLow;
  int high = item->keyHigh;
  if (m_dragEdge == kLowEdge) {
    // The edge stops at the other end: in range 40-50, dragging the low edge to key 55 gives
    // 50-50.
    low = std::clamp(std::min(key, high), 0, kHighestNote);
  } else {
    // The clamp also catches the 128 or 129 that XToKey can give at the right end.
    high = std::clamp(std::max(key, low), 0, kHighestNote);
  }
  // Neighbours restack during the drag, since every move places the region again.
  m_lanes.Move(m_dragged, low, high);
  return RegionChange{1, m_dragged, low, high};
}

void RegionMapModel::Release() {
  // Find gives null for -1, so a release without a drag only resets the state.
  if (const RegionItem* item = m_lanes.Find(m_dragged)) {
    m_lanes.Move(m_dragged, item->keyLow, item->keyHigh);
  }
  CancelDrag();
}

void RegionMapModel::CancelDrag() {
  m_dragged = -1;
  m_dragEdge = kNoEdge;
}
