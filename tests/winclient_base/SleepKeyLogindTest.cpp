// The system power policy's sleep key against logind: python3-dbusmock's logind template
// on a message bus of the test's own, reached as the system bus. dbus-send lists the
// inhibitors the stand-in holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/winport/LogindInhibitor.h"
#include "platform/winport/PowerPolicy.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/XvfbServer.h"
#include "windows/client/base/SleepButton.h"

namespace {

using testsupport::ChildProcess;
using testsupport::PrivateSystemBus;

class SleepKeyLogind : public testing::Test {
 protected:
  void SetUp() override {
    // No display: blanking has nothing to do, only the sleep key is under test.
    if (const char* display = std::getenv("DISPLAY")) m_display = display;
    unsetenv("DISPLAY");
    winport::InstallPowerPolicy(nullptr);
    ASSERT_FALSE(m_bus.address().empty()) << "dbus-daemon did not come up";
  }
  void TearDown() override {
    SetSleepButtonAction(true);
    if (!m_display.empty()) setenv("DISPLAY", m_display.c_str(), 1);
  }
  std::string Inhibitors() {
    return m_bus.Send("--dest=org.freedesktop.login1 /org/freedesktop/login1 org.freedesktop.login1.Manager.ListInhibitors");
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // logind drops an inhibitor once it sees the descriptor's other end close.
  bool WaitForInhibitors(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Count(Inhibitors(), "struct {") != count) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // A Take of the key through a stopped peer: it must fail; how long it took and what it
  // logged are the caller's to check.
  struct FailedTake {
    std::chrono::steady_clock::duration took;
    std::string said;
  };
  static FailedTake TakeThroughAStoppedPeer(winport::LogindInhibitor& inhibitor) {
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(inhibitor.Take("handle-suspend-key", "test", "hung"));
    const auto took = std::chrono::steady_clock::now() - start;
    return {took, testing::internal::GetCapturedStderr()};
  }
  std::string m_display;
  PrivateSystemBus m_bus;
};

TEST_F(SleepKeyLogind, FalseTakesOneSuspendKeyInhibitorTrueGivesItBack) {
  auto logind = m_bus.StartMock({"--template", "logind"}, "org.freedesktop.login1");
  ASSERT_TRUE(logind);
  ASSERT_TRUE(WaitForInhibitors(0)) << Inhibitors();

  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_TRUE(winport::CurrentPowerPolicy().SleepKeyHeld());
  std::string listed = Inhibitors();
  EXPECT_EQ(Count(listed, "struct {"), 1) << listed;
  EXPECT_NE(listed.find("string \"handle-suspend-key\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("string \"winclient_base_tests\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("string \"block\""), std::string::npos) << listed;

  // Held already: no second inhibitor.
  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_EQ(Count(Inhibitors(), "struct {"), 1);

  EXPECT_TRUE(SetSleepButtonAction(true));
  EXPECT_FALSE(winport::CurrentPowerPolicy().SleepKeyHeld());
  EXPECT_TRUE(WaitForInhibitors(0)) << Inhibitors();

  // Held and given back again.
  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_TRUE(WaitForInhibitors(1)) << Inhibitors();
  EXPECT_TRUE(SetSleepButtonAction(true));
  EXPECT_TRUE(WaitForInhibitors(0)) << Inhibitors();
}

// A program started while the key is held does not keep it held once we give it back.
TEST_F(SleepKeyLogind, AChildStartedMeanwhileDoesNotKeepTheKey) {
  auto logind = m_bus.StartMock({"--template", "logind"}, "org.freedesktop.login1");
  ASSERT_TRUE(logind);
  ASSERT_TRUE(SetSleepButtonAction(false));
  ChildProcess child({"sleep", "30"}, "");
  ASSERT_TRUE(child.Started());
  EXPECT_TRUE(SetSleepButtonAction(true));
  EXPECT_TRUE(WaitForInhibitors(0)) << Inhibitors();
  EXPECT_EQ(child.Wait(0), -1) << "the child still runs";
}

// Each way of not getting the inhibitor answers false, with one line saying why.
TEST_F(SleepKeyLogind, NoInhibitorAnswersFalseWithOneLine) {
  const struct {
    const char* name;
    bool bus;  // false: the system bus address leads nowhere
    std::vector<std::string> mock;
    const char* says;
  } cases[] = {
      {"no bus", false, {}, "cannot reach the system bus"},
      {"no logind on the bus", true, {}, "ServiceUnknown"},
      {"a logind that refuses", true,
       {"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"}, "UnknownMethod"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ChildProcess> mock;
    if (!c.mock.empty()) {
      mock = m_bus.StartMock(c.mock, "org.freedesktop.login1");
      ASSERT_TRUE(mock) << c.name;
    }
    if (!c.bus) setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corva/system_bus_socket", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetSleepButtonAction(false)) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    if (!c.bus) setenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().c_str(), 1);
    EXPECT_FALSE(winport::CurrentPowerPolicy().SleepKeyHeld()) << c.name;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    EXPECT_NE(said.find("handle-suspend-key"), std::string::npos) << c.name << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
  }
}

// A logind that owns its name but never answers (stopped): the call gives up after its
// time-out with false and one line, and a logind that answers again is heard.
TEST_F(SleepKeyLogind, AHungLogindCostsOneTimeOut) {
  auto logind = m_bus.StartMock({"--template", "logind"}, "org.freedesktop.login1");
  ASSERT_TRUE(logind);
  ASSERT_TRUE(logind->Signal(SIGSTOP));
  winport::LogindInhibitor inhibitor(std::chrono::milliseconds(300));
  const auto [took, said] = TakeThroughAStoppedPeer(inhibitor);
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(3)) << "the call waited past its time-out";
  EXPECT_FALSE(inhibitor.Held());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("handle-suspend-key"), std::string::npos) << said;

