/*
 * Makes a uniquely named folder, writes and reads whole files in binary, and deletes the tree at
 * the end.
 */
#include "TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "melvane-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "no temporary folder " + pattern);
  }
  m_path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Owner rights come back before remove_all, because entries of a folder without write permission
  // cannot be deleted. Each folder is changed before the iterator descends into it.
  for (const auto& entry : fs::recursive_directory_iterator(m_path, ignored)) {
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
  }
  fs::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& name, std::string_view bytes) const {
  const std::string full = File(name);
  std::ofstream(full, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempFolder::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
