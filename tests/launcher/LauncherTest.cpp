// The launcher over its configuration, without a display: it starts the client of its
// own install tree, or ends with status 1 and starts nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "tests/launcher/InstallTree.h"
#include "tests/support/ChildProcess.h"

namespace launchertest {
namespace {

using testsupport::ReadFile;
using testsupport::ShellOutput;

TEST(LauncherInstall, TheInstallLaysOutBothBundlesWithTheirIdentifiers) {
  InstallTree tree(false);
  ASSERT_TRUE(tree.ok());
  // Python's plistlib reads what the install wrote.
  auto read = [](const std::string& path, const std::string& key) {
    return ShellOutput("/usr/bin/python3 -c \"import plistlib,sys; print(plistlib.load(open(sys.argv[1],'rb'))['" +
                       key + "'], end='')\" '" + path + "'");
  };
  EXPECT_EQ(read(tree.client() + "/Contents/Info.plist", "CFBundleIdentifier"), kInstalledClientId);
  EXPECT_EQ(read(tree.client() + "/Contents/Info.plist", "Wakerly"), "com.corvalink.Wakerly");
  EXPECT_EQ(read(tree.launcher() + "/Contents/Info.plist", "CFBundleIdentifier"), "com.corvalink.Wakerly");
  // The classes NSApplicationMain makes: the client's application class and the delegate.
  EXPECT_EQ(read(tree.launcher() + "/Contents/Info.plist", "NSPrincipalClass"), "KQApplication");
  EXPECT_EQ(read(tree.launcher() + "/Contents/Info.plist", "NSApplicationDelegateClass"), "AppDelegate");
  EXPECT_EQ(read(tree.config(), "appID"), kInstalledClientId);
  EXPECT_EQ(read(tree.config(), "appName"), "CorvalinkMac");
  EXPECT_EQ(access(tree.launcherProgram().c_str(), X_OK), 0);
}

TEST(LauncherConfig, OnlyAConfigurationWithBothKeysStartsTheClient) {
  struct Case {
    const char* what;
    std::string dict;  // a Python dict; "" for no file
    const char* fmt;
    bool starts;
  };
  const Case cases[] = {
      {"both keys", "{'appID': @ID@, 'appName': 'CorvalinkMac', 'other': 1}", "FMT_XML", true},
      {"no appName", "{'appID': @ID@}", "FMT_XML", false},
      {"no appID", "{'appName': 'CorvalinkMac'}", "FMT_XML", false},
      {"empty appName", "{'appID': @ID@, 'appName': ''}", "FMT_XML", false},
      {"appName not text", "{'appID': @ID@, 'appName': 5}", "FMT_XML", false},
      {"appName a path", "{'appID': @ID@, 'appName': '../MacOS/CorvalinkMac'}", "FMT_XML", false},
      {"appName dot-dot", "{'appID': @ID@, 'appName': '..'}", "FMT_XML", false},
      {"no file", "", "FMT_XML", false},
      {"binary list", "{'appID': @ID@, 'appName': 'CorvalinkMac'}", "FMT_BINARY", false},
  };
  for (const auto& c : cases) {
    InstallTree tree;
    ASSERT_TRUE(tree.ok());
    unlink(tree.config().c_str());
    if (!c.dict.empty()) {
      std::string dict = c.dict;
      if (const size_t at = dict.find("@ID@"); at != std::string::npos) dict.replace(at, 4, "'" + tree.clientId() + "'");
      ASSERT_TRUE(WritePlist(tree.config(), dict, c.fmt)) << c.what;
    }
    std::string output;
    const int code = RunLauncher(tree, {}, &output);
    if (c.starts) {
      EXPECT_EQ(code, 0) << c.what << ": " << output;
      ASSERT_TRUE(WaitForClients(tree.clientLog(), 1, 5000)) << c.what;
    } else {
      EXPECT_EQ(code, 1) << c.what << ": " << output;
      EXPECT_NE(output.find("Wakerly: "), std::string::npos) << c.what << ": the reason is logged";
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const auto clients = ReadClientLog(tree.clientLog());
    EXPECT_EQ(clients.size(), c.starts ? 1u : 0u) << c.what;
    // The program started is the one at the launcher's bundle less three components,
    // then MacOS and appName: the client of this tree, whose path holds spaces.
    if (!clients.empty()) {
      EXPECT_EQ(clients[0].executable, tree.clientProgram()) << c.what;
    }
    EndClients(tree.clientLog());
  }
}

TEST(LauncherConfig, AClientThatCannotStartEndsTheLauncherWithStatusOne) {
  InstallTree tree;
  ASSERT_TRUE(tree.ok());
  ASSERT_TRUE(WritePlist(tree.config(), "{'appID': '" + tree.clientId() + "', 'appName': 'NoSuchProgram'}"));
  std::string output;
  EXPECT_EQ(RunLauncher(tree, {}, &output), 1);
  EXPECT_NE(output.find("NoSuchProgram"), std::string::npos) << output;
}

TEST(LauncherConfig, ARunningClientWithoutADisplayIsNotStartedTwice) {
  // Activation needs a display; without one the launcher says so and starts no second
  // client.
  InstallTree tree;
  ASSERT_TRUE(tree.ok());
  std::string output;
  ASSERT_EQ(RunLauncher(tree, {}, &output), 0) << output;
  ASSERT_TRUE(WaitForClients(tree.clientLog(), 1, 5000));
  EXPECT_EQ(RunLauncher(tree, {}, &output), 1);
  EXPECT_NE(output.find("could not start or bring forward"), std::string::npos) << output;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadClientLog(tree.clientLog()).size(), 1u);
  EndClients(tree.clientLog());
}

}  // namespace
}  // namespace launchertest

namespace launchertest {
namespace {

// The resolved program of the process, "" when it is gone or unreadable.
std::string ProgramOf(int pid) {
  char target[4096];
  const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
  return length > 0 ? std::string(target, size_t(length)) : "";
}

TEST(LauncherConfig, AClientOfAnotherUserNeverMatches) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the client as another user";
  InstallTree tree;
  ASSERT_TRUE(tree.ok());
  // The other user must reach the program: every folder above it readable.
  ASSERT_EQ(testsupport::Shell("chmod -R a+rX " + tree.dir().path()), 0);
  testsupport::ChildProcess other({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                   tree.clientProgram()},
                                  "");
  ASSERT_TRUE(other.Started());
  for (int i = 0; i < 250 && ProgramOf(other.pid()) != tree.clientProgram(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(ProgramOf(other.pid()), tree.clientProgram());
  // Had it matched, the launcher would have tried to bring it forward (and, with no
  // display, failed with 1); it starts a client of this user instead.
  std::string output;
  EXPECT_EQ(RunLauncher(tree, {}, &output), 0) << output;
  ASSERT_TRUE(WaitForClients(tree.clientLog(), 1, 5000));
  EXPECT_NE(ReadClientLog(tree.clientLog())[0].pid, other.pid());
  EndClients(tree.clientLog());
}

}  // namespace
}  // namespace launchertest
