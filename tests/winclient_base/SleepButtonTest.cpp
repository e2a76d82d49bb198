// The terminal's power policy over the virtual backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/winport/PowerPolicy.h"
#include "tests/support/XvfbServer.h"
#include "windows/client/base/SleepButton.h"

namespace {

// Sets (or, with null, unsets) one environment variable for its lifetime.
class SleepButtonEnv {
 public:
  SleepButtonEnv(const char* name, const char* value) : m_name(name) {
    if (const char* before = std::getenv(name)) {
      m_had = true;
      m_before = before;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~SleepButtonEnv() {
    if (m_had) {
      setenv(m_name.c_str(), m_before.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  SleepButtonEnv(const SleepButtonEnv&) = delete;
  SleepButtonEnv& operator=(const SleepButtonEnv&) = delete;

 private:
  std::string m_name;
  bool m_had = false;
  std::string m_before;
};

class SleepButtonTest : public testing::Test {
 protected:
  void SetUp() override { winport::InstallPowerPolicy(&m_policy); }
  void TearDown() override { winport::InstallPowerPolicy(nullptr); }
  winport::VirtualPowerPolicy m_policy;
};

TEST_F(SleepButtonTest, FalseHoldsTheSleepKeyTrueReleasesIt) {
  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_TRUE(m_policy.SleepKeyHeld());
  EXPECT_TRUE(m_policy.blankingDisabled);
  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_EQ(m_policy.sleepKeyChanges, 1) << "an action already in place is not set again";
  EXPECT_TRUE(SetSleepButtonAction(true));
  EXPECT_FALSE(m_policy.SleepKeyHeld());
}

TEST_F(SleepButtonTest, EitherHalfFailingGivesFalse) {
  m_policy.failSleepKey = true;
  EXPECT_FALSE(SetSleepButtonAction(false));
  EXPECT_FALSE(m_policy.blankingDisabled);
  m_policy.failSleepKey = false;
  m_policy.failDisplay = true;
  EXPECT_FALSE(SetSleepButtonAction(false));
  // The system policy with neither a system bus nor a display: not in place. Both are
  // pointed away so that the test never holds this machine's sleep key nor turns off
  // its screen blanking.
  SleepButtonEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corva/system_bus_socket");
  SleepButtonEnv display("DISPLAY", nullptr);
  winport::InstallPowerPolicy(nullptr);
  EXPECT_FALSE(SetSleepButtonAction(false)) << "no backend: not in place";
}

std::string XsetQuery(const std::string& display) {
  std::string text;
  if (FILE* pipe = popen(("xset -display " + display + " q 2>&1").c_str(), "r")) {
    char chunk[512];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    pclose(pipe);
  }
  return text;
}

// The system policy on an X server of the test's own: blanking is off afterwards.
TEST(SleepButtonSystem, DisplayBlankingOffUnderX) {
  // Debian's Xvfb carries no DPMS extension: there the screen saver's time-out is what
  // blanks, and the DPMS half is checked only where the server has it.
  // -noreset: a server left without clients would otherwise reset its settings.
  testsupport::XvfbServer server("640x480x24", {"-noreset"});
  ASSERT_FALSE(server.display().empty());
  const char* saved = std::getenv("DISPLAY");
  const std::string before = saved != nullptr ? saved : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  ASSERT_EQ(XsetQuery(server.display()).find("timeout:  0 "), std::string::npos);
  winport::InstallPowerPolicy(nullptr);
  EXPECT_TRUE(SetSleepButtonAction(true)) << "the key already sleeps; only blanking to turn off";
  const std::string query = XsetQuery(server.display());
  EXPECT_NE(query.find("timeout:  0 "), std::string::npos) << query;
  if (query.find("does not have the DPMS") == std::string::npos) {
    EXPECT_NE(query.find("DPMS is Disabled"), std::string::npos) << query;
  }
  // The sleep key needs logind on a system bus; this one leads nowhere (SleepKeyLogind
  // holds the key through a logind stand-in).
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string busBefore = bus != nullptr ? bus : "";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corva/system_bus_socket", 1);
  EXPECT_FALSE(SetSleepButtonAction(false)) << "no system bus";
  if (bus == nullptr) {
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  } else {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", busBefore.c_str(), 1);
  }
  setenv("DISPLAY", ":9999", 1);
  EXPECT_FALSE(winport::CurrentPowerPolicy().DisableDisplayBlanking()) << "a display that cannot be opened";
  if (before.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", before.c_str(), 1);
  }
}

}  // namespace
