// The XMF convertor view of the main window: the user collects Standard MIDI
// Files and XMF files in the file list and DLS collections in the DLS list,
// converts the selected songs into XMF or Mobile XMF files, takes an XMF file
// apart, listens to a song before and after conversion, and reads each
// file's outcome in the coloured log. It also opens a DLS file of its list in
// the DLS editor. The main frame creates it once and offers it files from the
// command line, from drag and drop and from start-up. GUI thread only.
//
// The code is split by concern: construction, layout, selection and view
// messages (XmfConvertorPanel.cpp), the two lists (XmfConvertorPanelLists.cpp),
// convert, extract and edit (XmfConvertorPanelActions.cpp) and the player
// glue (XmfConvertorPanelPlayer.cpp).
#ifndef MELVANE_UI_CONVERTOR_XMFCONVERTORPANEL_H
#define MELVANE_UI_CONVERTOR_XMFCONVERTORPANEL_H

#include <wx/filename.h>
#include <wx/panel.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "convertor/ConvertorLog.h"
#include "convertor/model/ConvertorFileItem.h"
#include "convertor/model/XmfPlayerOwner.h"
#include "hub/ViewContext.h"

class DlsDocument;
class XmfPlayerControl;
class kxMessage;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxScrollEvent;
class wxSlider;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class XmfConvertorPanel : public wxPanel, private XmfPlayerOwner {
 public:
  // Window ids of the panel's controls.
  enum {
    ID_CONVERT = 7200,
    ID_PLAY_SMF,
    ID_PLAY_XMF,
    ID_POSITION_SLIDER,
    ID_ADD_DLS,
    ID_REMOVE_DLS,
    ID_CLEAR_DLS,
    ID_EDIT_DLS,
    ID_DLS_EDITOR,
    ID_DLS_LIST,
    ID_ADD_FILES,
    ID_REMOVE_FILES,
    ID_CLEAR_FILES,
    ID_EXTRACT,
    ID_TITLE_USER,
    ID_TITLE_FILE_NAME,
    ID_TITLE_NONE,
    ID_COPYRIGHT_USER,
    ID_COPYRIGHT_DEFAULT,
    ID_COPYRIGHT_NONE,
    ID_FILE_LIST,
  };

  // `parent` is the main frame. Offers the sample collection to the DLS list.
  XmfConvertorPanel(wxWindow* parent, const ViewContext& context, wxWindowID id, const wxPoint& pos,
                    const wxSize& size);
  ~XmfConvertorPanel() override;

  // The player exists only while the panel is shown: hiding stops playback.
  bool Show(bool show = true) override;

  // Appends a DLS file that is not listed yet (paths compared regardless of
  // case); one listed already changes nothing. A name that is no file (a
  // folder, pipe, device or socket, or nothing) is refused with a line in
  // the log that says what it is.
  void AddDlsFile(const wxFileName& file);
  // Adds a Standard MIDI File (".smf", ".mid", ".midi") or an XMF file
  // (".xmf", ".mxmf") to the file list; another extension, or a name that is
  // no file, is refused with a line in the log.
  void AddFiles(const wxFileName& file);

  // The player's position report: display and slider follow it, unless the
  // user is dragging the slider.
  void ShowPosition(uint64_t positionMs) override;

  // For the frame's layout and tests.
  wxListCtrl* FileList() const { return m_fileList; }
  wxListCtrl* DlsList() const { return m_dlsList; }
  wxTextCtrl* LogField() const { return m_logField; }
  wxStaticText* PositionDisplay() const { return m_positionDisplay; }
  wxSlider* PositionSlider() const { return m_slider; }
  wxStaticBox* PlayerBox() const { return m_playerBox; }
  XmfPlayerControl* Player() const { return m_player.get(); }
  const std::vector<ConvertorFileItem>& Entries() const { return m_entries; }

 private:
  // Columns of the file list.
  enum FileColumn {
    kSmfName,
    kSmfSize,
    kXmfName,
    kXmfSize,
    kXmfType,
    kXmfTitle,
    kXmfCopyright,
    kFileColumnCount
  };

  static void ViewCallback(void* object, kxMessage* message);
  void OnViewMessage(const kxMessage& message);

  // Construction and layout (XmfConvertorPanel.cpp).
  void BuildControls();
  wxSizer* BuildOptionBox();
  wxSizer* BuildPlayerBox();
  wxSizer* BuildDlsBox();
  wxSizer* BuildPropertiesBox();
  wxSizer* BuildFileButtons();
  void BindEvents();
  void ShowDocumentName();

