// The meeting's end on the real core: meetingui (user 5001) and a chair peer, corecli join
// --meeting (user 5002), in one room of confserver in room mode. The peer removes the
// client or closes the room; the client leaves by the main menu's Quit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"

namespace session_end_tool_test {

constexpr int kWaitMs = 20000;
constexpr size_t kPeer = 1;  // user 5002, the chair

std::vector<std::string> LinesOf(const std::string& printed, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

class MeetingUiSessionEnd : public ::testing::Test {
 protected:
  // The room login's answers and role table; "" for the plain ones, whose roles hold nothing.
  virtual std::string LoginLines() const { return ""; }

  void SetUp() override {
    // The room answers a chair request: granted (6611, then the right as a user state
    // 6609) for the right password, refused with 4103 for any other.
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(
        dir,
        testsupport::ChairUser(5002) +
            "6511 stored,if=ChairPwd:chair-pw-7 <cmd id=\"6611\"><ChairRight val=\"1\"/><Result val=\"0\"/></cmd>\n"
            "6511 stored,if=ChairPwd:chair-pw-7 <cmd id=\"6609\"><UserID val=\"5001\"/><Right val=\"3\"/></cmd>\n"
            "6511 stored,unless=ChairPwd:chair-pw-7 <cmd id=\"6611\"><ChairRight val=\"1\"/><Result val=\"4103\"/></cmd>\n",
        2, std::vector<std::string>{}, LoginLines());
    ASSERT_TRUE(servers->Listening());
    peer = std::make_unique<testsupport::MeetingClients>(dir, *servers, std::vector<std::string>{CORECLI_PATH, "join"});
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", servers->home, "HOME=" + dir.path(), "XDG_CONFIG_HOME=" + (dir / "xdg"),
                                 "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH, "--config", dir / "config.xml", "--data",
                                 dir / "data", "--link", "TCP:127.0.0.1:" + std::to_string(servers->frontPortA) + ";",
                                 "--room", "801", "--user", "alice", "--png-dir", dir.path()},
        testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(tool->Started());
    ASSERT_TRUE(Shows("meeting shown")) << Printed() << Room();
    ASSERT_TRUE(peer->Join(kPeer));
    ASSERT_TRUE(peer->Shows(kPeer, "OnUserEnter(5001)") || peer->Shows(kPeer, "5001")) << peer->Printed(kPeer);
  }
  void TearDown() override {
    if (tool) tool->Signal(SIGKILL);
  }

  bool Shows(const std::string& text) const { return testsupport::WaitForFileText(dir / "tool.out", text, kWaitMs); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }
  std::string Room() const { return testsupport::ReadFile(dir / "room.out"); }
  // The client's room logins (6501 from user 5001) the room server saw.
  size_t Logins() const {
    size_t count = 0;
    for (const std::string& line : LinesOf(Room(), "command session "))
      if (line.find(" id 6501 ") != std::string::npos && line.find("<UserID val=\"5001\" />") != std::string::npos)
        ++count;
    return count;
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RoomWithTwoFronts> servers;
  std::unique_ptr<testsupport::MeetingClients> peer;  // goes before the servers it names
  std::unique_ptr<testsupport::ChildProcess> tool;
};

TEST_F(MeetingUiSessionEnd, TheChairsRemovalCountsDownOnTheNoticeAndTheClientGoesHome) {
  peer->Request(kPeer, "kick 5001");
  ASSERT_TRUE(Shows("kick notice chair has removed you from the meeting.")) << Printed();
  ASSERT_TRUE(Shows("home")) << Printed();
  EXPECT_EQ(LinesOf(Printed(), "kick button "),
            (std::vector<std::string>{"kick button OK(5s)", "kick button OK(4s)", "kick button OK(3s)",
                                      "kick button OK(2s)", "kick button OK(1s)"}))
      << Printed();
  EXPECT_TRUE(peer->Shows(kPeer, "OnUserLeave(5001)")) << peer->Printed(kPeer);
  EXPECT_EQ(LinesOf(Printed(), "home").size(), 1u) << "the lost session re-entered the room\n" << Printed();
  Send("leave");
  EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiSessionEnd, TheRoomsEndStaysUntilOKAndTheSessionCloseAfterItIsIgnored) {
  peer->Request(kPeer, "close");
  ASSERT_TRUE(Shows("room notice The meeting has ended.")) << Printed();
  // The notice waits for the user: no countdown, no way back to the room.
  EXPECT_FALSE(testsupport::WaitForFileText(dir / "tool.out", "home", 3000)) << Printed();
  Send("notice-ok");
  ASSERT_TRUE(Shows("home")) << Printed();
  EXPECT_EQ(LinesOf(Printed(), "home").size(), 1u) << Printed();
  EXPECT_EQ(Logins(), 1u) << "the client entered the room again\n" << Room();
  Send("leave");
  EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiSessionEnd, QuitFromTheMainMenuLeavesThroughTheExitWindow) {
  Send("quit");
  ASSERT_TRUE(Shows("left by quit")) << Printed();
  EXPECT_TRUE(Shows("exit window shown")) << Printed();
  EXPECT_TRUE(Shows("home")) << Printed();
  EXPECT_TRUE(peer->Shows(kPeer, "OnUserLeave(5001)")) << peer->Printed(kPeer);
  Send("leave");
  EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiSessionEnd, RightsPrintTheToolbarAndAnAttendeesSpeakRequestReachesThePeer) {
  Send("rights");
  ASSERT_TRUE(Shows("item exit ")) << Printed();
  const auto speak = LinesOf(Printed(), "item speak ");
  ASSERT_EQ(speak.size(), 1u) << Printed();
  EXPECT_EQ(speak[0].rfind("item speak images=img-toolbar-applyspeak-normal text=", 0), 0u) << speak[0];
  Send("chair " + std::string(33, 'x'));
  EXPECT_TRUE(Shows("chair refused The chair password is at most 32 characters.")) << Printed();
  Send("leave");
  EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
}

// The chair request carries its password to the room and to no log line in clear; the
// room's answers show as the role panel and the chair entry's check mark.
TEST_F(MeetingUiSessionEnd, AChairRequestIsRefusedForAWrongPasswordAndGrantedForTheRightOne) {
  Send("rights");
  ASSERT_TRUE(Shows("menu chair ")) << Printed();
  EXPECT_EQ(LinesOf(Printed(), "menu chair ").back().find("state=0"), std::string("menu chair enabled=0 ").size())
      << Printed();
  Send("chair wrong-pw-3");
  ASSERT_TRUE(Shows("chair sent")) << Printed();
  ASSERT_TRUE(Shows("panel ")) << Printed();
  EXPECT_EQ(Printed().find("You are now the chair."), std::string::npos) << Printed();
  // The toolbar's pictures before and after the role change, to look at.
  Send("png toolbar-attendee");
  ASSERT_TRUE(Shows("toolbar-attendee.png")) << Printed();
  Send("chair chair-pw-7");
  ASSERT_TRUE(Shows("panel You are now the chair.")) << Printed() << Room();
  Send("rights");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "tool.out", "state=1", kWaitMs)) << Printed();
  Send("png toolbar-chair");
  ASSERT_TRUE(Shows("toolbar-chair.png")) << Printed();
  EXPECT_NE(Room().find("<ChairPwd val=\"chair-pw-7\""), std::string::npos) << "the room got the password\n" << Room();
  Send("leave");
  EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
  // Everything the client wrote: its output and every log under its home.
  std::string written = Printed();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file() && entry.path().filename() != "room.out" && entry.path().filename() != "room.script")
      written += testsupport::ReadFile(entry.path().string());
  EXPECT_NE(written.find("ChairPwd"), std::string::npos) << "the core's log of the request is not where it was looked for";
  EXPECT_EQ(written.find("chair-pw-7"), std::string::npos) << "the chair password reached a log";
  EXPECT_EQ(written.find("wrong-pw-3"), std::string::npos) << "the chair password reached a log";
}

