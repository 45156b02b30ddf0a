/*
 * Funnels both ways of changing pages, DoSetSelection and the page-changing event, into one
 * callback that runs before the switch. A SetSelection can pass through both, so the owner may
 * hear of one page twice.
 */
#include "controls/DeferredNotebook.h"

wxIMPLEMENT_DYNAMIC_CLASS(DeferredNotebook, wxNotebook);

DeferredNotebook::DeferredNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : wxNotebook(parent, id, pos, size, style, name) {
  // The toolkit switches pages the user picks without DoSetSelection; it
  // announces the switch before the page shows.
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &DeferredNotebook::OnPageChanging, this);
}

int DeferredNotebook::DoSetSelection(size_t page, int flags) {
  if (page < GetPageCount()) Showing(page);
  return wxNotebook::DoSetSelection(page, flags);
}

void DeferredNotebook::OnPageChanging(wxBookCtrlEvent& event) {
  const int page = event.GetSelection();
  // The event also travels up from notebooks nested in a page, whose page numbers mean nothing
  // here.
  if (event.GetEventObject() == this && page >= 0 && static_cast<size_t>(page) < GetPageCount()) {
    Showing(static_cast<size_t>(page));
  }
  event.Skip();
}

void DeferredNotebook::Showing(size_t page) {
  if (m_showing) m_showing(page);
}
