#include "tests/confcontainer/ContainerFixture.h"

#include <filesystem>

namespace containertest {

std::string ConfigXml(const std::vector<std::string>& servers) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
                    "<ProductID>corvalink-test</ProductID>\n<DefaultServerList>";
  for (const std::string& server : servers) xml += "<Server>" + server + "</Server>";
  return xml + "</DefaultServerList>\n</root>\n";
}

void ContainerFixture::SetUp() {
  setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
  std::filesystem::create_directories(m_home / "Documents");
  std::filesystem::create_directories(DataFolder());
  testsupport::WriteFile(ConfigPath(), ConfigXml({"10.0.0.1"}));
  m_container = std::make_unique<CConfDataContainer>();
}

void ContainerFixture::TearDown() {
  m_container->Release();
  m_container.reset();
  unsetenv("CORVALINK_HOME");
}

void ContainerFixture::Start() {
  ASSERT_TRUE(m_container->InitConfig(ConfigPath().c_str(), DataFolder().c_str()));
  ASSERT_TRUE(m_container->Init("", DataFolder().c_str()));
}

std::string ContainerFixture::AllFiles() const {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path()))
    if (entry.is_regular_file()) all += testsupport::ReadFile(entry.path().string()) + "\n";
  return all;
}

}  // namespace containertest
