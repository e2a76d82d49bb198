#pragma once
// The framework started in client mode, as the client starts it, with its home and work
// folders in temporary folders of its own; released and unloaded when it goes.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class FrameworkInHome {
 public:
  FrameworkInHome() {
    ::setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    std::filesystem::create_directories(m_home / "Documents");
    const std::wstring work(m_work.path().begin(), m_work.path().end());
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", work.c_str(), &m_factory))) m_factory = nullptr;
    if (m_factory) m_factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_manager));
  }
  ~FrameworkInHome() {
    if (m_manager) m_manager->Release();
    if (!m_factory) return;
    m_factory->Release();
    UnloadFrameWork();
  }
  FrameworkInHome(const FrameworkInHome&) = delete;
  FrameworkInHome& operator=(const FrameworkInHome&) = delete;

  // Null when the framework did not start.
  IComponentFactory* factory() const { return m_factory; }
  // The framework's session manager; null when it has none.
  ISessionManager2* manager() const { return m_manager; }
  const std::string& home() const { return m_home.path(); }
  const std::string& work() const { return m_work.path(); }

 private:
  TempDir m_home;
  TempDir m_work;
  IComponentFactory* m_factory = nullptr;
  ISessionManager2* m_manager = nullptr;
};

}  // namespace testsupport
