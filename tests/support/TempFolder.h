// A folder of its own for one test under the system's temporary folder,
// removed with all it holds (folders a test made read-only too) when the
// object goes. When no folder can be made the constructor throws, which
// fails the test there and then: no test goes on to write its files at the
// file-system root.
#ifndef MELVANE_TESTS_SUPPORT_TEMPFOLDER_H
#define MELVANE_TESTS_SUPPORT_TEMPFOLDER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_path; }
  // The full path of `name` inside the folder.
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Writes `bytes` into the file `name` inside the folder; its full path.
  std::string Write(const std::string& name, std::string_view bytes) const;
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  // The whole content of the file at `path`; empty when it cannot be read.
  static std::string Read(const std::string& path);

 private:
  std::string m_path;
};

#endif  // MELVANE_TESTS_SUPPORT_TEMPFOLDER_H
