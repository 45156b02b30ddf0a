/*
 * Picks a whole scroll unit that brings an item into view, then limits it to the content's scroll
 * range.
 */
#include "controls/geometry/ScrollReach.h"

#include <algorithm>

namespace {

int UnitsCovering(int pixels, int unit) { return (pixels + unit - 1) / unit; }

}  // namespace

int FirstUnitToShow(const ScrollAxis& axis, int itemStart, int itemLength) {
  const int unit = std::max(axis.unit, 1);
  const int viewStart = axis.firstUnit * unit;
  int first = axis.firstUnit;
  if (itemStart < viewStart || itemLength > axis.viewLength) {
    first = itemStart / unit;
  } else if (itemStart + itemLength > viewStart + axis.viewLength) {
    // Rounded up so the item's end is not cut off: end 105, view 50 and unit 10 give 55 pixels,
    // unit 6.
    first = UnitsCovering(itemStart + itemLength - axis.viewLength, unit);
  }
  const int last = UnitsCovering(std::max(axis.contentLength - axis.viewLength, 0), unit);
  return std::clamp(first, 0, last);
}

int ContentLength(int viewLength, int minimumLength) { return std::max(viewLength, minimumLength); }
