#pragma once
// Points the user's folders (CORVALINK_HOME) at a fresh temporary folder while it lives,
// then puts back whatever the variable held before.
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

class TempHome {
 public:
  TempHome() {
    const char* old = std::getenv("CORVALINK_HOME");
    m_hadOld = old != nullptr;
    if (old) m_old = old;
    ::setenv("CORVALINK_HOME", m_dir.path().c_str(), 1);
  }
  ~TempHome() {
    if (m_hadOld)
      ::setenv("CORVALINK_HOME", m_old.c_str(), 1);
    else
      ::unsetenv("CORVALINK_HOME");
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return m_dir.path(); }

 private:
  TempDir m_dir;
  bool m_hadOld = false;
  std::string m_old;
};

}  // namespace testsupport
