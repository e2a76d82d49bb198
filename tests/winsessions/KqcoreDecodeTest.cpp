// kqcore decode: a command from a file through the event processor of the server named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace sessiontest {
namespace {

std::string Decode(const testsupport::TempDir& dir, const std::string& xml, const std::string& server = "") {
  const std::string path = dir / "cmd.xml";
  std::ofstream(path) << xml;
  return testsupport::ShellOutput(std::string(KQCORE_PATH) + " decode '" + path + "'" +
                                  (server.empty() ? "" : " --server " + server) + " 2>&1; echo rc=$?");
}

TEST(KqcoreDecode, PrintsTheMessageOfEachServer) {
  testsupport::TempDir dir;
  const std::string roles = Decode(dir,
                                   "<cmd id=\"6631\"><Role><RoleCode val=\"host\"/><Permissions><Chat val=\"1\">"
                                   "<Send val=\"1\"/></Chat></Permissions></Role><RoleEnd val=\"1\"/></cmd>");
  EXPECT_NE(roles.find("command 6631\nroles 1\nrole host: Chat Send\npermissions 2\n"), std::string::npos) << roles;
  EXPECT_NE(roles.find("permission Send parent=Chat\n"), std::string::npos) << roles;
  EXPECT_NE(roles.find("rc=0"), std::string::npos);

  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>").find("command 6617\nno message\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6620\"/>", "meeting").find("command 6620\ndropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"30007\"/>", "front").find("command 30007\ndropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>", "entrance").find("dropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>", "other").find("rc=2"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\">").find("not a command"), std::string::npos);
}

TEST(KqcoreDecode, RoomAndUserMasksByName) {
  testsupport::TempDir dir;
  struct Case {
    std::string xml, expected;
  };
  const Case cases[] = {
      {R"(<cmd id="6610"><SrcUserID val="9"/><Lock val="1"/><ServerRecordStatus val="2"/></cmd>)",
       "command 6610\nroom state source=9 mask=0x801 Lock|ServerRecordStatus\n"},
      {R"(<cmd id="6609"><UserID val="4"/><VNCAudioID val="1"/><Info/></cmd>)",
       "command 6609\nuser state user=4 mask=0x404 VNCAudioID|Info\n"},
      {R"(<cmd id="6642"><DstUserID val="2"/><Audio><ID val="1"/></Audio></cmd>)",
       "command 6642\nav right src=0 dst=2 mask=0x40 Audio type=0 result=0\n"},
      {R"(<cmd id="6605"><UserID val="8"/></cmd>)", "command 6605\nleft user 8\n"},
      {R"(<cmd id="6634"><InviteCode val="4711"/></cmd>)", "command 6634\ninvitation code Default=4711\n"},
      {R"(<cmd id="6639"><A val="1"><B val="0"/></A></cmd>)", "parent=A"},
  };
  for (const Case& c : cases) {
    const std::string out = Decode(dir, c.xml);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  }
}

TEST(KqcoreDecode, PrintsUserMessagesWithTheirInnerMessage) {
  testsupport::TempDir dir;
  const std::string vote = Decode(dir,
                                  "<cmd id=\"6700\"><SrcUserID val=\"5\"/><DstUserList><UserID val=\"7\"/></DstUserList>"
                                  "<msg id=\"6742\"><ID val=\"12\"/><Name val=\"Lunch\"/><UserCount val=\"8\"/>"
                                  "<Voted val=\"6\"/><Item><Type val=\"1\"/><Cont val=\"Where\"/><Opt><Text val=\"Here\"/>"
                                  "<Count val=\"4\"/></Opt></Item></msg></cmd>");
  EXPECT_NE(vote.find("command 6700\nuser message 6742 from 5 to -1\n"
                      "vote 12 \"Lunch\" users=8 voted=6 gaveup=0 items 1\nitem 1 \"Where\": \"Here\"=4\nrc=0"),
            std::string::npos)
      << vote;
  const std::string ballot = Decode(dir,
                                    "<cmd id=\"6700\"><SrcUserID val=\"7\"/><DstUserID val=\"5\"/><msg id=\"6743\">"
                                    "<ID val=\"12\"/><Giveup val=\"0\"/><Ret><Item val=\"1\"/><Sel val=\"0\"/>"
                                    "<Sel val=\"2\"/></Ret></msg></cmd>");
  EXPECT_NE(ballot.find("user message 6743 from 7 to 5\nballot 12 giveup=0 results 1\nitem 1: 0 2\n"), std::string::npos)
      << ballot;
  EXPECT_NE(Decode(dir, "<cmd id=\"6700\"><SrcUserID val=\"5\"/><DstUserID val=\"0\"/><msg id=\"6748\"/></cmd>")
                .find("user message 6748 from 5 to 0\nno inner message\nrc=0"),
            std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6700\"><SrcUserID val=\"5\"/><msg id=\"6738\"/></cmd>").find("dropped\nrc=0"),
            std::string::npos);
}

}  // namespace
}  // namespace sessiontest
