// The convertor's two lists: songs and XMF files, DLS collections.
#include <wx/listctrl.h>

#include "convertor/XmfConvertorPanel.h"
#include "convertor/model/ConvertorRules.h"
#include "files/FileFailure.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "xmf/XmfExtraction.h"

namespace {

constexpr int kSmfSizeWidth = 70;

wxString SizeTextOf(const wxFileName& file) {
  const wxULongLong size = file.GetSize();
  return FileSizeText(size == wxInvalidSize ? 0 : size.GetValue());
}

}  // namespace

void XmfConvertorPanel::OnAddFiles(wxCommandEvent&) {
  const wxString wildcard =
      _("All Supported Files (*.mid; *.midi; *.smf; *.mxmf; *.xmf)|*.mid; *.midi; *.smf; *.mxmf; "
        "*.xmf") +
      "|" + _("MIDI Files (*.mid; *.midi; *.smf)| *.mid; *.midi; *.smf") + "|" +
      _("Mobile XMF Files (*.mxmf; *.xmf)| *.mxmf; *.xmf");
  for (const wxString& path :
       ChooseFiles(FileChoice::OpenMany, _("Please select a SMF file or a XMF file"), wildcard)) {
    AddFiles(wxFileName(path));
  }
  m_fileList->SetFocus();
}

bool XmfConvertorPanel::IsFileToList(const wxFileName& file) {
  if (file.FileExists()) return true;
  m_log.Write(wxString::Format(_("Could not add %s: %s\n"), file.GetFullPath(),
                               ReadFailureReason(file.GetFullPath())),
              ConvertorLog::FailureColour());
  m_log.ScrollToEnd();
  return false;
}

void XmfConvertorPanel::AddFiles(const wxFileName& file) {
  if (!IsFileToList(file)) return;
  switch (ClassifyConvertorFile(file.GetExt())) {
    case ConvertorFileKind::Song:
      AddSmfRow(file, -1);
      UpdateButtons();
      break;
    case ConvertorFileKind::Xmf:
      AddFileRow(file, -1);
      UpdateButtons();
      break;
    case ConvertorFileKind::Unsupported:
      m_log.Write(
          wxString::Format(_("Could not insert %s in this file list\n"), file.GetFullName()));
      m_log.ScrollToEnd();
      break;
  }
}

void XmfConvertorPanel::AddSmfRow(const wxFileName& file, long row) {
  if (row == -1) {
    row = m_fileList->InsertItem(m_fileList->GetItemCount(), file.GetFullName());
    m_entries.push_back(ConvertorFileItem{file, wxFileName()});
  } else {
    m_fileList->SetItem(row, kSmfName, file.GetFullName());
  }
  m_fileList->SetItem(row, kSmfSize, SizeTextOf(file));
  m_fileList->SetColumnWidth(kSmfName, wxLIST_AUTOSIZE);
  RedrawFileList();
}

void XmfConvertorPanel::AddFileRow(const wxFileName& file, long row) {
  if (row == -1) {
    row = m_fileList->InsertItem(m_fileList->GetItemCount(), wxString());
    m_entries.push_back(ConvertorFileItem{wxFileName(), file});
  }
  int32 size = 0;
  kxString version, title, copyright;
  if (!ReadXmfInfo(ToKx(file.GetFullPath()), size, version, title, copyright)) {
    m_log.Write(wxString::Format(_("Could not read %s: it is damaged or not an XMF file\n"),
                                 file.GetFullName()),
                ConvertorLog::FailureColour());
    m_log.ScrollToEnd();
    return;
  }
  m_fileList->SetItem(row, kXmfName, file.GetFullName());
  m_fileList->SetItem(row, kXmfSize, SizeTextOf(file));
  m_fileList->SetItem(row, kXmfType, ToWx(version));
  m_fileList->SetItem(row, kXmfTitle, ToWx(title));
  m_fileList->SetItem(row, kXmfCopyright, ToWx(copyright));
  for (int column : {kXmfName, kXmfTitle, kXmfCopyright}) {
    m_fileList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  }
  RedrawFileList();
}

// Column widths change with the rows; the header is drawn again whole with
// them, or it keeps titles of the old widths.
void XmfConvertorPanel::RedrawFileList() {
  m_fileList->Refresh();
  m_fileList->Update();
}

void XmfConvertorPanel::OnRemoveFiles(wxCommandEvent&) {
  for (long row = m_fileList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_fileList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    m_fileList->DeleteItem(row);
    m_entries.erase(m_entries.begin() + row);
  }
  RedrawFileList();
  UpdateButtons();
}

void XmfConvertorPanel::OnClearFiles(wxCommandEvent&) {
  ClearFiles();
  m_fileList->SetFocus();
}

void XmfConvertorPanel::ClearFiles() {
  m_fileList->DeleteAllItems();
  for (int column = 0; column < kFileColumnCount; ++column) {
    m_fileList->SetColumnWidth(column,
                               column == kSmfSize ? kSmfSizeWidth : wxLIST_AUTOSIZE_USEHEADER);
  }
  m_entries.clear();
  RedrawFileList();
  ResetPosition();
  UpdateButtons();
}

void XmfConvertorPanel::OnAddDls(wxCommandEvent&) {
  for (const wxString& path :
       ChooseFiles(FileChoice::OpenMany, _("Please select a DLS file"), DlsFileWildcard())) {
    AddDlsFile(wxFileName(path));
  }
  m_fileList->SetFocus();
}

void XmfConvertorPanel::AddDlsFile(const wxFileName& file) {
  if (!IsFileToList(file)) return;
  const wxString path = file.GetFullPath();
  for (long row = 0; row < m_dlsList->GetItemCount(); ++row) {
    if (IsSameDlsPath(m_dlsList->GetItemText(row), path)) return;
  }
  m_dlsList->InsertItem(m_dlsList->GetItemCount(), path);
}

void XmfConvertorPanel::OnRemoveDls(wxCommandEvent&) {
  const long row = m_dlsList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row != -1) m_dlsList->DeleteItem(row);
  UpdateButtons();
}

void XmfConvertorPanel::OnClearDls(wxCommandEvent&) {
  m_dlsList->DeleteAllItems();
  UpdateButtons();
}

wxString XmfConvertorPanel::SelectedDlsPath() const {
  const long row = m_dlsList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  return row == -1 ? wxString() : m_dlsList->GetItemText(row);
}
