/*
 * Builds and reads the messages views exchange, and keeps a table that describes their codes.
 * Values travel as repeated int32 fields under one name, so a value's meaning depends only on its
 * position: MakeViewMessage fixes the order and ViewMessageIndex reads by the same position.
 */
#include "hub/ViewMessages.h"

#include <kxcore/kxStatus.h>

// Rows are found by their code, not by their place. The codes from VM_UNSENT_FIRST to
// VM_UNSENT_LAST have no row, so FindViewMessage returns null for them.
const ViewMessageInfo kViewMessages[] = {
    {VM_VIEW_SWITCHED, "VM_VIEW_SWITCHED", 0},
    {VM_SYNTH_LOAD, "VM_SYNTH_LOAD", 1},
    {VM_SYNTH_UNLOAD, "VM_SYNTH_UNLOAD", 0},
    {VM_SYNTH_SELECTED, "VM_SYNTH_SELECTED", 0},
    {VM_DOC_OPENED, "VM_DOC_OPENED", 0},
    {VM_DOC_CLOSED, "VM_DOC_CLOSED", 0},
    {VM_DOC_RELOADED, "VM_DOC_RELOADED", 0},
    {VM_DOC_TYPE_CHANGED, "VM_DOC_TYPE_CHANGED", 0},
    {VM_SELECT_NONE, "VM_SELECT_NONE", 0},
    {VM_SELECT_COLLECTION, "VM_SELECT_COLLECTION", 5},
    {VM_SELECT_INSTRUMENT, "VM_SELECT_INSTRUMENT", 5},
    {VM_SELECT_REGION, "VM_SELECT_REGION", -1},
    {VM_SELECT_ARTICULATION, "VM_SELECT_ARTICULATION", 5},
    {VM_SELECT_WAVE_SETTING, "VM_SELECT_WAVE_SETTING", 4},
    {VM_SELECT_WAVE, "VM_SELECT_WAVE", -1},
    {VM_REGION_INSERTED, "VM_REGION_INSERTED", 0},
    {VM_REGION_REMOVED, "VM_REGION_REMOVED", -1},
    {VM_ARTICULATION_INSERTED, "VM_ARTICULATION_INSERTED", 0},
    {VM_ARTICULATION_REMOVED, "VM_ARTICULATION_REMOVED", 0},
    {VM_WAVE_SETTING_INSERTED, "VM_WAVE_SETTING_INSERTED", 0},
    {VM_WAVE_SETTING_REMOVED, "VM_WAVE_SETTING_REMOVED", 0},
    {VM_LISTS_CHANGED, "VM_LISTS_CHANGED", 0},
    {VM_ITEM_REMOVED, "VM_ITEM_REMOVED", 0},
    {VM_COLLECTION_CHANGED, "VM_COLLECTION_CHANGED", -1},
    {VM_INSTRUMENT_CHANGED, "VM_INSTRUMENT_CHANGED", 2},
    {VM_REGION_CHANGED, "VM_REGION_CHANGED", 3},
    {VM_REGION_WAVE_CHANGED, "VM_REGION_WAVE_CHANGED", 3},
    {VM_ARTICULATION_RESET, "VM_ARTICULATION_RESET", 0},
    {VM_WAVE_CHANGED, "VM_WAVE_CHANGED", -1},
    {VM_EDIT_STATE_CHANGED, "VM_EDIT_STATE_CHANGED", 0},
    {VM_PREFERENCES_CHANGED, "VM_PREFERENCES_CHANGED", 0},
    {VM_TESK_DISPLAY_CHANGED, "VM_TESK_DISPLAY_CHANGED", 0},
};
// Counted here, where the array's size is known; the header declares it without a bound, so sizeof
// cannot be used on it elsewhere.
const int kViewMessageCount = sizeof(kViewMessages) / sizeof(kViewMessages[0]);

const char* const ViewMessageFieldNames[8] = {"IDENTIFIER", "INDEX",  "PTR",       "TIME",
                                              "VALUE",      "NUMBER", "PARAMETER", "UPDATE"};

const ViewMessageInfo* FindViewMessage(uint32 what) {
  for (const ViewMessageInfo& row : kViewMessages) {
    if (row.code == what) return &row;
  }
  return nullptr;
}

kxMessage MakeViewMessage(uint32 what, std::initializer_list<int32> indexes) {
  kxMessage message(what);
  // Adding under the same name appends: {2, 0, 5} is read back as 2 at position 0, 0 at position 1
  // and 5 at position 2.
  for (int32 index : indexes) message.AddInt32(kViewIndexField, index);
  return message;
}

int32 ViewMessageIndex(const kxMessage& message, uint32 position, int32 missing) {
  int32 value = missing;
  // A position past the last value lands here, so asking for position 3 of three values returns
  // `missing`.
  if (message.FindInt32(kViewIndexField, position, &value) != KX_OK) return missing;
  return value;
}

uint32 ViewMessageIndexCount(const kxMessage& message) {
  return message.GetNumValuesInName(kViewIndexField, KX_INT32_TYPE_CODE);
}