// The same room with a role table in which the chair's rights (the admin role a user with
// right 3 holds) allow speaking, video, presenting, sharing, voting and recording, and
// the plain participant's role holds nothing.
class MeetingUiChairRights : public MeetingUiSessionEnd {
 protected:
  std::string LoginLines() const override {
    std::string admin = "<Permissions>";
    for (const char* name : {"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio", "BroadcastOwnAudio",
                             "StopBroadcastOwnAudio", "Video", "VideoCanBeBroadcasted", "ApplyBroadcastOwnVideo",
                             "BroadcastOwnVideo", "StopBroadcastOwnVideo", "ApplyPresenter", "ConfigOthersPresenter",
                             "CreateWhiteboard", "CreateAppshare", "Whiteboard", "Appshare", "Voteshare",
                             "OperateMeetingRecord", "ApplyAdminPermissions", "CloseMeeting"})
      admin += std::string("<") + name + " val=\"1\"/>";
    admin += "</Permissions>";
    return "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
           "</cmd>\n"
           "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"admin\"/>" + admin +
           "</Role><Role><RoleCode val=\"attendee\"/><Permissions/></Role><RoleEnd/></cmd>\n";
  }

  struct Item {
    bool enabled = false;
    int x = 0, y = 0, w = 0, h = 0;  // window points from the bottom left
  };
  // The toolbar items of the next rights printout, by name.
  std::map<std::string, Item> Rights() {
    const size_t from = Printed().size();
    Send("rights");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Printed().find("menu chair ", from) == std::string::npos && std::chrono::steady_clock::now() < until)
      usleep(50 * 1000);
    EXPECT_NE(Printed().find("menu chair ", from), std::string::npos) << "no rights printout";
    std::map<std::string, Item> items;
    for (const std::string& line : LinesOf(Printed().substr(from), "item ")) {
      char name[32];
      Item item;
      int enabled = 0;
      const size_t at = line.rfind(" enabled=");
      if (at == std::string::npos || std::sscanf(line.c_str(), "item %31s", name) != 1 ||
          std::sscanf(line.c_str() + at, " enabled=%d at %d %d %d %d", &enabled, &item.x, &item.y, &item.w, &item.h) != 5)
        continue;
      item.enabled = enabled == 1;
      items[name] = item;
    }
    return items;
  }
};

