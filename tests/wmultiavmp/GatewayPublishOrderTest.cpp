// The Multi-AV component on a real access connection to the media platform's gateway,
// made as the conference data container makes it at room entry: after the connection's
// gateway login has started. The gateway tells the client to publish its camera and
// microphone once, in its login's answer, as a real one does (MediaRoomPlatform asking
// each client once), so the orders come before the component listens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/MultiAVMPScope.h"
#include "tests/support/TestFramework.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace {

constexpr int kPublishWaitMs = 10000;
constexpr GUID kGatewayMeeting = {0x0a1b2c3d, 0x0000, 0x1111, {0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0xab, 0xcd}};

class GatewayPublishOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform.Started()) << platform.NginxError();
    platform.PublishRoomClientCameras();
    platform.AskEachClientOnce();
    void* out = nullptr;
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_JwpConnection, sonvix::IID_IJwpConnection, nullptr, &out),
              S_OK);
    connection = static_cast<sonvix::IJwpConnection*>(out);
    factory.module = &wmultiavmp::MultiAVCreateInstance;
  }
  void TearDown() override {
    scope.reset();
    if (connection != nullptr) {
      connection->Logout();
      connection->Release();
    }
    wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
  }
  // Whether the stream server took a publisher's login to the stream.
  bool Published(const std::string& streamId) {
    for (const auto& login : platform.Streams().Logins())
      if (login.publisher && login.streamId == streamId) return true;
    return false;
  }

  testsupport::MediaRoomPlatform platform;
  sonvix::IJwpConnection* connection = nullptr;
  testsupport::StandInFactory factory{testsupport::Framework(), nullptr};
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video{testsupport::FakeRenderManager::kVideo};
  testsupport::FakeRenderManager vnc{testsupport::FakeRenderManager::kVnc};
  testsupport::FakeAudioEncSource microphone;
  testsupport::FakeVideoEncSource camera;
  std::unique_ptr<testsupport::MultiAVMPScope> scope;
};

TEST_F(GatewayPublishOrder, OrdersTakenBeforeTheComponentListensPublishItsCameraAndMicrophone) {
  avmptest::AvmpLogLines log;
  ASSERT_EQ(connection->LoginOldGw(reinterpret_cast<const char*>(&kGatewayMeeting), "5001", 77, 1,
                                   platform.AccessPoint().AddrLink().c_str()),
            S_OK);
  // Both orders of the login's answer have been read before anyone listens.
  ASSERT_TRUE(avmptest::WaitFor([&] { return log.Contains("Select Stream Server strmID = a5001"); }, kPublishWaitMs))
      << platform.Trace();
  scope = std::make_unique<testsupport::MultiAVMPScope>(&factory, connection, &audio, video.Unknown(), vnc.Unknown());
  ASSERT_EQ(scope->initialized, S_OK);
  ASSERT_EQ(scope->component->AddSource(2, "0", &camera, 1), S_OK);
  ASSERT_EQ(scope->component->AddSource(1, "0", &microphone, 1), S_OK);
  EXPECT_TRUE(avmptest::WaitFor([&] { return Published("v5001"); }, kPublishWaitMs)) << platform.Trace();
  EXPECT_TRUE(avmptest::WaitFor([&] { return Published("a5001"); }, kPublishWaitMs)) << platform.Trace();
  scope->component->RemoveSource(2, "0");
  scope->component->RemoveSource(1, "0");
}

}  // namespace