  ASSERT_TRUE(logind->Signal(SIGCONT));
  EXPECT_TRUE(inhibitor.Take("handle-suspend-key", "test", "answered"));
  EXPECT_TRUE(WaitForInhibitors(1)) << Inhibitors();
  inhibitor.Release();
  EXPECT_TRUE(WaitForInhibitors(0)) << Inhibitors();
}

// Both halves on one terminal: logind holds the key and the X server stops blanking.
TEST_F(SleepKeyLogind, FalseHoldsTheKeyAndStopsBlankingUnderX) {
  auto logind = m_bus.StartMock({"--template", "logind"}, "org.freedesktop.login1");
  ASSERT_TRUE(logind);
  // -noreset: a server left without clients would otherwise reset its settings.
  testsupport::XvfbServer server("640x480x24", {"-noreset"});
  ASSERT_FALSE(server.display().empty());
  setenv("DISPLAY", server.display().c_str(), 1);
  EXPECT_TRUE(SetSleepButtonAction(false));
  std::string query;
  if (FILE* pipe = popen(("xset -display " + server.display() + " q 2>&1").c_str(), "r")) {
    char chunk[512];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) query.append(chunk, n);
    pclose(pipe);
  }
  unsetenv("DISPLAY");
  EXPECT_TRUE(WaitForInhibitors(1)) << Inhibitors();
  EXPECT_NE(query.find("timeout:  0 "), std::string::npos) << query;
  // Debian's Xvfb carries no DPMS extension; where the server has it, it is off.
  if (query.find("does not have the DPMS") == std::string::npos) {
    EXPECT_NE(query.find("DPMS is Disabled"), std::string::npos) << query;
  }
  EXPECT_TRUE(SetSleepButtonAction(true));
  EXPECT_TRUE(WaitForInhibitors(0)) << Inhibitors();
}

// A bus daemon that stops answering altogether costs no more than the call's time-out.
TEST_F(SleepKeyLogind, AHungBusCostsOneTimeOut) {
  auto logind = m_bus.StartMock({"--template", "logind"}, "org.freedesktop.login1");
  ASSERT_TRUE(logind);
  ASSERT_TRUE(m_bus.daemon()->Signal(SIGSTOP));
  winport::LogindInhibitor inhibitor(std::chrono::milliseconds(300));
  const auto [took, said] = TakeThroughAStoppedPeer(inhibitor);
  ASSERT_TRUE(m_bus.daemon()->Signal(SIGCONT));
  EXPECT_LT(took, std::chrono::seconds(3)) << "the call waited past its time-out";
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
