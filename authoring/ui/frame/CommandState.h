// What the main frame knows of the selection, and which Edit commands that
// selection enables. Plain data and rules, no window.
#ifndef MELVANE_UI_FRAME_COMMANDSTATE_H
#define MELVANE_UI_FRAME_COMMANDSTATE_H

#include <kxcore/kxMessage.h>

#include <optional>

// The last selection announced: its view-message code (4103-4109) and indexes.
struct FrameSelection {
  int code = 4103;
  int collection = -1;
  int instrument = -1;
  int region = -1;
  int wave = -1;
};

// The selection a view message announces, or nothing for other messages.
std::optional<FrameSelection> SelectionFromMessage(const kxMessage& message);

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
std::optional<EditCommandEnabling> EditCommandsFor(const FrameSelection& selection,
                                                   const SelectionFacts& facts);

#endif  // MELVANE_UI_FRAME_COMMANDSTATE_H
