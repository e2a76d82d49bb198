// meetingui as the chair of a confserver room (room mode) with two corecli meeting
// peers: what the peers do in the room (requests, broadcasts, the data right, leaving)
// changes the member panel's rows, icons and counts as the real core reports it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace meetingui_members {
namespace {

constexpr int kWaitMs = 30000;
constexpr uint32_t kChair = 5001, kFirst = 5002, kSecond = 5003;

// One look at the member panel: its counts line and each table's rows by user id.
struct MemberLook {
  std::string counts;
  std::map<std::string, std::map<std::string, std::string>> rows;  // table → user → row text
  bool has(const std::string& table, uint32_t user) const {
    auto found = rows.find(table);
    return found != rows.end() && found->second.count(std::to_string(user)) != 0;
  }
  // The value of `key=` in the user's row of the table, or "(no row)".
  std::string field(const std::string& table, uint32_t user, const std::string& key) const {
    if (!has(table, user)) return "(no row)";
    const std::string& line = rows.at(table).at(std::to_string(user));
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "(no " + key + ")";
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  }
};

class MeetingUiMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
  }
  // The room with its front servers; loginLines: the room login's answers instead of
  // the plain ones.
  void Serve(const std::string& loginLines = "") {
    m_servers = std::make_unique<testsupport::RoomWithTwoFronts>(m_dir, testsupport::ChairUser(kChair), 3,
                                                                 std::vector<std::string>{}, loginLines);
    ASSERT_TRUE(m_servers->Listening());
    m_clients = std::make_unique<testsupport::MeetingClients>(m_dir, *m_servers,
                                                              std::vector<std::string>{CORECLI_PATH, "join"});
  }
  void TearDown() override {
    if (m_tool) {
      Send("leave");
      m_tool->Wait(kWaitMs);
    }
  }
  // meetingui through front A (user 5001, the chair), headless.
  void StartTool() {
    m_tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", m_servers->home, "HOME=" + m_dir.path(),
                                 "XDG_CONFIG_HOME=" + (m_dir / "xdg"), "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
                                 "--config", m_dir / "config.xml", "--data", m_dir / "data", "--link",
                                 "TCP:127.0.0.1:" + std::to_string(m_servers->frontPortA) + ";", "--room", "801",
                                 "--user", "chair", "--png-dir", m_dir.path()},
        testsupport::ChildOptions{m_dir / "tool.out", false, true});
    ASSERT_TRUE(m_tool->Started());
  }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  std::string Printed() const { return testsupport::ReadFile(m_dir / "tool.out"); }

  // The panel as `members` prints it: each look ends with an unknown word the tool
  // answers after the rows, so the rows are whole.
  MemberLook Look() {
    const std::string mark = "look-" + std::to_string(++m_looks);
    Send("members");
    Send(mark);
    MemberLook look;
    if (!testsupport::WaitForFileText(m_dir / "tool.out", "unknown command: " + mark, kWaitMs)) return look;
    const std::string printed = Printed();
    size_t from = printed.rfind("members all ", printed.find("unknown command: " + mark));
    std::istringstream in(printed.substr(from, printed.find("unknown command: " + mark) - from));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("members ", 0) == 0) {
        look.counts = line.substr(8);
      } else if (line.rfind("member ", 0) == 0) {
        std::istringstream words(line.substr(7));
        std::string table, user;
        words >> table >> user;
        look.rows[table][user] = line;
      }
    }
    return look;
  }
  // Looks until `done` holds (bounded); the last look.
  template <typename Done>
  MemberLook LookUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    MemberLook look = Look();
    while (!done(look) && std::chrono::steady_clock::now() < deadline) {
      usleep(100 * 1000);
      look = Look();
    }
    return look;
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::RoomWithTwoFronts> m_servers;
  std::unique_ptr<testsupport::MeetingClients> m_clients;
  std::unique_ptr<testsupport::ChildProcess> m_tool;
  int m_looks = 0;
};