  // Selection, title and copyright (XmfConvertorPanel.cpp).
  std::vector<long> SelectedRows() const;
  void UpdateButtons();
  void OnFileSelected(wxListEvent& event);
  void OnDlsSelected(wxListEvent& event);
  void UpdateForSelection();
  void OnTitleChoice(wxCommandEvent& event);
  void OnCopyrightChoice(wxCommandEvent& event);
  void ApplyTitleChoice();
  void ApplyCopyrightChoice();
  wxString SongTitle(const ConvertorFileItem& entry) const;

  // The two lists (XmfConvertorPanelLists.cpp).
  void OnAddFiles(wxCommandEvent& event);
  void OnRemoveFiles(wxCommandEvent& event);
  void OnClearFiles(wxCommandEvent& event);
  void ClearFiles();
  void OnAddDls(wxCommandEvent& event);
  void OnRemoveDls(wxCommandEvent& event);
  void OnClearDls(wxCommandEvent& event);
  // True when `file` is a file; otherwise logs why it is not listed.
  bool IsFileToList(const wxFileName& file);
  void AddSmfRow(const wxFileName& file, long row);
  void AddFileRow(const wxFileName& file, long row);
  void RedrawFileList();
  wxString SelectedDlsPath() const;

  // Convert, extract and edit (XmfConvertorPanelActions.cpp).
  void OnConvert(wxCommandEvent& event);
  void ConvertRow(long row, const wxString& dlsPath);
  void OnExtract(wxCommandEvent& event);
  // Logs that an extracted part was written although strict readers refuse it.
  void WarnOfDamage(bool damaged, const wxFileName& part);
  void OnEditDls(wxCommandEvent& event);
  bool QuerySaveDocument();
  void OnDlsEditor(wxCommandEvent& event);
  void FinishBatch();

  // The player glue (XmfConvertorPanelPlayer.cpp).
  void CreatePlayer();
  bool LoadPlayer();
  void OnPlaySmf(wxCommandEvent& event);
  void OnPlayXmf(wxCommandEvent& event);
  void PressPlay(wxButton* pressed, const wxFileName& file, const wxString& playLabel,
                 const wxString& stopLabel);
  void ResetPlayer();
  void ResetPosition();
  void OnPlayerEnded() override;
  void OnSliderScroll(wxScrollEvent& event);
  void FollowSlider();
  void OnSliderRelease(wxScrollEvent& event);
  bool ResumesPlayback(const wxButton* button, const wxString& stopLabel) const;

  ViewContext m_context;
  std::unique_ptr<XmfPlayerControl> m_player;  // null while the panel is hidden
  DlsDocument* m_document = nullptr;           // the application's, not owned
  uint64_t m_pendingPosition = 0;              // chosen with the slider, in ms

  wxRadioButton* m_xmfType1 = nullptr;
  wxRadioButton* m_xmfType2 = nullptr;
  wxCheckBox* m_optimizeDls = nullptr;
  wxCheckBox* m_optimizeTesk = nullptr;
  wxButton* m_convert = nullptr;
  wxStaticBox* m_playerBox = nullptr;
  wxButton* m_playSmf = nullptr;
  wxButton* m_playXmf = nullptr;
  wxStaticText* m_positionDisplay = nullptr;
  wxSlider* m_slider = nullptr;
  wxButton* m_editDls = nullptr;
  wxListCtrl* m_dlsList = nullptr;
  wxTextCtrl* m_title = nullptr;
  wxRadioButton* m_titleUser = nullptr;
  wxRadioButton* m_titleFileName = nullptr;
  wxRadioButton* m_titleNone = nullptr;
  wxTextCtrl* m_copyright = nullptr;
  wxRadioButton* m_copyrightUser = nullptr;
  wxRadioButton* m_copyrightDefault = nullptr;
  wxRadioButton* m_copyrightNone = nullptr;
  wxButton* m_extract = nullptr;
  wxListCtrl* m_fileList = nullptr;
  wxTextCtrl* m_logField = nullptr;
  ConvertorLog m_log{nullptr};

  wxFileName m_playerFile;                   // the file the player plays
  bool m_dragging = false;                   // the user is moving the position slider
  int32_t m_duration = 0;                    // of the loaded song, in ms
  std::vector<ConvertorFileItem> m_entries;  // entry i belongs to row i of the file list
};

#endif  // MELVANE_UI_CONVERTOR_XMFCONVERTORPANEL_H
