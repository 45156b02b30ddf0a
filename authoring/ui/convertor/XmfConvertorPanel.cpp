#include "convertor/XmfConvertorPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "convertor/model/ConvertorRules.h"
#include "convertor/model/XmfPlayerControl.h"
#include "document/DlsDocument.h"
#include "files/ProgramFiles.h"
#include "hub/ListenerHub.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"

namespace {

constexpr const char* kCopyrightKey = "/Project/Copyright";

// Spacing between the groups and around the panel's edge, in pixels.
constexpr int kMargin = 8;
constexpr int kGap = 6;
// The text line the fixed heights below were chosen for; taller fonts scale
// them all alike.
constexpr double kDesignLineHeight = 13.0;
constexpr int kDlsListHeight = 95;
// The song list's header above three rows.
constexpr int kFileListMinHeight = 72;
constexpr int kLogHeight = 60;
constexpr int kFieldWidth = 300;
constexpr int kSliderWidth = 170;
const wxSize kDisplaySize(120, 27);

// The panel's buttons, in the order it creates them.
struct ButtonSpec {
  int id;
  const char* label;
  const char* tooltip;  // empty: none
};
const ButtonSpec kButtons[] = {
    {XmfConvertorPanel::ID_CONVERT, wxTRANSLATE("Convert"),
     wxTRANSLATE("Convert selected file to mXMF file")},
    {XmfConvertorPanel::ID_PLAY_SMF, wxTRANSLATE("Play SMF"), ""},
    {XmfConvertorPanel::ID_PLAY_XMF, wxTRANSLATE("Play XMF"), ""},
    {XmfConvertorPanel::ID_ADD_DLS, wxTRANSLATE("Add"), wxTRANSLATE("Add DLS files")},
    {XmfConvertorPanel::ID_REMOVE_DLS, wxTRANSLATE("Remove"),
     wxTRANSLATE("Remove the selected DLS Item(s)")},
    {XmfConvertorPanel::ID_CLEAR_DLS, wxTRANSLATE("Clear List"), wxTRANSLATE("Clear the DLS list")},
    {XmfConvertorPanel::ID_EDIT_DLS, wxTRANSLATE("Edit"),
     wxTRANSLATE("Open the selected item in the DLS Editor")},
    {XmfConvertorPanel::ID_DLS_EDITOR, wxTRANSLATE("DLS Editor"),
     wxTRANSLATE("Switch to the DLS Editor")},
    {XmfConvertorPanel::ID_ADD_FILES, wxTRANSLATE("Add"),
     wxTRANSLATE("Add SMF files or XMF files")},
    {XmfConvertorPanel::ID_REMOVE_FILES, wxTRANSLATE("Remove"),
     wxTRANSLATE("Remove the selected Item(s)")},
    {XmfConvertorPanel::ID_CLEAR_FILES, wxTRANSLATE("Clear List"),
     wxTRANSLATE("Clear the file list")},
    {XmfConvertorPanel::ID_EXTRACT, wxTRANSLATE("Extract"), wxTRANSLATE("Extract XMF contents")},
};

wxButton* MakeButton(wxWindow* parent, int id) {
  const ButtonSpec* spec =
      std::find_if(std::begin(kButtons), std::end(kButtons),
                   [id](const ButtonSpec& candidate) { return candidate.id == id; });
  auto* button = new wxButton(parent, id, wxGetTranslation(spec->label));
  if (*spec->tooltip != '\0') button->SetToolTip(wxGetTranslation(spec->tooltip));
  return button;
}

// A row of buttons, each directly right of the one before.
wxSizer* ButtonRow(wxWindow* parent, std::initializer_list<int> ids) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (int id : ids) row->Add(MakeButton(parent, id), 0, wxRIGHT, kGap / 2);
  return row;
}

wxRadioButton* MakeRadio(wxWindow* parent, int id, const wxString& label, long style = 0) {
  return new wxRadioButton(parent, id, label, wxDefaultPosition, wxDefaultSize, style);
}

}  // namespace

