// uibridge whiteboard and a peer, wbtool client, in one room of the fake conference server
// whose login names this process's document server and room file servers: the objects of
// every kind sent through the adaptors appear in the peer's document with their values,
// and the peer's objects reach the delegate with every field and the core's ids.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace whiteboardtool {

using testsupport::ShellOutput;

// The login built in SetUp names the document server under kDocApp and the file list server under
// kListApp, and Peer passes the same two numbers on the command line. Both clients have to be
// given equal values, or they would not address the same servers.
constexpr uint16_t kDocApp = 0x5B41;
constexpr uint16_t kListApp = 0x5B42;
constexpr uint16_t kTransferApp = 0x5B43;

// An object id as the document writes it (a signed 32-bit number), as the core's u32.
std::string CoreId(const std::string& written) {
  // The text is read as a 64-bit number and then wrapped modulo 2^32, so "-5" becomes "4294967291"
  // and "7" stays "7". An empty string is handed back as it is, because std::stoll throws on it.
  return written.empty() ? written : std::to_string(static_cast<uint32_t>(std::stoll(written)));
}

// The value of an XPath expression over the file, as xmllint prints it.
std::string XPath(const std::string& file, const std::string& expression) {
  // The expression stands in single quotes for the shell, so it may hold double quotes but no
  // single quote. Error output is merged in, so a failed query shows its message in the failing
  // expectation.
  std::string value = ShellOutput("xmllint --xpath '" + expression + "' '" + file + "' 2>&1");
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

class WhiteboardTool : public ::testing::Test {
 protected:
  // The servers have to listen before the login text is made, because the text carries their
  // address links. The room comes last, since it is given that login.
  void SetUp() override {
    doc = std::make_unique<testsupport::FakeWBDocServer>(testsupport::Framework(), kDocApp);
    ASSERT_NE(doc->Listen(), 0);
    ASSERT_EQ(testsupport::Shell("mkdir -p '" + (dir / "server") + "' '" + (dir / "peer") + "'"), 0);
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list));
    const std::string login =
        "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
        "<WBDoc><AppID val=\"" + std::to_string(kDocApp) + "\"/><Addr val=\"" + doc->AddrLink() + "\"/></WBDoc>"
        "<FilesServer><AppID val=\"" + std::to_string(kListApp) + "\"/><Addr val=\"" + list->AddrLink() +
        "\"/></FilesServer></cmd>\n"
        "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n";
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(dir, "", 1, std::vector<std::string>{}, login);
    ASSERT_TRUE(servers->Listening());
  }
  // Runs the peer to its end and returns what it printed, so peer.xml can be read as soon as this
  // returns. The peer has its own HOME and folder under dir, and timeout ends it after 90 seconds
  // if it hangs.
  std::string Peer(const std::string& script) {
    testsupport::WriteFile(dir / "peer.txt", script);
    return ShellOutput("HOME='" + (dir / "peer") + "' timeout 90 " + WBTOOL_PATH + " client --doc '" + doc->AddrLink() +
                       "' --doc-app " + std::to_string(kDocApp) + " --files '" + list->AddrLink() + "' --files-app " +
                       std::to_string(kListApp) + " --user 6001 --folder '" + (dir / "peer/wb") + "' --dump '" +
                       (dir / "peer.xml") + "' --script '" + (dir / "peer.txt") + "' 2>&1");
  }

  // Declared first and so destroyed last: the servers below were given paths inside it.
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::FakeWBDocServer> doc;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
  std::unique_ptr<testsupport::RoomWithTwoFronts> servers;
};

