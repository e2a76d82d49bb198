// The program's neighbours of the start-up room window: the device report goes through
// the installed feature model to the collector, and one still queued when the client
// ends sends nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempHome.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/diagnostics/features/FeatureModel.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/StartupRoomPeers.h"

namespace {

// The scripted reply and the report's URL are both built from this path, so the server answers
// just where the report is sent.
constexpr char kPath[] = "/analysis/v2/clients/devices/";

class StartupRoomPeersReport : public ::testing::Test {
 protected:
  // The body runs once the members are built, so home already has its path and features can be
  // installed by address.
  StartupRoomPeersReport() {
    NSUserDefaults::resetStandardUserDefaults();
    ums::UMSCommonUtil::setIdentifierPath(home.path() + "/UMSAgent.UMSAgentUDID");
    SetUiLogCallback([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(mutex);
      lines.push_back(line);
    });
    DiagnosticsServices::setFeatureModel(&features);
  }
  // The installed model pointer and the callback that captures this refer to members, so both are
  // taken out here, before the members are destroyed.
  ~StartupRoomPeersReport() override {
    DiagnosticsServices::setFeatureModel(nullptr);
    SetUiLogCallback(nullptr);
    ums::UMSCommonUtil::setIdentifierPath("");
    NSUserDefaults::resetStandardUserDefaults();
  }
  // It takes home as a parameter because a static function has no object; the agent's initializer
  // passes the member in.
  static ums::UMSAgentSettings AgentSettings(const testsupport::TempHome& home) {
    ums::UMSAgentSettings settings;
    settings.storePath = home.path() + "/umsagent.db";
    return settings;
  }
  static FeatureModelSettings ModelSettings(ums::UMSAgent* agent) {
    FeatureModelSettings settings;
    settings.agent = agent;
    settings.postTimeoutMs = 5000;
    return settings;
  }
  static LocalFeatureJSONModel Report(const std::string& url) {
    LocalFeatureJSONModel model;
    model.appKey = "k-7f3a";
    model.version = "3.2.1";
    model.url = url;
    model.meetingObj.meetingStatus = "in";
    model.meetingObj.bpartnerId = 4711;
    return model;
  }

  // Declaration order matters here: agent is built from home's path and features from agent's
  // address. Destruction runs the other way, so the model goes before the agent it points to, and
  // the directory goes last.
  testsupport::TempHome home;
  testsupport::FakeHttpServer server;
  ums::UMSAgent agent{AgentSettings(home)};
  FeatureModel features{ModelSettings(&agent)};
  std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
};

// The idle wait comes before the request count, so the model has finished with the report when the
// server is asked. The expected device identifier is read from the agent itself, and 4711 is the
// partner id that Report filled in.
TEST_F(StartupRoomPeersReport, TheReportReachesTheCollectorWithTheAgentsIdentifier) {
  server.OnPath(kPath, {testsupport::HttpScriptedReply{200, {{"Content-Type", "application/json"}}, "{\"code\":0}"}});
  auto peers = StartupRoomPeers::standard();
  auto post = peers->deviceReportPoster();
  ASSERT_TRUE(post);
  post(Report(server.Url(kPath)));
  features.waitIdle();
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string body = server.Requests().at(0).body;
  EXPECT_NE(body.find("\"deviceId\":\"" + agent.getUMSUUID() + "\""), std::string::npos) << body;
  EXPECT_NE(body.find("\"meeting\":{\"meetingStatus\":\"in\",\"bpartnerId\":4711}"), std::string::npos) << body;
}

TEST_F(StartupRoomPeersReport, APostThatOutlivesThePeersSendsNothing) {
  auto peers = StartupRoomPeers::standard();
  auto post = peers->deviceReportPoster();
  ASSERT_TRUE(post);
  // The poster must not depend on the peers still being alive when it is called. The exact
  // comparison of lines also fails on a second message.
  peers.reset();  // the client ends while the report waits on the background queue
  post(Report(server.Url(kPath)));
  features.waitIdle();
  EXPECT_TRUE(server.Requests().empty());
  std::lock_guard<std::mutex> guard(mutex);
  EXPECT_EQ(lines, (std::vector<std::string>{"device report: not sent, the client is ending"}));
}

// Without a model the poster is an empty function, so a caller has to test it before calling. The
// fixture's destructor clears the pointer once more, which changes nothing.
TEST_F(StartupRoomPeersReport, WithoutAFeatureModelThereIsNoPoster) {
  DiagnosticsServices::setFeatureModel(nullptr);
  EXPECT_FALSE(StartupRoomPeers::standard()->deviceReportPoster());
}

}  // namespace
