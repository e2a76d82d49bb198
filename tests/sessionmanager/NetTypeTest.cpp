// The network-type watcher and its observers, on session managers of the test's own:
// what observers are told on registration and on reports, when a report is recorded,
// when the watcher runs, and a real probe of a loopback server through a fake sysfs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gantrel/sessionmanager/SessionManager.h"
#include "platform/clock.h"
#include "platform/net_if.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::Framework;

// A session manager of its own, started in the given mode on the test's framework.
class OwnManager {
 public:
  explicit OwnManager(uint8_t serverMode) : m_manager(new CWSessionManager(nullptr, nullptr)) {
    m_manager->NonDelegatingAddRef();
    m_started = SUCCEEDED(m_manager->Start(Framework(), serverMode));
  }
  ~OwnManager() {
    m_manager->Stop();
    m_manager->NonDelegatingRelease();
  }
  bool started() const { return m_started; }
  CWSessionManager* operator->() { return m_manager; }

 private:
  CWSessionManager* m_manager;
  bool m_started = false;
};

struct Notice {
  uint32_t record;  // the record's message value names it
  uint16_t type;
  bool operator==(const Notice&) const = default;
};

// Records the net-type notices delivered through its callback records.
class Observer {
 public:
  WBASE_NOTIFY Record(uint32_t name) {
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &Observer::Deliver;
    notify.nMessage = name;
    notify.nUserData = reinterpret_cast<uint64_t>(this);
    return notify;
  }
  // Takes what arrived since the last call.
  std::vector<Notice> Take() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return std::exchange(m_notices, {});
  }
  bool WaitFor(const Notice& notice, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
      for (const Notice& n : m_notices)
        if (n == notice) return true;
      return false;
    });
  }

 private:
  static int Deliver(uint32_t message, uint64_t code, uint64_t type, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Observer*>(user);
    EXPECT_EQ(code, uint64_t(SESSION_EVENT_NETTYPE));
    {
      std::lock_guard<std::mutex> hold(self->m_mutex);
      self->m_notices.push_back({message, uint16_t(type)});
    }
    self->m_changed.notify_all();
    return 1;
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Notice> m_notices;
};

int g_keyA;
int g_keyB;

TEST(NetTypeTest, ObserversAreToldOnRegistrationAndOnEveryChange) {
  OwnManager manager(0);
  ASSERT_TRUE(manager.started());
  Observer observer;
  // Observers are told in no particular order.
  auto sorted = [](std::vector<Notice> n) {
    std::sort(n.begin(), n.end(), [](const Notice& a, const Notice& b) { return a.record < b.record; });
    return n;
  };
  auto expect = [&](const char* step, std::vector<Notice> notices, uint16_t recorded) {
    SCOPED_TRACE(step);
    EXPECT_EQ(sorted(observer.Take()), notices);
    EXPECT_EQ(manager->GetNetType(), recorded);
  };

  manager->OnNetTypeChanged(NET_TYPE_WIFI);
  expect("a report with nobody listening is not recorded", {}, NET_TYPE_UNKNOWN);

  EXPECT_EQ(manager->RegisterNetTypeNotify(&g_keyA, observer.Record(1)), 1);
  expect("before any report the type reads as Ethernet", {{1, NET_TYPE_ETHERNET}}, NET_TYPE_UNKNOWN);

  manager->OnNetTypeChanged(NET_TYPE_WIFI);
  expect("a change reaches every observer", {{1, NET_TYPE_WIFI}}, NET_TYPE_WIFI);

  manager->OnNetTypeChanged(NET_TYPE_WIFI);
  expect("the same type again tells nobody", {}, NET_TYPE_WIFI);

  EXPECT_EQ(manager->RegisterNetTypeNotify(&g_keyB, observer.Record(2)), 1);
  expect("a later observer learns the recorded type", {{2, NET_TYPE_WIFI}}, NET_TYPE_WIFI);

  EXPECT_EQ(manager->RegisterNetTypeNotify(&g_keyA, observer.Record(3)), 1);
  expect("a key registered again: its new record is told once", {{3, NET_TYPE_WIFI}}, NET_TYPE_WIFI);

  manager->OnNetTypeChanged(NET_TYPE_UNKNOWN);
  expect("...and the first record stays", {{1, NET_TYPE_UNKNOWN}, {2, NET_TYPE_UNKNOWN}}, NET_TYPE_UNKNOWN);

  EXPECT_EQ(manager->UnregisterNetTypeNotify(&g_keyA), 1);
  EXPECT_EQ(manager->UnregisterNetTypeNotify(&g_keyA), 0);
  manager->OnNetTypeChanged(NET_TYPE_ETHERNET);
  expect("an unregistered key is not told", {{2, NET_TYPE_ETHERNET}}, NET_TYPE_ETHERNET);

  EXPECT_EQ(manager->UnregisterNetTypeNotify(&g_keyB), 1);
  manager->OnNetTypeChanged(NET_TYPE_WIFI);
  expect("with nobody left a nonzero report is not recorded", {}, NET_TYPE_ETHERNET);
  manager->OnNetTypeChanged(NET_TYPE_UNKNOWN);
  expect("...but unknown is", {}, NET_TYPE_UNKNOWN);
}

