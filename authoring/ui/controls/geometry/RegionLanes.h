// The regions of the region map and their lanes: each region is a key range
// stacked in the lowest lane where it overlaps no other, kept in a
// kxSingleIDList under the identifier it got when added. Also the scroll
// state over the lanes: three lanes show at a time, firstLane at the bottom.
// No window needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_REGIONLANES_H
#define MELVANE_UI_CONTROLS_GEOMETRY_REGIONLANES_H

#include <kxcore/kxSingleIDList.h>
#include <wx/string.h>

struct RegionItem {
  wxString label;
  int keyLow;
  int keyHigh;
  void* data;  // the caller's, not owned
  int lane;    // 0 is the bottom lane
};

class RegionLanes {
 public:
  static constexpr int kVisibleLanes = 3;

  RegionLanes() = default;
  RegionLanes(const RegionLanes&) = delete;
  RegionLanes& operator=(const RegionLanes&) = delete;
  ~RegionLanes();

  // Places a new region and gives its identifier.
  int Add(int keyLow, int keyHigh, const wxString& label, void* data);
  // Deletes every region; identifiers start again at 0, the lanes at 2.
  void RemoveAll();
  // Gives the region a new range and places it again, last in list order;
  // regions above its old lane that overlapped it may drop into a freed lane.
  // false when no region has that identifier.
  bool Move(int id, int keyLow, int keyHigh);

  // Null when no region has that identifier.
  RegionItem* Find(int id) const;
  int Count() const { return m_items.CountItems(); }
  // By list position, 0 to Count() - 1.
  RegionItem* ItemAt(int index) const;
  int IdAt(int index) const;
  // The identifier of the first region carrying `data`; -1 for none or null.
  int IdOf(const void* data) const;

  int MaxLane() const { return m_maxLane; }
  int FirstLane() const { return m_firstLane; }

  // The scroll bar over the lanes: positions 0 (top: the highest lanes) to
  // ScrollPositions() - 1 (bottom: lanes 0 to 2); no positions while every
  // lane is in view.
  int ScrollPositions() const { return m_maxLane > 2 ? m_maxLane - 1 : 0; }
  int ScrollPosition() const { return m_maxLane - 2 - m_firstLane; }
  // Shows the lanes of a scroll position (limited to the positions).
  void ScrollTo(int position);

 private:
  static bool Overlap(const RegionItem& a, int keyLow, int keyHigh);
  // Puts the item, which is not listed, in the lowest free lane.
  void Place(RegionItem* item);
  // Re-places the regions above a leaving region's lane that overlapped it.
  void Compact(const RegionItem& leaving);
  void UpdateMaxLane();
  void FitFirstLane();

  kxSingleIDList m_items{20};  // RegionItem*, owned
  int m_maxLane = 2;
  int m_firstLane = 0;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_REGIONLANES_H
