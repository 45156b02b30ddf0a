// What the views know of the selection, and which commands it enables:
// plain data and rules, no window. The main frame, the tree's context menu
// and the wave view's pop-up each fill a CommandContext from what they see
// and ask the same rules.
#ifndef MELVANE_UI_EDITOR_MODEL_COMMANDSTATE_H
#define MELVANE_UI_EDITOR_MODEL_COMMANDSTATE_H

#include <optional>

#include "document/DlsTree.h"
#include "hub/ViewSelection.h"

// What the document says of the selected instrument and region.
struct SelectionFacts {
  bool instrumentExists = false;
  bool instrumentHasArticulation = false;
  bool regionExists = false;
  bool regionHasArticulation = false;
  bool regionHasWaveSetting = false;
};

// The facts of the selection's instrument and region in the document's
// mirror (null: no collection).
SelectionFacts FactsOfSelection(const DlsTree* mirror, const ViewSelection& selection);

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

// Everything a command's enabling rule reads. Each view fills what it knows;
// the rules it asks read only that.
struct CommandContext {
  ViewSelection selection;
  SelectionFacts facts;
  bool open = false;  // a collection is open
  int type = DLS_BASIC;
  bool treeEmpty = true;
  bool onFolder = false;  // the selected node is a folder
  bool severalWaves = false;
  bool canCopy = false;
  bool canPaste = false;
  // The wave view has a selection; nothing when the view did not say.
  std::optional<bool> waveSelection;
  // Bits per sample of the wave the selection shows: 0 when it names no
  // wave that exists, -1 when the selection is not one of a wave.
  int waveBits = -1;
};

// Whether the selection's view-message code is `code`.
bool Selects(const CommandContext& context, int code);

// An enabling rule: on or off, or nothing to leave the command as it is.
using EnablingRule = std::optional<bool> (*)(const CommandContext&);

std::optional<bool> Always(const CommandContext&);
std::optional<bool> CollectionOpen(const CommandContext& context);
std::optional<bool> TreeNotEmpty(const CommandContext& context);
std::optional<bool> CollectionIsOptional(const CommandContext& context);
std::optional<bool> CollectionIsBasic(const CommandContext& context);
std::optional<bool> CanInsertInstrument(const CommandContext& context);
std::optional<bool> CanInsertRegion(const CommandContext& context);
std::optional<bool> CanInsertArticulation(const CommandContext& context);
std::optional<bool> CanInsertWaveSetting(const CommandContext& context);
std::optional<bool> CanInsertWave(const CommandContext& context);
std::optional<bool> CanRemoveSelected(const CommandContext& context);
std::optional<bool> CanApplyEffects(const CommandContext& context);
std::optional<bool> WaveSelected(const CommandContext& context);
std::optional<bool> SixteenBitWave(const CommandContext& context);
std::optional<bool> CanCopyItem(const CommandContext& context);
std::optional<bool> CanPasteItem(const CommandContext& context);
// The rules of the tree's node commands.
std::optional<bool> NotAFolder(const CommandContext& context);
std::optional<bool> OwnsArticulation(const CommandContext& context);
std::optional<bool> OwnsWaveSetting(const CommandContext& context);
std::optional<bool> CanRemoveWave(const CommandContext& context);
std::optional<bool> HasProperties(const CommandContext& context);

#endif  // MELVANE_UI_EDITOR_MODEL_COMMANDSTATE_H
