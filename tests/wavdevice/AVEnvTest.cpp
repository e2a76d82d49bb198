// The AV environment created by class id through the framework, over the scripted audio
// engine and a monitor provider that records its sinks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Sonvix/WAVDevice/AVEnv.h"
#include "Sonvix/WAVDevice/GlobalDeviceManager.h"
#include "Sonvix/WAVDevice/HardWareManager.h"
#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/ScreenCapServiceImpl.h"
#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "base/charset.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/RecordingMonitorProvider.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

using avdevicetest::LoggedCount;
using testsupport::FakeAudioEngine;

// The caller owns the returned reference. Failure comes back as null instead of an assertion, so
// the racing threads can count it and one test can expect it.
IAVEnv* CreateEnv() {
  void* out = nullptr;
  if (testsupport::Framework()->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &out) != S_OK) return nullptr;
  return static_cast<IAVEnv*>(out);
}

// Ignores its data; the tests use only its address, to tell one registered sink from another.
class NullSink final : public IMonitorDataSink {
 public:
  void OnMonitorData(const char*, const char*, void*) override {}
};

class AVEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device list and the engine must be in place before CreateEnv, because creating the
    // environment already reads the engine's device lists. Recording also starts first, so that
    // the creation line is caught.
    FakeAudioEngine::SetDefaultCaptureDevices({"Built-in Microphone", "USB Headset"});
    FakeAudioEngine::Install(true);
    avdevicetest::StartLogRecord();
    m_env = CreateEnv();
    ASSERT_NE(m_env, nullptr);
  }
  void TearDown() override {
    // Null when set-up failed or when a test gave its reference back itself.
    if (m_env) m_env->Release();
    avdevicetest::StopLogRecord();
    FakeAudioEngine::Install(false);
  }
  av_device::CAVEnv* Env() { return static_cast<av_device::CAVEnv*>(m_env); }

  IAVEnv* m_env = nullptr;
};

// The module's own reference is the third holder: the environment lives until the
// module lets go of it too.
TEST_F(AVEnvironment, TwoCreationsShareOneObjectUntilTheyAndTheModuleLetGo) {
  IAVEnv* second = CreateEnv();
  EXPECT_EQ(second, m_env);
  // Still one line after two creations: the second call returned the existing object without
  // constructing another.
  EXPECT_EQ(LoggedCount("Call Interface CAVEnv::CreateInstance\n"), 1);
  second->Release();
  m_env->Release();
  // Cleared so that TearDown does not release the same reference twice if the next creation fails.
  m_env = nullptr;
  EXPECT_NE(FakeAudioEngine::Last(), nullptr) << "the module still holds the environment";
  avdevicetest::ReleaseModuleState();
  EXPECT_EQ(FakeAudioEngine::Last(), nullptr) << "the last release destroys the environment and its engine";
  m_env = CreateEnv();
  ASSERT_NE(m_env, nullptr);
  // The log has not been cleared since SetUp, so the count is cumulative: one line from SetUp's
  // creation and one from this one.
  EXPECT_EQ(LoggedCount("Call Interface CAVEnv::CreateInstance\n"), 2);
}

TEST_F(AVEnvironment, CreationsRacingTheLastReleaseEachHoldALiveEnvironment) {
  // Without the fixture's reference, the count can really reach zero while the threads run.
  m_env->Release();
  m_env = nullptr;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&failures] {
      for (int i = 0; i < 200; ++i) {
        IAVEnv* env = CreateEnv();
        if (!env) {
          ++failures;
          continue;
        }
        // A call on the object, so that a creation which handed out a dying environment has a
        // chance to show itself.
        env->SetForbidRender(false);
        // The module's reference goes too, so the caller's release may be the last.
        if (i % 2 == 0) avdevicetest::ReleaseModuleState();
        env->Release();
      }
    });
  for (std::thread& thread : threads) thread.join();
  // All 4 x 200 = 800 creations must succeed, including those that meet an environment on its way
  // out.
  EXPECT_EQ(failures, 0);
}

