// kqcore join as a program of its own against the fake front and room server of this
// test program (join.script), with a product configuration written by the test build's
// cipher writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/JoinServer.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

// Runs kqcore join as a child process against a fake server that lives in this one, then checks
// the order of the printed lines, the exit code and the files left behind. Each test gets a fresh
// server and folder, and the configuration names the application ids 20 and 11 that ServeJoin
// registers. Join returns only when the child has ended, so extra replies must be set before it
// and the received commands are read after it.
class KqcoreJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure inside ServeJoin only leaves that function; the wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(ServeJoin(server));
    appconfigtest::WriteProductConfig(dir / "config.data",
                                      "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>"
                                      "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID>");
  }
  std::string Join(const std::string& arguments) {
    // The time limit keeps a join that hangs from blocking the test: timeout then exits with 124,
    // and the search for rc=0 fails. Otherwise it passes on the program's own code.
    return testsupport::ShellOutput(std::string("timeout 60 ") + KQCORE_PATH + " join --config '" +
                                    (dir / "config.data") + "' --doc '" + (dir / "data") + "' --front '" +
                                    server.AddrLink() + "' " + arguments + " 2>&1; echo rc=$?");
  }
  // Every file the run left in its data folder, read whole.
  std::string DataFiles() {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "data"))
      if (entry.is_regular_file()) {
        std::ifstream file(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
    return all;
  }

  FakeConfServer server{Framework()};
  testsupport::TempDir dir;
};

TEST_F(KqcoreJoin, ByRoomNumberOnTheAutomaticRoad) {
  // The expected lines are one unbroken text, so an extra line between them fails as much as a
  // wrong order. Progress goes from 3 to 5.
  const std::string out = Join("--room 801 --auto");
  EXPECT_NE(out.find("ConnectServer 0\nOnStartupProgress 1\nOnStartupProgress 2\nOnStartupProgress 3\n"
                     "OnStartupProgress 5\nOnStartupComplete 0\nStartMeeting 1\nCancel\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

// --cpu adds one line, right after the completion, and changes nothing else.
TEST_F(KqcoreJoin, CpuTimeIsOneLineAfterTheCompletion) {
  const std::string plain = Join("--room 801 --auto");
  EXPECT_EQ(plain.find("join cpu"), std::string::npos) << plain;
  const std::string out = Join("--room 801 --auto --cpu");
  EXPECT_TRUE(std::regex_search(out, std::regex("\nOnStartupProgress 5\nOnStartupComplete 0\njoin cpu [0-9]+ us\n"
                                                "StartMeeting 1\nCancel\n")))
      << out;
  // First and last occurrence are the same only if there is one; that there is one at all was
  // settled by the pattern above.
  EXPECT_EQ(out.find("join cpu"), out.rfind("join cpu")) << out;
  EXPECT_EQ(out.find("tok-1"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

TEST_F(KqcoreJoin, ByUserOnTheManualRoadKeepsThePasswordOutOfTheLogs) {
  // Set before the run. Its single room, 801 Blue, is the one the program then lists and logs in
  // to.
  server.OnCommand(30002, {FakeConfReply{R"(<cmd id="30003"><Result val="0"/><RoomNodeID val="tree-7"/>)"
                                         R"(<IsTopNode val="1"/><RoomInfo><Name val="Blue"/><RoomID val="801"/>)"
                                         R"(</RoomInfo></cmd>)"}});
  const std::string passwordFile = dir / "password";
  std::ofstream(passwordFile) << "Join-s3cret\n";
  const std::string out = Join("--user alice --password-file '" + passwordFile + "'");
  EXPECT_NE(out.find("OnUserLogin 0\nOnQueryRoomList 0 1 1\nroom 801 Blue\nOnLoginRoom 0 801\n"
                     "OnStartupProgress 3\nOnStartupProgress 5\nOnStartupComplete 0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  EXPECT_EQ(out.find("Join-s3cret"), std::string::npos);
  // Shows that the password was really read and sent, so its absence from the output means
  // something.
  EXPECT_NE(server.Commands().at(0).text.find("Join-s3cret"), std::string::npos) << "the server got it";
  const std::string logs = DataFiles();
  // Searching no logs at all would pass, so there must be some.
  EXPECT_FALSE(logs.empty());
  EXPECT_EQ(logs.find("Join-s3cret"), std::string::npos);
  EXPECT_EQ(logs.find("tok-1"), std::string::npos);
}

TEST_F(KqcoreJoin, MalformedLinesShowTheUsage) {
  // In turn: room and user together, neither of them, and --room without its value.
  for (const char* arguments : {"--room 801 --user alice --password-file x", "--auto", "--room"}) {
    SCOPED_TRACE(arguments);
    const std::string out = Join(arguments);
    EXPECT_NE(out.find("kqcore join --config"), std::string::npos) << out;
    EXPECT_EQ(out.find("rc=0"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace sessiontest
