#include "editor/model/CommandState.h"

#include <vector>

#include "hub/ViewMessages.h"

namespace {

template <typename T>
const T* At(const std::vector<T>& items, int index) {
  return index >= 0 && static_cast<size_t>(index) < items.size() ? &items[index] : nullptr;
}

}  // namespace

SelectionFacts FactsOfSelection(const DlsTree* mirror, const ViewSelection& selection) {
  SelectionFacts facts;
  const InstrumentNode* instrument =
      mirror != nullptr ? At(mirror->instruments, selection.instrument) : nullptr;
  if (instrument == nullptr) return facts;
  facts.instrumentExists = true;
  facts.instrumentHasArticulation = !instrument->articulations.empty();
  const RegionNode* region = At(instrument->regions, selection.region);
  if (region == nullptr) return facts;
  facts.regionExists = true;
  facts.regionHasArticulation = !region->articulations.empty();
  facts.regionHasWaveSetting = !region->waveSettings.empty();
  return facts;
}

std::optional<EditCommandEnabling> EditCommandsFor(const ViewSelection& selection,
                                                   const SelectionFacts& facts) {
  const bool instrumentSelected = selection.instrument >= 0;
  const bool regionSelected = selection.region >= 0;
  const bool waveSelected = selection.wave >= 0;
  switch (selection.code) {
    case VM_SELECT_NONE:
      return EditCommandEnabling{false, false, false, false, false, false, false};
    case VM_SELECT_COLLECTION:
      return EditCommandEnabling{false, false, false, false, true, false, false};
    case VM_SELECT_INSTRUMENT:
      return EditCommandEnabling{
          true,  false, facts.instrumentExists && !facts.instrumentHasArticulation,
          false, true,  instrumentSelected,
          false};
    case VM_SELECT_REGION:
      return EditCommandEnabling{false,
                                 true,
                                 facts.regionExists && !facts.regionHasArticulation,
                                 facts.regionExists && !facts.regionHasWaveSetting,
                                 regionSelected,
                                 regionSelected,
                                 false};
    case VM_SELECT_ARTICULATION:
      return EditCommandEnabling{false, false, false, false, true, true, false};
    case VM_SELECT_WAVE_SETTING:
      return EditCommandEnabling{false, false, false, false, true, true, true};
    case VM_SELECT_WAVE:
      return EditCommandEnabling{false, false, false, false, true, waveSelected, waveSelected};
    default:
      return std::nullopt;
  }
}

namespace {

// One column of the Edit command table.
template <bool EditCommandEnabling::*command>
std::optional<bool> EditCommand(const CommandContext& context) {
  const auto enabling = EditCommandsFor(context.selection, context.facts);
  if (!enabling) return std::nullopt;
  return (*enabling).*command;
}

}  // namespace

bool Selects(const CommandContext& context, int code) { return context.selection.code == code; }

std::optional<bool> Always(const CommandContext&) { return true; }

std::optional<bool> CollectionOpen(const CommandContext& context) { return context.open; }

std::optional<bool> TreeNotEmpty(const CommandContext& context) { return !context.treeEmpty; }

std::optional<bool> CollectionIsOptional(const CommandContext& context) {
  return context.open && context.type == DLS_OPTIONAL;
}

std::optional<bool> CollectionIsBasic(const CommandContext& context) {
  return context.open && context.type == DLS_BASIC;
}

std::optional<bool> CanInsertInstrument(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::insertInstrument>(context);
}

std::optional<bool> CanInsertRegion(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::insertRegion>(context);
}

std::optional<bool> CanInsertArticulation(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::insertArticulation>(context);
}

std::optional<bool> CanInsertWaveSetting(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::insertWaveSetting>(context);
}

std::optional<bool> CanInsertWave(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::insertWave>(context);
}

std::optional<bool> CanRemoveSelected(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::remove>(context);
}

std::optional<bool> CanApplyEffects(const CommandContext& context) {
  return EditCommand<&EditCommandEnabling::effect>(context);
}

std::optional<bool> WaveSelected(const CommandContext& context) { return context.waveSelection; }

std::optional<bool> SixteenBitWave(const CommandContext& context) {
  if (context.waveBits < 0) return std::nullopt;
  return context.waveBits == 16;
}

std::optional<bool> CanCopyItem(const CommandContext& context) { return context.canCopy; }

std::optional<bool> CanPasteItem(const CommandContext& context) { return context.canPaste; }

std::optional<bool> NotAFolder(const CommandContext& context) { return !context.onFolder; }

std::optional<bool> OwnsArticulation(const CommandContext& context) {
  if (Selects(context, VM_SELECT_ARTICULATION)) return true;
  if (Selects(context, VM_SELECT_INSTRUMENT)) return context.facts.instrumentHasArticulation;
  return Selects(context, VM_SELECT_REGION) && context.facts.regionHasArticulation;
}

std::optional<bool> OwnsWaveSetting(const CommandContext& context) {
  if (Selects(context, VM_SELECT_WAVE_SETTING)) return true;
  return Selects(context, VM_SELECT_REGION) && context.facts.regionHasWaveSetting;
}

std::optional<bool> CanRemoveWave(const CommandContext& context) {
  return !context.onFolder && context.severalWaves;
}

std::optional<bool> HasProperties(const CommandContext& context) {
  const bool node = !context.onFolder;
  return Selects(context, VM_SELECT_COLLECTION) ||
         (Selects(context, VM_SELECT_INSTRUMENT) && node) || Selects(context, VM_SELECT_REGION) ||
         (Selects(context, VM_SELECT_WAVE) && node);
}
