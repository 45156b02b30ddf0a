/*
 * Keeps the entries in one of two places, told apart by m_deferred: waiting in m_entries, or
 * handed to the toolkit. Read calls answer from whichever holds the list, while calls that change
 * single entries go through Realize first. Realize runs one way; only SetEntries makes a list wait
 * again.
 */
#include "controls/DeferredChoice.h"

wxIMPLEMENT_DYNAMIC_CLASS(DeferredChoice, wxChoice);

DeferredChoice::DeferredChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, const wxString& name)
    : wxChoice(parent, id, pos, size, 0, nullptr, 0, wxDefaultValidator, name) {}

void DeferredChoice::SetEntries(const wxArrayString& entries, int selection) {
  // Clear comes first because it ends in DoClear, which resets the three fields set below.
  Clear();
  m_entries = entries;
  const bool exists = selection >= 0 && selection < static_cast<int>(entries.size());
  m_selection = exists ? selection : wxNOT_FOUND;
  m_deferred = true;
  InvalidateBestSize();
  // Asks for the choice's own flag, so one enabled inside a disabled parent still gets its entries
  // at once.
  if (IsThisEnabled()) {
    Realize();
  } else {
    ShowSelectedEntry();
  }
}

void DeferredChoice::ShowSelectedEntry() {
  // The base versions are called by name because the overrides would realize or drop the waiting
  // list. With 128 entries and selection 60 the toolkit holds one item at position 0, while
  // GetSelection still answers 60.
  wxChoice::DoClear();
  if (m_selection == wxNOT_FOUND) return;
  wxChoice::DoInsertItems(wxArrayStringsAdapter(m_entries[m_selection]), 0, nullptr,
                          wxClientData_None);
  wxChoice::SetSelection(0);
}

void DeferredChoice::Realize() {
  if (!m_deferred) return;
  // Cleared before Append, which comes back through DoInsertItems into Realize; that inner call
  // must return at once.
  m_deferred = false;
  wxArrayString entries;
  entries.swap(m_entries);
  wxChoice::DoClear();
  Append(entries);
  if (m_selection != wxNOT_FOUND) wxChoice::SetSelection(m_selection);
}

unsigned int DeferredChoice::GetCount() const {
  return m_deferred ? static_cast<unsigned int>(m_entries.size()) : wxChoice::GetCount();
}

wxString DeferredChoice::GetString(unsigned int n) const {
  if (!m_deferred) return wxChoice::GetString(n);
  return n < m_entries.size() ? m_entries[n] : wxString();
}

void DeferredChoice::SetString(unsigned int n, const wxString& string) {
  Realize();
  wxChoice::SetString(n, string);
}

int DeferredChoice::FindString(const wxString& string, bool caseSensitive) const {
  return m_deferred ? m_entries.Index(string, caseSensitive)
                    : wxChoice::FindString(string, caseSensitive);
}

int DeferredChoice::GetSelection() const {
  return m_deferred ? m_selection : wxChoice::GetSelection();
}

void DeferredChoice::SetSelection(int n) {
  // Selecting nothing needs no list, so the entries go on waiting.
  if (m_deferred && n == wxNOT_FOUND) {
    m_selection = wxNOT_FOUND;
    ShowSelectedEntry();
    return;
  }
  Realize();
  wxChoice::SetSelection(n);
}

bool DeferredChoice::Enable(bool enable) {
  // Filled before it is enabled, so that the user cannot open a list of one entry.
  if (enable) Realize();
  return wxChoice::Enable(enable);
}

int DeferredChoice::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos,
                                  void** clientData, wxClientDataType type) {
  Realize();
  return wxChoice::DoInsertItems(items, pos, clientData, type);
}

void DeferredChoice::DoSetItemClientData(unsigned int n, void* clientData) {
  Realize();
  wxChoice::DoSetItemClientData(n, clientData);
}

void* DeferredChoice::DoGetItemClientData(unsigned int n) const {
  // Entries that wait carry no client data.
  return m_deferred ? nullptr : wxChoice::DoGetItemClientData(n);
}

void DeferredChoice::DoClear() {
  m_deferred = false;
  m_entries.clear();
  m_selection = wxNOT_FOUND;
  wxChoice::DoClear();
}

void DeferredChoice::DoDeleteOneItem(unsigned int n) {
  Realize();
  wxChoice::DoDeleteOneItem(n);
}
