#include "document/WorkingFile.h"

#include <wx/utils.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/WholeFile.h"
#include "hub/TextCrossing.h"

namespace {

std::atomic<unsigned> g_nextNumber{0};

std::filesystem::path CacheRoot() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
    return cache;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::filesystem::path(home) / ".cache";
  }
  std::error_code error;
  return std::filesystem::temp_directory_path(error);
}

}  // namespace

WorkingFile::WorkingFile(const wxString& baseName, const wxString& extension)
    : m_baseName(baseName), m_extension(extension) {}

WorkingFile::~WorkingFile() {
  if (m_path.empty()) return;
  std::error_code error;
  std::filesystem::remove(ToUtf8(m_path), error);
}

wxString WorkingFile::Folder() {
  const std::filesystem::path root = CacheRoot();
  if (root.empty()) return wxString();
  const std::filesystem::path folder = root / "melvane";
  std::error_code error;
  if (std::filesystem::create_directories(folder, error)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  return std::filesystem::is_directory(folder, error) ? ToWx(folder.string().c_str()) : wxString();
}

bool WorkingFile::Write(const uint8_t* bytes, uint32_t size) {
  if (m_path.empty()) {
    const wxString folder = Folder();
    if (folder.empty()) return false;
    m_path = wxString::Format("%s/%s-%lu-%u%s", folder, m_baseName, wxGetProcessId(),
                              g_nextNumber++, m_extension);
  }
  return WriteWholeFiles({{ToKx(m_path), bytes, size}});
}
