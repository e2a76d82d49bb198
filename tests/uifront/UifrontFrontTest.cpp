// uifront front in its own process against the front-server stand-in: the sign-in,
// the task id and the converted model printed from its property tables.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the uifront program as a child process and judges it by its exit status and printed text.
// The first test starts a front server with one known user and a prepared reply, writes a
// configuration for it, then signs in and queries the user's data. The second gives faulty command
// lines and needs no server.
TEST(UifrontFront, SignsInAndPrintsTheTaskAndItsModel) {
  testsupport::FrontStandInOptions options;
  options.users = {{"alice", "alice-password-1"}};
  testsupport::FrontServerStandIn server(options);
  ASSERT_TRUE(server.Started());
  server.OnRoute("INTERFACE_QUERY_USERINFO",
                 {200, {}, testsupport::ReadFile(std::string(CORVA_TEST_DATA) + "/replies/user_info.json")});
  testsupport::TempDir dir;
  server.WriteConfig(dir.path() + "/cfg.xml");
  const std::string output = dir.path() + "/out.txt";
  // The program's home is set to the temporary folder, which also holds the configuration and the
  // output.
  const std::string command = "CORVALINK_HOME='" + dir.path() + "' '" + UIFRONT_PATH + "' front --cfg '" + dir.path() +
                              "/cfg.xml' --login alice alice-password-1 queryUserInfo";
  testsupport::ChildProcess tool({"/bin/sh", "-c", command}, output);
  ASSERT_TRUE(tool.Started());
  EXPECT_EQ(tool.Wait(60000), 0) << testsupport::ReadFile(output);
  const std::string printed = testsupport::ReadFile(output);
  EXPECT_NE(printed.find("login ok\n"), std::string::npos) << printed;
  // The leading line break ties the match to the start of a line.
  EXPECT_NE(printed.find("\ntask "), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"userName\":\"bob\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("\"nCode\":1"), std::string::npos) << printed;
  // The password was given on the command line, so an echo of the arguments would show up here.
  EXPECT_EQ(printed.find("alice-password-1"), std::string::npos) << "the password reached the output";
}

TEST(UifrontFront, RefusesAWrongCommandLine) {
  // In turn: no configuration, no operation, an unknown operation, and text where queryDeptUser is
  // refused its argument. Each must end with exit status 2.
  for (const char* args : {"front", "front --cfg x", "front --cfg x noSuchOperation", "front --cfg x queryDeptUser abc"}) {
    SCOPED_TRACE(args);
    testsupport::TempDir dir;
    testsupport::ChildProcess tool({"/bin/sh", "-c", std::string("'") + UIFRONT_PATH + "' " + args}, dir.path() + "/o");
    ASSERT_TRUE(tool.Started());
    EXPECT_EQ(tool.Wait(20000), 2);
  }
}

}  // namespace
