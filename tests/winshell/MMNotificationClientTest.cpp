// Device notifications: default-device changes and new device classes become timers on
// the shell's window, served by the shell's OnTimer. Virtual watchers, and a sound
// server of the test's own for the Pulse watcher.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <utility>
#include <thread>

#include "platform/clock.h"
#include "platform/winport/DefaultAudioWatcher.h"
#include "platform/winport/DeviceWatcher.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/winshell/ShellKit.h"
#include "windows/client/shell/MMNotificationClient.h"

namespace shelltest {
namespace {

constexpr uintptr_t kDefaultTimer = MMNotificationClient::kDefaultDeviceTimer;

// A shell whose endpoint notifier runs over the given watchers; the modules' notice of a
// device change is recorded.
class DeviceShell : public ShellFixture {
 protected:
  void MakeDeviceShell(std::unique_ptr<winport::DefaultAudioWatcher> audioWatcher,
                       std::unique_ptr<winport::DeviceWatcher> deviceWatcher) {
    client = std::make_unique<MMNotificationClient>(std::move(audioWatcher), std::move(deviceWatcher));
    MakeShell("", client.get());
    watcher = ModuleInterface(KQAppNotificationCenter::kFrontFrame);
    watcher->AddObserver(&notices, L"KQNotify.SysDef.Device.Change");
  }
  void TearDown() override {
    ShellFixture::TearDown();
    client.reset();
    platform::ResetClockForTest();
  }
  void DevicesReady() { shell->WindowProc(MSG_APP_AVDEVICE_COMPLETED, 0, 0); }

  std::unique_ptr<MMNotificationClient> client;
  uiframework::KQNotificationCenter* watcher = nullptr;
  NoticeRecorder notices;
};

class DeviceNotifications : public DeviceShell {
 protected:
  void SetUp() override {
    auto audioWatcher = std::make_unique<winport::VirtualDefaultAudioWatcher>();
    auto deviceWatcher = std::make_unique<winport::VirtualDeviceWatcher>();
    audio = audioWatcher.get();
    devices = deviceWatcher.get();
    devices->Add("sound");
    MakeDeviceShell(std::move(audioWatcher), std::move(deviceWatcher));
  }

