// What the convertor does with its lists: convert songs into XMF files, take
// an XMF file apart, open a DLS file in the editor.
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "convertor/XmfConvertorPanel.h"
#include "convertor/model/OutputFileNames.h"
#include "document/DlsDocument.h"
#include "hub/FrameServices.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"
#include "xmf/XmfBuild.h"
#include "xmf/XmfConversionRequest.h"
#include "xmf/XmfExtraction.h"

namespace {

constexpr const char* kCommentKey = "/Project/XmfComment";

// A message of several lines as one line of the log.
wxString OneLine(wxString text) {
  text.Replace("\n", " ");
  return text;
}

void ShowLoadError(const wxString& message) {
  CurrentPrompts().MessageBox(message, _("Load Error"), wxOK | wxICON_ERROR);
}

}  // namespace

// ---- Convert ----------------------------------------------------------------

void XmfConvertorPanel::OnConvert(wxCommandEvent&) {
  const std::vector<long> rows = SelectedRows();
  if (rows.empty()) {
    CurrentPrompts().MessageBox(_("You have to select one or more MIDI file."),
                                _("Conversion error"), wxOK | wxICON_INFORMATION);
    return;
  }
  wxBusyCursor wait;
  const wxString dlsPath = SelectedDlsPath();
  if (dlsPath.empty()) {
    CurrentPrompts().MessageBox(
        _("Caution: There won't be any DLS inserted in the mXMF file.\nSelect a DLS file if you "
          "want to include DLS instrument(s) in the XMF."),
        _("Conversion warning"), wxOK | wxICON_INFORMATION);
  }
  for (long row : rows) ConvertRow(row, dlsPath);
  FinishBatch();
}

void XmfConvertorPanel::ConvertRow(long row, const wxString& dlsPath) {
  ConvertorFileItem& entry = m_entries[static_cast<size_t>(row)];
  if (!entry.HasSong()) return;
  const bool mobile = m_xmfType2->GetValue();
  wxFileName output(entry.smfFile);
  output.SetExt(mobile ? "mxmf" : "xmf");
  output = ConfirmOutputFile(output);
  m_log.Write(_("Convert ") + entry.smfFile.GetFullPath() + "  .......");

  XmfConversionRequest request;
  request.outputPath = ToKx(output.GetFullPath());
  request.mobileXmf = mobile;
  if (m_titleFileName->GetValue()) {
    request.title = ToKx(entry.smfFile.GetName());
  } else if (m_titleUser->GetValue()) {
    request.title = ToKx(m_title->GetValue());
  }
  request.copyright = ToKx(m_copyright->GetValue());
  request.comment = ToKx(wxConfigBase::Get()->Read(kCommentKey, wxString()));
  request.smfPath = ToKx(entry.smfFile.GetFullPath());
  request.dlsPath = ToKx(dlsPath);
  request.optimizeDls = m_optimizeDls->GetValue();
  request.optimizeTesk = m_optimizeTesk->GetValue();
  try {
    XmfBuildNotes notes;
    if (BuildXmf(request, &notes)) {
      const wxString said = XmfBuildNotesText(notes);
      m_log.Write(_("   Success") + (said.empty() ? wxString() : " : " + said) + "\n",
                  ConvertorLog::SuccessColour());
      entry.xmfFile = output;
      AddFileRow(output, row);
      m_fileList->SetColumnWidth(kXmfName, wxLIST_AUTOSIZE);
      m_fileList->SetColumnWidth(kXmfTitle, wxLIST_AUTOSIZE);
      m_fileList->SetColumnWidth(kXmfCopyright, wxLIST_AUTOSIZE_USEHEADER);
      RedrawFileList();
    } else {
      m_log.Write(_("   Cancelled : no file was written\n"));
    }
  } catch (const kxException& failure) {
    m_log.Write(_("   Error") + " : " + OneLine(ToWx(failure.what())) + "\n",
                ConvertorLog::FailureColour());
  }
  m_log.ScrollToEnd();
}

void XmfConvertorPanel::FinishBatch() {
  UpdateButtons();
  // The toolkit's request runs the active event loop; without one (the
  // program is starting or ending) there is nobody to ask anyway.
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
  if (top != nullptr && wxEventLoopBase::GetActive() != nullptr) {
    top->RequestUserAttention(wxUSER_ATTENTION_INFO);
  }
  wxBell();
  m_fileList->SetFocus();
}

// ---- Extract ----------------------------------------------------------------

