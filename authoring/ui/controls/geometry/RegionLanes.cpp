/*
 * Stacks key ranges into lanes first-fit and keeps the visible lanes within the lanes in use.
 * Place compares an item with the listed ones, so an item stays off the list while its lane is
 * chosen; Add, Move and Compact follow that order. FitFirstLane needs the highest lane, so it runs
 * after that has been brought up to date.
 */
#include "controls/geometry/RegionLanes.h"

#include <algorithm>

RegionLanes::~RegionLanes() { RemoveAll(); }

// Both ends count: 40-50 overlaps 50-60 but not 51-60.
bool RegionLanes::Overlap(const RegionItem& a, int keyLow, int keyHigh) {
  return a.keyLow <= keyHigh && keyLow <= a.keyHigh;
}

int RegionLanes::Add(int keyLow, int keyHigh, const wxString& label, void* data) {
  auto* item = new RegionItem{label, keyLow, keyHigh, data, 0};
  Place(item);
  const int id = m_items.AddItem(item);
  if (id < 0) delete item;
  FitFirstLane();
  return id < 0 ? -1 : id;
}

void RegionLanes::RemoveAll() {
  for (int i = 0; i < Count(); ++i) delete ItemAt(i);
  m_items.MakeEmpty();
  m_maxLane = 2;
  m_firstLane = 0;
}

bool RegionLanes::Move(int id, int keyLow, int keyHigh) {
  auto* item = static_cast<RegionItem*>(m_items.RemoveID(id));
  if (item == nullptr) return false;
  // Compact reads the old range and lane, so it must run before the new range is stored.
  Compact(*item);
  item->keyLow = keyLow;
  item->keyHigh = keyHigh;
  Place(item);
  m_items.AddID(id, item);
  UpdateMaxLane();
  FitFirstLane();
  return true;
}

RegionItem* RegionLanes::Find(int id) const {
  return id < 0 ? nullptr : static_cast<RegionItem*>(m_items.GetItem(id));
}

RegionItem* RegionLanes::ItemAt(int index) const {
  return static_cast<RegionItem*>(m_items.ItemAt(index));
}

int RegionLanes::IdAt(int index) const { return m_items.GetID(ItemAt(index)); }

int RegionLanes::IdOf(const void* data) const {
  if (data == nullptr) return -1;
  for (int i = 0; i < Count(); ++i) {
    if (ItemAt(i)->data == data) return IdAt(i);
  }
  return -1;
}

void RegionLanes::Place(RegionItem* item) {
  // The search ends because a lane that no listed item uses is free.
  for (int lane = 0;; ++lane) {
    bool free = true;
    for (int i = 0; i < Count() && free; ++i) {
      const RegionItem& other = *ItemAt(i);
      free = other.lane != lane || !Overlap(other, item->keyLow, item->keyHigh);
    }
    if (free) {
      item->lane = lane;
      m_maxLane = std::max(m_maxLane, lane);
      return;
    }
  }
}

void RegionLanes::Compact(const RegionItem& leaving) {
  for (int i = 0; i < Count(); ++i) {
    RegionItem* item = ItemAt(i);
    if (item->lane <= leaving.lane || !Overlap(*item, leaving.keyLow, leaving.keyHigh)) continue;
    // Left on the list, the item would overlap itself and its own lane would never count as free.
    const int id = IdAt(i);
    m_items.RemoveIndex(i);
    Place(item);
    m_items.AddID(id, i, item);
  }
  UpdateMaxLane();
}

void RegionLanes::UpdateMaxLane() {
  int highest = 0;
  for (int i = 0; i < Count(); ++i) highest = std::max(highest, ItemAt(i)->lane);
  // At least 2, so that m_maxLane - 2 is a valid upper bound for the first lane.
  m_maxLane = highest < 3 ? 2 : highest;
}

void RegionLanes::ScrollTo(int position) {
  if (ScrollPositions() == 0) return;
  // With highest lane 5, position 0 shows lanes 3 to 5 and position 3 shows lanes 0 to 2.
  m_firstLane = m_maxLane - 2 - std::clamp(position, 0, ScrollPositions() - 1);
}

void RegionLanes::FitFirstLane() { m_firstLane = std::clamp(m_firstLane, 0, m_maxLane - 2); }
