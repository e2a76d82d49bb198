// The shell's share-dongle steps over the real dongle manager, the kit's dongle
// environment, the settings store on SQLite (read back with sqlite3) and the virtual
// hotspot backend, each test in a network namespace of its own where veth pairs stand
// for the adapters that come and go and the backend's own pair "ap0" (10.42.0.1/24) and
// "sta0" for the access point and a station.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/winport/HotspotBackend.h"
#include "platform/winport/PowerPolicy.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "tests/winshell/ShellKit.h"
#include "windows/client/shell/KQParam.h"
#include "windows/client/shell/ShareUSBDongleMgrImp.h"
#include "windows/client/standins/DatabaseManager.h"

namespace {

using namespace std::chrono_literals;

// Each "KQNotify.ShareUSBDongle.Event" as "<event> <wParam> <manager|0>".
class DongleEventRecorder final : public uiframework::KQNotificationObserver {
 public:
  void OnNotification(uiframework::KQNotice* notice) override {
    auto* param = dynamic_cast<uiframework::DongleEventParam*>(notice->param);
    if (!param) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_seen.push_back(std::to_string(param->Get<1>()) + " " + std::to_string(param->Get<2>()) +
                     (param->Get<0>() ? " manager" : " 0"));
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_seen;
};

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The settings database in a folder of its own.
class SettingsKit {
 public:
  SettingsKit() {
    HRESULT hr = E_FAIL;
    m_object = standins::DatabaseManager::CreateInstance(nullptr, nullptr, &hr);
    m_object->NonDelegatingQueryInterface(meetingcore::IID_IDatabaseManager, reinterpret_cast<void**>(&m_manager));
    const std::wstring folder(m_dir.path().begin(), m_dir.path().end());
    EXPECT_EQ(m_manager->Start(folder.c_str(), L"3.23.1.7"), S_OK);
  }
  ~SettingsKit() { m_manager->Release(); }
  meetingcore::ISettingsStore* store() { return m_manager->GetStore(); }
  std::string Setting(const std::string& key) {
    std::string out = testsupport::ShellOutput("sqlite3 '" + (m_dir / standins::kSettingsDatabaseName) +
                                               "' \"SELECT text_value FROM settings WHERE key='" + key + "'\"");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  void Delete(const std::string& key) {
    testsupport::ShellOutput("sqlite3 '" + (m_dir / standins::kSettingsDatabaseName) +
                             "' \"DELETE FROM settings WHERE key='" + key + "'\"");
  }

 private:
  testsupport::TempDir m_dir;
  FRAMEWORKSDK::INonDelegatingUnknown* m_object = nullptr;
  meetingcore::IDatabaseManager* m_manager = nullptr;
};

// A shell on a virtual loop with the dongle steps started; the body runs in a network
// namespace of its own, where the backend's radio ("ap0", 10.42.0.1/24, and its peer
// "sta0") is made before the shell hears link changes.
class DongleShell : public shelltest::ShellFixture {
 protected:
  void SetUp() override {}
  void TearDown() override {}

