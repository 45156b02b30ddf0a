// Points the registry store and the user's folders at a private temporary
// folder for one test, and checks afterwards that nothing was made in the
// real configuration folders or in the stand-in user folders.
#ifndef TESTS_KXCORE_REGISTRY_FIXTURE_H
#define TESTS_KXCORE_REGISTRY_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "kxcore/kxKernel.h"

class RegistryFixture : public testing::Test {
 protected:
  void SetUp() override {
    _InitRoot();  // configuration objects carry a lock over a kernel semaphore
    m_realStore = RealStoreFolder();
    m_realStoreExisted = std::filesystem::exists(m_realStore);
    Remember("MELVANE_REGISTRY_ROOT", m_folder.File("store"));
    Remember("XDG_CONFIG_HOME", m_folder.File("xdg"));
    Remember("HOME", m_folder.File("home"));
    std::filesystem::create_directories(m_folder.File("xdg"));
    std::filesystem::create_directories(m_folder.File("home"));
  }

  void TearDown() override {
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.File("xdg")));
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.File("home")));
    EXPECT_EQ(std::filesystem::exists(m_realStore), m_realStoreExisted);
    EXPECT_FALSE(std::filesystem::exists("/etc/melvane"));
    for (const Saved& saved : m_saved) {
      if (saved.had) {
        setenv(saved.name.c_str(), saved.value.c_str(), 1);
      } else {
        unsetenv(saved.name.c_str());
      }
    }
  }

  // The folder of one root inside the private store.
  std::string RootFolder(const char* root) const {
    return m_folder.File("store/" + std::string(root));
  }
  const TempFolder& Folder() const { return m_folder; }

 private:
  struct Saved {
    std::string name;
    std::string value;
    bool had;
  };

  static std::string RealStoreFolder() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    std::string base =
        xdg != nullptr && xdg[0] == '/' ? xdg : std::string(home ? home : "") + "/.config";
    return base + "/melvane";
  }

  void Remember(const char* name, const std::string& value) {
    const char* old = getenv(name);
    m_saved.push_back(Saved{name, old != nullptr ? old : "", old != nullptr});
    setenv(name, value.c_str(), 1);
  }

  TempFolder m_folder;
  std::string m_realStore;
  bool m_realStoreExisted = false;
  std::vector<Saved> m_saved;
};

#endif  // TESTS_KXCORE_REGISTRY_FIXTURE_H
