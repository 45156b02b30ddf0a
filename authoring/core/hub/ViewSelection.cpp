/*
 * Translates between a ViewSelection and its message through one table of layouts. Both directions
 * look up the row for the code and walk the same list of member pointers, so a field's position is
 * stated once for writing and reading. A code outside the table yields a message without fields
 * one way and no selection the other.
 */
#include "hub/ViewSelection.h"

#include <algorithm>
#include <array>

namespace {

using Field = int ViewSelection::*;

// Where a code keeps its fields: `fields` in message order, of which the
// first `written` are sent and the first `read` are read back. A wave
// setting's message carries the wave last, which no receiver takes from it.
struct SelectionLayout {
  ViewMessageCode code;
  int written;
  int read;
  // Entries a row leaves out are null member pointers, so `written` and `read` must not exceed the
  // number of fields listed.
  std::array<Field, 5> fields;
};

constexpr std::array<Field, 5> kFiveFields = {&ViewSelection::collection,
                                              &ViewSelection::instrument, &ViewSelection::region,
                                              &ViewSelection::articulation, &ViewSelection::wave};

// One row per selection code, from VM_SELECT_NONE on.
constexpr SelectionLayout kLayouts[] = {
    {VM_SELECT_NONE, 0, 0, {}},
    {VM_SELECT_COLLECTION, 5, 5, kFiveFields},
    {VM_SELECT_INSTRUMENT, 5, 5, kFiveFields},
    {VM_SELECT_REGION, 5, 5, kFiveFields},
    {VM_SELECT_ARTICULATION, 5, 5, kFiveFields},
    {VM_SELECT_WAVE_SETTING,
     4,
     3,
     {&ViewSelection::collection, &ViewSelection::instrument, &ViewSelection::region,
      &ViewSelection::wave}},
    {VM_SELECT_WAVE,
     4,
     4,
     {&ViewSelection::collection, &ViewSelection::wave, &ViewSelection::instrument,
      &ViewSelection::region}},
};

// LayoutOf uses the code's distance from VM_SELECT_NONE as the row number, so a row out of order
// would silently give a code another's fields; this check stops the build instead.
constexpr bool RowsFollowTheCodes() {
  for (size_t row = 0; row < std::size(kLayouts); ++row) {
    if (kLayouts[row].code != VM_SELECT_NONE + row) return false;
  }
  return true;
}
static_assert(RowsFollowTheCodes(), "one layout per selection code, in code order");

const SelectionLayout* LayoutOf(uint32 code) {
  if (code < VM_SELECT_NONE || code - VM_SELECT_NONE >= std::size(kLayouts)) return nullptr;
  // For example, VM_SELECT_REGION is 4106 and VM_SELECT_NONE 4103, which gives row 3.
  return &kLayouts[code - VM_SELECT_NONE];
}

}  // namespace

kxMessage SelectionMessage(const ViewSelection& selection, int fieldCount) {
  const uint32 code = static_cast<uint32>(selection.code);
  kxMessage message(code);
  const SelectionLayout* layout = LayoutOf(code);
  if (layout == nullptr) return message;
  // A larger request is cut to what the layout writes: for a region, 2 sends collection and
  // instrument, while 9 sends the five fields.
  const int count = fieldCount < 0 ? layout->written : std::min(fieldCount, layout->written);
  for (int position = 0; position < count; ++position) {
    message.AddInt32(kViewIndexField, selection.*(layout->fields[static_cast<size_t>(position)]));
  }
  return message;
}

std::optional<ViewSelection> SelectionFromMessage(const kxMessage& message) {
  const SelectionLayout* layout = LayoutOf(message.what);
  if (layout == nullptr) return std::nullopt;
  ViewSelection selection;
  selection.code = static_cast<int>(message.what);
  // Fields not read keep their default of -1; for a wave setting, `wave` stays -1 although the
  // message may carry it.
  for (int position = 0; position < layout->read; ++position) {
    selection.*(layout->fields[static_cast<size_t>(position)]) =
        ViewMessageIndex(message, static_cast<uint32>(position));
  }
  return selection;
}
