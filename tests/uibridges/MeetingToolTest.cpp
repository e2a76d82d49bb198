// uibridge meeting end to end: two tools, each its own process with its own front
// server, in one room of confserver --room; each prints what its meeting window hears.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/RoomWithTwoFronts.h"
#include "tests/support/TempDir.h"

namespace {

// A holds the room right, so its lock goes through.
const char* const kChair =
    "user <User><UserID val=\"5001\"/><Right val=\"3\"/><UserLevel val=\"0\"/><Name val=\"alice\"/>"
    "<DisplayName val=\"alice\"/><Role val=\"chair\"/><DataState val=\"0\"/><VNCState val=\"0\"/></User>\n";

// Succeeds only if the line and its newline go out in one write. A short write or an error gives
// false, and nothing is sent again, so callers assert on it before waiting for an effect.
bool Say(testsupport::ChildProcess& tool, const std::string& line) {
  const std::string text = line + "\n";
  return write(tool.in(), text.data(), text.size()) == ssize_t(text.size());
}

TEST(MeetingTool, TwoToolsInOneRoomSeeEachOthersEntryChatAndLock) {
  testsupport::TempDir dir;
  testsupport::RoomWithTwoFronts servers(CONFSERVER_PATH, dir, kChair);
  ASSERT_TRUE(servers.Listening());
  // Starts one meeting process per call. The inputPipe option provides the in() descriptor that
  // Say writes commands to, and the output goes to a file of the tool's own, so each side can be
  // checked apart.
  const auto tool = [&](uint16_t front, const char* user, const char* out) {
    testsupport::ChildOptions options;
    options.outputPath = dir / out;
    options.inputPipe = true;
    return std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", servers.home, UIBRIDGE_PATH, "meeting", "--link",
                                 "TCP:127.0.0.1:" + std::to_string(front) + ";", "--room", "801", "--user", user},
        options);
  };
  auto a = tool(servers.frontPortA, "alice", "a.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "a.out", "in the meeting as user 5001", 20000))
      << testsupport::ReadFile(dir / "a.out");
  // The second tool starts only once alice is reported in the meeting; started earlier, bob's
  // entry might come before she could hear it.
  auto b = tool(servers.frontPortB, "bob", "b.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "b.out", "in the meeting as user 5002", 20000))
      << testsupport::ReadFile(dir / "b.out");
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "a.out", "OnUserEnter user:5002", 10000))
      << testsupport::ReadFile(dir / "a.out");
  // Bob speaks and alice's output is searched, so the text has to travel through both front
  // servers and the room. The lock below goes the other way.
  ASSERT_TRUE(Say(*b, "chat 0 hello room"));
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "a.out", "hello room", 10000)) << testsupport::ReadFile(dir / "a.out");
  ASSERT_TRUE(Say(*a, "lock 1"));
  EXPECT_TRUE(testsupport::WaitForFileText(dir / "b.out", "OnSetRoomLock 1", 10000))
      << testsupport::ReadFile(dir / "b.out");
  // Rights requests are taken (the room answers none of them; leaving answers them NO).
  ASSERT_TRUE(Say(*a, "rights 4 1 0"));
  ASSERT_TRUE(Say(*a, "share-layout 4"));
  ASSERT_TRUE(Say(*a, "leave"));
  ASSERT_TRUE(Say(*b, "leave"));
  // Waiting for the exit comes before the final read, so a.out is complete when the searches below
  // look for text that must be absent as well as present.
  EXPECT_EQ(a->Wait(20000), 0) << testsupport::ReadFile(dir / "a.out");
  EXPECT_EQ(b->Wait(20000), 0) << testsupport::ReadFile(dir / "b.out");
  const std::string printed = testsupport::ReadFile(dir / "a.out");
  EXPECT_EQ(printed.find("unknown request"), std::string::npos) << printed;
  EXPECT_NE(printed.find("rights answered NO without a reply"), std::string::npos) << printed;
  EXPECT_NE(printed.find("share-layout answered NO without a reply"), std::string::npos) << printed;
}

}  // namespace
