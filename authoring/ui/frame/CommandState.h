// What the main frame knows of the selection, and which Edit commands that
// selection enables. Plain data and rules, no window.
#ifndef MELVANE_UI_FRAME_COMMANDSTATE_H
#define MELVANE_UI_FRAME_COMMANDSTATE_H

#include <optional>

#include "hub/ViewSelection.h"

// What the document says of the selected instrument and region.
struct SelectionFacts {
  bool instrumentExists = false;
  bool instrumentHasArticulation = false;
  bool regionExists = false;
  bool regionHasArticulation = false;
  bool regionHasWaveSetting = false;
};

struct EditCommandEnabling {
  bool insertInstrument;
  bool insertRegion;
  bool insertArticulation;
  bool insertWaveSetting;
  bool insertWave;
  bool remove;
  bool effect;
};

// The enabling of commands 5 to 10 and of the Effect submenu for a
// selection; nothing for a code that leaves them as they are.
std::optional<EditCommandEnabling> EditCommandsFor(const ViewSelection& selection,
                                                   const SelectionFacts& facts);

#endif  // MELVANE_UI_FRAME_COMMANDSTATE_H
