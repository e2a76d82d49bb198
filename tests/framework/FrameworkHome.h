#pragma once
// Points the user's home (Documents, data and log folders) at a fresh temporary folder
// for the life of the object, so a framework start-up writes nothing outside it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace frametest {

class FrameworkHome {
 public:
  FrameworkHome() {
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    std::filesystem::create_directories(m_home / "Documents");
  }
  ~FrameworkHome() { unsetenv("CORVALINK_HOME"); }
  FrameworkHome(const FrameworkHome&) = delete;
  FrameworkHome& operator=(const FrameworkHome&) = delete;

  const std::string& path() const { return m_home.path(); }
  std::string Documents() const { return m_home / "Documents"; }

 private:
  testsupport::TempDir m_home;
};

}  // namespace frametest
