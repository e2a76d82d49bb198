// kqcore decode: a command from a file through the event processor of the server named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace sessiontest {
namespace {

// Runs kqcore decode on hand-written commands and searches what it prints. Decode writes the XML
// to a file, starts the program through the shell and returns its output and error text followed
// by a line "rc=N", so one search can cover both the text and the exit code. An empty server name
// leaves out --server, and the program then decodes with its default. The same cmd.xml is
// overwritten by each call, so the calls of a test must follow one another. The larger tests are
// tables of a command and the lines expected for it.
std::string Decode(const testsupport::TempDir& dir, const std::string& xml, const std::string& server = "") {
  const std::string path = dir / "cmd.xml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(path) << xml;
  // The error output is joined to the normal one so that refusals can be searched too. The echo
  // stands after a semicolon and so runs whether or not decode succeeds.
  return testsupport::ShellOutput(std::string(KQCORE_PATH) + " decode '" + path + "'" +
                                  (server.empty() ? "" : " --server " + server) + " 2>&1; echo rc=$?");
}

TEST(KqcoreDecode, PrintsTheMessageOfEachServer) {
  testsupport::TempDir dir;
  const std::string roles = Decode(dir,
                                   "<cmd id=\"6631\"><Role><RoleCode val=\"host\"/><Permissions><Chat val=\"1\">"
                                   "<Send val=\"1\"/></Chat></Permissions></Role><RoleEnd val=\"1\"/></cmd>");
  // Send is nested in Chat, yet both count: the role lists the two names and permissions is 2. The
  // nesting is kept in the parent of the permission line.
  EXPECT_NE(roles.find("command 6631\nroles 1\nrole host: Chat Send\npermissions 2\n"), std::string::npos) << roles;
  EXPECT_NE(roles.find("permission Send parent=Chat\n"), std::string::npos) << roles;
  EXPECT_NE(roles.find("rc=0"), std::string::npos);

  // A command that yields nothing ends in one of two ways, "no message" or "dropped", and both
  // exit with 0. The outcome depends on the server as well: 6617 gives "no message" here and
  // "dropped" with entrance below.
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>").find("command 6617\nno message\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6620\"/>", "meeting").find("command 6620\ndropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"30007\"/>", "front").find("command 30007\ndropped\nrc=0"), std::string::npos);
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>", "entrance").find("dropped\nrc=0"), std::string::npos);
  // A server name the program does not know is an error of the call, with exit code 2, unlike a
  // command that is merely dropped.
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\"/>", "other").find("rc=2"), std::string::npos);
  // The element is never closed, so the text is not well-formed XML.
  EXPECT_NE(Decode(dir, "<cmd id=\"6617\">").find("not a command"), std::string::npos);
}

TEST(KqcoreDecode, RoomAndUserMasksByName) {
  testsupport::TempDir dir;
  struct Case {
    std::string xml, expected;
  };
  // Each mask has one bit for each element present, and the names follow it: 0x801 is 0x800 + 0x1
  // for two elements, 0x404 is 0x400 + 0x4. Presence is enough: Info has no val and still sets its
  // bit. The last case looks only for the parent of the nested B.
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
  // EXPECT lets the remaining cases run after a failure, and the output printed with it tells
  // which case it was.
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
  // The command names its receivers in a DstUserList and has no DstUserID, which is printed as -1.
  // The vote has no element for those who gave up, so gaveup is 0.
  EXPECT_NE(vote.find("command 6700\nuser message 6742 from 5 to -1\n"
                      "vote 12 \"Lunch\" users=8 voted=6 gaveup=0 items 1\nitem 1 \"Where\": \"Here\"=4\nrc=0"),
            std::string::npos)
      << vote;
  const std::string ballot = Decode(dir,
                                    "<cmd id=\"6700\"><SrcUserID val=\"7\"/><DstUserID val=\"5\"/><msg id=\"6743\">"
                                    "<ID val=\"12\"/><Giveup val=\"0\"/><Ret><Item val=\"1\"/><Sel val=\"0\"/>"
                                    "<Sel val=\"2\"/></Ret></msg></cmd>");
  // The two Sel elements of the one Ret are printed in their order, as "0 2".
  EXPECT_NE(ballot.find("user message 6743 from 7 to 5\nballot 12 giveup=0 results 1\nitem 1: 0 2\n"), std::string::npos)
      << ballot;
  // A DstUserID of 0 is printed as 0 and so stays distinct from a missing one. Sender and receiver
  // are still reported when the inner message has no values to show.
  EXPECT_NE(Decode(dir, "<cmd id=\"6700\"><SrcUserID val=\"5\"/><DstUserID val=\"0\"/><msg id=\"6748\"/></cmd>")
                .find("user message 6748 from 5 to 0\nno inner message\nrc=0"),
            std::string::npos);
  // Here the whole command is dropped, with no line for sender and receiver, and the exit code is
  // still 0.
  EXPECT_NE(Decode(dir, "<cmd id=\"6700\"><SrcUserID val=\"5\"/><msg id=\"6738\"/></cmd>").find("dropped\nrc=0"),
            std::string::npos);
}

