#include "editor/MenuEntries.h"

#include <wx/defs.h>
#include <wx/event.h>

namespace {

constexpr int kStockIdCount = wxID_HIGHEST - wxID_LOWEST + 1;
constexpr int kFirstMovedEntry = wxID_LOWEST + kStockIdCount;
constexpr int kLastMovedEntry = wxID_HIGHEST + kStockIdCount;

}  // namespace

int MenuEntryId(int command) {
  const bool stock = command >= wxID_LOWEST && command <= wxID_HIGHEST;
  return stock ? command + kStockIdCount : command;
}

int CommandOfMenuEntry(int entry) {
  const bool moved = entry >= kFirstMovedEntry && entry <= kLastMovedEntry;
  return moved ? entry - kStockIdCount : entry;
}

void ForwardMenuEntries(wxEvtHandler& owner) {
  owner.Bind(
      wxEVT_MENU,
      [&owner](wxCommandEvent& event) {
        wxCommandEvent command(event);
        command.SetId(CommandOfMenuEntry(event.GetId()));
        owner.ProcessEvent(command);
      },
      kFirstMovedEntry, kLastMovedEntry);
}
