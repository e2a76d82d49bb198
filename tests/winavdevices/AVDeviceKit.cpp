/*
 * Starts the application once for the whole test program, with fake devices and a temporary
 * folder, and gives tests access to the parts it shares. A global environment builds this state
 * before the first test and takes it down after the last, so the accessors below are valid only in
 * between. Each DeviceUnderTest then puts an AV device object of its own over the shared
 * components and finds the fakes behind it by the order in which they were made.
 */
#include "tests/winavdevices/AVDeviceKit.h"

#include "gantrel/framework/framemodules.h"
#include "platform/main_loop.h"
#include "tests/winmeetingcore/PumpKit.h"
#include "windows/client/standins/DatabaseManager.h"
#include "windows/client/standins/StandinModule.h"

namespace avdevicestest {

namespace {

testsupport::FakeComponents* g_kit = nullptr;
testsupport::TempDir* g_dir = nullptr;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The recorder is made first so that it is in place for messages from the start-up itself.
    Log();
    wincoretest::VirtualProcessLoop();
    g_kit = new testsupport::FakeComponents;
    g_kit->microphones = {L"Desk Mic", L"USB Mic"};
    g_kit->speakers = {L"Desk Speaker", L"USB Speaker"};
    g_kit->cameras = {L"Front Camera", L"Side Camera"};
    // Ids pair with the camera names by position: 3 is the Front Camera, 7 the Side Camera.
    g_kit->cameraIds = {3, 7};
    const ModuleFillEntry modules[] = {&standins::StandinFillModuleTable};
    FrameSetStartupModules(modules);
    g_dir = new testsupport::TempDir;
    meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
    const std::wstring root = Wide(g_dir->path());
    app->Config().SetDataFolder(root.c_str());
    app->Config().SetTempFolder(root.c_str());
    app->Config().SetDocFolder(root.c_str());
    // These calls report success as 1, not as S_OK. ASSERT stops at the first failure, since the
    // later steps build on the framework being up.
    ASSERT_EQ(app->Component().StartFramework(Wide(FRAMEWORK_DIR).c_str(), root.c_str()), 1);
    ASSERT_EQ(app->Component().Init(), 1);
    ASSERT_EQ(app->Component().InitDeviceFeature(), 1);
    ASSERT_EQ(app->Component().EnableDevice(meetingcore::AppDeviceInfo{}), 1);
  }
  void TearDown() override {
    // Work still queued runs while the application exists; the kit and the folder go after the
    // application that uses them.
    Pump();
    meetingcore::KQApplication::DestroyInstance();
    FrameSetStartupModules({});
    delete g_kit;
    g_kit = nullptr;
    delete g_dir;
    g_dir = nullptr;
  }
};

// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

wincoretest::ClientLogRecorder& Log() {
  // Never deleted, so it can still be used while other static objects are being destroyed.
  static wincoretest::ClientLogRecorder* recorder = new wincoretest::ClientLogRecorder;
  return *recorder;
}

testsupport::FakeComponents& Kit() { return *g_kit; }
meetingcore::AppComponent& Components() { return meetingcore::KQApplication::GetInstance()->Component(); }
meetingcore::AppConfig& Config() { return meetingcore::KQApplication::GetInstance()->Config(); }

std::string Sql(const std::string& statement) {
  return testsupport::ShellOutput("sqlite3 '" + (*g_dir / standins::kSettingsDatabaseName) + "' \"" + statement +
                                  "\"");
}

void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

DeviceUnderTest::DeviceUnderTest() {
  meetingcore::AppAVDevice::ResetDefaultDataForTest();
  device = std::make_unique<meetingcore::AppAVDevice>(&Components(), &Config());
  EXPECT_EQ(device->PreInit(), S_OK);
  // Read between PreInit and Init, when the newest video component is the lister; Init adds the
  // camera entries' components behind it.
  if (!Kit().Videos().empty()) lister = Kit().Videos().back();
  EXPECT_EQ(device->Init(Components().GetAppMsgPump()), S_OK);
}

DeviceUnderTest::~DeviceUnderTest() {
  device->Release();
  device.reset();
  Pump();
}

testsupport::FakeAudioDevice* DeviceUnderTest::Audio() {
  return static_cast<testsupport::FakeAudioDevice*>(device->GetAudioDevice());
}

testsupport::FakeVideoDevice* DeviceUnderTest::Camera(int id) {
  const int index = device->GetVideoDeviceIndexByID(id);
  if (index < 0) return nullptr;
  // The entries' components were made right after the lister, in entry order.
  std::vector<testsupport::FakeVideoDevice*> videos = Kit().Videos();
  // With the lister at position 4, the entry with index 1 is at 4 + 1 + 1 = 6. A position past the
  // end gives null.
  for (size_t i = 0; i < videos.size(); ++i)
    if (videos[i] == lister && i + 1 + size_t(index) < videos.size()) return videos[i + 1 + size_t(index)];
  return nullptr;
}

}  // namespace avdevicestest
