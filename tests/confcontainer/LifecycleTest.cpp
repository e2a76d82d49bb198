// Start-up and teardown of the conference data container, again and again in one
// process, with the framework refused and without a start.
#include <gtest/gtest.h>

#include <filesystem>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "Sonvix/WRecordFile/RecordLog.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/frameworkobject.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FreePort.h"
#include "tests/support/SilentListener.h"

namespace containertest {
namespace {

using FRAMEWORKSDK::CFrameBaseObject;

class ContainerLifecycle : public ContainerFixture {};

// AddressSanitizer finds a leak or a late access in any cycle and multiplies each
// framework start severalfold: ten cycles there. CI's plain stage runs the fifty
// (tests/stages.cmake, FULLCOUNT).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLifecycleCycles = 10;
#else
constexpr int kLifecycleCycles = 50;
#endif

TEST_F(ContainerLifecycle, FiftyCyclesStartAndStopTheFrameworkAndLeaveNoLiveObject) {
  ASSERT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  const size_t handlers = MsgMgr::GetInstance()->HandlerCount();
  for (int cycle = 0; cycle < kLifecycleCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    Start();
    EXPECT_TRUE(IsFrameWorkLoaded());
    EXPECT_NE(m_container->GetComponentFactory(), nullptr);
    EXPECT_NE(m_container->GetNetwork(), nullptr);
    EXPECT_NE(m_container->GetSessionManager(), nullptr);
    EXPECT_NE(m_container->m_pWebRequest, nullptr);
    // The Multi-AV module registers the access connection, so the online manager starts.
    EXPECT_NE(m_container->m_pOnlineManager, nullptr);
    EXPECT_NE(meetingcore::GetCoreLog(), nullptr);
    EXPECT_EQ(MsgMgr::GetInstance()->HandlerCount(), handlers + 2);
    EXPECT_GT(CFrameBaseObject::GetLiveObjectCount(), 0);

    m_container->Release();
    EXPECT_FALSE(IsFrameWorkLoaded());
    EXPECT_EQ(m_container->GetComponentFactory(), nullptr);
    EXPECT_EQ(m_container->GetSessionManager(), nullptr);
    EXPECT_EQ(m_container->m_pWebRequest, nullptr);
    EXPECT_EQ(meetingcore::GetCoreLog(), nullptr);
    EXPECT_EQ(MsgMgr::GetInstance()->HandlerCount(), handlers);
    ASSERT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  }
}

// The record module keeps its log open while the program runs (it is never asked to
// unload); a quit must still let go of the log centre, or the next start reaches the
// released one.
TEST_F(ContainerLifecycle, AQuitAfterARecorderWasMadeLeavesTheNextStartWhole) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    Start();
    void* recorder = nullptr;
    ASSERT_EQ(m_container->GetComponentFactory()->CreateComponent(CLSID_ScreenRecorder, IID_IScreenRecorder, nullptr,
                                                                  &recorder),
              S_OK);
    EXPECT_TRUE(wrecordfile::RecordLogIsOpen());
    static_cast<IUnknown*>(recorder)->Release();
    m_container->Release();
    EXPECT_FALSE(wrecordfile::RecordLogIsOpen());
    EXPECT_FALSE(FrameLogCenterHeld());
    EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  }
}

TEST_F(ContainerLifecycle, ARefusedFrameworkStartCreatesNothingAndRegistersNoHandler) {
  ASSERT_TRUE(m_container->InitConfig(ConfigPath().c_str(), DataFolder().c_str()));
  const size_t handlers = MsgMgr::GetInstance()->HandlerCount();
  SetFrameStartupFaultForTest(FrameStartupStep::kNetwork);
  const bool started = m_container->Init("", DataFolder().c_str());
  SetFrameStartupFaultForTest(FrameStartupStep::kNone);
  EXPECT_FALSE(started);
  EXPECT_FALSE(IsFrameWorkLoaded());
  EXPECT_EQ(m_container->GetComponentFactory(), nullptr);
  EXPECT_EQ(m_container->m_pWebRequest, nullptr);
  EXPECT_EQ(m_container->GetSessionMsgHandler(), nullptr);
  EXPECT_EQ(MsgMgr::GetInstance()->HandlerCount(), handlers);
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  m_container->Release();

  // The next start goes through.
  ASSERT_TRUE(m_container->Init("", DataFolder().c_str()));
  EXPECT_NE(m_container->GetSessionMsgHandler(), nullptr);
}

TEST_F(ContainerLifecycle, ReleaseWithoutInitOrWithoutARoomIsHarmless) {
  m_container->Release();
  m_container->Release();
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
  Start();
  m_container->Release();
  m_container->Release();
  EXPECT_FALSE(IsFrameWorkLoaded());
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
}

// After Release nothing reaches the stopped framework: the feature check answers its
// default, the config channel has no centre, and a new Init binds the new framework.
TEST_F(ContainerLifecycle, AfterReleaseNothingQueriesTheStoppedFramework) {
  Start();
  ASSERT_TRUE(m_container->GetConfigChannel()->Init(m_container.get()));
  ASSERT_EQ(m_container->GetConfigChannel()->Set("howlingcheck.enable", "FALSE"), 1);
  EXPECT_FALSE(m_container->CheckNewFeatureSupported(1, true));
  m_container->Release();

  EXPECT_FALSE(m_container->GetConfigChannel()->HasCenter());
  EXPECT_TRUE(m_container->CheckNewFeatureSupported(1, true));
  EXPECT_FALSE(m_container->GetConfigChannel()->Init(m_container.get()));
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);

  Start();
  EXPECT_TRUE(m_container->CheckNewFeatureSupported(1, true));  // a new centre, empty
  ASSERT_TRUE(m_container->GetConfigChannel()->Init(m_container.get()));
  EXPECT_EQ(m_container->GetConfigChannel()->Set("howlingcheck.enable", "false"), 1);
  EXPECT_FALSE(m_container->CheckNewFeatureSupported(1, true));
}

