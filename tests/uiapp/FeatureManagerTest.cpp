// The feature manager over the feature model, its configuration service a FakeHttpServer,
// applying into the framework's real configuration centre.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/ConfigCentreContainer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/diagnostics/features/FeatureModel.h"
#include "ui/foundation/support/UiLog.h"

namespace featuremanagertest {

// A null text becomes "<nil>", so a missing feature shows up as a failed comparison, distinct from
// an empty text, and is never dereferenced.
std::string Read(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : "<nil>"; }

testsupport::HttpScriptedReply Json(const std::string& body, int delayMs = 0) {
  testsupport::HttpScriptedReply reply;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = body;
  reply.delayMs = delayMs;
  return reply;
}

// The cast gives null when the text does not decode to a dictionary, so callers check the result
// before they look up fields.
std::shared_ptr<NSDictionary> Parsed(const std::string& json) {
  return std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(json));
}

}  // namespace featuremanagertest
using namespace featuremanagertest;

// Wires a real configuration channel, an analytics agent and a feature model into the global
// services. Those services hold raw pointers to the fixture's objects, so TearDown first takes the
// pointers back and only then destroys the objects, the model before the agent it was given.
struct FeatureManagerTest : ::testing::Test {
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    ASSERT_TRUE(container.ok());
    channel = std::make_unique<ConfigChannelAdapter>(container.channel(), nullptr);
    ASSERT_TRUE(channel->SetPropInquiryInterface());
    FeatureManager::useChannel(channel.get());
    // The device identifier and the agent's database go to the temporary folder, which keeps runs
    // apart from each other and from the user's own files.
    ums::UMSCommonUtil::setIdentifierPath(folder.path() + "/UMSAgent.UMSAgentUDID");
    ums::UMSAgentSettings agentSettings;
    agentSettings.storePath = folder.path() + "/umsagent.db";
    agent = std::make_unique<ums::UMSAgent>(agentSettings);
    FeatureModelSettings settings;
    settings.agent = agent.get();
    settings.postTimeoutMs = 10000;
    features = std::make_unique<FeatureModel>(settings);
    DiagnosticsServices::setFeatureModel(features.get());
    // Lines can be logged from the fetching threads while the test thread searches them, hence the
    // lock here and in HasLog.
    SetUiLogCallback([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      logLines.push_back(line);
    });
    platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
  }
  void TearDown() override {
    // The callback captures the fixture, so it goes first, before anything it could log into is
    // destroyed.
    SetUiLogCallback(nullptr);
    FeatureManager::useChannel(nullptr);
    DiagnosticsServices::setFeatureModel(nullptr);
    features.reset();
    agent.reset();
    ums::UMSCommonUtil::setIdentifierPath("");
    channel.reset();
    NSUserDefaults::resetStandardUserDefaults();
  }

  bool HasLog(const std::string& part) {
    std::lock_guard<std::mutex> lock(logMutex);
    for (const auto& line : logLines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // The app key and version given here are also what the signature check of the local fetch is
  // computed from; change them in both places.
  LocalFeatureJSONModel Request(const std::string& path) {
    LocalFeatureJSONModel model;
    model.appKey = "app-key";
    model.url = server.Url(path);
    model.version = "3.16.0";
    model.bpartnerId = "42";
    model.configVersion = "7";
    model.productId = "corvalink";
    return model;
  }
  // The network fetch as the front service runs it: off the main thread, blocking.
  bool FetchNetwork(const LocalFeatureJSONModel& model) {
    bool applied = false;
    // The join comes before the return, so the references captured by the lambda stay valid and
    // the result is read only after the thread has written it.
    std::thread([&] { applied = FeatureManager::networkConfigureFeature(model); }).join();
    return applied;
  }

  testsupport::ConfigCentreContainer container;
  std::unique_ptr<ConfigChannelAdapter> channel;
  testsupport::FakeHttpServer server;
  testsupport::TempDir folder;
  std::unique_ptr<ums::UMSAgent> agent;
  std::unique_ptr<FeatureModel> features;
  std::mutex logMutex;
  std::vector<std::string> logLines;  // guarded by logMutex
};

TEST_F(FeatureManagerTest, NewLocalSetIsAppliedAndStoredWithItsVersion) {
  // The version already stored must travel with the request: the body is expected to carry 3, and
  // the answer then replaces it with 8.
  NSUserDefaults::standardUserDefaults().setInteger(3, "localFeatureVersion");
  server.OnPath("/local", {Json(R"({"result": {"isLatest": false, "featureVersion": 8, "features":
      {"ui.board": [{"conditions": {}, "value": true}]}}})")});
  FeatureManager::localConfigFeature(Request("/local"));
  // The fetch finishes in the background; without this wait the checks below would race with it.
  features->waitIdle();
  EXPECT_TRUE(HasLog("本地特性获取成功"));
  ASSERT_EQ(server.Requests().size(), 1u);
  const auto sent = Parsed(server.Requests()[0].body);
  ASSERT_NE(sent, nullptr);
  for (const char* field : {"appkey", "version", "featureVersion", "deviceParams", "sign", "timestamp"})
    EXPECT_NE(sent->objectForKey(field), nullptr) << field;
  EXPECT_EQ(sent->objectForKey("featureVersion")->description(), "3");
  // The signature covers the time of sending, so it is recomputed from the timestamp in the body;
  // a fresh clock reading could differ.
  const int64_t stamp = std::stoll(sent->objectForKey("timestamp")->description());
  EXPECT_EQ(sent->objectForKey("sign")->description(), ums::UMSCommonUtil::creatSign("app-key", "3.16.0", stamp));

  // The JSON value true is read back from the channel as the text "True".
  EXPECT_EQ(Read(channel->localGet("ui.board")), "True");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("localFeatureVersion"), 8);
  const auto stored = NSUserDefaults::standardUserDefaults().dictionaryForKey("config_Feature");
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->objectForKey("features"), nullptr);
}

