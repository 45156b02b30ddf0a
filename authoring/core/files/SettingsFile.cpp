#include "files/SettingsFile.h"

#include <kxcore/kxLog.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/mstream.h>

#include <cerrno>

#include "files/FileFailure.h"
#include "files/WholeFile.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"

SettingsFile::SettingsFile(const wxString& application, const wxString& vendor,
                           const wxString& path)
    : wxFileConfig(application, vendor, path, wxString(), wxCONFIG_USE_LOCAL_FILE), m_path(path) {
  // The toolkit would write the file in its own way when the object is
  // deleted, after the windows are gone.
  DisableAutoSave();
  m_written = Text();
}

SettingsFile::~SettingsFile() = default;

// The settings as the file holds them, in UTF-8.
std::string SettingsFile::Text() {
  wxMemoryOutputStream stream;
  Save(stream, wxConvUTF8);
  std::string text(stream.GetLength(), '\0');
  stream.CopyTo(text.data(), text.size());
  return text;
}

bool SettingsFile::Flush(bool) {
  const std::string text = Text();
  if (text == m_written) return true;
  const FileContent content{ToKx(m_path), reinterpret_cast<const u8*>(text.data()),
                            static_cast<u32>(text.size())};
  bool written = false;
  int error = 0;
  {
    // The caller says it once, in the user's words.
    kxLogNull quiet;
    errno = 0;
    written = WriteWholeFiles({content});
    error = errno;
  }
  if (!written) {
    m_failure = wxString::Format(_("The settings could not be saved in %s.\n%s"), m_path,
                                 WriteFailureReason(error, m_path));
    return false;
  }
  m_written = text;
  m_failure.clear();
  return true;
}

bool WriteSettings() {
  wxConfigBase* config = wxConfigBase::Get(false);
  if (config == nullptr || config->Flush()) return true;
  if (const auto* file = dynamic_cast<const SettingsFile*>(config)) {
    CurrentPrompts().MessageBox(file->Failure(), _("Settings Error"), wxOK | wxICON_ERROR);
  }
  return false;
}