TEST_F(MeetingUiMembers, ThePeersRequestsBroadcastsPresenterAndLeaveChangeTheRows) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  StartTool();
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "meeting shown", kWaitMs)) << Printed();
  ASSERT_TRUE(m_clients->Join(1));
  ASSERT_TRUE(m_clients->Join(2));

  MemberLook look = LookUntil([](const MemberLook& l) { return l.counts == "all 3 active 0 request 0"; });
  ASSERT_EQ(look.counts, "all 3 active 0 request 0") << Printed();
  // The local user first.
  ASSERT_TRUE(look.has("all", kChair));
  EXPECT_EQ(Printed().find("member all " + std::to_string(kChair), Printed().rfind("members all 3 ")),
            Printed().find("member all ", Printed().rfind("members all 3 ")));
  for (uint32_t peer : {kFirst, kSecond}) {
    EXPECT_EQ(look.field("all", peer, "icon"), "img-userlist-userico-listener") << peer;
    EXPECT_EQ(look.field("all", peer, "audio"), "1") << peer;
  }

  // The first peer asks to speak, the second to show its camera.
  m_clients->Request(1, "audio 1");
  m_clients->Request(2, "video 0 1");
  look = LookUntil([](const MemberLook& l) { return l.counts == "all 3 active 0 request 2"; });
  ASSERT_EQ(look.counts, "all 3 active 0 request 2") << Printed();
  EXPECT_EQ(look.field("request", kFirst, "request"), "1");
  EXPECT_EQ(look.field("request", kSecond, "request"), "2");
  EXPECT_EQ(look.field("all", kFirst, "audio"), "2");
  EXPECT_EQ(look.field("all", kSecond, "video"), "4");

  // One peer opens the other's microphone and the other the first one's camera.
  m_clients->Request(2, "audio " + std::to_string(kFirst) + " 2");
  m_clients->Request(1, "video " + std::to_string(kSecond) + " 0 2");
  look = LookUntil([](const MemberLook& l) { return l.counts == "all 3 active 1 request 0"; });
  ASSERT_EQ(look.counts, "all 3 active 1 request 0") << Printed();
  EXPECT_TRUE(look.has("active", kFirst));
  EXPECT_EQ(look.field("active", kFirst, "audio"), "3");
  EXPECT_EQ(look.field("all", kFirst, "audio"), "3");
  EXPECT_EQ(look.field("all", kSecond, "video"), "2");
  ASSERT_TRUE(m_clients->Shows(1, "OnUserVideoState(" + std::to_string(kSecond)));
  // The broadcast camera has a tile in the video area (the tool prints the pool after a
  // layout).
  Send("layout 4");
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "tiles 4 ", kWaitMs)) << Printed();
  const std::string printed = Printed();
  const std::string tiles = printed.substr(printed.rfind("tiles 4 "));
  EXPECT_NE(tiles.substr(0, tiles.find('\n')).find(":" + std::to_string(kSecond) + "/0/"), std::string::npos) << tiles;

  // The data right makes the first peer presenter: its icon, and second in the list
  // after the local user.
  m_clients->Request(1, "data " + std::to_string(kFirst) + " 2");
  look = LookUntil([](const MemberLook& l) { return l.field("all", kFirst, "icon") == "img-userlist-userico-main"; });
  EXPECT_EQ(look.field("all", kFirst, "icon"), "img-userlist-userico-main") << Printed();
  EXPECT_EQ(look.field("all", kSecond, "icon"), "img-userlist-userico-listener");

  // The second peer leaves: its row and its counts go.
  EXPECT_EQ(m_clients->Leave(2), 0);
  look = LookUntil([](const MemberLook& l) { return l.counts == "all 2 active 1 request 0"; });
  EXPECT_EQ(look.counts, "all 2 active 1 request 0") << Printed();
  EXPECT_FALSE(look.has("all", kSecond));
  EXPECT_TRUE(look.has("all", kFirst));
  // And its tile is empty again.
  const size_t before = Printed().size();
  Send("layout 4");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (Printed().find("tiles 4 ", before) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    usleep(50 * 1000);
  const std::string after = Printed().substr(before);
  ASSERT_NE(after.find("tiles 4 "), std::string::npos) << after;
  EXPECT_EQ(after.find(":" + std::to_string(kSecond) + "/"), std::string::npos) << after;
}