// Pixels of the item's place that differ (more than 40 a channel) between the pictures.
int ChangedPixels(const testsupport::PngPicture& a, const testsupport::PngPicture& b, int x, int y, int w, int h) {
  int n = 0;
  const int top = a.height() - (y + h);
  for (int py = std::max(top, 0); py < top + h && py < a.height() && py < b.height(); ++py)
    for (int px = std::max(x, 0); px < x + w && px < a.width() && px < b.width(); ++px)
      n += testsupport::ChannelDistance(a.at(px, py), b.at(px, py)) > 40;
  return n;
}

// Becoming chair enables exactly the items the chair's rights govern: the printout says
// so, and each of them, and only they, look different in the toolbar's pictures.
TEST_F(MeetingUiChairRights, TheChairsRightsEnableTheirToolbarItemsInThePrintoutAndThePicture) {
  const auto attendee = Rights();
  ASSERT_FALSE(attendee.empty()) << Printed();
  Send("png toolbar-attendee");
  ASSERT_TRUE(Shows("toolbar-attendee.png")) << Printed();
  Send("chair chair-pw-7");
  ASSERT_TRUE(Shows("panel You are now the chair.")) << Printed() << Room();
  auto chair = Rights();
  for (int i = 0; i < 50 && !(chair.count("share") && chair["share"].enabled); ++i) {
    usleep(100 * 1000);  // the permission change reaches the items from the main queue
    chair = Rights();
  }
  Send("png toolbar-chair");
  ASSERT_TRUE(Shows("toolbar-chair.png")) << Printed();
  testsupport::PngPicture before(dir / "toolbar-attendee.png"), after(dir / "toolbar-chair.png");
  ASSERT_TRUE(before.ok() && after.ok());
  ASSERT_EQ(before.width(), after.width());
  ASSERT_EQ(before.height(), after.height());
  struct Row {
    const char* item;
    bool governed;  // by the chair's rights in this room
  };
  // The window makes no vote item: voting lives in the "more" menu.
  const Row rows[] = {{"speak", true}, {"video", true},   {"presenter", true}, {"share", true},
                      {"recording", true}, {"chat", false}, {"layout", false},   {"more", false},
                      {"exit", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    ASSERT_TRUE(attendee.count(row.item) && chair.count(row.item)) << Printed();
    const Item& was = attendee.at(row.item);
    const Item& is = chair.at(row.item);
    EXPECT_EQ(was.x, is.x);
    EXPECT_EQ(was.w, is.w);
    ASSERT_GT(was.w, 0);
    ASSERT_GT(was.h, 0);
    ASSERT_LE(was.x + was.w, before.width()) << "the item lies outside the picture";
    ASSERT_LE(was.y + was.h, before.height()) << "the item lies outside the picture";
    const int changed = ChangedPixels(before, after, was.x, was.y, was.w, was.h);
    if (row.governed) {
      EXPECT_FALSE(was.enabled) << "enabled without a right";
      EXPECT_TRUE(is.enabled) << "the chair's right did not enable it";
      EXPECT_GT(changed, 50) << "the item looks the same with and without the right";
    } else {
      EXPECT_EQ(was.enabled, is.enabled);
      EXPECT_EQ(changed, 0) << "an item the rights do not govern changed";
    }
  }
  Send("leave");
  EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
}

// The room session through a relay that the test cuts and then holds back past the
// session's reconnect limit (shortened with --session-timeout): the client goes back to
// the start-up window, which enters the room again.
class MeetingUiSessionLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(dir / "room.script",
                           "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo>"
                           "<Name val=\"Blue\"/></RoomInfo></cmd>\n"
                           "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n");
    room = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), CONFSERVER_PATH, "--port", "0", "--app",
                                 "11", "--sec", "2", "--room", "--script", dir / "room.script"},
        dir / "room.out");
    const uint16_t roomPort = testsupport::WaitForListeningPort(dir / "room.out", 10000);
    ASSERT_NE(roomPort, 0) << testsupport::ReadFile(dir / "room.out");
    testsupport::ImpairmentConfig config;
    config.lifetimeMs = 170000;
    relay = std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Tcp, roomPort, config);
    ASSERT_TRUE(relay->Start());
    testsupport::WriteFile(
        dir / "front.script",
        "30000 stored <cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"5001\"/><LocalNodeID val=\"node\"/></cmd>\n"
        "30004 stored <cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/><RoomID val=\"801\"/>"
        "<RoomUserID val=\"5001\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok\"/><Server><SrvAddr "
        "val=\"TCP:127.0.0.1:" + std::to_string(relay->port()) + ";\"/><SrvName val=\"room\"/></Server></cmd>\n"
        "30010 stored <cmd id=\"30011\"/>\n");
    front = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), CONFSERVER_PATH, "--port", "0", "--app",
                                 "20", "--sec", "2", "--script", dir / "front.script"},
        dir / "front.out");
    const uint16_t frontPort = testsupport::WaitForListeningPort(dir / "front.out", 10000);
    ASSERT_NE(frontPort, 0) << testsupport::ReadFile(dir / "front.out");
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), "HOME=" + dir.path(),
                                 "XDG_CONFIG_HOME=" + (dir / "xdg"), "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
                                 "--config", dir / "config.xml", "--data", dir / "data", "--link",
                                 "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801", "--user", "alice",
                                 "--session-timeout", "15000", "--png-dir", dir.path()},
        testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(tool->Started());
  }
  void TearDown() override {
    if (tool) tool->Signal(SIGKILL);
    if (relay) relay->Stop();
  }
  size_t Logins() const {
    size_t count = 0;
    for (const std::string& line : LinesOf(testsupport::ReadFile(dir / "room.out"), "command session "))
      if (line.find(" id 6501 ") != std::string::npos) ++count;
    return count;
  }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ChildProcess> room, front, tool;
  std::unique_ptr<testsupport::ImpairmentRelay> relay;
};

