// The hosted access point's manager over the virtual hotspot backend and over none.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/winport/HotspotBackend.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/base/WlanManager.h"

namespace {

// Exercises the access point's manager over an in-memory backend that counts changes, and over a
// backend that offers nothing. A test opens the access point, then checks the manager's getters,
// the backend's counters and the client log, which together show whether a call changed settings,
// restarted the access point or left it alone. Associate plays the joining station and succeeds
// only with the name and key in force. The backend is declared before the manager because the
// manager keeps using the pointer it was given.
TEST(WlanManager, OpensWithTheNameAndKeyAndReadsThemBack) {
  winport::VirtualHotspotBackend backend("ap0");
  kqcommon::WlanManager wlan(&backend);
  EXPECT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_EQ(wlan.State(), 2u);
  EXPECT_EQ(wlan.GetSSID(), "qvt_abcd");
  EXPECT_EQ(wlan.GetKey(), "12345678");
  EXPECT_EQ(wlan.GetChannelFrequency(), 2437u);
  EXPECT_EQ(wlan.GetDeviceGuid(), "ap0");
  EXPECT_TRUE(backend.Associate("qvt_abcd", "12345678"));
}

TEST(WlanManager, OpeningARunningAccessPointWithOtherSettingsStopsSetsAndStartsIt) {
  winport::VirtualHotspotBackend backend;
  kqcommon::WlanManager wlan(&backend);
  ASSERT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  // Created after the first open, so the counts cover only the second one.
  wincoretest::ClientLogRecorder log;
  EXPECT_TRUE(wlan.OpenWifiAP("qvt_wxyz", "87654321"));
  EXPECT_EQ(log.CountContaining("kqcommon::WlanManager::OpenWifiAP(), started=1, ret=1."), 1u);
  // The counters run from the creation of the backend, so both opens are included: two starts and
  // two sets of name and key, with one stop in between.
  const auto changes = backend.Changes();
  EXPECT_EQ(changes.stops, 1);
  EXPECT_EQ(changes.starts, 2);
  EXPECT_EQ(changes.nameSets, 2);
  EXPECT_EQ(changes.keySets, 2);
  EXPECT_TRUE(backend.Associate("qvt_wxyz", "87654321"));
  // The old pair must stop working, which shows that the settings were replaced rather than added
  // to.
  EXPECT_FALSE(backend.Associate("qvt_abcd", "12345678"));
}

TEST(WlanManager, TheSameNameAndKeyLogTheTwoSkipLinesAndSetNothing) {
  winport::VirtualHotspotBackend backend;
  kqcommon::WlanManager wlan(&backend);
  ASSERT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  wincoretest::ClientLogRecorder log;
  EXPECT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_EQ(log.CountContaining("kqcommon::WlanHandler::SetHostedNetworkName(), ssid is same, skip."), 1u);
  EXPECT_EQ(log.CountContaining("kqcommon::WlanHandler::SetHostedNetworkKey(), passphrase is same, skip."), 1u);
  // Still 1 from the first open: the second compared the values and set neither.
  EXPECT_EQ(backend.Changes().nameSets, 1);
  EXPECT_EQ(backend.Changes().keySets, 1);
  // The passphrase must not reach the log, not even in the line saying that it is the same.
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
}

TEST(WlanManager, TryOpenOnARunningAccessPointIsTrueWithoutARestart) {
  winport::VirtualHotspotBackend backend;
  kqcommon::WlanManager wlan(&backend);
  ASSERT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  wincoretest::ClientLogRecorder log;
  EXPECT_TRUE(wlan.TryOpenWifiAP());
  EXPECT_EQ(log.CountContaining("kqcommon::WlanManager::TryOpenWifiAP(), started=1, ret=1."), 1u);
  EXPECT_EQ(backend.Changes().starts, 1);
  EXPECT_EQ(backend.Changes().stops, 0);
  // Stops the access point behind the manager's back. TryOpenWifiAP has to notice this from the
  // backend and start it with the stored name and key, which raises the starts from 1 to 2.
  backend.SetActive(false);
  EXPECT_TRUE(wlan.TryOpenWifiAP()) << "started again with the settings it has";
  EXPECT_EQ(backend.Changes().starts, 2);
}

TEST(WlanManager, RefusesWhatItCannotHost) {
  struct Case {
    const char* what;
    std::string name, key;
  } cases[] = {
      {"a name over 32 bytes", std::string(33, 'n'), "12345678"},
      {"no name", "", "12345678"},
      {"no passphrase", "qvt_abcd", ""},
  };
  for (const Case& c : cases) {
    // A new backend for each case keeps the start counter at 0 and leaves no settings from the
    // case before.
    winport::VirtualHotspotBackend backend;
    kqcommon::WlanManager wlan(&backend);
    wincoretest::ClientLogRecorder log;
    EXPECT_FALSE(wlan.OpenWifiAP(c.name, c.key)) << c.what;
    // Refused before the system is asked, which might cut the name.
    if (c.name.size() > 32) {
      EXPECT_EQ(log.CountContaining("ssid longer than 32 bytes, refused."), 1u);
    }
    // A refusal must come before the start; returning false after starting would still fail here.
    EXPECT_EQ(backend.Changes().starts, 0) << c.what;
  }
  winport::VirtualHotspotBackend backend;
  kqcommon::WlanManager wlan(&backend);
  EXPECT_TRUE(wlan.OpenWifiAP(std::string(32, 'n'), "12345678")) << "32 bytes fit";
}

TEST(WlanManager, WithoutTheWlanServiceBothOpensAreFalse) {
  winport::NoHotspotBackend none;
  kqcommon::WlanManager wlan(&none);
  EXPECT_FALSE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_FALSE(wlan.TryOpenWifiAP());
  EXPECT_EQ(wlan.State(), 0u);
  // Without an argument the manager uses the process-wide backend instead of one handed in.
  kqcommon::WlanManager process;  // the process's backend: none unless installed
  EXPECT_FALSE(process.TryOpenWifiAP());
}

// The open, pairing, resume and adapter-check workers call it at once: ThreadSanitizer
// sees every mirrored field under the lock.
TEST(WlanManagerThreads, OpensAndReadsFromSeveralThreads) {
  // Shared by the four threads and declared before them and the manager; the threads are joined
  // before either goes away.
  winport::VirtualHotspotBackend backend;
  kqcommon::WlanManager wlan(&backend);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // The name alternates, starting with qvt_wxyz for i = 0, so successive opens ask for a
        // real change instead of taking the skip path.
        if (t == 0) wlan.OpenWifiAP(i % 2 ? "qvt_abcd" : "qvt_wxyz", "12345678");
        // May run before the first open has set a name, so its result is not checked here.
        if (t == 1) wlan.TryOpenWifiAP();
        // Threads 2 and 3 only read, while threads 0 and 1 may be changing the same fields.
        if (t >= 2) {
          const std::string name = wlan.GetSSID() + wlan.GetKey() + wlan.GetDeviceGuid();
          (void)wlan.GetChannelFrequency();
          (void)name;
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  // At least one open has completed by now, so there are settings to run with and the answer must
  // be true.
  EXPECT_TRUE(wlan.TryOpenWifiAP());
}

}  // namespace
