// The region map without a window: the regions in their lanes, where each
// bar lies for the map's size, the key under a point, the selection, and
// the edge drag that changes a region's key range. x is measured from the
// lane area's left edge (after the lane-number margin), y from the map's top.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_REGIONMAPMODEL_H
#define MELVANE_UI_CONTROLS_GEOMETRY_REGIONMAPMODEL_H

#include <optional>

#include "controls/geometry/RegionLanes.h"

// action 0 a region was clicked, 1 its key range was dragged.
struct RegionChange {
  int action;
  int regionId;
  int keyLow;
  int keyHigh;

  bool operator==(const RegionChange&) const = default;
};

struct RegionBar {
  int left;
  int right;
  int top;  // from the top of the lowest visible lane's row, before scrolling
  int height;
};

class RegionMapModel {
 public:
  enum Edge { kLeftEdge, kRightEdge };
  enum DragEdge { kNoEdge = 0, kLowEdge = 1, kHighEdge = 2 };

  // The lane area's size: the map's client size less the margin and the
  // scroll bar.
  void SetAreaSize(int width, int height);
  int AreaWidth() const { return m_areaWidth; }
  int Height() const { return m_height; }
  double KeyWidth() const { return m_keyWidth; }
  int LaneHeight() const { return m_height / RegionLanes::kVisibleLanes; }

  RegionLanes& Lanes() { return m_lanes; }
  const RegionLanes& Lanes() const { return m_lanes; }

  // Left or right end of a bar over `key`: white keys leave room for their
  // black neighbours, a black key's bar is 5 pixels wide.
  int KeyToX(int key, Edge edge) const;
  // The key under a point: black keys in the top three fifths. Not limited
  // to 127.
  int XToKey(int x, int y) const;
  // The lane a point lies in, counting the lanes scrolled away.
  int LaneAt(int y) const;
  // A region's bar, cut at the lane area's right end; top in unscrolled rows
  // (row of lane L at (2 - L) * laneHeight).
  RegionBar BarOf(const RegionItem& item) const;

  // The identifier of the first region in list order on the point's lane
  // whose bar holds x; -1 for none.
  int RegionAt(int x, int y) const;
  // Whether x lies within 2 pixels inside an edge of a bar on its lane.
  bool IsOnEdge(int x, int y) const;

  // -1 (or an identifier the map does not hold) selects none.
  void Select(int id) { m_selected = m_lanes.Find(id) != nullptr ? id : -1; }
  int Selected() const { return m_lanes.Find(m_selected) != nullptr ? m_selected : -1; }

  // Left button down: the region clicked, if any (action 0).
  std::optional<RegionChange> Click(int x, int y) const;
  // Then: the edge drag of the region at the point starts when x is within
  // 2 pixels inside one of its edges.
  void StartDrag(int x, int y);
  // Pointer moved with the button down: moves the dragged edge.
  std::optional<RegionChange> DragTo(int x);
  // Left button up, or the capture lost: the dragged region is placed once
  // more and the drag ends.
  void Release();
  // The regions went away: the drag ends without touching them.
  void CancelDrag();

  DragEdge DraggedEdge() const { return m_dragEdge; }
  int DraggedRegion() const { return m_dragged; }

 private:
  RegionLanes m_lanes;
  int m_areaWidth = 0;
  int m_height = 0;
  double m_keyWidth = 0.0;
  int m_selected = -1;
  DragEdge m_dragEdge = kNoEdge;
  int m_dragOffset = 0;
  int m_dragged = -1;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_REGIONMAPMODEL_H
