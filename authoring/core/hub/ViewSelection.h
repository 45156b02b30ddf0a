// A selection as the views pass it round: the code of its selection message
// (VM_SELECT_NONE to VM_SELECT_WAVE) and the indexes it names, -1 for none.
// SelectionMessage writes it into the message and SelectionFromMessage reads
// it back; each code keeps its own fields at its own positions.
#ifndef MELVANE_CORE_HUB_VIEWSELECTION_H
#define MELVANE_CORE_HUB_VIEWSELECTION_H

#include <kxcore/kxMessage.h>

#include <optional>

#include "hub/ViewMessages.h"

// The first five fields in this order, so that {code, collection,
// instrument, region, wave} spells a selection.
struct ViewSelection {
  int code = VM_SELECT_NONE;
  int collection = -1;
  int instrument = -1;
  int region = -1;
  int wave = -1;
  int articulation = -1;
};

// The selection message: the code and the INDEX fields the code carries, in
// its order. `fieldCount` keeps only the first so many fields, for a sender
// that names fewer; -1 writes them all. A code that is no selection code
// gets no fields.
kxMessage SelectionMessage(const ViewSelection& selection, int fieldCount = -1);

// The selection a selection message announces, a missing field read as -1;
// nothing for a message of another code.
std::optional<ViewSelection> SelectionFromMessage(const kxMessage& message);

#endif  // MELVANE_CORE_HUB_VIEWSELECTION_H
