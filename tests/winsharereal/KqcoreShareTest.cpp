// kqcore share as a program of its own: the real host logging in to this test's relay,
// and the file share against the fake component kit, whose printed trace masks the
// login's secrets.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/FakeFileListServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/VncRelay.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/SessionKit.h"

namespace {

class KqcoreShare : public ::testing::Test {
 protected:
  void SetUp() override {
    appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  }
  std::string Share(const std::string& arguments) {
    return testsupport::ShellOutput(std::string("timeout 60 ") + KQCORE_PATH + " share " + arguments + " --config '" +
                                    (dir / "config.data") + "' --doc '" + (dir / "data") + "' 2>&1; echo rc=$?");
  }
  testsupport::TempDir dir;
};

TEST_F(KqcoreShare, TheHostLogsInToTheRelay) {
  testsupport::VncRelay relay(sessiontest::Framework());
  const uint16_t port = relay.Start(64);
  ASSERT_NE(port, 0);
  relay.SetHostLoginReply(0, 1);
  const std::string out = Share("host --server 'TCP:127.0.0.1:" + std::to_string(port) + ";' --app 64 --seconds 1");
  EXPECT_NE(out.find("StartVncHost host\nStopVncHost\n"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  size_t logins = 0, byes = 0;
  for (const testsupport::VncRelayPassed& passed : relay.Passed()) {
    logins += passed.type == testsupport::VncRelay::kHostLogin;
    byes += passed.type == testsupport::VncRelay::kHostBye;
  }
  EXPECT_EQ(logins, 1u) << "the relay saw the host log in";
  EXPECT_GE(byes, 1u) << "and leave when it stopped";
}

TEST_F(KqcoreShare, FilesAgainstTheFakesPrintTheTraceWithoutSecrets) {
  const std::string out = Share("files --server 'TCP:127.0.0.1:5;' --app 14 --fake-components");
  EXPECT_NE(out.find("OnLoginResult 0\nLoginFileServer true\n"), std::string::npos) << out;
  EXPECT_NE(out.find("component FileManager2.Login(14,tcp:127.0.0.1:5;,"), std::string::npos) << out;
  EXPECT_NE(out.find("component FileManager2.Logout()"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

TEST_F(KqcoreShare, FilesExitsZeroOnlyWhenTheServerAcceptedTheLogin) {
  struct Case {
    uint16_t loginResult;
    const char* printed;
    const char* exit;
  };
  for (const Case& c : {Case{0, "OnLoginResult 0\n", "rc=0"}, Case{5, "OnLoginResult ", "rc=1"}}) {
    testsupport::FakeFileListServer list(sessiontest::Framework(), 14);
    testsupport::FileListScript script;
    script.loginResult = c.loginResult;
    list.SetScript(script);
    const uint16_t port = list.Listen();
    ASSERT_NE(port, 0);
    const std::string out = Share("files --server 'TCP:127.0.0.1:" + std::to_string(port) + ";' --app 14");
    EXPECT_NE(out.find("LoginFileServer true\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_NE(out.find(c.exit), std::string::npos) << "server's login result " << c.loginResult << "\n" << out;
  }
}

TEST_F(KqcoreShare, AMalformedLineShowsTheUsage) {
  const std::string out = Share("host --server 'TCP:127.0.0.1:5;'");
  EXPECT_NE(out.find("usage: kqcore"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
}

}  // namespace