XmfConvertorPanel::XmfConvertorPanel(wxWindow* parent, const ViewContext& context, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxWANTS_CHARS), m_context(context) {
  BuildControls();
  BindEvents();
  m_context.hub.AddListener(this, ViewCallback);
  m_document = m_context.document;
  // Built after a collection was opened, it shows that collection's name.
  if (m_document != nullptr && m_document->GetCollection() != nullptr) ShowDocumentName();
  ApplyCopyrightChoice();
  ApplyTitleChoice();
  ClearFiles();
  if (IsShown()) CreatePlayer();
  // The sample collection is offered when it was installed.
  const wxFileName sample(SampleCollectionPath());
  if (sample.FileExists()) AddDlsFile(sample);
}

XmfConvertorPanel::~XmfConvertorPanel() {
  m_context.hub.RemoveListener(this);
  ResetPlayer();
  m_player.reset();
}

bool XmfConvertorPanel::Show(bool show) {
  if (show) {
    if (!m_player) CreatePlayer();
  } else if (m_player) {
    ResetPlayer();
    m_player.reset();
  }
  return wxPanel::Show(show);
}

void XmfConvertorPanel::ViewCallback(void* object, kxMessage* message) {
  static_cast<XmfConvertorPanel*>(object)->OnViewMessage(*message);
}

void XmfConvertorPanel::OnViewMessage(const kxMessage& message) {
  switch (message.what) {
    case VM_DOC_OPENED:
    case VM_DOC_RELOADED:
    case VM_COLLECTION_CHANGED:
      ShowDocumentName();
      break;
    case VM_DOC_CLOSED:
      m_dlsList->SetLabel(wxString());
      break;
    case VM_PREFERENCES_CHANGED:
      ApplyCopyrightChoice();
      break;
    default:
      break;
  }
}

void XmfConvertorPanel::ShowDocumentName() {
  if (m_document == nullptr) return;
  const wxFileName file = m_document->GetFileName();
  if (file.IsOk()) {
    m_dlsList->SetLabel(file.GetFullPath());
  } else {
    m_dlsList->SetLabel(
        ToWx(m_document->GetInfo(DLS_COLLECTION, DlsDocument::kInfoName, 0, -1, -1, -1)));
  }
}

// ---- Construction and layout ------------------------------------------------