void XmfConvertorPanel::OnExtract(wxCommandEvent&) {
  const std::vector<long> rows = SelectedRows();
  if (rows.size() != 1 || !m_entries[static_cast<size_t>(rows.front())].HasXmf()) return;
  const long row = rows.front();
  const wxFileName source = m_entries[static_cast<size_t>(row)].xmfFile;
  wxFileName smf(source);
  smf.SetExt("mid");
  smf = ConfirmOutputFile(smf);
  wxFileName dls(source);
  dls.SetExt("dls");
  dls = ConfirmOutputFile(dls);
  m_log.Write(wxString::Format(_("Extract contents of %s ......\n"), source.GetFullName()));

  kxString dlsPath = ToKx(dls.GetFullPath());
  XmfExtractFailure failure = XmfExtractFailure::None;
  XmfExtractDamage damage;
  if (ExtractXmf(ToKx(source.GetFullPath()), ToKx(smf.GetFullPath()), dlsPath, &failure, &damage)) {
    m_log.Write(_("SMF -> OK, "), ConvertorLog::SuccessColour());
    m_entries[static_cast<size_t>(row)].smfFile = smf;
    AddSmfRow(smf, row);
    if (!dlsPath.IsEmpty()) {
      m_log.Write(_("DLS -> OK"), ConvertorLog::SuccessColour());
      AddDlsFile(dls);
    } else {
      m_log.Write(_("DLS -> empty"), ConvertorLog::FailureColour());
    }
    m_log.Write("\n");
    WarnOfDamage(damage.smf, smf);
    WarnOfDamage(damage.dls, dls);
  } else if (failure == XmfExtractFailure::WriteFailed) {
    m_log.Write(_("Can not write the extracted files\n"), ConvertorLog::FailureColour());
  } else {
    m_log.Write(_("Bad XMF file format\n"), ConvertorLog::FailureColour());
  }
  m_log.ScrollToEnd();
  FinishBatch();
}

void XmfConvertorPanel::WarnOfDamage(bool damaged, const wxFileName& part) {
  if (!damaged) return;
  m_log.Write(wxString::Format(_("Warning: %s is damaged in the XMF file and was written as it "
                                 "is; other programs may refuse it\n"),
                               part.GetFullName()),
              ConvertorLog::FailureColour());
}

// ---- Edit and DLS Editor ------------------------------------------------------

void XmfConvertorPanel::OnEditDls(wxCommandEvent&) {
  const wxString path = SelectedDlsPath();
  if (path.empty() || m_document == nullptr) return;
  if (!wxFileName::FileExists(path)) {
    ShowLoadError(
        wxString::Format(_("The %s could not be loaded. \nThe file does not exist"), path));
    return;
  }
  // The open collection goes only once the new one is known to open, and
  // its unsaved edits only with the user's consent.
  wxBusyCursor wait;
  try {
    const bool opened = m_document->Open(path, [this] {
      if (!QuerySaveDocument()) return false;
      kxMessage noSelection = SelectionMessage(ViewSelection{});
      m_context.hub.Broadcast(&noSelection, nullptr);
      m_document->Close();
      return true;
    });
    if (!opened) return;
  } catch (const kxException& failure) {
    ShowLoadError(ToWx(failure.what()));
    return;
  }
  m_context.services.SwitchToEditor();
}

bool XmfConvertorPanel::QuerySaveDocument() {
  if (!m_document->IsModified()) return true;
  const wxFileName file = m_document->GetFileName();
  const wxString name = file.IsOk() ? file.GetFullName() : _("this DLS collection");
  const int answer =
      CurrentPrompts().MessageBox(wxString::Format(_("Do you want to save %s"), name),
                                  _("Melvane Warning"), wxYES_NO | wxCANCEL | wxICON_INFORMATION);
  if (answer == wxNO) return true;
  if (answer != wxYES) return false;
  wxString target = file.GetFullPath();
  if (target.empty()) {
    const wxArrayString chosen = ChooseFiles(FileChoice::Save, _("Please select a file"),
                                             DlsFileWildcard(), /*confirmOverwrite=*/true);
    if (chosen.empty()) return false;
    target = chosen.front();
  }
  // A save the user declined (a duplicate instrument, a damaged file) gives
  // false without a message; a failed one throws with its reason.
  try {
    return m_document->Save(target, true);
  } catch (const kxException& failure) {
    CurrentPrompts().MessageBox(ToWx(failure.what()), _("Save Error"), wxOK | wxICON_ERROR);
    return false;
  }
}

void XmfConvertorPanel::OnDlsEditor(wxCommandEvent&) { m_context.services.SwitchToEditor(); }
