#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"
#include "tests/wmultiavmp/ProbeSession.h"

namespace {

// The stream server in a process of its own answers a media session's login.
TEST(StreamServerToolTest, AnswersADirectLoginFromAnotherProcess) {
  testsupport::TempDir dir;
  const std::string output = dir.path() + "/out.txt";
  testsupport::ChildProcess tool({AVMPTOOL_PATH, "streamserver", "--port", "0", "--app", "44"},
                                 output);
  ASSERT_TRUE(tool.Started());
  const uint16_t port = testsupport::WaitForListeningPort(output, 20000);
  ASSERT_NE(port, 0);

  avmptest::TestGlobal globals;
  ASSERT_EQ(globals.result, S_OK);
  avmptest::ProbeSession sender(true, 0);
  sender.SetStreamKey("1001", 2, "0", 9);
  sender.SetChannel(4242, 7);
  sender.SetGlobalInterface(&globals.global);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  ASSERT_TRUE(sender.Connect(44, link.c_str(), 0));
  ASSERT_TRUE(avmptest::WaitFor([&] { return sender.IsLoggedIn(); }, 20000));
  EXPECT_TRUE(testsupport::WaitForFileText(output, "login send direct session", 5000));
  EXPECT_TRUE(testsupport::WaitForFileText(output, "key 4242", 5000));
}

}  // namespace
