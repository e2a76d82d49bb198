// The machine's facts on Linux, over fixture roots: the identifier and its file, the
// system version of os-release, the network kind of the default route's interface, and
// the resolution of an Xvfb of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "platform/appkit/NSScreen.h"
#include "tests/diagnostics/AnalyticsFixture.h"
#include "tests/support/XvfbServer.h"
#include "ui/diagnostics/analytics/UMSNetworkUtil.h"

namespace {

using namespace analyticstest;
using ums::UMSCommonUtil;

// Checks the machine facts the agent reports, using a fixture root in place of the real system
// files. Tests write the files they need, or point the root and the identifier's path elsewhere,
// and then ask again; the identifier is also read from forked children to show that separate
// processes agree.
class UmsFacts : public ::testing::Test, public AnalyticsFixture {
 protected:
  std::string IdPath() const { return home.path() + "/id/UMSAgent.UMSAgentUDID"; }
  // The identifier a child process reads.
  std::string InChild() {
    // Forks a child that asks for the identifier and sends it back through a pipe. A failed pipe
    // gives an empty string, which the pattern in the test rejects.
    int pipes[2];
    if (::pipe(pipes) != 0) return "";
    const pid_t child = ::fork();
    if (child == 0) {
      // The child leaves through _exit, so it runs none of the exit handlers or destructors it
      // inherited from the test process.
      const std::string id = UMSCommonUtil::getUMSUDID();
      (void)!::write(pipes[1], id.data(), id.size());
      ::_exit(0);
    }
    ::close(pipes[1]);
    // The parent has closed its own write end by now. While that stayed open, the read loop would
    // never see the end of the data and would hang.
    std::string out;
    char buffer[128];
    ssize_t got;
    while ((got = ::read(pipes[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(got));
    ::close(pipes[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
  }
};

TEST_F(UmsFacts, TheIdentifierIsTheSameInTwoProcessesAndItsFileIsPrivate) {
  // The layout of a name-based UUID in capitals: the third group starts with version 3, the fourth
  // with 8, 9, A or B.
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-3[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  // The first child asks before this process does, so the parent cannot have passed on a value it
  // already held.
  const std::string first = InChild();
  EXPECT_TRUE(std::regex_match(first, uuid)) << first;
  EXPECT_EQ(UMSCommonUtil::getUMSUDID(), first);
  EXPECT_EQ(InChild(), first);
  struct stat info {};
  ASSERT_EQ(::stat(IdPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(testsupport::ReadFile(IdPath()), first);
}

TEST_F(UmsFacts, AStoredIdentifierIsKeptAndAnEmptyOneReplaced) {
  fs::create_directories(home.path() + "/id");
  // An empty file counts as no identifier, so a new one is made and written over it.
  testsupport::WriteFile(IdPath(), "");
  const std::string made = UMSCommonUtil::getUMSUDID();
  // 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(made.size(), 36u) << made;
  EXPECT_EQ(testsupport::ReadFile(IdPath()), made);
  // Stored text is taken as it stands even if it is no UUID; only the line end is dropped on
  // reading.
  testsupport::WriteFile(IdPath(), "kept-as-it-is\n");
  EXPECT_EQ(UMSCommonUtil::getUMSUDID(), "kept-as-it-is");
  EXPECT_EQ(UMSCommonUtil::getUMSUDID(), "kept-as-it-is");
}

TEST_F(UmsFacts, TwoMachineIdsGiveTwoIdentifiersAndNoneARandomOne) {
  const std::string a = UMSCommonUtil::identifierOfMachineId("0123456789abcdef0123456789abcdef");
  const std::string b = UMSCommonUtil::identifierOfMachineId("fedcba9876543210fedcba9876543210");
  EXPECT_NE(a, b);
  EXPECT_EQ(UMSCommonUtil::identifierOfMachineId("0123456789abcdef0123456789abcdef"), a);

  // Fixture roots: the stored identifier follows the root's machine id.
  testsupport::TempDir other;
  WriteFacts(other.path(), "fedcba9876543210fedcba9876543210", "VERSION_ID=12\n");
  const std::string here = UMSCommonUtil::getUMSUDID();
  UMSCommonUtil::setFactsRoot(other.path());
  // The path has to change along with the root. At the old path the identifier already stored
  // there would be returned, whatever the new machine id says.
  UMSCommonUtil::setIdentifierPath(home.path() + "/other/id");
  EXPECT_EQ(UMSCommonUtil::getUMSUDID(), b);
  EXPECT_NE(here, b);

  // No machine id: a random version-4 identifier, stored and then kept.
  testsupport::TempDir bare;
  // The empty machine id leaves nothing to derive an identifier from.
  WriteFacts(bare.path(), "", "VERSION_ID=12\n");
  UMSCommonUtil::setFactsRoot(bare.path());
  UMSCommonUtil::setIdentifierPath(home.path() + "/bare/id");
  const std::string random = UMSCommonUtil::getUMSUDID();
  // Index 14 is the version digit: 8 digits, a hyphen, 4 digits and another hyphen come before it.
  EXPECT_EQ(random[14], '4') << random;
  EXPECT_EQ(UMSCommonUtil::getUMSUDID(), random);
  // A new path has no stored value, so a second random identifier is made, and it must differ from
  // the first.
  UMSCommonUtil::setIdentifierPath(home.path() + "/bare/id2");
  EXPECT_NE(UMSCommonUtil::getUMSUDID(), random);
}

TEST_F(UmsFacts, TheSystemVersionIsThreeNumbersOfVersionId) {
  // Missing parts become 0 and parts after the third are dropped. Each part is read as a number,
  // so 22.04 turns into 22.4.0; a part too large is held at 999999999, and text without a number
  // gives 0.0.0.
  struct Case {
    const char* osRelease;
    const char* version;
  } cases[] = {
      {"VERSION_ID=\"12\"\n", "12.0.0"},
      {"NAME=Ubuntu\nVERSION_ID=\"22.04\"\n", "22.4.0"},
      {"VERSION_ID=24.04.1\n", "24.4.1"},
      {"VERSION_ID=\"3.19.1.7\"\n", "3.19.1"},
      {"VERSION_ID=\"rolling\"\n", "0.0.0"},
      {"NAME=Arch\n", "0.0.0"},
      {"VERSION_ID=\"99999999999999999999\"\n", "999999999.0.0"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir fixture;
    WriteFacts(fixture.path(), "x", c.osRelease);
    UMSCommonUtil::setFactsRoot(fixture.path());
    EXPECT_EQ(UMSCommonUtil::getSystemVersion(), c.version) << c.osRelease;
  }
  // With no files under the root at all, both facts fall back to their defaults instead of
  // failing.
  testsupport::TempDir empty;
  UMSCommonUtil::setFactsRoot(empty.path());
  EXPECT_EQ(UMSCommonUtil::getSystemVersion(), "0.0.0");
  EXPECT_EQ(UMSCommonUtil::modelIdentifier(), "");
}

TEST_F(UmsFacts, TheNetworkIsTheKindOfTheDefaultRoutesInterface) {
  const std::string net = root.path() + "/sys/class/net/";
  fs::create_directories(net + "wlan0/wireless");
  testsupport::WriteFile(net + "wlan0/type", "1\n");
  // bnep0 has the same type value as wlan0 and no wireless folder, yet must be reported as
  // Bluetooth, so the type file alone cannot decide the kind.
  fs::create_directories(net + "bnep0");
  testsupport::WriteFile(net + "bnep0/type", "1\n");
  fs::create_directories(net + "tun0");
  testsupport::WriteFile(net + "tun0/type", "65534\n");
  auto route = [](const char* name) {
    platform::RouteFacts facts;
    facts.route = facts.interfaceUp = true;
    facts.interfaceName = name;
    return std::optional<platform::RouteFacts>(facts);
  };
  struct Case {
    // The IPv6 route comes first. When both exist its interface decides, as the last two cases
    // show by swapping wlan0 and eth0.
    std::optional<platform::RouteFacts> v6, v4;
    const char* network;
  } cases[] = {
      {std::nullopt, route("wlan0"), "WiFi"},
      {std::nullopt, route("eth0"), "Ethernet"},
      {std::nullopt, route("bnep0"), "Bluetooth PAN"},
      {std::nullopt, route("tun0"), "Unknown"},
      {std::nullopt, std::nullopt, "Unknown"},
      {platform::RouteFacts{}, platform::RouteFacts{}, "Unknown"},
      {route("wlan0"), route("eth0"), "WiFi"},
      {route("eth0"), route("wlan0"), "Ethernet"},
  };
  for (const Case& c : cases) {
    // The unspecified addresses of IPv6 and IPv4 stand for the default route of each family.
    backend->SetFacts("::", c.v6);
    backend->SetFacts("0.0.0.0", c.v4);
    EXPECT_EQ(ums::UMSNetworkUtil::currentNetwork(), c.network)
        << (c.v6 ? c.v6->interfaceName : "-") << " " << (c.v4 ? c.v4->interfaceName : "-");
  }
}

TEST_F(UmsFacts, TheResolutionIsTheScreensUnderXvfbAndZeroWithout) {
  // Without a display the size comes from this setting, so zero makes the missing screen visible
  // in the result.
  NSScreen::setHeadlessSize({0, 0});
  const char* old = std::getenv("DISPLAY");
  // Copied because the pointer from getenv may no longer be valid once the environment is changed.
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  EXPECT_EQ(UMSCommonUtil::mainScreenResolution(), "0x0");
  testsupport::XvfbServer xvfb("1280x800x24");
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  ::setenv("DISPLAY", xvfb.display().c_str(), 1);
  // Only width and height are reported; the colour depth of 24 does not appear.
  EXPECT_EQ(UMSCommonUtil::mainScreenResolution(), "1280x800");
  // A DISPLAY that was unset before is removed again and not set to an empty string.
  if (old) ::setenv("DISPLAY", saved.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

}  // namespace