TEST(KqcoreDecode, PrintsTheValuesOfEverySubMessageWithAReader) {
  testsupport::TempDir dir;
  // The cmd element is left open; the loop below adds each inner message and the closing tag.
  const std::string envelope = R"(<cmd id="6700"><SrcUserID val="5"/><DstUserID val="7"/>)";
  // Given in capitals and expected in small letters, so the cases also show that the identifier is
  // parsed and printed anew.
  const std::string guid = R"(<GUID val="{01234567-89AB-CDEF-0123-456789ABCDEF}"/>)";
  struct Case {
    std::string msg, expected;
  };
  // Elements left out show the default of their field. That is mostly 0, as the height in 640x0,
  // but the audio engine of 6719 is 1. The 720 of 6705 comes from an element spelled Heigth, so
  // that spelling has to stay.
  const Case cases[] = {
      {R"(<msg id="6705"><EnableQos val="0"/><Width val="1280"/><Heigth val="720"/><FrameRate val="25"/>)"
       R"(<Bitrate val="900"/></msg>)",
       "set video qos=0 1280x720 framerate=25 bitrate=900 encoder=0 device=0\n"},
      {R"(<msg id="6707"><VVDev val="3"/></msg>)", "virtual video device 3\n"},
      {R"(<msg id="6709"><ParamItem><Name val="Front"/><MediaID val="2"/><BaudRate val="9600"/></ParamItem></msg>)",
       "cameras 1\ncamera \"Front\" media 2 index 0 type 0 port 0 baud 9600 address 0\n"},
      {R"(<msg id="6710"><Name val="Rear"/><AddrCode val="6"/></msg>)",
       "camera \"Rear\" media 0 index 0 type 0 port 0 baud 0 address 6\n"},
      {R"(<msg id="6719"><PlayDevice val="Speaker"/><CapDevice val="Mic"/><CapVolume val="70"/></msg>)",
       "audio capture=0 play=0 volume=70/0 encoder=0 engine=1\nplay device \"Speaker\"\ncapture device \"Mic\"\n"},
      {R"(<msg id="6720"><MaxVideoWidth val="1920"/><MaxVideoHeight val="1080"/><EnableSVC val="1"/>)"
       R"(<paramitem><CapDevice val="Cam"/><VideoInputList><Input val="HDMI"/></VideoInputList><Width val="640"/>)"
       R"(</paramitem></msg>)",
       "video max 1920x1080 bitrate=0 framerate=0 qos=0 svc=1 devices 1\ndevice \"Cam\" inputs 1 640x0"},
      {R"(<msg id="6721">)" + guid + R"(<Duration val="30"/></msg>)",
       "roll call {01234567-89ab-cdef-0123-456789abcdef} duration 30\n"},
      {R"(<msg id="6723">)" + guid + "</msg>", "roll call {01234567-89ab-cdef-0123-456789abcdef}\n"},
      {R"(<msg id="6724">)" + guid + R"(<Type val="2"/></msg>)",
       "manual roll call {01234567-89ab-cdef-0123-456789abcdef} type 2\n"},
      {R"(<msg id="6735"><CapDevId val="2"/><AudioEngine val="3"/></msg>)",
       "set audio capture=2 play=0 volume=0/0 encoder=0 engine=3\n"},
      {R"(<msg id="6737"><SupportSettings><SVC val="1"/></SupportSettings></msg>)", "video parameters asked svc=1\n"},
      {R"(<msg id="6759"><UserID val="5"/><RetCode val="-2"/></msg>)", "transfer result user 5 code -2\n"},
  };
  for (const Case& c : cases) {
    const std::string out = Decode(dir, envelope + c.msg + "</cmd>");
    EXPECT_NE(out.find("user message "), std::string::npos) << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.msg << "\n" << out;
    // A message without a printer of its own would show only its type. Mangled names of classes in
    // a namespace begin with N, while the expected lines have a number after "message ".
    EXPECT_EQ(out.find("message N"), std::string::npos) << "printed by type only: " << out;
  }
}