  winport::VirtualDefaultAudioWatcher* audio = nullptr;
  winport::VirtualDeviceWatcher* devices = nullptr;
};

TEST_F(DeviceNotifications, DefaultChangeBecomesOneTimerAndOneReselection) {
  DevicesReady();
  audio->Change(winport::DefaultAudioWatcher::kRender);
  EXPECT_TRUE(shell->Window().HasTimer(kDefaultTimer));
  platform::AdvanceClockForTest(500 * 1000);
  audio->Change(winport::DefaultAudioWatcher::kCapture);
  EXPECT_EQ(client->ChangedFlows(), MMNotificationClient::kPlayFlow) << "the second change is ignored entirely";
  loop.AdvanceMs(2009);
  EXPECT_TRUE(core->Calls().empty());
  loop.AdvanceMs(1);
  EXPECT_EQ(core->Calls(), (std::vector<std::string>{"OnDeviceChanged", "OnSystemDefaultDeviceChange", "SelectPlayDevice 3"}));
  EXPECT_FALSE(shell->Window().HasTimer(kDefaultTimer));
  Settle();
  EXPECT_EQ(notices.Seen(), std::vector<std::string>{"KQNotify.SysDef.Device.Change 2"});
}

TEST_F(DeviceNotifications, ChangeBeforeTheDevicesAreReadyStartsNoTimer) {
  audio->Change(winport::DefaultAudioWatcher::kAll);
  EXPECT_EQ(client->ChangedFlows(), MMNotificationClient::kPlayFlow | MMNotificationClient::kCaptureFlow);
  EXPECT_FALSE(shell->Window().HasTimer(kDefaultTimer));
  loop.AdvanceMs(10000);
  EXPECT_TRUE(core->Calls().empty());
}

TEST_F(DeviceNotifications, TimerWithNoChangedFlowStillTellsTheModules) {
  shell->OnTimer(kDefaultTimer);
  EXPECT_EQ(core->Calls(), (std::vector<std::string>{"OnDeviceChanged", "OnSystemDefaultDeviceChange"}));
  Settle();
  EXPECT_EQ(notices.Seen(), std::vector<std::string>{"KQNotify.SysDef.Device.Change 0"});
}

TEST_F(DeviceNotifications, NewClassesWithinASecondScheduleOneTimer) {
  DevicesReady();
  devices->Add("video4linux");
  EXPECT_TRUE(shell->Window().HasTimer(0xF001));
  platform::AdvanceClockForTest(500 * 1000);
  devices->Add("hidraw");
  platform::AdvanceClockForTest(1000 * 1000);
  devices->Add("video4linux");  // known by now
  EXPECT_FALSE(shell->Window().HasTimer(0xF002));
  loop.AdvanceMs(2000);
  EXPECT_EQ(core->Calls(), std::vector<std::string>{"OnDeviceChanged restart"});
  EXPECT_FALSE(shell->Window().HasTimer(0xF001));
}

TEST_F(DeviceNotifications, ClassTimerIdsWrapFromFFFEToF001) {
  DevicesReady();
  client->SetClassTimerCounterForTest(0xFFE);
  devices->Add("usbmisc");
  EXPECT_TRUE(shell->Window().HasTimer(0xFFFE));
  platform::AdvanceClockForTest(1001 * 1000);
  devices->Add("input");
  EXPECT_TRUE(shell->Window().HasTimer(0xF001));
}

TEST_F(DeviceNotifications, QueryInterfaceAnswersOnlyItsInterfaces) {
  void* out = reinterpret_cast<void*>(1);
  constexpr IID kOther = {0x12345678, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}};
  EXPECT_EQ(client->QueryInterface(kOther, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(client->QueryInterface(IID_IMMNotificationClient, &out), S_OK);
  EXPECT_EQ(out, static_cast<IMMNotificationClient*>(client.get()));
  client->Release();
}

// A sound server that takes the connection on "<folder>/silent" and never answers; null
// when it does not come up.
std::unique_ptr<testsupport::ChildProcess> SilentSoundServer(const testsupport::TempDir& folder) {
  const std::string socket = folder / "silent";
  auto server = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"socat", "UNIX-LISTEN:" + socket, "EXEC:sleep 60"}, folder / "socat.log");
  if (!server->Started()) return nullptr;
  for (int wait = 0; wait < 200 && !std::filesystem::exists(socket); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(socket) ? std::move(server) : nullptr;
}

// A sound server of the test's own; the Pulse watcher sees its default sink change.
class PulseDeviceNotifications : public DeviceShell {
 protected:
  void SetUp() override {
    const std::string socket = m_home / "native";
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_SERVER"}) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", m_home.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_home.path().c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    m_server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--disable-shm=yes", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                 "-L", "module-null-sink sink_name=first", "-L", "module-null-source source_name=mic"},
        m_home / "pulseaudio.log");
    ASSERT_TRUE(m_server->Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (testsupport::ShellOutput("timeout 5 pactl get-default-sink 2>/dev/null").empty()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << testsupport::ReadFile(m_home / "pulseaudio.log");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A source of its own, so the default source does not follow the sink's monitor.
    ASSERT_EQ(testsupport::Shell("timeout 10 pactl set-default-source mic"), 0);
    MakeDeviceShell(winport::CreatePulseDefaultAudioWatcher(), std::make_unique<winport::VirtualDeviceWatcher>());
  }
  void TearDown() override {
    DeviceShell::TearDown();
    m_server.reset();
    // The other suites of this program find the environment they started with.
    for (const auto& [name, value] : m_saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // Waits (real time) until the Pulse thread's change reached the client.
  bool WaitForFlows() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client->ChangedFlows() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return client->ChangedFlows() != 0;
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
  testsupport::TempDir m_home;
  std::unique_ptr<testsupport::ChildProcess> m_server;
};

TEST_F(PulseDeviceNotifications, NewDefaultSinkLeadsToOneReselectionAndTheNotice) {
  DevicesReady();
  // The process clock moves only when the test says so, however late the sound server's
  // events arrive on a busy machine.
  platform::FreezeClockForTest();
  ASSERT_EQ(testsupport::Shell("timeout 10 pactl load-module module-null-sink sink_name=second >/dev/null && "
                               "timeout 10 pactl set-default-sink second"),
            0);
  ASSERT_TRUE(WaitForFlows());
  EXPECT_EQ(client->ChangedFlows(), MMNotificationClient::kPlayFlow);
  EXPECT_TRUE(shell->Window().HasTimer(kDefaultTimer));
  // A change of the capture side half a second later is ignored entirely.
  platform::AdvanceClockForTest(500 * 1000);
  ASSERT_EQ(testsupport::Shell("timeout 10 pactl set-default-source second.monitor"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(client->ChangedFlows(), MMNotificationClient::kPlayFlow);
  loop.RunUntilIdle();
  loop.AdvanceMs(2009);
  EXPECT_TRUE(core->Calls().empty());
  loop.AdvanceMs(1);
  EXPECT_EQ(core->Calls(), (std::vector<std::string>{"OnDeviceChanged", "OnSystemDefaultDeviceChange", "SelectPlayDevice 3"}));
  loop.AdvanceMs(5000);
  EXPECT_EQ(core->Calls().size(), 3u) << "one timer only";
  Settle();
  EXPECT_EQ(notices.Seen(), std::vector<std::string>{"KQNotify.SysDef.Device.Change 2"});
}

// A start that gave up on a silent server leaves the watcher able to start again, as
// Init after UnInit does.
TEST_F(PulseDeviceNotifications, AWatcherWhoseStartTimedOutStartsAgain) {
  std::unique_ptr<testsupport::ChildProcess> silent = SilentSoundServer(m_home);
  ASSERT_NE(silent, nullptr);
  const std::string server = std::getenv("PULSE_SERVER");
  setenv("PULSE_SERVER", ("unix:" + (m_home / "silent")).c_str(), 1);
  std::unique_ptr<winport::DefaultAudioWatcher> retried = winport::CreatePulseDefaultAudioWatcher();
  EXPECT_FALSE(retried->Start([](int) {}));
  silent->Signal(SIGKILL);
  setenv("PULSE_SERVER", server.c_str(), 1);
  EXPECT_TRUE(retried->Start([](int) {}));
  retried->Stop();
}

TEST_F(PulseDeviceNotifications, ChangeBeforeTheReadyFlagStartsNoTimer) {
  ASSERT_EQ(testsupport::Shell("timeout 10 pactl load-module module-null-sink sink_name=second >/dev/null && "
                               "timeout 10 pactl set-default-sink second"),
            0);
  ASSERT_TRUE(WaitForFlows());
  EXPECT_FALSE(shell->Window().HasTimer(kDefaultTimer));
}

// A sound server that takes the connection and never answers does not hold the start
// (Corvalink's InitLoop) for good.
TEST(PulseWatcherStart, AServerThatNeverAnswersFailsTheStartInTime) {
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ChildProcess> silent = SilentSoundServer(dir);
  ASSERT_NE(silent, nullptr);
  const char* saved = std::getenv("PULSE_SERVER");
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("PULSE_SERVER", ("unix:" + (dir / "silent")).c_str(), 1);
  std::unique_ptr<winport::DefaultAudioWatcher> watcher = winport::CreatePulseDefaultAudioWatcher();
  std::atomic<int> started{-1};
  std::thread starting([&] { started = watcher->Start([](int) {}) ? 1 : 0; });
  for (int wait = 0; wait < 400 && started.load() < 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool inTime = started.load() >= 0;
  // Unstuck either way before the checks: the silent server goes away.
  silent->Signal(SIGKILL);
  starting.join();
  if (before) setenv("PULSE_SERVER", before->c_str(), 1);
  else unsetenv("PULSE_SERVER");
  EXPECT_TRUE(inTime) << "the start waited 20 s or more";
  EXPECT_EQ(started.load(), 0);
}

}  // namespace
}  // namespace shelltest
