#pragma once
// The framework, started as the client does, with its logs under the data folder; a
// tool's commands that run sessions hold one for their whole run. Server mode also runs
// the session manager's listening side.
#include <string>

#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "platform/paths.h"

namespace tools {

class FrameworkHost {
 public:
  explicit FrameworkHost(bool serverMode = false) {
    const std::string work = platform::DataDir() + "work";
    if (!platform::EnsureDir(work)) return;
    std::wstring wide(work.size() + 1, L'\0');
    if (WBASELIB::Utf8ToWide(work.c_str(), wide.data(), uint32_t(wide.size())) == 0) return;
    if (FAILED(InitFrameWorkForApp(serverMode, L"Corvalink", wide.c_str(), &m_factory))) m_factory = nullptr;
  }
  ~FrameworkHost() {
    if (!m_factory) return;
    m_factory->Release();
    UnloadFrameWork();
  }
  FrameworkHost(const FrameworkHost&) = delete;
  FrameworkHost& operator=(const FrameworkHost&) = delete;
  IComponentFactory* get() const { return m_factory; }

 private:
  IComponentFactory* m_factory = nullptr;
};

}  // namespace tools