TEST(KqcoreDecode, PrintsLayoutsPollingsAndReceivedVideos) {
  testsupport::TempDir dir;
  const std::string envelope = R"(<cmd id="6700"><SrcUserID val="5"/><DstUserID val="7"/>)";
  struct Case {
    std::string xml, expected;
  };
  // Intervals come in milliseconds and are printed in whole seconds, the rest cut off: 2500 gives
  // 2s, 5000 gives 5s. A video reads user/media@position, so 31/1@0 is user 31, media 1, position
  // 0. The form tells how the layout was written: 0 for the plain elements of 6613, 2 for the V3
  // element of 6754.
  const Case cases[] = {
      {R"(<cmd id="6613"><User val="4"/><Mode val="2"/><Full val="1"/><DataActive val="3"/><Video><UserID val="31"/>)"
       R"(<MediaID val="1"/><Pos val="0"/></Video></cmd>)",
       "command 6613\nlayout user=4 form=0 validfull=0 screens 1\nscreen 0 mode=2 full=1 dataactive=3 videos: 31/1@0\n"},
      {R"(<cmd id="6633"><VideoPolling val="3"><CurrentUserID val="70"/><NextUserID val="71"/>)"
       R"(<Interval val="2500"/></VideoPolling></cmd>)",
       "command 6633\npolling 3 operation=1 screen=0 window=0 interval=2s current=70 next=71\n"},
      {R"(<cmd id="6634"><VideoPolling val="2"><Name val="Hall"/><Interval val="5000"/><Status val="2"/>)"
       R"(<UserList><UserID val="5"/><UserID val="6"/></UserList></VideoPolling><VideoPollingEnd/></cmd>)",
       "command 6634\npollings 1 end=1\npolling 2 \"Hall\" status=2 screen=0 window=0 interval=5s users: 5 6\n"},
      {envelope + R"(<msg id="6754"><V3><ScreenID val="0"/><LayoutMode val="3"/></V3><followLayoutOnOff val="1"/>)"
                  R"(</msg></cmd>)",
       "user message 6754 from 5 to 7\ntold layout extension=0 follow=1\nlayout user=0 form=2 validfull=0 screens 1\n"
       "screen 0 mode=3 full=0 dataactive=0 videos:\n"},
      {envelope + R"(<msg id="6763"><Item><Recv val="1"/><UserID val="9"/><Channel val="2"/></Item></msg></cmd>)",
       "user message 6763 from 5 to 7\nreceived videos 1\nvideo user=9 screen=0 pos=0 channel=2 received=1\n"},
      {envelope + R"(<msg id="6762"><Item><UserID val="9"/></Item></msg></cmd>)",
       "user message 6762 from 5 to 7\nno inner message\n"},
  };
  for (const Case& c : cases) {
    // The table entries are whole commands here, envelope and closing tag included, so nothing is
    // added.
    const std::string out = Decode(dir, c.xml);
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.xml << "\n" << out;
  }
}

}  // namespace
}  // namespace sessiontest