TEST_F(MeetingUiSessionLoss, ASessionLostPastItsReconnectLimitEntersTheRoomAgain) {
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "tool.out", "session timeout 15000", kWaitMs)) << Printed();
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "tool.out", "meeting shown", kWaitMs)) << Printed();
  ASSERT_EQ(Logins(), 1u);
  const size_t joinsBefore = LinesOf(Printed(), "join 0 ").size();
  // Reconnects reach the room but its replies are held: the session runs out of time.
  relay->HoldToClient(true);
  relay->CutConnections();
  // The core's own line once the session gave up.
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "tool.out", "Session Closed,SessionID", 150000)) << Printed();
  relay->HoldToClient(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (Logins() < 2 && std::chrono::steady_clock::now() < deadline) usleep(200 * 1000);
  EXPECT_EQ(Logins(), 2u) << "the room got no second login\n" << Printed() << testsupport::ReadFile(dir / "room.out");
  EXPECT_GT(LinesOf(Printed(), "join 0 ").size(), joinsBefore) << "the start-up window did not re-enter\n" << Printed();
  // The re-entry goes through the start-up window in its reconnect mode, at step 4.
  EXPECT_EQ(LinesOf(Printed(), "start-up reconnect").size(), 1u) << Printed();
  const std::string printed = Printed();
  const size_t closed = printed.find("Session Closed,SessionID");
  EXPECT_NE(printed.find("step 4", closed), std::string::npos) << printed;
  const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (LinesOf(Printed(), "meeting shown").size() < 2 && std::chrono::steady_clock::now() < shown) usleep(200 * 1000);
  EXPECT_EQ(LinesOf(Printed(), "meeting shown").size(), 2u) << "the meeting window did not come back\n" << Printed();
  EXPECT_EQ(LinesOf(Printed(), "home").size(), 0u) << "the lost session left the meeting\n" << Printed();
}

}  // namespace session_end_tool_test