void XmfConvertorPanel::BuildControls() {
  const double scale = std::max(1.0, GetCharHeight() / kDesignLineHeight);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* firstRow = new wxBoxSizer(wxHORIZONTAL);
  firstRow->Add(BuildOptionBox(), 0, wxEXPAND);
  firstRow->AddSpacer(kGap);
  firstRow->Add(BuildPlayerBox(), 1, wxEXPAND);
  top->Add(firstRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);
  wxSizer* dlsBox = BuildDlsBox();
  m_dlsList->SetMinSize(wxSize(-1, static_cast<int>(kDlsListHeight * scale)));
  top->Add(dlsBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);
  top->Add(BuildPropertiesBox(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);
  top->Add(BuildFileButtons(), 0, wxLEFT | wxRIGHT | wxTOP, kMargin);

  m_fileList = new wxListCtrl(this, ID_FILE_LIST, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  const char* const columns[] = {wxTRANSLATE("SMF file"),     wxTRANSLATE("SMF Size"),
                                 wxTRANSLATE("XMF file"),     wxTRANSLATE("XMF Size"),
                                 wxTRANSLATE("XMF Type"),     wxTRANSLATE("XMF Title"),
                                 wxTRANSLATE("XMF Copyright")};
  for (const char* column : columns) {
    m_fileList->AppendColumn(wxGetTranslation(column));
  }
  m_fileList->SetBackgroundColour(*wxWHITE);
  // The list takes what the groups above and the log leave, down to a few
  // rows; in a smaller window the panel scrolls.
  m_fileList->SetMinSize(wxSize(-1, static_cast<int>(kFileListMinHeight * scale)));
  top->Add(m_fileList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

  m_logField = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition,
                              wxSize(-1, static_cast<int>(kLogHeight * scale)),
                              wxTE_MULTILINE | wxTE_RICH2 | wxTE_READONLY);
  m_logField->SetBackgroundColour(*wxWHITE);
  m_log = ConvertorLog(m_logField);
  top->Add(m_logField, 0, wxEXPAND | wxALL, kMargin);
  SetSizer(top);
  // Below this size the controls would overlap; a viewport around the panel
  // scrolls it instead.
  SetMinSize(top->GetMinSize());
}

wxSizer* XmfConvertorPanel::BuildOptionBox() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("XMF Option"));
  wxWindow* owner = box->GetStaticBox();
  auto* types = new wxBoxSizer(wxHORIZONTAL);
  m_xmfType1 = MakeRadio(owner, wxID_ANY, _("XMF type 0/1"), wxRB_GROUP);
  m_xmfType2 = MakeRadio(owner, wxID_ANY, _("XMF type 2 (mobile XMF)"));
  m_xmfType2->SetValue(true);
  types->Add(m_xmfType1, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  types->Add(m_xmfType2, 0, wxALIGN_CENTER_VERTICAL);
  box->Add(types, 0, wxALL, kGap / 2);

  auto* optimize = new wxBoxSizer(wxHORIZONTAL);
  optimize->Add(new wxStaticText(owner, wxID_ANY, _("Optimize:")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  m_optimizeDls = new wxCheckBox(owner, wxID_ANY, _(" DLS"));
  m_optimizeTesk = new wxCheckBox(owner, wxID_ANY, _(" Tesk 4.4"));
  optimize->Add(m_optimizeDls, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  optimize->Add(m_optimizeTesk, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  optimize->AddStretchSpacer();
  m_convert = MakeButton(owner, ID_CONVERT);
  optimize->Add(m_convert, 0, wxALIGN_CENTER_VERTICAL);
  box->Add(optimize, 0, wxEXPAND | wxALL, kGap / 2);
  return box;
}

wxSizer* XmfConvertorPanel::BuildPlayerBox() {
  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Player"));
  m_playerBox = box->GetStaticBox();
  auto* controls = new wxBoxSizer(wxVERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_playSmf = MakeButton(m_playerBox, ID_PLAY_SMF);
  m_playXmf = MakeButton(m_playerBox, ID_PLAY_XMF);
  buttons->Add(m_playSmf, 1, wxRIGHT, kGap);
  buttons->Add(m_playXmf, 1);
  controls->Add(buttons, 0, wxEXPAND);
  m_slider = new wxSlider(m_playerBox, ID_POSITION_SLIDER, 0, 0, kSliderRange, wxDefaultPosition,
                          wxSize(kSliderWidth, -1), wxSL_HORIZONTAL);
  controls->Add(m_slider, 0, wxEXPAND | wxTOP, kGap / 2);
  box->Add(controls, 0, wxALL, kGap / 2);

  m_positionDisplay =
      new wxStaticText(m_playerBox, wxID_ANY, kPositionResetText, wxDefaultPosition, wxDefaultSize,
                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
  m_positionDisplay->SetFont(wxFont(wxFontInfo(16).Family(wxFONTFAMILY_SWISS).Bold()));
  m_positionDisplay->SetBackgroundColour(*wxBLACK);
  m_positionDisplay->SetForegroundColour(*wxGREEN);
  const wxSize text = m_positionDisplay->GetTextExtent("99'99''999");
  const wxSize display(std::max(kDisplaySize.x, text.x + 2 * kGap),
                       std::max(kDisplaySize.y, text.y + kGap));
  m_positionDisplay->SetMinSize(display);
  m_positionDisplay->SetMaxSize(display);
  box->AddStretchSpacer();
  box->Add(m_positionDisplay, 0, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
  box->AddStretchSpacer();
  return box;
}

wxSizer* XmfConvertorPanel::BuildDlsBox() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("DLS file"));
  wxWindow* owner = box->GetStaticBox();
  wxSizer* buttons =
      ButtonRow(owner, {ID_ADD_DLS, ID_REMOVE_DLS, ID_CLEAR_DLS, ID_EDIT_DLS, ID_DLS_EDITOR});
  m_editDls = static_cast<wxButton*>(owner->FindWindow(ID_EDIT_DLS));
  box->Add(buttons, 0, wxALL, kGap / 2);
  m_dlsList = new wxListCtrl(owner, ID_DLS_LIST, wxDefaultPosition, wxDefaultSize,
                             wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
  m_dlsList->AppendColumn(_("DLS file"), wxLIST_FORMAT_LEFT, 636);
  box->Add(m_dlsList, 1, wxEXPAND | wxALL, kGap / 2);
  return box;
}

wxSizer* XmfConvertorPanel::BuildPropertiesBox() {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("XMF Properties"));
  wxWindow* owner = box->GetStaticBox();
  auto* grid = new wxFlexGridSizer(5, kGap / 2, kGap);
  grid->AddGrowableCol(1);
  const wxSize field(kFieldWidth, -1);

  grid->Add(new wxStaticText(owner, wxID_ANY, _("Title :")), 0, wxALIGN_CENTER_VERTICAL);
  m_title = new wxTextCtrl(owner, wxID_ANY, wxString(), wxDefaultPosition, field);
  grid->Add(m_title, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  m_titleUser = MakeRadio(owner, ID_TITLE_USER, _("User"), wxRB_GROUP);
  m_titleFileName = MakeRadio(owner, ID_TITLE_FILE_NAME, _("File name"));
  m_titleNone = MakeRadio(owner, ID_TITLE_NONE, _("No Title"));
  m_titleFileName->SetValue(true);
  for (wxRadioButton* radio : {m_titleUser, m_titleFileName, m_titleNone}) {
    grid->Add(radio, 0, wxALIGN_CENTER_VERTICAL);
  }

  grid->Add(new wxStaticText(owner, wxID_ANY, _("Copyright :")), 0, wxALIGN_CENTER_VERTICAL);
  m_copyright = new wxTextCtrl(owner, wxID_ANY, wxString(), wxDefaultPosition, field);
  grid->Add(m_copyright, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  m_copyrightUser = MakeRadio(owner, ID_COPYRIGHT_USER, _("User"), wxRB_GROUP);
  m_copyrightDefault = MakeRadio(owner, ID_COPYRIGHT_DEFAULT, _("Default"));
  m_copyrightNone = MakeRadio(owner, ID_COPYRIGHT_NONE, _("No Copyright"));
  m_copyrightDefault->SetValue(true);
  for (wxRadioButton* radio : {m_copyrightUser, m_copyrightDefault, m_copyrightNone}) {
    grid->Add(radio, 0, wxALIGN_CENTER_VERTICAL);
  }
  box->Add(grid, 0, wxEXPAND | wxALL, kGap / 2);
  return box;
}

wxSizer* XmfConvertorPanel::BuildFileButtons() {
  wxSizer* row = ButtonRow(this, {ID_ADD_FILES, ID_REMOVE_FILES, ID_CLEAR_FILES, ID_EXTRACT});
  m_extract = static_cast<wxButton*>(FindWindow(ID_EXTRACT));
  return row;
}

void XmfConvertorPanel::BindEvents() {
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnConvert, this, ID_CONVERT);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnPlaySmf, this, ID_PLAY_SMF);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnPlayXmf, this, ID_PLAY_XMF);
  // The end of a scroll seeks; every other step of it stops and follows.
  Bind(wxEVT_SCROLL_CHANGED, &XmfConvertorPanel::OnSliderRelease, this, ID_POSITION_SLIDER);
  for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP,
                           wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE}) {
    Bind(type, &XmfConvertorPanel::OnSliderScroll, this, ID_POSITION_SLIDER);
  }
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnAddFiles, this, ID_ADD_FILES);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnRemoveFiles, this, ID_REMOVE_FILES);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnClearFiles, this, ID_CLEAR_FILES);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnExtract, this, ID_EXTRACT);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnAddDls, this, ID_ADD_DLS);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnRemoveDls, this, ID_REMOVE_DLS);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnClearDls, this, ID_CLEAR_DLS);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnEditDls, this, ID_EDIT_DLS);
  Bind(wxEVT_BUTTON, &XmfConvertorPanel::OnDlsEditor, this, ID_DLS_EDITOR);
  Bind(wxEVT_LIST_ITEM_SELECTED, &XmfConvertorPanel::OnDlsSelected, this, ID_DLS_LIST);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &XmfConvertorPanel::OnDlsSelected, this, ID_DLS_LIST);
  Bind(wxEVT_RADIOBUTTON, &XmfConvertorPanel::OnTitleChoice, this, ID_TITLE_USER, ID_TITLE_NONE);
  Bind(wxEVT_RADIOBUTTON, &XmfConvertorPanel::OnCopyrightChoice, this, ID_COPYRIGHT_USER,
       ID_COPYRIGHT_NONE);
  Bind(wxEVT_LIST_ITEM_SELECTED, &XmfConvertorPanel::OnFileSelected, this, ID_FILE_LIST);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &XmfConvertorPanel::OnFileSelected, this, ID_FILE_LIST);
  // Activating a row does nothing, and the event goes no further.
  Bind(
      wxEVT_LIST_ITEM_ACTIVATED, [](wxListEvent&) {}, ID_FILE_LIST);
}