struct NoUpdateNotify final : IClientUpdateNotify {
  void OnCheckUpdateFail(int32_t) override {}
  void OnNotNeedUpdate() override {}
  void OnNeedUpdate(bool, const char*, const std::vector<std::string>&) override {}
};

// An update check still waiting on a server that never answers uses the session
// manager and the logger from its worker: Release ends it before they go.
TEST_F(ContainerLifecycle, ReleaseEndsARunningUpdateCheckFirst) {
  testsupport::SilentListener silent;
  const uint16_t port = silent.Port();
  ASSERT_NE(port, 0);
  Start();
  LoginParam login;
  login.strLoginAddrLink = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  NoUpdateNotify notify;
  m_container->GetClientUpdate()->StartUpdate(login, NetworkParam(), &notify);
  ASSERT_TRUE(m_container->GetClientUpdate()->IsRunning());
  m_container->Release();
  EXPECT_FALSE(m_container->GetClientUpdate()->IsRunning());
  EXPECT_EQ(CFrameBaseObject::GetLiveObjectCount(), 0);
}

// The entrance request outlives a release of the container, whose session processors
// go with it: after a new start it asks again through the new ones.
struct EntranceAnswers final : IEntranceConfigNotify {
  std::vector<int32_t> failures;
  void OnEntranceConfigFailed(int32_t code) override { failures.push_back(code); }
  void OnEntranceConfigRep(const char*, const char*, const char*,
                           const std::vector<std::pair<int32_t, std::vector<std::string>>>&) override {}
};

TEST_F(ContainerLifecycle, TheEntranceRequestAsksAgainAfterARestart) {
  LoginParam login;
  login.strLoginAddrLink = "TCP:127.0.0.1:" + std::to_string(testsupport::FreePort()) + ";";
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    Start();
    m_container->SetLoginInfoToCache(login);
    EntranceAnswers answers;
    ASSERT_TRUE(m_container->GetEntranceConfig()->StartRequestEntranceConfig(&answers));
    ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return !answers.failures.empty(); }, 20000));
    EXPECT_EQ(answers.failures, std::vector<int32_t>{4098}) << "nobody listens there";
    m_container->Release();
  }
}

// The bridge passes UTF-8 folder names: a data folder with non-ASCII letters is where
// the framework's logs go.
TEST_F(ContainerLifecycle, InitTakesAUtf8DataFolder) {
  const std::string folder = m_home / "Donn\xC3\xA9" "es-\xE4\xBC\x9A\xE8\xAE\xAE";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(m_container->InitConfig(ConfigPath().c_str(), folder.c_str()));
  ASSERT_TRUE(m_container->Init("", folder.c_str()));
  m_container->Release();
  bool logged = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    logged = logged || entry.is_regular_file();
  EXPECT_TRUE(logged) << "no log file under the UTF-8 data folder";
}

TEST_F(ContainerLifecycle, InitConfigWithoutConfigXmlReadsNoOtherFile) {
  // Both files name values that differ from the defaults.
  testsupport::WriteFile(DataFolder() + "/configData.xml",
                         "<?xml version=\"1.0\"?>\n<Root><Network><ServerPort>4321</ServerPort></Network></Root>\n");
  testsupport::WriteFile(DataFolder() + "/DevPriorlist.xml",
                         "<?xml version=\"1.0\"?>\n<Root><Camera><Cam0>front</Cam0></Camera></Root>\n");
  const std::string missing = m_home / "missing.xml";
  EXPECT_FALSE(m_container->InitConfig(missing.c_str(), DataFolder().c_str()));
  NetworkParam network;
  m_container->GetConfConfig()->GetNetworkParam(&network);
  EXPECT_EQ(network.dwServerPort, 1089u);
  EXPECT_FALSE(m_container->m_devPriority.FindSection("Camera"));

  // With config.xml both are read.
  ASSERT_TRUE(m_container->InitConfig(ConfigPath().c_str(), DataFolder().c_str()));
  m_container->GetConfConfig()->GetNetworkParam(&network);
  EXPECT_EQ(network.dwServerPort, 4321u);
  EXPECT_TRUE(m_container->m_devPriority.FindSection("Camera"));
}

TEST_F(ContainerLifecycle, InitFillsBothCachesFromTheConfiguration) {
  testsupport::WriteFile(DataFolder() + "/configData.xml",
                         "<?xml version=\"1.0\"?>\n<Root><Network><SetServerPort>1</SetServerPort>"
                         "<ServerPort>2000</ServerPort></Network></Root>\n");
  Start();
  NetworkParam network;
  m_container->GetLoginNetworkParamFromCache(&network);
  EXPECT_EQ(network.bSetServerPort, 1);
  EXPECT_EQ(network.dwServerPort, 2000u);
  LoginParam login;
  m_container->GetLoginInfoFromCache(&login);
  EXPECT_TRUE(m_container->MakeLoginAddrLink(&login, network));
  EXPECT_EQ(login.strLoginAddrLink, "TCP:10.0.0.1:2000;");
}

}  // namespace
}  // namespace containertest