TEST_F(FeatureManagerTest, LatestAnswerAppliesTheStoredSetAndStillStoresTheVersion) {
  NSUserDefaults::standardUserDefaults().setObject(
      Parsed(R"({"features": {"ui.stored": [{"conditions": {}, "value": "kept"}]}})"), "config_Feature");
  // This answer carries no features, so the "kept" read below can only come from the set stored in
  // the defaults. The version still moves to 9.
  server.OnPath("/local", {Json(R"({"result": {"isLatest": true, "featureVersion": 9}})")});
  FeatureManager::localConfigFeature(Request("/local"));
  features->waitIdle();
  EXPECT_TRUE(HasLog("本地特性获取成功"));
  EXPECT_EQ(Read(channel->localGet("ui.stored")), "kept");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("localFeatureVersion"), 9);
}

TEST_F(FeatureManagerTest, FailedFetchWithNothingStoredAppliesNothing) {
  testsupport::HttpScriptedReply failure;
  failure.status = 500;
  server.OnPath("/local", {failure});
  FeatureManager::localConfigFeature(Request("/local"));
  features->waitIdle();
  EXPECT_TRUE(HasLog("本地特性获取失败"));
  // Read as objects because an integer read gives 0 for a missing key and could not tell it from a
  // stored 0.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("config_Feature"), nullptr);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("localFeatureVersion"), nullptr);
}

TEST_F(FeatureManagerTest, PrivateLoginTypeClearsTheNetworkFeatures) {
  server.OnPath("/network", {Json(R"({"result": [{"code": "qos.fec", "value": "1"},
                                                  {"code": "sonvix.audio.sample.48k", "value": "1"}]})")});
  ASSERT_TRUE(FetchNetwork(Request("/network")));
  const auto sent = Parsed(server.Requests().at(0).body);
  ASSERT_NE(sent, nullptr);
  for (const char* field : {"appkey", "version", "sign", "bpartnerId", "timestamp", "configVersion", "productId"})
    EXPECT_NE(sent->objectForKey(field), nullptr) << field;
  EXPECT_EQ(Read(FeatureManager::networkFeatureWithKey("qos.fec")), "True");
  // The service sent "1" for this code as for the one above, yet it reads "False", and it keeps
  // that value through both login types below.
  EXPECT_EQ(Read(FeatureManager::networkFeatureWithKey("sonvix.audio.sample.48k")), "False");
  EXPECT_TRUE(features->isFetchNetwork());

  // The login type goes through the feature list's switch words, which the meeting
  // manager's boolean read of it accepts ("1"/"0" it would refuse as private).
  for (const bool publicCloud : {false, true}) {
    SCOPED_TRACE(publicCloud ? "public cloud" : "private server");
    FeatureManager::setLoginTypeFeature(publicCloud);
    EXPECT_EQ(Read(FeatureManager::networkFeatureWithKey("public.cloud.type")), publicCloud ? "True" : "False");
    // Starts as the opposite of the expected value, so a read that leaves it untouched fails the
    // check. A nonzero return from GetBool means success.
    bool read = !publicCloud;
    EXPECT_NE(container.channel()->GetBool("public.cloud.type", &read), 0);
    EXPECT_EQ(read, publicCloud);
    // Null, not "False": the fetched feature is gone from the channel altogether.
    EXPECT_EQ(FeatureManager::networkFeatureWithKey("qos.fec"), nullptr);
    EXPECT_EQ(Read(FeatureManager::networkFeatureWithKey("sonvix.audio.sample.48k")), "False");
  }
}

