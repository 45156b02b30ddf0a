// A choice that hands its entries to the toolkit only when they must be
// seen: when it is enabled or one of them is selected. Until then it
// answers every question about its entries and its selection from the list
// it was given, so it reads as the filled choice it will be, and the
// toolkit holds its selected entry alone, so it looks as the filled choice
// does. The toolkit's choice builds a menu item for every entry, which is
// dear for the long lists of numbers a disabled group holds until
// something is selected.
#ifndef MELVANE_UI_CONTROLS_DEFERREDCHOICE_H
#define MELVANE_UI_CONTROLS_DEFERREDCHOICE_H

#include <wx/choice.h>

class DeferredChoice : public wxChoice {
 public:
  DeferredChoice() = default;
  DeferredChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxString& name = "choice");

  // Replaces the entries with `entries` and selects `selection`
  // (wxNOT_FOUND, or a position it does not have, for none). An enabled
  // choice takes them at once.
  void SetEntries(const wxArrayString& entries, int selection = wxNOT_FOUND);
  // true while the entries wait for their first use.
  bool IsDeferred() const { return m_deferred; }

  unsigned int GetCount() const override;
  wxString GetString(unsigned int n) const override;
  void SetString(unsigned int n, const wxString& string) override;
  int FindString(const wxString& string, bool caseSensitive = false) const override;
  int GetSelection() const override;
  void SetSelection(int n) override;
  bool Enable(bool enable = true) override;

 protected:
  int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                    wxClientDataType type) override;
  void DoSetItemClientData(unsigned int n, void* clientData) override;
  void* DoGetItemClientData(unsigned int n) const override;
  void DoClear() override;
  void DoDeleteOneItem(unsigned int n) override;

 private:
  // Hands the waiting entries and selection to the toolkit.
  void Realize();
  // While deferred the toolkit holds the selected entry alone, selected.
  void ShowSelectedEntry();

  bool m_deferred = false;
  wxArrayString m_entries;  // while deferred
  int m_selection = wxNOT_FOUND;

  wxDECLARE_DYNAMIC_CLASS(DeferredChoice);
};

#endif  // MELVANE_UI_CONTROLS_DEFERREDCHOICE_H