TEST_F(WhiteboardTool, ObjectsOfEveryKindTravelBothWaysThroughTheAdaptors) {
  // One object of each kind, then three changes. A modify without a kind goes to the ellipse,
  // whose corners are expected at 320 and 190 below; the other two name the kind they change.
  testsupport::WriteFile(dir / "ours.txt",
                         "blank Plan\n"
                         "line 1 10 10 200 40\n"
                         "arrow 1 20 20 120 80\n"
                         "pencil 1 5 5 6 7 9 12\n"
                         "mask 1 30 30 40 45 60 70\n"
                         "rect 1 100 100 200 160\n"
                         "roundrect 1 210 100 300 160\n"
                         "ellipse 1 310 100 400 160\n"
                         "text 1 50 300 250 340 Hello board\n"
                         "picture 1 400 400 600 500 photo.png\n"
                         "modify 1 320 110 420 190\n"
                         "modify 1 105 95 215 175 rect\n"
                         "modify 1 205 90 305 170 roundrect\n"
                         "hand 1 70 70\n");
  testsupport::MeetingClients window{dir, *servers, {UIBRIDGE_PATH, "whiteboard"}, {"--script", dir / "ours.txt"}};
  ASSERT_TRUE(window.Join(0));
  // The hand is the last command, so its line means that the whole script has been carried out
  // before the peer is started.
  ASSERT_TRUE(window.Shows(0, "sent hand 0\n", 20000));

  // The text is the peer's last object. Its arrival in the window is used further down as the sign
  // that the earlier ones are there too.
  const std::string peer =
      Peer("blank Peer board\npencil 1 1 2 3 4 5 6\nrect 1 10 20 30 40\nhand 1 77 88\n"
           "text 1 5 5 60 20 from the peer\n");
  ASSERT_NE(peer.find("\ndone\n"), std::string::npos) << peer;
  const std::string dump = dir / "peer.xml";
  // The two boards have different names, which keeps this side's objects apart from the peer's in
  // a single dump.
  const std::string ours = "//WBItem[@Name=\"Plan\"]/Doc/Page/Obj";
  // A count of exactly one also covers the modify commands: had a change been added as a new
  // object, types 5, 6 and 7 would be counted twice.
  for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 10})
    EXPECT_EQ(XPath(dump, "count(" + ours + "[@Type=\"" + std::to_string(type) + "\"])"), "1") << type;
  EXPECT_EQ(XPath(dump, "count(" + ours + "[@Type=\"9\"])"), "0") << "a hand drawn here is not sent";
  // 65280 is 0x00FF00 written in decimal.
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"1\"]/@LC)"), "65280");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"1\"]/Pt[2]/@X)"), "200");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"8\"]/Text)"), "Hello board");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"8\"]/Font/@CharSet)"), "134");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"10\"]/Stream/@Name)"), "photo.png");
  // The ellipse was changed once, under its own id: the peer has the new corners.
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"7\"]/Pt[1]/@X)"), "320");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"7\"]/Pt[2]/@Y)"), "190");
  // The rectangle and the rounded rectangle likewise, each once, in a record of its class.
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"5\"]/Pt[1]/@X)"), "105");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"5\"]/Pt[2]/@Y)"), "175");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"6\"]/Pt[1]/@X)"), "205");
  EXPECT_EQ(XPath(dump, "string(" + ours + "[@Type=\"6\"]/Pt[2]/@Y)"), "170");
  const std::string printed = window.Printed(0);
  for (const char* kind : {"rect", "roundrect", "ellipse"}) {
    const std::string type = kind == std::string("rect") ? "5" : kind == std::string("roundrect") ? "6" : "7";
    // The dump writes ids as signed numbers while the window prints the core's unsigned ones, so
    // the id is converted before it is searched for.
    const std::string id = CoreId(XPath(dump, "string(" + ours + "[@Type=\"" + type + "\"]/@ID)"));
    EXPECT_NE(printed.find("sent " + std::string(kind) + " " + id + "\n"), std::string::npos) << kind << printed;
    EXPECT_NE(printed.find("modified " + id + "\n"), std::string::npos) << kind << printed;
  }

  // The peer's objects: each field, under the id the core gave it.
  const std::string theirs = "//WBItem[@Name=\"Peer board\"]/Doc/Page/Obj";
  const std::string rectId = CoreId(XPath(dump, "string(" + theirs + "[@Type=\"5\"]/@ID)"));
  // The peer has already exited, but its objects may still be on their way to this window, so the
  // output is read only after the last one is printed.
  ASSERT_TRUE(window.Shows(0, "  m_text \"from the peer\"\n", 20000));
  const std::string after = window.Printed(0);
  const size_t rect = after.find("  m_id " + rectId + "\n");
  ASSERT_NE(rect, std::string::npos) << after;
  // Cuts out one callback's fields, from the id line up to the next line that begins with "On". If
  // no callback follows, find gives npos and substr stops at the end of the text.
  const std::string fields = after.substr(rect, after.find("\nOn", rect) - rect);
  EXPECT_NE(fields.find("m_obj_type 5\n"), std::string::npos) << fields;
  // The rectangle 10 20 30 40 arrives as eight points, the corners and the middles of the sides,
  // starting at (10,20). The middles are x = (10+30)/2 = 20 and y = (20+40)/2 = 30.
  EXPECT_NE(fields.find("m_point (10,20) (20,20) (30,20) (30,30) (30,40) (20,40) (10,40) (10,30)"), std::string::npos)
      << fields;
  EXPECT_NE(fields.find("m_point_width 8\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("m_point_color 0x00FF00\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("m_fill_mode 0\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("m_brush_color 0x00FF00\n"), std::string::npos) << fields;
  // The peer's hand (a position) comes from the core as a plain point-list object.
  const std::string handId = CoreId(XPath(dump, "string(" + theirs + "[@Type=\"9\"]/@ID)"));
  const size_t hand = after.find("  m_id " + handId + "\n");
  ASSERT_NE(hand, std::string::npos) << after;
  // Searches backwards from the id to the name of its callback, so that the slice also holds what
  // is printed ahead of m_id, such as the class.
  const size_t handStart = after.rfind("OnAddWBObject", hand);
  ASSERT_NE(handStart, std::string::npos) << after;
  const std::string handFields = after.substr(handStart, after.find("\nOn", hand) - handStart);
  EXPECT_NE(handFields.find("class 15WBPointGraphics\n"), std::string::npos) << handFields;
  EXPECT_NE(handFields.find("m_obj_type 9\n"), std::string::npos) << handFields;
  EXPECT_NE(handFields.find("m_point (77,88)\n"), std::string::npos) << handFields;
  // The trailing space matters: without it the text would also match OnAddWBObject, which is known
  // to be present by now.
  EXPECT_NE(after.find("OnAddWB "), std::string::npos) << after;
  EXPECT_EQ(window.Leave(0), 0) << window.Printed(0);
}

}  // namespace whiteboardtool