TEST_F(FeatureManagerTest, FailedNetworkFetchKeepsTheChannel) {
  // Gives the channel a value to lose; on an empty channel the final check could not show that a
  // failed fetch leaves things alone.
  ASSERT_TRUE(channel->set("qos.fec", "1"));
  testsupport::HttpScriptedReply failure;
  // The connection drops with no HTTP answer at all, unlike the status 500 of the local fetch.
  failure.closeWithoutReply = true;
  server.OnPath("/network", {failure});
  EXPECT_FALSE(FetchNetwork(Request("/network")));
  EXPECT_TRUE(HasLog("网络特性获取失败"));
  EXPECT_EQ(Read(FeatureManager::networkFeatureWithKey("qos.fec")), "True");
}

// A sign-in on the main thread must not stall it for the feature service's reply.
TEST_F(FeatureManagerTest, SlowNetworkFetchLeavesTheMainLoopRunning) {
  server.OnPath("/network", {Json(R"({"result": [{"code": "qos.fec", "value": "1"}]})", 5000)});
  platform::MainLoop& loop = platform::ProcessMainLoop();
  EXPECT_FALSE(FeatureManager::networkConfigureFeature(Request("/network")));  // refused on the main thread
  EXPECT_TRUE(HasLog("refused on the main thread"));

  // The callback writes these locals with no lock, which holds because it is expected on the main
  // thread, the one that pumps the loop below.
  bool done = false, applied = false, onMain = false;
  FeatureManager::networkConfigureFeature(Request("/network"), [&](bool result) {
    done = true;
    applied = result;
    onMain = loop.IsMainThread();
  });
  using Clock = std::chrono::steady_clock;
  Clock::duration worst{};
  int probes = 0;
  // The last probe may still be queued when the test ends: it finds the test gone.
  const auto alive = std::make_shared<bool>(true);
  // A destructor clears the flag on every way out, including the early return of a failed ASSERT.
  // The queued lambda owns a share of the flag, so it can still read it after the locals are gone.
  struct Ending {
    std::shared_ptr<bool> alive;
    ~Ending() { *alive = false; }
  } ending{alive};
  // Measures how late the main loop runs its timers. Each probe compares the clock with the time
  // it was due, keeps the worst delay and queues the next one 10 ms ahead until the fetch is done.
  // A probe due at 10 ms that runs at 14 ms counts as 4 ms late.
  std::function<void(Clock::time_point)> probe = [&](Clock::time_point due) {
    worst = std::max(worst, Clock::now() - due);
    ++probes;
    if (!done)
      loop.PostDelayed(10, [&probe, alive, next = Clock::now() + std::chrono::milliseconds(10)] {
        // The flag is tested before probe is touched, because probe is captured by reference and
        // may no longer exist.
        if (*alive) probe(next);
      });
  };
  loop.PostDelayed(10, [&probe, alive, next = Clock::now() + std::chrono::milliseconds(10)] {
    if (*alive) probe(next);
  });
  // The limit must stay above the 5 s the server holds back its reply, or the test would give up
  // on a healthy fetch.
  ASSERT_TRUE(loop.PumpUntil([&] { return done; }, 15000));
  EXPECT_TRUE(applied);
  EXPECT_TRUE(onMain);
  // Five seconds at one probe every 10 ms allow about 500, so 100 leaves room for a slow machine.
  // A loop blocked for the reply would manage only a few, one of them about 5000 ms late, far
  // beyond the 50 ms allowed below.
  EXPECT_GT(probes, 100);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(worst).count(), 50);
  EXPECT_EQ(Read(FeatureManager::networkFeatureWithKey("qos.fec")), "True");
}
