#include "frame/CommandState.h"

#include "hub/ViewMessages.h"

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