// ---- Selection, title and copyright -----------------------------------------

std::vector<long> XmfConvertorPanel::SelectedRows() const {
  std::vector<long> rows;
  for (long row = m_fileList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_fileList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    rows.push_back(row);
  }
  return rows;
}

void XmfConvertorPanel::UpdateButtons() {
  const std::vector<long> rows = SelectedRows();
  if (rows.size() == 1) {
    const ConvertorFileItem& entry = m_entries[static_cast<size_t>(rows.front())];
    m_playSmf->Enable(entry.HasSong());
    m_playXmf->Enable(entry.HasXmf());
    m_extract->Enable(entry.HasXmf());
    m_slider->Enable();
  } else {
    for (wxWindow* control :
         {static_cast<wxWindow*>(m_playSmf), static_cast<wxWindow*>(m_playXmf),
          static_cast<wxWindow*>(m_extract), static_cast<wxWindow*>(m_slider)}) {
      control->Disable();
    }
    m_playerFile.Clear();
  }
  m_convert->Enable(std::any_of(rows.begin(), rows.end(), [this](long row) {
    return m_entries[static_cast<size_t>(row)].HasSong();
  }));
  m_editDls->Enable(m_dlsList->GetSelectedItemCount() > 0);
}

void XmfConvertorPanel::OnFileSelected(wxListEvent&) { UpdateForSelection(); }

