#pragma once
// A conference data container started on a minimal config.xml in a temporary home
// (CORVALINK_HOME), whose configuration channel holds the framework's real
// configuration centre. Released, and the home put back, on destruction.
#include <filesystem>
#include <memory>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"

namespace testsupport {

class ConfigCentreContainer {
 public:
  ConfigCentreContainer() {
    const std::filesystem::path root = m_home.path();
    std::filesystem::create_directories(root / "Documents");
    std::filesystem::create_directories(root / "data");
    WriteFile((root / "config.xml").string(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
              "<ProductID>corvalink-test</ProductID>\n</root>\n");
    m_container = std::make_unique<CConfDataContainer>();
    m_ok = m_container->InitConfig((root / "config.xml").c_str(), (root / "data").c_str()) &&
           m_container->Init("", (root / "data").c_str()) && m_container->GetConfigChannel()->Init(m_container.get());
  }
  ~ConfigCentreContainer() { m_container->Release(); }
  ConfigCentreContainer(const ConfigCentreContainer&) = delete;
  ConfigCentreContainer& operator=(const ConfigCentreContainer&) = delete;

  // False when the container or its channel did not start.
  bool ok() const { return m_ok; }
  ConfigChannel* channel() { return m_container->GetConfigChannel(); }
  CConfDataContainer* container() { return m_container.get(); }
  const std::string& home() const { return m_home.path(); }

 private:
  TempHome m_home;
  std::unique_ptr<CConfDataContainer> m_container;
  bool m_ok = false;
};

}  // namespace testsupport