  // Runs body inside the namespace with the shell made and the dongle started.
  void Run(const std::function<void()>& body, bool startDongle = true) {
    testsupport::NetNamespace ns;
    if (!ns.ok()) GTEST_SKIP() << "network namespaces need root";
    m_ns = &ns;
    ASSERT_TRUE(ns.RunInside([&] {
      ASSERT_EQ(backend.Open(), 0u) << "the backend's veth pair";
      kit.dongleAVEnv = true;
      framework = std::make_unique<testsupport::FrameworkInHome>();
      MakeShell("");
      dongleEvents = ModuleInterface(KQAppNotificationCenter::kOtherModule);
      dongleEvents->AddObserver(&events, L"KQNotify.ShareUSBDongle.Event");
      if (startDongle) Start();
      body();
      ShellFixture::TearDown();
      manager.reset();
      framework.reset();
    }));
    platform::ResetClockForTest();
  }
  void Start() {
    manager = std::make_unique<ShareUSBDongleMgrImp>();
    shell->InitShareUSBDongle(framework->factory(), manager.get(), settings.store(),
                              std::make_unique<kqcommon::WlanManager>(&backend));
    env = kit.DongleAVEnv();
    ASSERT_NE(env, nullptr);
    // The notify a second later, the access point at once.
    platform::AdvanceClockForTest(1100 * 1000);
    ASSERT_TRUE(Eventually([&] { return env->HasNotify(); })) << "no notify a second after start";
    ASSERT_TRUE(Eventually([&] { return backend.Changes().starts == 1; })) << "the access point did not open";
    // The open counts the adapters last.
    ASSERT_TRUE(Eventually([&] { return shell->Workers().Running() == 0; }));
  }
  // Waits for the pairing thread and the notices it posts.
  void SettleWorkers() {
    ASSERT_TRUE(Eventually([&] { return shell->Workers().Running() == 0; }));
    env->WaitIdle();
    Settle();
  }
  bool Ip(const std::string& args) { return m_ns->Ip(args); }
  const std::string& Namespace() const { return m_ns->name(); }

