// The program's settings file: the toolkit's configuration object over one
// file, written by the program itself like every other file it writes.
#ifndef MELVANE_CORE_FILES_SETTINGSFILE_H
#define MELVANE_CORE_FILES_SETTINGSFILE_H

#include <wx/fileconf.h>

#include <string>

class SettingsFile final : public wxFileConfig {
 public:
  // Reads the settings from `path` (none when the file does not exist).
  SettingsFile(const wxString& application, const wxString& vendor, const wxString& path);
  // Writes nothing: what Flush has not written is dropped, so no write and
  // no message can come once the program is going away.
  ~SettingsFile() override;

  // Writes the settings when they differ from what the file holds, through
  // a temporary file beside it that replaces it in one rename, so the file
  // is always whole, old or new. On failure it is false and Failure()
  // names the file and the reason; nothing is logged.
  bool Flush(bool currentOnly = false) override;

  const wxString& Path() const { return m_path; }
  // Why the last Flush failed, for the user; empty after one that succeeded.
  const wxString& Failure() const { return m_failure; }

 private:
  std::string Text();

  wxString m_path;
  std::string m_written;  // the text the file holds, as read or last written
  wxString m_failure;
};

// Writes the toolkit's current configuration object (Flush); when it is a
// settings file that cannot be written, tells the user which and why, once.
// False on failure.
bool WriteSettings();

#endif  // MELVANE_CORE_FILES_SETTINGSFILE_H
