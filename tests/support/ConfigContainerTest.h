#pragma once
// A test over the process's conference container started on a configuration of its own:
// CORVALINK_HOME points at a temporary home (Documents, data, config.xml) while the test
// runs, the fake component kit lists the cameras the test names, and the shared adaptor's
// configuration and user manager are the container's until StopContainer puts the
// previous ones back. StartContainer in SetUp, StopContainer at the end of TearDown.
// Main thread only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"

namespace testsupport {

class ConfigContainerTest : public ::testing::Test {
 protected:
  // The kit's cameras, and their device ids in the same order (empty: their places).
  void StartContainer(const std::vector<std::wstring>& cameras, const std::vector<int32_t>& cameraIds) {
    setenv("CORVALINK_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "data");
    WriteFile(home / "config.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
              "<ProductID>corvalink-test</ProductID>\n</root>\n");
    kit.cameras = cameras;
    kit.cameraIds = cameraIds;
    container = CConfDataContainer::GetInstance();
    ASSERT_TRUE(container->InitConfig((home / "config.xml").c_str(), (home / "data").c_str()));
    ASSERT_TRUE(container->Init("", (home / "data").c_str()));
    auto* shared = ConfDataContainerAdaptor::getInstance();
    m_savedConfig = shared->config;
    m_savedUsers = shared->userMgr;
    shared->config = std::make_shared<ConfConfigAdaptor>(container->GetConfConfig());
    shared->userMgr = UserMgrAdaptor::initWithUserMgr(container->GetUserManager());
  }
  void StopContainer() {
    auto* shared = ConfDataContainerAdaptor::getInstance();
    shared->config = m_savedConfig;
    shared->userMgr = m_savedUsers;
    if (container) container->Release();
    unsetenv("CORVALINK_HOME");
  }

  TempDir home;
  FakeComponents kit;  // made before the framework starts
  CConfDataContainer* container = nullptr;

 private:
  std::shared_ptr<ConfConfigAdaptor> m_savedConfig;
  std::shared_ptr<UserMgrAdaptor> m_savedUsers;
};

}  // namespace testsupport
