/*
 * Each span starts left of the keys by the control's own border or margin, keeping both key areas
 * aligned.
 */
#include "controls/geometry/KeyStrip.h"

#include "controls/geometry/KeyboardLayout.h"

ControlSpan KeyboardSpan(const KeySpan& keys) {
  return {keys.left - KeyboardLayout::kBorder, keys.width + 2 * KeyboardLayout::kBorder};
}

ControlSpan RegionMapSpan(const KeySpan& keys, int margin, int scrollBarWidth) {
  return {keys.left - margin, margin + keys.width + scrollBarWidth};
}