TEST_F(AVEnvironment, AnswersItsPartsInOrder) {
  struct Case {
    const char* name;
    const IID* iid;
    void* expected;
  };
  // Each expected pointer is cast to its interface before it becomes a void*. With several base
  // classes the interfaces of one object can lie at different addresses, so comparing against the
  // plain object pointer could fail for a correct answer.
  const Case cases[] = {
      {"IAVEnv", &IID_IAVEnv, static_cast<IAVEnv*>(Env())},
      {"IScreenCapService", &IID_IScreenCapService, static_cast<IScreenCapService*>(Env()->ScreenCapService())},
      {"IMonitor", &IID_IMonitor, static_cast<IMonitor*>(Env())},
      {"IAVDevManager", &IID_IAVDevManager, static_cast<IAVDevManager*>(Env()->DeviceManager())},
      {"IAudioEngine", &av_device::IID_IAudioEngine, static_cast<av_device::IAudioEngine*>(FakeAudioEngine::Last())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = nullptr;
    ASSERT_EQ(m_env->QueryInterface(*c.iid, &out), S_OK);
    EXPECT_EQ(out, c.expected);
    // A successful QueryInterface adds a reference; keeping it would let the environment outlive
    // the test.
    static_cast<IUnknown*>(out)->Release();
  }
  void* out = &out;
  EXPECT_NE(m_env->QueryInterface(IID_IVideoFrameParser, &out), S_OK);
  EXPECT_EQ(m_env->QueryInterface(IID_IAVEnv, nullptr), E_POINTER);
}

TEST_F(AVEnvironment, PendingSinksReachTheMonitorOnceOneIsAttached) {
  NullSink first, second, third;
  int userValue = 0;
  auto* monitor = static_cast<IMonitor*>(Env());
  testsupport::RecordingMonitorProvider provider;
  // With no monitor attached, the environment has to remember sinks itself. The first is added and
  // removed again, so only the second, with its user pointer, is left to hand over at
  // RegisterListener.
  EXPECT_EQ(monitor->AddMonitorDataSink(&first, nullptr), S_OK);
  EXPECT_EQ(monitor->AddMonitorDataSink(&second, &userValue), S_OK);
  EXPECT_EQ(monitor->RemoveMonitorDataSink(&first), S_OK);
  EXPECT_EQ(Env()->GetNetworkType(), 0) << "no monitor yet";
  ASSERT_EQ(m_env->RegisterListener(&provider), S_OK);
  using Sinks = std::vector<std::pair<IMonitorDataSink*, void*>>;
  EXPECT_EQ(provider.Monitor().Sinks(), (Sinks{{&second, &userValue}}));

  // From here a monitor is attached, and both calls must show up in its list at once: the third
  // sink comes in and the second goes.
  monitor->AddMonitorDataSink(&third, nullptr);
  monitor->RemoveMonitorDataSink(&second);
  EXPECT_EQ(provider.Monitor().Sinks(), (Sinks{{&third, nullptr}}));
  provider.Monitor().SetNetworkType(3);
  EXPECT_EQ(monitor->GetGlobalSessionOption(), 3);
  // Detaching brings the network type back to 0 although the provider's monitor was set to 3. The
  // provider is a local that dies before TearDown releases the environment, so it must not stay
  // registered.
  ASSERT_EQ(m_env->RegisterListener(nullptr), S_OK);
  EXPECT_EQ(Env()->GetNetworkType(), 0);
}

TEST_F(AVEnvironment, TheHardwareIsProbedOncePerProcess) {
  testsupport::TempDir root;
  // An empty directory serves as the hardware root, which is why no graphics device is found
  // whatever machine runs the test.
  jwutil::SetHardwareRoot(root.path());
  // The baseline is read before the null call, so the single extra probe covers all three
  // GetHardwareInfo calls.
  const int before = jwutil::HardwareProbes();
  HardwareInfo first{}, second{};
  EXPECT_FALSE(m_env->GetHardwareInfo(nullptr));
  EXPECT_TRUE(m_env->GetHardwareInfo(&first));
  EXPECT_TRUE(m_env->GetHardwareInfo(&second));
  EXPECT_EQ(jwutil::HardwareProbes(), before + 1);
  // Checks the second result, the one answered without a new probe, to show that it is filled in
  // too.
  EXPECT_STREQ(second.osType, "Linux");
  EXPECT_STREQ(second.gpuInfo, "") << "a machine without graphics devices lists none";
  // The root is process-wide, so it is put back for later tests. The checks above are all EXPECTs,
  // which do not return early, so this line is reached even when one fails.
  jwutil::SetHardwareRoot("/");
}

TEST_F(AVEnvironment, ForbidRenderReachesTheDeviceManager) {
  // Set both ways, so at least one of the two calls has to change the value.
  m_env->SetForbidRender(true);
  EXPECT_TRUE(Env()->DeviceManager()->IsForbidRender());
  m_env->SetForbidRender(false);
  EXPECT_FALSE(Env()->DeviceManager()->IsForbidRender());
}

TEST_F(AVEnvironment, MakesFrameParsersThatTheCallerReleases) {
  // Taken with the environment already alive, so the difference counts only the parser.
  const int32_t live = FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount();
  void* out = nullptr;
  ASSERT_TRUE(m_env->CreateObject(IID_IVideoFrameParser, &out));
  ASSERT_NE(out, nullptr);
  auto* parser = static_cast<IVideoFrameParser*>(out);
  EXPECT_EQ(parser->SetCodecType(0x34363248), S_OK);
  EXPECT_EQ(FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount(), live + 1);
  // A result of 0 means the caller held the only reference: the environment keeps none to the
  // parsers it makes.
  EXPECT_EQ(parser->Release(), 0u);
  EXPECT_EQ(FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount(), live) << "the caller's release destroys it";

  // Starts as a non-null pointer, so the null check below proves that a refused CreateObject
  // clears the output.
  out = &out;
  EXPECT_FALSE(m_env->CreateObject(IID_IAVEnv, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(m_env->CreateObject(IID_IVideoFrameParser, nullptr));
}

TEST_F(AVEnvironment, AudioQuestionsReachTheEngine) {
  void* out = nullptr;
  ASSERT_EQ(m_env->QueryInterface(IID_IAVDevManager, &out), S_OK);
  auto* manager = static_cast<IAVDevManager*>(out);
  FakeAudioEngine* engine = FakeAudioEngine::Last();
  EXPECT_EQ(manager->GetAudioCapDevCount(), 2u);
  wchar_t name[64] = {};
  // Index 1 is the second of the two names given in SetUp, and index 5 below lies past the end of
  // that list.
  ASSERT_EQ(manager->GetAudioCapDevInfo(1, name, 64), S_OK);
  char text[64] = {};
  WBASELIB::WideToUtf8(name, text, sizeof text);
  EXPECT_STREQ(text, "USB Headset");
  EXPECT_EQ(manager->GetAudioCapDevInfo(5, name, 64), E_INVALIDARG) << "the engine's answer is passed back";
  // Only the address of this variable matters: it identifies the plugin when adding and removing.
  int plugin = 0;
  EXPECT_EQ(manager->AddAudioPlugin(&plugin, L"mixer"), S_OK);
  EXPECT_EQ(engine->PluginCount(), 1u);
  EXPECT_EQ(manager->RemoveAudioPlugin(&plugin), S_OK);
  EXPECT_EQ(engine->PluginCount(), 0u);
  const std::vector<std::string> calls = engine->Calls();
  ASSERT_FALSE(calls.empty());
  // The first recorded call comes from creating the environment, ahead of the questions asked in
  // this test.
  EXPECT_EQ(calls.front(), "UpdateAudioDevice") << "set-up reads the engine's device lists";
  EXPECT_TRUE(avdevicetest::Logged("Call GetAudioCapDevInfo nDevIndex[1]"));
  manager->Release();
}

// Uses no fixture, because AVEnvironment::SetUp would install the engine and require a successful
// creation.
TEST(AVEnvironmentWithoutEngine, IsNotCreated) {
  FakeAudioEngine::Install(false);
  EXPECT_EQ(CreateEnv(), nullptr);
}

}  // namespace
