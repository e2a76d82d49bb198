// corecli front login against the front-server stand-in, as a process of its own: the
// configuration placed in Documents, the login, the time-out, and no secret in its
// standard output or its log files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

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

}  // namespace
