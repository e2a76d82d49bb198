// The NetworkManager hotspot backend under the access point's manager, against
// python3-dbusmock's NetworkManager template with one Wi-Fi device on a bus of the
// test's own; what NetworkManager keeps is read back with busctl.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/winport/HotspotBackend.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/TempDir.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/base/WlanManager.h"

namespace {

// Drives the access point's manager through the NetworkManager backend and checks the outcome on
// the bus as well as through the manager's own getters. The fixture starts a private bus, puts the
// mock on it and adds the device wlan0; a test then opens the hotspot, and static helpers run
// busctl to read back stored connections, their settings and the device's active connection.
// Comparing those texts before and after a call is how the tests show that nothing was added or
// restarted. The bus has to exist before the backend is created, since that is where the backend
// finds NetworkManager.
class NmHotspot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (m_bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
    // A skip or a failed assertion in SetUp keeps the test body from running, so the bodies can
    // rely on both the mock and wlan0 being there.
    m_nm = m_bus.StartMock({"--template", "networkmanager"}, "org.freedesktop.NetworkManager");
    ASSERT_TRUE(m_nm);
    // The mock answers with the object path of the new device. Looking for that path in the reply
    // tells a device that was added from an error text.
    ASSERT_NE(Busctl("call org.freedesktop.NetworkManager /org/freedesktop/NetworkManager "
                     "org.freedesktop.DBus.Mock AddWiFiDevice ssi wlan0 wlan0 30")
                  .find("Devices/wlan0"),
              std::string::npos);
  }
  // Standard error is folded into the result, so a failed call yields its message instead of an
  // empty string and shows up in the assertion output.
  static std::string Busctl(const std::string& args) {
    return testsupport::ShellOutput("busctl --system " + args + " 2>&1");
  }
  static std::string Connections() {
    return Busctl("call org.freedesktop.NetworkManager /org/freedesktop/NetworkManager/Settings "
                  "org.freedesktop.NetworkManager.Settings ListConnections");
  }
  static std::string SettingsOf(const std::string& path) {
    return Busctl("call org.freedesktop.NetworkManager " + path +
                  " org.freedesktop.NetworkManager.Settings.Connection GetSettings");
  }
  static std::string ActiveOfDevice() {
    return Busctl("get-property org.freedesktop.NetworkManager /org/freedesktop/NetworkManager/Devices/wlan0 "
                  "org.freedesktop.NetworkManager.Device ActiveConnection");
  }

  // Declared before the mock process because members are destroyed in reverse order: the mock ends
  // while its bus is still running.
  testsupport::PrivateSystemBus m_bus;
  std::unique_ptr<testsupport::ChildProcess> m_nm;
};

TEST_F(NmHotspot, TheConnectionCarriesTheNameAndKeyAsAnAccessPointSharingIpv4) {
  auto backend = winport::CreateNetworkManagerHotspotBackend();
  kqcommon::WlanManager wlan(backend.get());
  ASSERT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_EQ(wlan.State(), 2u);
  EXPECT_EQ(wlan.GetSSID(), "qvt_abcd");
  EXPECT_EQ(wlan.GetKey(), "12345678");
  // 2437 MHz is channel 6 of the 2.4 GHz band: 2407 + 5 * 6.
  EXPECT_EQ(wlan.GetChannelFrequency(), 2437u);
  EXPECT_EQ(wlan.GetDeviceGuid(), "wlan0");
  const std::string listed = Connections();
  const size_t at = listed.find("/org/freedesktop/NetworkManager/Settings/");
  ASSERT_NE(at, std::string::npos) << listed;
  // busctl prints object paths in double quotes, so the text from the match up to the next quote
  // is the whole path of the first connection listed.
  const std::string path = listed.substr(at, listed.find('"', at) - at);
  const std::string settings = SettingsOf(path);
  // These are fragments of busctl's typed output. An SSID is a byte array there, so qvt_abcd reads
  // as its length 8 followed by the codes of its characters, from 113 for q to 100 for d.
  for (const char* part : {"\"mode\" s \"ap\"", "\"key-mgmt\" s \"wpa-psk\"", "\"psk\" s \"12345678\"",
                           "\"method\" s \"shared\"", "\"ssid\" ay 8 113 118 116 95 97 98 99 100"})
    EXPECT_NE(settings.find(part), std::string::npos) << part << "\n" << settings;
  // A device without an active connection would report a path with no ActiveConnection part, so
  // this shows the connection was activated and not merely stored.
  EXPECT_NE(ActiveOfDevice().find("ActiveConnection/"), std::string::npos);
}

TEST_F(NmHotspot, TheSamePairLogsTheTwoSkipLinesAndChangesNothing) {
  auto backend = winport::CreateNetworkManagerHotspotBackend();
  kqcommon::WlanManager wlan(backend.get());
  ASSERT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  const std::string connections = Connections();
  wincoretest::ClientLogRecorder log;
  EXPECT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_EQ(log.CountContaining("ssid is same, skip."), 1u);
  EXPECT_EQ(log.CountContaining("passphrase is same, skip."), 1u);
  EXPECT_EQ(Connections(), connections) << "no connection added";
  // A second manager (the next start) finds the connection it made.
  auto again = winport::CreateNetworkManagerHotspotBackend();
  // The new manager has a backend of its own, so what it knows of the earlier connection has to
  // come from NetworkManager.
  kqcommon::WlanManager next(again.get());
  EXPECT_TRUE(next.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_EQ(Connections(), connections);
}

TEST_F(NmHotspot, TryOpenOnAnActiveOneIsTrueWithoutARestart) {
  auto backend = winport::CreateNetworkManagerHotspotBackend();
  kqcommon::WlanManager wlan(backend.get());
  ASSERT_TRUE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  // An activation gets an object path of its own, so an unchanged path after TryOpenWifiAP means
  // the same activation is still running.
  const std::string active = ActiveOfDevice();
  wincoretest::ClientLogRecorder log;
  EXPECT_TRUE(wlan.TryOpenWifiAP());
  EXPECT_EQ(log.CountContaining("kqcommon::WlanManager::TryOpenWifiAP(), started=1, ret=1."), 1u);
  EXPECT_EQ(ActiveOfDevice(), active) << "not restarted";
}

TEST(NmHotspotAbsent, WithoutNetworkManagerBothOpensAreFalse) {
  testsupport::PrivateSystemBus bus;  // no NetworkManager on it
  if (bus.address().empty()) GTEST_SKIP() << "no dbus-daemon";
  auto backend = winport::CreateNetworkManagerHotspotBackend();
  kqcommon::WlanManager wlan(backend.get());
  EXPECT_FALSE(wlan.OpenWifiAP("qvt_abcd", "12345678"));
  EXPECT_FALSE(wlan.TryOpenWifiAP());
}

}  // namespace