  testsupport::FakeComponents kit;
  std::unique_ptr<testsupport::FrameworkInHome> framework;
  SettingsKit settings;
  winport::VirtualHotspotBackend backend{"ap0", "sta0"};
  std::unique_ptr<ShareUSBDongleMgrImp> manager;
  testsupport::FakeDongleAVEnv* env = nullptr;
  DongleEventRecorder events;
  uiframework::KQNotificationCenter* dongleEvents = nullptr;
  testsupport::NetNamespace* m_ns = nullptr;
};

TEST_F(DongleShell, AFirstStartStoresANameAndPassphraseOfTheirFormAndPairingHandsThemToTheDongle) {
  wincoretest::ClientLogRecorder log;
  Run([&] {
    const std::string name = settings.Setting("Terminal.Wifi.AP.SSID");
    const std::string passphrase = settings.Setting("Terminal.Wifi.AP.Pwd");
    EXPECT_TRUE(std::regex_match(name, std::regex("qvt_[a-z]{4}"))) << name;
    EXPECT_TRUE(std::regex_match(passphrase, std::regex("[0-9]{8}"))) << passphrase;
    EXPECT_TRUE(backend.Associate(name, passphrase)) << "the access point runs with them";
    EXPECT_FALSE(backend.Associate(name, passphrase == "00000000" ? "11111111" : "00000000"));

    env->RaiseEvent(4097, 0);
    ASSERT_TRUE(env->WaitPairings(1, 5000));
    EXPECT_EQ(env->Pairings()[0], (std::vector<std::string>{name, passphrase, "10.42.0.1", "2437"}));
    SettleWorkers();
    EXPECT_EQ(events.Seen(), std::vector<std::string>{"4097 0 manager"});
    for (const std::string& line : log.Lines())
      EXPECT_EQ(line.find(passphrase), std::string::npos) << "the passphrase in a log line: " << line;
  });
}

// A station stand-in in a second namespace, behind sta0: it presents a name and a
// passphrase to the access point (the WPA handshake stood in by the backend's
// comparison); only a matching one gets its link up, a lease from the DHCP server the
// backend runs on the access point's network (dnsmasq on ap0, as NetworkManager's shared
// mode runs one) and a way to a TCP listener on the terminal.
TEST_F(DongleShell, OnlyAStationWithThePairedNameAndPassphraseGetsALinkALeaseAndTheTerminal) {
  testsupport::TempDir dir;
  const std::string script = dir / "lease.sh";
  testsupport::WriteFile(script,
                         "#!/bin/sh\ncase \"$1\" in bound|renew) ip addr add \"$ip/$subnet\" dev \"$interface\";; "
                         "esac\nexit 0\n");
  ::chmod(script.c_str(), 0700);
  Run([&] {
    testsupport::NetNamespace station;
    ASSERT_TRUE(station.ok());
    ASSERT_TRUE(Ip("link set sta0 netns " + station.name()));
    env->RaiseEvent(4097, 0);
    ASSERT_TRUE(env->WaitPairings(1, 5000));
    const std::vector<std::string> pairing = env->Pairings()[0];
    ASSERT_EQ(pairing[2], "10.42.0.1");
    EXPECT_NE(testsupport::ShellOutput("ip -4 addr show ap0").find("10.42.0.1/24"), std::string::npos);
    const std::string dhcpInside = "for p in $(ip netns pids " + Namespace() +
                                   "); do cat /proc/$p/comm; done | grep -c '^dnsmasq$'";
    EXPECT_EQ(testsupport::ShellOutput(dhcpInside), "1\n") << "the access point runs a DHCP server";
    // The terminal's listener on the access point's address.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, "10.42.0.1", &at.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    const std::string port = std::to_string(ntohs(at.sin_port));
    const auto associate = [&](const std::string& passphrase) {
      return backend.Associate(pairing[0], passphrase, station.name());
    };
    // Bounded: on a link that is down udhcpc may wait for it; a link just raised may
    // lose the first discovers.
    const auto lease = [&](int tries) {
      return testsupport::ShellOutput("ip netns exec " + station.name() + " timeout " + std::to_string(tries + 4) +
                                      " udhcpc -i sta0 -n -q -t " + std::to_string(tries) + " -T 1 -A 1 -s '" + script +
                                      "' >/dev/null 2>&1; echo $?");
    };
    const auto reach = [&] {
      return testsupport::ShellOutput("ip netns exec " + station.name() +
                                      " timeout 5 bash -c 'exec 3<>/dev/tcp/10.42.0.1/" + port + " && echo reached' 2>/dev/null");
    };
    const std::string wrong = pairing[1] == "00000000" ? "11111111" : "00000000";
    EXPECT_FALSE(associate(wrong));
    EXPECT_NE(lease(2), "0\n") << "a wrong passphrase gets no lease";
    EXPECT_TRUE(associate(pairing[1]));
    EXPECT_EQ(lease(8), "0\n");
    EXPECT_NE(testsupport::ShellOutput("ip netns exec " + station.name() + " ip -4 addr show sta0").find("10.42.0."),
              std::string::npos);
    EXPECT_EQ(reach(), "reached\n");
    ::close(listener);
    // The shell's end closes the access point: its DHCP server and radio go.
    ShellFixture::TearDown();
    shell.reset();
    EXPECT_EQ(testsupport::ShellOutput(dhcpInside), "0\n");
    EXPECT_EQ(testsupport::ShellOutput("ip link show ap0 >/dev/null 2>&1; echo $?"), "1\n");
  });
}

TEST_F(DongleShell, AStoredNameWithoutPassphraseCountsAsMissingAndBothAreMadeAnew) {
  std::string first;
  std::string firstKey;
  Run([&] {
    first = settings.Setting("Terminal.Wifi.AP.SSID");
    firstKey = settings.Setting("Terminal.Wifi.AP.Pwd");
    ASSERT_FALSE(first.empty());
    // A second start reads them back.
    std::string name, passphrase;
    EXPECT_TRUE(shell->ReadApInfoFromFile(&name, &passphrase));
    EXPECT_EQ(name, first);
    EXPECT_EQ(passphrase, firstKey);
    settings.Delete("Terminal.Wifi.AP.Pwd");
    EXPECT_FALSE(shell->ReadApInfoFromFile(&name, &passphrase));
    shell->OpenWifiAP();
    EXPECT_TRUE(std::regex_match(settings.Setting("Terminal.Wifi.AP.Pwd"), std::regex("[0-9]{8}")));
    EXPECT_TRUE(std::regex_match(settings.Setting("Terminal.Wifi.AP.SSID"), std::regex("qvt_[a-z]{4}")));
    EXPECT_TRUE(backend.Associate(settings.Setting("Terminal.Wifi.AP.SSID"), settings.Setting("Terminal.Wifi.AP.Pwd")));
  });
}

TEST_F(DongleShell, DongleEventsReachTheModulesByTheEventTable) {
  Run([&] {
    struct Case {
      uint32_t raised, handle;
      std::vector<std::string> forwarded;
    } cases[] = {
        {4101, 70, {"4101 1 manager"}},  // a kind-2 dongle: lParam 2
        {4103, 71, {}},                  // kind 1 arrives as 4101 with lParam 1
        {4104, 71, {}},                  // and leaves as 4102 with lParam 1
        {4102, 70, {"4102 1 manager"}},
        {4099, 0, {"4099 0 manager"}},
        {4100, 0, {"4100 0 manager"}},
        {4105, 0, {"4105 0 manager"}},
        {65552, 0, {"65552 0 manager"}},
        {4098, 0, {}},
    };
    for (const Case& c : cases) {
      const size_t before = events.Seen().size();
      env->RaiseEvent(c.raised, c.handle);
      env->WaitIdle();
      Settle();
      const std::vector<std::string> seen = events.Seen();
      EXPECT_EQ(std::vector<std::string>(seen.begin() + long(before), seen.end()), c.forwarded) << c.raised;
    }
    EXPECT_TRUE(env->Pairings().empty());
  });
}

TEST_F(DongleShell, WithTheAccessPointDownAPairingRequestIsAnsweredWith65552) {
  Run([&] {
    backend.SetActive(false);
    backend.FailNextStart(0x5aa);
    env->RaiseEvent(4097, 0);
    SettleWorkers();
    const std::vector<std::string> seen = events.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "4097 0 manager") << "forwarded either way";
    EXPECT_EQ(seen[1], "65552 0 0");
    EXPECT_TRUE(env->Pairings().empty());
  });
}

TEST_F(DongleShell, TwoArrivalsThreeHundredMillisecondsApartStartOneCheckASecondAfterTheSecond) {
  Run([&] {
    EXPECT_EQ(shell->KeptAdapterCount(), 2) << "ap0 and sta0";
    backend.SetActive(false);  // so that a check's reopening shows as a start
    ASSERT_TRUE(Ip("link add v1a type veth peer name v1b"));
    shell->OnDeviceChange(winport::kDbtDeviceArrival);
    platform::AdvanceClockForTest(300 * 1000);
    ASSERT_TRUE(Ip("link add v2a type veth peer name v2b"));
    shell->OnDeviceChange(winport::kDbtDeviceArrival);
    platform::AdvanceClockForTest(800 * 1000);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(backend.Changes().starts, 1) << "no check before a quiet second";
    EXPECT_EQ(shell->Workers().Running(), 1u) << "one check waiting";
    platform::AdvanceClockForTest(300 * 1000);
    ASSERT_TRUE(Eventually([&] { return shell->Workers().Running() == 0; }));
    EXPECT_EQ(backend.Changes().starts, 2) << "one reopening";
    EXPECT_EQ(shell->KeptAdapterCount(), 6);
  });
}

TEST_F(DongleShell, ARemovalLowersTheCountWithoutReopeningAndTheNextArrivalReopens) {
  Run([&] {
    ASSERT_TRUE(Ip("link add v1a type veth peer name v1b"));
    shell->OpenWifiAP();
    ASSERT_EQ(shell->KeptAdapterCount(), 4);
    backend.SetActive(false);
    const int starts = backend.Changes().starts;
    ASSERT_TRUE(Ip("link del v1a"));
    shell->OnDeviceChange(winport::kDbtDeviceRemoveComplete);
    platform::AdvanceClockForTest(1100 * 1000);
    ASSERT_TRUE(Eventually([&] { return shell->Workers().Running() == 0; }));
    EXPECT_EQ(shell->KeptAdapterCount(), 2);
    EXPECT_EQ(backend.Changes().starts, starts) << "fewer adapters do not reopen";
    ASSERT_TRUE(Ip("link add v3a type veth peer name v3b"));
    shell->OnDeviceChange(winport::kDbtDeviceArrival);
    platform::AdvanceClockForTest(1100 * 1000);
    ASSERT_TRUE(Eventually([&] { return shell->Workers().Running() == 0; }));
    EXPECT_EQ(shell->KeptAdapterCount(), 4);
    EXPECT_EQ(backend.Changes().starts, starts + 1);
  });
}

// The kernel's link messages in the namespace reach the window as device broadcasts.
TEST_F(DongleShell, AVethPairThatAppearsIsCountedThroughTheLinkWatcher) {
  Run([&] {
    backend.SetActive(false);
    ASSERT_TRUE(Ip("link add v1a type veth peer name v1b"));
    // Two arrivals posted to the window start one check.
    ASSERT_TRUE(Eventually([&] {
      loop.RunUntilIdle();
      return shell->Workers().Running() == 1;
    }));
    platform::AdvanceClockForTest(1100 * 1000);
    ASSERT_TRUE(Eventually([&] { return shell->Workers().Running() == 0; }));
    EXPECT_EQ(shell->KeptAdapterCount(), 4);
    EXPECT_EQ(backend.Changes().starts, 2) << "more adapters reopen the access point";
  });
}

// python3-dbusmock's logind on a bus of the test's own says the machine woke up.
TEST_F(DongleShell, LogindsWakeUpReopensTheAccessPointFifteenSecondsLater) {
  testsupport::PrivateSystemBus bus;
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
  auto logind = bus.StartMock({"--template", "logind"}, "org.freedesktop.login1");
  ASSERT_TRUE(logind);
  Run([&] {
    backend.SetActive(false);
    // The watcher's match is in place once Start returned; the signal follows.
    testsupport::ShellOutput(
        "busctl --system call org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock EmitSignal "
        "sssav org.freedesktop.login1.Manager PrepareForSleep b 1 b false");
    ASSERT_TRUE(Eventually([&] {
      loop.RunUntilIdle();
      return shell->Workers().Running() == 1;
    })) << "no resume wait started";
    platform::AdvanceClockForTest(14000 * 1000);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(backend.Changes().starts, 1) << "not before 15 s";
    platform::AdvanceClockForTest(1100 * 1000);
    EXPECT_TRUE(Eventually([&] { return backend.Changes().starts == 2; }));
  });
}

TEST_F(DongleShell, ResumeReopensFifteenSecondsLater) {
  Run([&] {
    backend.SetActive(false);
    shell->WindowProc(winport::kWmPowerBroadcast, 0x12, 0);
    platform::AdvanceClockForTest(14000 * 1000);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(backend.Changes().starts, 1) << "not before 15 s";
    platform::AdvanceClockForTest(1100 * 1000);
    ASSERT_TRUE(Eventually([&] { return backend.Changes().starts == 2; }));
  });
}

TEST_F(DongleShell, ReleaseDuringTheResumeWaitReturnsAtOnceAndNothingRunsAfterIt) {
  Run([&] {
    backend.SetActive(false);
    shell->OnPowerResumeAutomatic();
    platform::AdvanceClockForTest(5000 * 1000);
    const auto before = std::chrono::steady_clock::now();
    ShellFixture::TearDown();  // the shell's end
    shell.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << "the wait was not cut";
    platform::AdvanceClockForTest(20000 * 1000);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(backend.Changes().starts, 1) << "the reopening ran after the end";
    EXPECT_FALSE(env->HasNotify()) << "the dongle notify is unregistered";
  });
}

TEST_F(DongleShell, TheFrontFrameLetsTheSleepKeySleepAndAMeetingHoldsItEachWrittenOnlyWhenItDiffers) {
  winport::VirtualPowerPolicy policy;
  winport::InstallPowerPolicy(&policy);
  Run([&] {
    auto settled = [&] { return Eventually([&] { return shell->Workers().Running() == 0; }); };
    shell->SwitchPowerScheme(0);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(policy.SleepKeyHeld()) << "a meeting holds the sleep key";
    EXPECT_TRUE(policy.blankingDisabled);
    EXPECT_EQ(policy.sleepKeyChanges, 1);
    shell->SwitchPowerScheme(0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(policy.sleepKeyChanges, 1) << "the same setting is not written again";
    shell->SwitchPowerScheme(1);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(policy.SleepKeyHeld()) << "the front frame lets it sleep";
    EXPECT_EQ(policy.sleepKeyChanges, 2);
  });
  winport::InstallPowerPolicy(nullptr);
}

TEST_F(DongleShell, NudgesAreAtLeastASecondApart) {
  Run([&] {
    int nudges = 0;
    shell->SetNudger([&] { ++nudges; });
    shell->KeepAwakeNudge();
    shell->KeepAwakeNudge();
    EXPECT_EQ(nudges, 1);
    platform::AdvanceClockForTest(1000 * 1000);
    shell->WindowProc(winport::kWmDeviceChange, winport::kDbtDeviceRemoveComplete, 0);
    EXPECT_EQ(nudges, 2);
  });
}

// Under Xvfb: xev on the root window counts the motion events, xdotool reads the cursor.
TEST_F(DongleShell, ANudgeGivesOneMotionEventWithTheCursorUnmovedAndTwoWithinASecondGiveOne) {
  testsupport::XvfbServer xvfb("640x480x24");
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  const std::string display = xvfb.display();
  ::setenv("DISPLAY", display.c_str(), 1);
  testsupport::TempDir dir;
  const std::string seen = dir / "xev.out";
  testsupport::ShellOutput("DISPLAY=" + display + " xdotool mousemove 123 45");
  Run([&] {
    testsupport::ShellOutput("(DISPLAY=" + display + " timeout 3 xev -root -event mouse > '" + seen +
                             "' 2>&1 &) ; sleep 1");
    shell->KeepAwakeNudge();
    shell->KeepAwakeNudge();
  });
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(testsupport::ShellOutput("grep -c MotionNotify '" + seen + "'"), "1\n");
  EXPECT_EQ(testsupport::ShellOutput("DISPLAY=" + display + " xdotool getmouselocation --shell | head -2"),
            "X=123\nY=45\n");
  ::unsetenv("DISPLAY");
}

TEST(ApInfo, NamesAndPassphrasesKeepTheirFormAndDiffer) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string name, passphrase;
    KQApp::MakeApInfo(&passphrase, &name);
    ASSERT_TRUE(std::regex_match(name, std::regex("qvt_[a-z]{4}"))) << name;
    ASSERT_TRUE(std::regex_match(passphrase, std::regex("[0-9]{8}"))) << passphrase;
    names.push_back(name + passphrase);
  }
  std::sort(names.begin(), names.end());
  EXPECT_GT(std::unique(names.begin(), names.end()) - names.begin(), 195);
}

// A byte taken modulo 26 favours a to v over w to z by 10 to 9; drawn without bias the
// four last letters come as often as the others (80,000 letters: a 5 % gap is over
// five standard deviations).
TEST(ApInfo, EveryLetterOfTheNameComesAsOftenAsAnother) {
  std::array<int, 26> letters{};
  for (int i = 0; i < 20000; ++i) {
    std::string name, passphrase;
    KQApp::MakeApInfo(&passphrase, &name);
    ASSERT_EQ(name.size(), 8u);
    for (size_t at = 4; at < 8; ++at) ++letters[size_t(name[at] - 'a')];
  }
  double first = 0, last = 0;
  for (size_t c = 0; c < 22; ++c) first += letters[c];
  for (size_t c = 22; c < 26; ++c) last += letters[c];
  const double ratio = (last / 4) / (first / 22);
  EXPECT_GT(ratio, 0.95) << "w to z drawn less often";
  EXPECT_LT(ratio, 1.05);
}

}  // namespace
