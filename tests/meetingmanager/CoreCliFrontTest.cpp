// corecli front login against the front-server stand-in, as a process of its own: the
// configuration placed in Documents, the login, the time-out, and no secret in its
// standard output or its log files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FrontServerStandIn.h"
#include "tests/support/TempDir.h"

namespace {

std::string RunFrontLogin(const testsupport::TempDir& home, const std::string& arguments) {
  return testsupport::ShellOutput("CORVALINK_HOME=" + home.path() + " " + std::string(CORECLI_PATH) +
                                  " front login " + arguments + " 2>&1; echo exit=$?");
}

// Every file under the folder, as one text.
std::string AllFiles(const std::string& folder) {
  return testsupport::ShellOutput("find " + folder + " -type f -exec cat {} + 2>/dev/null");
}

// The longest run of the characters tokens are made of.
size_t LongestTokenRun(const std::string& text) {
  size_t longest = 0, run = 0;
  for (unsigned char c : text) {
    run = (isalnum(c) || c == '_' || c == '-') ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST(CoreCliFront, SignsInPlacesTheConfigurationAndPrintsNoSecret) {
  testsupport::FrontStandInOptions options;
  options.users = {{"alice", "alice-password-1"}};
  testsupport::FrontServerStandIn server(options);
  ASSERT_TRUE(server.Started());
  testsupport::TempDir dir, home;
  server.WriteConfig(dir / "app.xml", "7");

  const std::string first = RunFrontLogin(home, "alice alice-password-1 --cfg " + dir / "app.xml");
  EXPECT_NE(first.find("config: copied to " + home.path() + "/Documents/meetingMgrCfg.xml (version 7)"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("InitMeetingManager 0"), std::string::npos) << first;
  EXPECT_NE(first.find("token state 0 before the login: access token 0 characters"), std::string::npos) << first;
  EXPECT_NE(first.find("OnAccessUser task 1: signed in, curlCode 0\n"), std::string::npos) << first;
  EXPECT_NE(first.find("token state 2 after the login: access token 1200 characters, refresh token 1200"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("exit=0"), std::string::npos) << first;

  const std::string wrong = RunFrontLogin(home, "alice nope --cfg " + dir / "app.xml");
  EXPECT_NE(wrong.find("config: kept"), std::string::npos) << wrong;
  EXPECT_NE(wrong.find("OnAccessUser task 1: refused, curlCode 0, error=invalid_grant"), std::string::npos) << wrong;
  EXPECT_NE(wrong.find("exit=1"), std::string::npos) << wrong;

  server.WriteConfig(dir / "app.xml", "8");
  ASSERT_TRUE(server.GoSlow(4000));
  const std::string late = RunFrontLogin(home, "alice alice-password-1 --timeout 1 --cfg " + dir / "app.xml");
  EXPECT_NE(late.find("config: replaced"), std::string::npos) << late;
  EXPECT_NE(late.find("task 1 timed out after 1 s: cancelled"), std::string::npos) << late;
  EXPECT_EQ(late.find("OnAccessUser"), std::string::npos) << late;
  EXPECT_NE(late.find("exit=1"), std::string::npos) << late;

  // No password, client secret or token (long runs of token characters) in clear.
  const std::string logs = AllFiles(home.path() + "/.local");
  EXPECT_NE(logs.find("OauthSecret :***"), std::string::npos);  // the logs were written, masked
  const std::string everything = first + wrong + late + logs;
  EXPECT_EQ(everything.find("alice-password-1"), std::string::npos);
  EXPECT_EQ(everything.find(options.clientSecret), std::string::npos);
  EXPECT_LT(LongestTokenRun(everything), 100u);
}

std::string RunFrontOperation(const testsupport::TempDir& home, const std::string& arguments) {
  return testsupport::ShellOutput("CORVALINK_HOME=" + home.path() + " " + std::string(CORECLI_PATH) + " front " +
                                  arguments + " 2>&1; echo exit=$?");
}

TEST(CoreCliFront, RunsAnOperationByNameAndPrintsItsReplyAndErrorRecords) {
  testsupport::FrontStandInOptions options;
  options.users = {{"alice", "alice-password-1"}};
  testsupport::FrontServerStandIn server(options);
  ASSERT_TRUE(server.Started());
  testsupport::TempDir dir, home;
  server.WriteConfig(dir / "app.xml");
  server.OnRoute("INTERFACE_QUERY_USERINFO",
                 {200, {}, testsupport::ReadFile(std::string(CORVA_TEST_DATA) + "/replies/user_info.json")});
  server.OnRoute("INTERFACE_QUERY_MEETINGROOMINFO_NEW",
                 {200, {}, testsupport::ReadFile(std::string(CORVA_TEST_DATA) + "/replies/room_sample_info.json")});

  // Basic: no login needed.
  const std::string sample = RunFrontOperation(home, "--cfg " + dir / "app.xml" + " QueryMeetingRoomSampleInfo form=roomId=5");
  EXPECT_NE(sample.find("QueryMeetingRoomSampleInfo task 1\n"), std::string::npos) << sample;
  EXPECT_NE(sample.find("OnQueryMeetingRoomSampleInfo task 1: {\"record\":{\"resCode\":1,\"resMessage\":\"ok\",\"roomId\":3,"),
            std::string::npos)
      << sample;
  EXPECT_NE(sample.find("\"error\":{\"timeout\":false,\"curlCode\":0,\"errInfo\":{}}}"), std::string::npos) << sample;
  EXPECT_NE(sample.find("exit=0"), std::string::npos) << sample;
  ASSERT_FALSE(server.Rest().Requests().empty());
  EXPECT_EQ(server.Rest().Requests().back().body, "roomId=5");

  // Token-bound: signed in first; the password in the reply is masked.
  const std::string user = RunFrontOperation(home, "--cfg " + dir / "app.xml" + " --login alice alice-password-1 QueryUserInfo");
  EXPECT_NE(user.find("OnAccessUser task 1: signed in\n"), std::string::npos) << user;
  EXPECT_NE(user.find("QueryUserInfo task 2\n"), std::string::npos) << user;
  EXPECT_NE(user.find("OnQueryUserInfo task 2: {\"record\":{\"resCode\":1,\"resMessage\":\"ok\",\"userName\":\"bob\""),
            std::string::npos)
      << user;
  EXPECT_EQ(user.find("\"pw\""), std::string::npos) << user;
  EXPECT_EQ(user.find("alice-password-1"), std::string::npos) << user;
  EXPECT_NE(user.find("exit=0"), std::string::npos) << user;

  // A URL text that needs encoding makes no task; operands an operation does not take.
  const std::string refused = RunFrontOperation(home, "--cfg " + dir / "app.xml" + " QueryLiveRoom 'a b'");
  EXPECT_NE(refused.find("QueryLiveRoom task 0\n"), std::string::npos) << refused;
  EXPECT_NE(refused.find("exit=1"), std::string::npos) << refused;
  const std::string wrong = RunFrontOperation(home, "--cfg " + dir / "app.xml" + " RemoveUserGroup x");
  EXPECT_NE(wrong.find("RemoveUserGroup: operands not taken"), std::string::npos) << wrong;
  EXPECT_NE(wrong.find("exit=2"), std::string::npos) << wrong;
}

// The waits count milliseconds in 32 bits: a time-out that would wrap to a short one is
// refused with the usage, in both forms; a day is still taken (and then fails on the
// missing file, before any request).
TEST(CoreCliFront, ATimeOutThatWouldWrapIsRefused) {
  testsupport::TempDir home;
  const std::string missing = home / "missing.xml";
  const struct {
    const char* timeout;
    const char* exit;
  } cases[] = {{"0", "exit=2"},       {"-1", "exit=2"},     {"5s", "exit=2"}, {"86401", "exit=2"},
               {"4294968", "exit=2"}, {"4294967297", "exit=2"}, {"86400", "exit=1"}};
  // Each run is mostly the loader's start of the program: they all go at once.
  struct Run {
    std::string form, exit, output;
  };
  std::vector<Run> runs;
  std::string script;
  for (const auto& c : cases) {
    const std::string forms[] = {"u p --timeout " + std::string(c.timeout) + " --cfg " + missing,
                                 "--cfg " + missing + " --timeout " + c.timeout + " QueryUserInfo"};
    for (const std::string& form : forms) {
      runs.push_back({form, c.exit, home / ("run-" + std::to_string(runs.size()))});
      script += "(CORVALINK_HOME=" + home.path() + " " + std::string(CORECLI_PATH) + " front " +
                (form.rfind("u p", 0) == 0 ? "login " : "") + form + " > " + runs.back().output +
                " 2>&1; echo exit=$? >> " + runs.back().output + ") & ";
    }
  }
  ASSERT_EQ(testsupport::Shell(script + "wait"), 0);
  for (const Run& run : runs) {
    const std::string out = testsupport::ReadFile(run.output);
    EXPECT_NE(out.find(run.exit), std::string::npos) << run.form << "\n" << out;
  }
}

// A name server that never answers: the login is cancelled after its time-out and the
// program ends at once, not after the resolver's 20 s (it runs in a mount namespace of
// its own, whose /etc/resolv.conf names the silent server).
TEST(CoreCliFront, ASilentNameServerHoldsNeitherTheCancelNorTheExit) {
  testsupport::TempDir dir, home;
  const std::string address = "127.0.77." + std::to_string(2 + getpid() % 250);
  testsupport::ChildProcess silent({"socat", "-u", "UDP-RECV:53,bind=" + address, "/dev/null"}, dir / "socat.log");
  ASSERT_TRUE(silent.Started());
  testsupport::WriteFile(dir / "resolv.conf", "nameserver " + address + "\noptions timeout:10 attempts:2\n");
  std::string config = testsupport::ReadFile(std::string(CORVA_RESOURCES) + "/meetingMgrCfg.xml");
  const std::string loopback = "http://127.0.0.1:8080/oauth/token";
  config.replace(config.find(loopback), loopback.size(), "http://front.silent.test:8080/oauth/token");
  testsupport::WriteFile(dir / "app.xml", config);

  const auto start = std::chrono::steady_clock::now();
  const std::string out = testsupport::ShellOutput(
      "unshare -m sh -c 'mount --bind " + dir / "resolv.conf" + " /etc/resolv.conf && CORVALINK_HOME=" + home.path() +
      " timeout 60 " + CORECLI_PATH + " front login u p --timeout 1 --cfg " + dir / "app.xml" + "' 2>&1; echo exit=$?");
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_NE(out.find("task 1 timed out after 1 s: cancelled"), std::string::npos) << out;
  EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
  EXPECT_LT(seconds.count(), 10) << out;
}

}  // namespace
