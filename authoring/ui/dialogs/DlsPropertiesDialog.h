// The modeless "Properties" window of the collection tree: the RIFF INFO
// texts (name, subject, author, copyright, comment) of the selected
// collection, instrument, region or wave, the collection's type and size and
// a wave's format. It follows the selection through the view messages while
// it is open and writes every keystroke straight into the document,
// announcing the edit to the other views. The tree creates it and is its
// parent; at most one exists at a time, and closing it calls back the one
// who created it.
#ifndef MELVANE_UI_DIALOGS_DLSPROPERTIESDIALOG_H
#define MELVANE_UI_DIALOGS_DLSPROPERTIESDIALOG_H

#include <wx/dialog.h>

#include <functional>

#include "hub/ViewContext.h"
#include "hub/ViewSelection.h"

class DlsDocument;
class kxMessage;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class DlsPropertiesDialog : public wxDialog {
 public:
  // Window ids: the five text fields, then the two type buttons.
  enum {
    ID_NAME = 0,
    ID_SUBJECT = 1,
    ID_AUTHOR = 2,
    ID_COPYRIGHT = 3,
    ID_COMMENT = 4,
    ID_BASIC = 5,
    ID_OPTIONAL = 6,
    FIELD_COUNT = 5,
  };

  // Shows the item of the selection given; `onClose` is called when the
  // user closes the window.
  DlsPropertiesDialog(wxWindow* parent, const ViewContext& context, const ViewSelection& shown,
                      std::function<void()> onClose);
  ~DlsPropertiesDialog() override;

  // Fills the controls for the shown item, writing nothing back.
  void UpdateProperties();
  // Writes one edited text of the shown item and announces it.
  void SendFieldEdit(int infoIndex, const wxString& text);

  // For tests.
  int Code() const { return m_shown.code; }
  wxTextCtrl* Field(int id) const { return m_fields[id]; }
  wxRadioButton* BasicButton() const { return m_basic; }
  wxRadioButton* OptionalButton() const { return m_optional; }
  wxStaticText* NothingText() const { return m_nothing; }
  wxStaticText* WaveFormatText() const { return m_waveFormat; }
  wxStaticText* SizeText() const { return m_size; }

 private:
  void CreateControls();
  // Grows the window to the controls shown (the client area is 310 by 250
  // at least).
  void FitToShownControls();
  void ShowFields(bool show);
  void FillFields(int kind);
  void OnText(wxCommandEvent& event);
  void OnDlsType(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  static void ViewMessageThunk(void* object, kxMessage* message);
  void OnViewMessage(const kxMessage& message);
  // The code shown: one whose own index is -1 shows nothing.
  int ShownCode() const;

  ViewContext m_context;
  std::function<void()> m_onClose;
  DlsDocument* m_document;
  bool m_editsLive = true;
  ViewSelection m_shown;  // the selection shown

  int m_shift = 0;  // how far the field column moved right for its labels
  wxStaticBox* m_box = nullptr;
  wxStaticText* m_nothing = nullptr;
  wxStaticText* m_labels[FIELD_COUNT] = {};
  wxTextCtrl* m_fields[FIELD_COUNT] = {};
  wxStaticText* m_waveFormat = nullptr;
  wxStaticText* m_typeLabel = nullptr;
  wxRadioButton* m_basic = nullptr;
  wxRadioButton* m_optional = nullptr;
  wxStaticText* m_size = nullptr;
};

#endif  // MELVANE_UI_DIALOGS_DLSPROPERTIESDIALOG_H