int NoticeTaken(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t, const WBASE_NOTIFY*) { return 1; }

WBASE_NOTIFY SilentOwner() {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &NoticeTaken;
  return notify;
}

TEST(NetTypeTest, TheWatcherRunsAfterAClientCreateOnlyWhileDetectionIsOn) {
  const std::string link = "TCP:127.0.0.1:" + std::to_string(sessiontest::FreePort()) + ";";
  const WBASE_NOTIFY owner = SilentOwner();
  struct Case {
    const char* what;
    uint8_t serverMode;
    bool stopFirst;
    bool running;
  } cases[] = {{"client mode", 0, false, true},
               {"server mode", 1, false, false},
               {"client mode after StopNetTypeDetect", 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnManager manager(c.serverMode);
    ASSERT_TRUE(manager.started());
    if (c.stopFirst) {
      EXPECT_EQ(manager->StopNetTypeDetect(), 0);
    }
    EXPECT_FALSE(manager->NetTypeWatcherRunningForTest());
    const uint16_t id = manager->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, 1, &owner);
    ASSERT_NE(id, 0);
    EXPECT_EQ(manager->NetTypeWatcherRunningForTest(), c.running);
    manager->CloseSession(id);
  }
}

TEST(NetTypeTest, StopNetTypeDetectEndsTheWatcherForGoodAndKeepsTheRecordedType) {
  // Loopback reads as Wi-Fi here, so a probe that runs before the stop records the
  // same type and the test does not race it.
  testsupport::TempDir sysfs;
  std::filesystem::create_directories(sysfs / "class/net/lo/phy80211");
  platform::SetSysfsRootForTest(sysfs.path());
  OwnManager manager(0);
  ASSERT_TRUE(manager.started());
  Observer observer;
  manager->RegisterNetTypeNotify(&g_keyA, observer.Record(1));
  manager->OnNetTypeChanged(NET_TYPE_WIFI);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(sessiontest::FreePort()) + ";";
  const WBASE_NOTIFY owner = SilentOwner();
  const uint16_t first = manager->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, 1, &owner);
  ASSERT_NE(first, 0);
  ASSERT_TRUE(manager->NetTypeWatcherRunningForTest());

  EXPECT_EQ(manager->StopNetTypeDetect(), 0);
  EXPECT_FALSE(manager->NetTypeWatcherRunningForTest());
  const uint16_t second = manager->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, 1, &owner);
  ASSERT_NE(second, 0);
  EXPECT_FALSE(manager->NetTypeWatcherRunningForTest());
  EXPECT_EQ(manager->GetNetType(), NET_TYPE_WIFI);
  manager->CloseSession(first);
  manager->CloseSession(second);
  manager->Stop();
  platform::SetSysfsRootForTest("");
}

// The server is on loopback, so the probe finds 127.0.0.1 and asks the (fake) sysfs
// what "lo" is: first Ethernet, then, five seconds on, Wi-Fi.
TEST(NetTypeTest, TheProbeReportsTheKindOfTheInterfaceThatLeadsToTheServer) {
  testsupport::TempDir sysfs;
  std::filesystem::create_directories(sysfs / "class/net/lo");
  testsupport::WriteFile(sysfs / "class/net/lo/type", "1\n");
  platform::SetSysfsRootForTest(sysfs.path());

  OwnManager manager(0);
  ASSERT_TRUE(manager.started());
  Observer observer;
  manager->RegisterNetTypeNotify(&g_keyA, observer.Record(1));
  ASSERT_EQ(observer.Take(), (std::vector<Notice>{{1, NET_TYPE_ETHERNET}}));
  const std::string link = "TCP:127.0.0.1:" + std::to_string(sessiontest::FreePort()) + ";";
  const WBASE_NOTIFY owner = SilentOwner();
  const uint16_t id = manager->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, 1, &owner);
  ASSERT_NE(id, 0);

  // The first probe runs at once.
  EXPECT_TRUE(observer.WaitFor({1, NET_TYPE_ETHERNET}, 3000));
  EXPECT_EQ(manager->GetNetType(), NET_TYPE_ETHERNET);

  std::filesystem::create_directories(sysfs / "class/net/lo/phy80211");
  // Within the interval nothing is probed again.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(manager->GetNetType(), NET_TYPE_ETHERNET);
  platform::AdvanceClockForTest(int64_t(NetTypeUpdate::kIntervalMs + 100) * 1000);
  EXPECT_TRUE(observer.WaitFor({1, NET_TYPE_WIFI}, 3000));
  EXPECT_EQ(manager->GetNetType(), NET_TYPE_WIFI);

  manager->CloseSession(id);
  manager->Stop();
  platform::SetSysfsRootForTest("");
}

}  // namespace
