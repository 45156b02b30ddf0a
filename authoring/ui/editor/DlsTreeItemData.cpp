/*
 * Turns a tree node's kind and indexes into the selection that announces it; a kind without a code
 * gives VM_SELECT_NONE, and a wave setting reports wave 0, leaving receivers to find its wave
 * through the region.
 */
#include "editor/DlsTreeItemData.h"

#include "hub/ViewMessages.h"

int DlsTreeItemData::SelectionCode() const {
  switch (kind) {
    case DLS_COLLECTION:
      return VM_SELECT_COLLECTION;
    case DLS_INSTRUMENT:
      return VM_SELECT_INSTRUMENT;
    case DLS_REGION:
      return VM_SELECT_REGION;
    case DLS_WAVE_SETTING:
      return VM_SELECT_WAVE_SETTING;
    case DLS_ARTICULATION:
      return VM_SELECT_ARTICULATION;
    case DLS_WAVE:
      return VM_SELECT_WAVE;
  }
  return VM_SELECT_NONE;
}

ViewSelection DlsTreeItemData::Selection() const {
  const int shownWave = kind == DLS_WAVE_SETTING ? 0 : wave;
  return {SelectionCode(), collection, instrument, region, shownWave, articulation};
}
