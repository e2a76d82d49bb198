#pragma once
// The container started over the fake component kit, ready to join room 801: the core
// log recorded, a client configuration naming the front and room applications, a fake
// conference server serving both, and alice's login at that server cached.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TextLogRecorder.h"

namespace containertest {

class JoinFixture : public ContainerFixture {
 protected:
  static constexpr uint16_t kFrontApp = 20;
  static constexpr uint16_t kRoomApp = 11;

  // `config` and `login` finish the client configuration and the cached login before
  // they are stored.
  void SetUpJoin(const std::vector<std::wstring>& cameras, uint8_t security,
                 const std::function<void(ClientConfig&)>& finishConfig = {},
                 const std::function<void(LoginParam&)>& finishLogin = {}) {
    ContainerFixture::SetUp();
    kit.cameras = cameras;
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    ClientConfig config;
    container->GetClientConfig(&config);
    config.wFrontSrvAppID = kFrontApp;
    config.wRoomAppID = kRoomApp;
    config.strDeviceID = "dev-1";
    if (finishConfig) finishConfig(config);
    container->GetConfConfig()->SetClientConfig(config);
    server = std::make_unique<testsupport::FakeConfServer>(container->GetComponentFactory());
    ASSERT_TRUE(server->Start(kFrontApp, security));
    ASSERT_TRUE(server->Server().AddApplication(kRoomApp, security));
    LoginParam login;
    login.strLoginAddrLink = server->AddrLink();
    login.strLastUserName = "alice";
    if (finishLogin) finishLogin(login);
    container->SetLoginInfoToCache(login);
    RoomInfo room;
    room.dwRoomID = 801;
    room.wRoomAppID = kRoomApp;
    container->SetRoomInfo(room);
  }

  void TearDown() override {
    if (container) container->ExitRoom();
    platform::ProcessMainLoop().PumpFor(20);
    ReleaseServers();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }
  // Ends the servers after the room was left, while the container still runs.
  virtual void ReleaseServers() { server.reset(); }

  // Made before the framework starts, so the container creates the fakes.
  testsupport::FakeComponents kit;
  testsupport::TextLogRecorder log;
  CConfDataContainer* container = nullptr;
  std::unique_ptr<testsupport::FakeConfServer> server;
};

}  // namespace containertest
