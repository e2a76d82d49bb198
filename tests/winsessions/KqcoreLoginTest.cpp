// kqcore entrance and kqcore front-login against the fake server of this test program.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// Runs the kqcore program through a shell and checks what it prints, how it exits and, for the
// login, which commands reached the server. Error output is merged into the normal output and the
// exit status follows as rc=N, so one string holds it all. A test starts and scripts its server
// first, because the address goes into the arguments. Links are passed in single quotes, since the
// shell would take a semicolon in them as the end of the command.
std::string Kqcore(const std::string& arguments) {
  return testsupport::ShellOutput(std::string(KQCORE_PATH) + " " + arguments + " 2>&1; echo rc=$?");
}

TEST(KqcoreLogin, EntrancePrintsTheReply) {
  FakeConfServer server{Framework()};
  ASSERT_TRUE(server.Start(8, SESSION_SECURITY_NONE));
  server.OnCommand(1000, {FakeConfReply{R"(<cmd id="1100"><PlatformType val="2"/><Version val="7.1"/>)"
                                        R"(<ConfigCenterAddr val="http://cfg.example:8080"/>)"
                                        R"(<ConfigCenterResolve val="8080:10.0.0.1,10.0.0.2"/></cmd>)"}});
  const std::string link = "tcp:127.0.0.1:" + std::to_string(server.Port()) + ";";
  const std::string out = Kqcore("entrance '" + link + "'");
  EXPECT_NE(out.find("link " + link + "\nplatform 2\nversion 7.1\nconfigcenter http://cfg.example:8080\n"
                     "resolve host cfg.example:8080\nresolve 8080 10.0.0.1,10.0.0.2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;

  server.OnCommand(1000, {FakeConfReply{R"(<cmd id="1100"><PlatformType val="2"/></cmd>)"}});
  const std::string unusable = Kqcore("entrance '" + link + "'");
  EXPECT_NE(unusable.find("no usable reply"), std::string::npos) << unusable;
  EXPECT_NE(unusable.find("rc=1"), std::string::npos) << unusable;
}

TEST(KqcoreLogin, FrontLoginPrintsTheResultAndTheRooms) {
  FakeConfServer server{Framework()};
  ASSERT_TRUE(server.Start(20, SESSION_SECURITY_NONE));
  std::string error;
  ASSERT_TRUE(server.LoadScript(std::string(CORVA_TEST_DATA) + "/confserver/front-login.script", &error)) << error;
  testsupport::TempDir dir;
  const std::string passwordFile = dir / "password";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // kqcore opens it. The newline is not part of the password, as the check of the UserPassword
  // value shows.
  std::ofstream(passwordFile) << "s3cret\n";
  const std::string out = Kqcore("front-login --front '" + server.AddrLink() + "' --user alice --password-file '" +
                              passwordFile + "'");
  EXPECT_NE(out.find("login result=0 user=4001 node=node-1"), std::string::npos) << out;
  EXPECT_NE(out.find("rooms result=0 count=3 top=1\nroom 801 Blue users=3/50 app=11 node=tree-7\n"
                     "room 802 Green users=0/20 app=11 node=tree-7\nroom 803 Red users=8/8 app=11 node=tree-7\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_EQ(out.find("s3cret"), std::string::npos);
  // Ends the test here if fewer than three commands came, since the checks below index 0 to 2.
  ASSERT_TRUE(server.WaitForCommands(3, 10000));
  const auto commands = server.Commands();
  EXPECT_NE(commands[0].text.find("<UserPassword val=\"s3cret\""), std::string::npos) << commands[0].text;
  EXPECT_EQ(commands[1].commandId, 30002);
  EXPECT_EQ(commands[2].commandId, 30010);

  EXPECT_NE(Kqcore("front-login --front x --user alice --password-file /nonexistent").find("cannot read the password"),
            std::string::npos);

  // A password too long for its field is not sent at all, neither cut nor empty.
  std::ofstream(passwordFile) << std::string(300, 'p') << "\n";
  const std::string refused = Kqcore("front-login --front '" + server.AddrLink() + "' --user alice --password-file '" +
                                     passwordFile + "'");
  EXPECT_NE(refused.find("the login request cannot be sent"), std::string::npos) << refused;
  EXPECT_NE(refused.find("rc=1"), std::string::npos) << refused;
  // The three are those of the first login, so an unchanged count means the refused run added
  // none.
  EXPECT_EQ(server.Commands().size(), 3u) << "nothing more reached the server";
}

}  // namespace
}  // namespace sessiontest
