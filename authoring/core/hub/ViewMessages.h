// The view messages: what one view tells the others through the hub. Each is
// a kxMessage whose `what` is one of the codes below and whose int32 fields,
// all named "INDEX", carry indexes read back by position.
#ifndef MELVANE_CORE_HUB_VIEWMESSAGES_H
#define MELVANE_CORE_HUB_VIEWMESSAGES_H

#include <kxcore/kxMessage.h>

#include <initializer_list>

enum ViewMessageCode : uint32 {
  VM_VIEW_SWITCHED = 0,
  VM_SYNTH_LOAD = 4096,
  VM_SYNTH_UNLOAD = 4097,
  VM_SYNTH_SELECTED = 4098,
  VM_DOC_OPENED = 4099,
  VM_DOC_CLOSED = 4100,
  VM_DOC_RELOADED = 4101,
  VM_DOC_TYPE_CHANGED = 4102,
  VM_SELECT_NONE = 4103,
  VM_SELECT_COLLECTION = 4104,
  VM_SELECT_INSTRUMENT = 4105,
  VM_SELECT_REGION = 4106,
  VM_SELECT_ARTICULATION = 4107,
  VM_SELECT_WAVE_SETTING = 4108,
  VM_SELECT_WAVE = 4109,
  // Never sent; the main frame refreshes its command state on them.
  VM_UNSENT_FIRST = 4110,
  VM_UNSENT_LAST = 4113,
  VM_REGION_INSERTED = 4114,
  VM_REGION_REMOVED = 4115,
  VM_ARTICULATION_INSERTED = 4116,
  VM_ARTICULATION_REMOVED = 4117,
  VM_WAVE_SETTING_INSERTED = 4118,
  VM_WAVE_SETTING_REMOVED = 4119,
  VM_LISTS_CHANGED = 4120,
  VM_ITEM_REMOVED = 4121,
  VM_COLLECTION_CHANGED = 4122,
  VM_INSTRUMENT_CHANGED = 4123,
  VM_REGION_CHANGED = 4124,
  VM_REGION_WAVE_CHANGED = 4125,
  VM_ARTICULATION_RESET = 4126,
  VM_WAVE_CHANGED = 4127,
  VM_EDIT_STATE_CHANGED = 4128,
  VM_PREFERENCES_CHANGED = 4129,
  VM_TESK_DISPLAY_CHANGED = 4130,
};

// One row per code: its name and how many INDEX fields its senders fill
// (-1: as many as the sender chooses).
struct ViewMessageInfo {
  ViewMessageCode code;
  const char* name;
  int indexCount;
};

extern const ViewMessageInfo kViewMessages[];
extern const int kViewMessageCount;

// The row of a code, or null for a code no one sends.
const ViewMessageInfo* FindViewMessage(uint32 what);

// The field names view messages may carry; only "INDEX" is used.
extern const char* const ViewMessageFieldNames[8];
inline constexpr const char* kViewIndexField = "INDEX";

// A view message with the given INDEX values, in order.
kxMessage MakeViewMessage(uint32 what, std::initializer_list<int32> indexes = {});

// INDEX field `position` of a view message, or `missing` when it has none.
int32 ViewMessageIndex(const kxMessage& message, uint32 position, int32 missing = -1);
uint32 ViewMessageIndexCount(const kxMessage& message);

#endif  // MELVANE_CORE_HUB_VIEWMESSAGES_H
