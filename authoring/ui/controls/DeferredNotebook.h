// A notebook whose owner fills a page just before it is shown: every
// selection of a page, by the program (SetSelection, ChangeSelection) or by
// the user (a tab, the keyboard), first tells the owner which page is about
// to show. Building a page's controls when first seen spares the start-up
// the controls of pages nobody opens.
#ifndef MELVANE_UI_CONTROLS_DEFERREDNOTEBOOK_H
#define MELVANE_UI_CONTROLS_DEFERREDNOTEBOOK_H

#include <wx/notebook.h>

#include <functional>

class DeferredNotebook : public wxNotebook {
 public:
  // Called with the page about to show, each time a page is selected; the
  // owner decides whether the page still needs its controls.
  using PageShowing = std::function<void(size_t page)>;

  DeferredNotebook() = default;
  DeferredNotebook(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0,
                   const wxString& name = "notebook");

  void SetPageShowing(PageShowing showing) { m_showing = std::move(showing); }

 protected:
  int DoSetSelection(size_t page, int flags = 0) override;

 private:
  void OnPageChanging(wxBookCtrlEvent& event);
  void Showing(size_t page);

  PageShowing m_showing;

  wxDECLARE_DYNAMIC_CLASS(DeferredNotebook);
};

#endif  // MELVANE_UI_CONTROLS_DEFERREDNOTEBOOK_H