// The room login of the tool (user 5001) names it the chair; the role table gives the
// chair the rights over others' audio, video, presenter, removal and information, and
// attendees audio and video that may be broadcast.
std::string ChairLogin() {
  auto permissions = [](std::initializer_list<const char*> names) {
    std::string xml = "<Permissions>";
    for (const char* name : names) xml += std::string("<") + name + " val=\"1\"/>";
    return xml + "</Permissions>";
  };
  const std::string room = "<Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>";
  return "6501 compressed,if=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"3\"/><Role val=\"chair\"/><DisplayName val=\"chair\"/></UserInfo></cmd>\n"
         "6501 compressed,unless=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room + "</cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/>" +
         permissions({"Audio", "AudioCanBeBroadcasted", "BroadcastOthersAudio", "ApplyBroadcastOwnAudio",
                      "BroadcastOwnAudio", "StopBroadcastOwnAudio", "Video", "VideoCanBeBroadcasted",
                      "ViewOthersVideo", "BroadcastOthersVideo", "ApplyBroadcastOwnVideo", "BroadcastOwnVideo",
                      "StopBroadcastOwnVideo", "ConfigOthersPresenter", "KickUser", "ViewUserInfo", "ModifyUserInfo",
                      "ViewParticipant"}) +
         "</Role><Role><RoleCode val=\"attendee\"/>" +
         permissions({"Audio", "AudioCanBeBroadcasted", "Video", "VideoCanBeBroadcasted", "ViewParticipant"}) +
         "</Role><RoleEnd/></cmd>\n";
}

TEST_F(MeetingUiMembers, TheChairGrantsSpeechMakesAPresenterRemovesAndRenamesThroughTheMenus) {
  ASSERT_NO_FATAL_FAILURE(Serve(ChairLogin()));
  StartTool();
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "meeting shown", kWaitMs)) << Printed();
  ASSERT_TRUE(m_clients->Join(1));
  ASSERT_TRUE(m_clients->Join(2));
  MemberLook look = LookUntil([](const MemberLook& l) { return l.counts == "all 3 active 0 request 0"; });
  ASSERT_EQ(look.counts, "all 3 active 0 request 0") << Printed();
  EXPECT_EQ(look.field("all", kChair, "icon"), "img-userlist-userico-chair");

  // The first peer asks to speak; the request button grants it and the room's notice
  // moves it to the active list.
  m_clients->Request(1, "audio 1");
  look = LookUntil([](const MemberLook& l) { return l.counts == "all 3 active 0 request 1"; });
  ASSERT_TRUE(look.has("request", kFirst)) << Printed();
  Send("rowbutton " + std::to_string(kFirst) + " request");
  look = LookUntil([](const MemberLook& l) { return l.counts == "all 3 active 1 request 0"; });
  EXPECT_TRUE(look.has("active", kFirst)) << Printed();
  EXPECT_TRUE(m_clients->Shows(1, "OnUserAudioState(" + std::to_string(kFirst)));

  // The menu of the first peer as the chair sees it.
  const std::string first = std::to_string(kFirst);
  Send("usermenu " + first);
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "usermenu " + first + " 9 ", kWaitMs)) << Printed();
  EXPECT_NE(Printed().find("usermenu " + first + " 5 shown=1 enabled=1 ticked=0"), std::string::npos) << Printed();
  EXPECT_NE(Printed().find("usermenu " + first + " 4 shown=1 enabled=1 ticked=1"), std::string::npos) << Printed();

  // Entry 5 makes the first peer presenter: the peer hears its data state.
  Send("userpick " + first + " 5");
  EXPECT_TRUE(m_clients->Shows(1, "OnUserDataState(" + first + ",2)")) << Printed();
  look = LookUntil([&](const MemberLook& l) { return l.field("all", kFirst, "icon") == "img-userlist-userico-main"; });
  EXPECT_EQ(look.field("all", kFirst, "icon"), "img-userlist-userico-main");

  // Entry 9 removes the second peer: it is told and its session ends.
  Send("userpick " + std::to_string(kSecond) + " 9");
  EXPECT_TRUE(m_clients->Shows(2, "OnUserKicked(")) << Printed();
  EXPECT_TRUE(m_clients->Shows(1, "OnUserLeave(" + std::to_string(kSecond) + ")"));
  look = LookUntil([](const MemberLook& l) { return l.counts.rfind("all 2 ", 0) == 0; });
  EXPECT_FALSE(look.has("all", kSecond)) << Printed();

  // The user-information window: a bad mobile number is refused, a new name reaches
  // the peer.
  Send("userinfo " + first + " Renamed 12-3 -");
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "userinfo " + first + " refused", kWaitMs)) << Printed();
  Send("userinfo " + first + " Renamed 123 -");
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "userinfo " + first + " saved", kWaitMs)) << Printed();
  EXPECT_TRUE(m_clients->Shows(1, "OnUserUpdateInfo(" + first + ",Renamed")) << m_clients->Printed(1);
}

}  // namespace
}  // namespace meetingui_members