void XmfConvertorPanel::OnDlsSelected(wxListEvent&) { UpdateButtons(); }

void XmfConvertorPanel::UpdateForSelection() {
  const std::vector<long> rows = SelectedRows();
  if (rows.size() == 1) {
    const ConvertorFileItem& entry = m_entries[static_cast<size_t>(rows.front())];
    if (m_titleFileName->GetValue()) m_title->ChangeValue(SongTitle(entry));
    m_playerBox->SetLabel(entry.HasSong() ? entry.smfFile.GetName() : entry.xmfFile.GetName());
  } else {
    if (m_titleFileName->GetValue()) m_title->ChangeValue(wxString());
    m_playerBox->SetLabel(_("Player"));
  }
  UpdateButtons();
  ResetPlayer();
}

wxString XmfConvertorPanel::SongTitle(const ConvertorFileItem& entry) const {
  return entry.HasSong() ? entry.smfFile.GetName() : wxString();
}

void XmfConvertorPanel::OnTitleChoice(wxCommandEvent&) {
  ApplyTitleChoice();
  m_fileList->SetFocus();
}

void XmfConvertorPanel::ApplyTitleChoice() {
  if (m_titleFileName->GetValue()) {
    m_title->Disable();
    const std::vector<long> rows = SelectedRows();
    m_title->ChangeValue(rows.size() == 1 ? SongTitle(m_entries[static_cast<size_t>(rows.front())])
                                          : wxString());
  } else if (m_titleUser->GetValue()) {
    m_title->Enable();
  } else {
    m_title->Disable();
    m_title->ChangeValue(wxString());
  }
}

void XmfConvertorPanel::OnCopyrightChoice(wxCommandEvent&) {
  ApplyCopyrightChoice();
  m_fileList->SetFocus();
}

void XmfConvertorPanel::ApplyCopyrightChoice() {
  if (m_copyrightDefault->GetValue()) {
    m_copyright->Disable();
    m_copyright->ChangeValue(wxConfigBase::Get()->Read(kCopyrightKey, wxString()));
  } else if (m_copyrightUser->GetValue()) {
    m_copyright->Enable();
  } else {
    m_copyright->Disable();
    m_copyright->ChangeValue(wxString());
  }
}
