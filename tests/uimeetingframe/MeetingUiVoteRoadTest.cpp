// A vote's whole road between three processes in one confserver room: A (meetingui, the
// chair with the data right) composes two questions for A and B and starts; B (meetingui)
// abstains; C (corecli join --meeting), not chosen, forges an answer that A drops; A
// answers, and the ballot ends by itself with one answer and one abstention; A exports;
// B's close takes B's tab, leaves A's and reaches C; A's close takes A's tab and reaches
// everyone, B without a tab left. What each tool
// printed about the vote equals a golden sequence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace meetingui_vote_road {
namespace {

constexpr int kWaitMs = 30000;

std::string ChairLines() {
  return "user <User><UserID val=\"5001\"/><Right val=\"3\"/><UserLevel val=\"0\"/><Name val=\"chair\"/>"
         "<DisplayName val=\"chair\"/><Role val=\"chair\"/><DataState val=\"2\"/><VNCState val=\"0\"/></User>\n";
}
std::string LoginLines() {
  return "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
         "<UserInfo><DisplayName val=\"chair\"/><Right val=\"3\"/><Role val=\"chair\"/><DataState val=\"2\"/></UserInfo></cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/><Permissions><Voteshare val=\"1\"/>"
         "<Whiteboard val=\"1\"/></Permissions></Role><RoleEnd/></cmd>\n";
}

// A meetingui in the room through one front, with a home, data folder and output of its own.
class MeetingUi {
 public:
  MeetingUi(const testsupport::TempDir& dir, const testsupport::RoomWithTwoFronts& servers, const std::string& name, int port)
      : m_out(dir / (name + ".out")), m_home(servers.home.substr(servers.home.find('=') + 1)) {
    const std::string home = dir / name;
    testsupport::ShellOutput("mkdir -p '" + home + "'");
    testsupport::WriteFile(home + "/config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    std::vector<std::string> command = {"/usr/bin/env", servers.home, "HOME=" + home, "LANGUAGE=en", "LANG=C.UTF-8", "DISPLAY=",
                                        MEETINGUI_PATH, "--config", home + "/config.xml", "--data", home + "/data", "--link",
                                        "TCP:127.0.0.1:" + std::to_string(port) + ";", "--room", "801", "--user", name,
                                        "--png-dir", home};
    m_tool = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{m_out, false, true});
  }
  ~MeetingUi() {
    if (!m_tool) return;
    Send("leave");
    m_tool->Wait(kWaitMs);
  }
  bool Started() const { return m_tool && m_tool->Started(); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  bool WaitFor(const std::string& text) const { return testsupport::WaitForFileText(m_out, text, kWaitMs); }
  std::string Printed() const { return testsupport::ReadFile(m_out); }
  // The interface's debug lines go to this process's log file, not its output.
  bool WaitForLog(const std::string& text) const {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      if (Logged().find(text) != std::string::npos) return true;
      usleep(100 * 1000);
    }
    return false;
  }
  std::string Logged() const {
    return testsupport::ShellOutput("cat '" + m_home + "'/.local/share/Corvalink/log/*/meetingui-*-" +
                                    std::to_string(m_tool->pid()) + ".log 2>/dev/null");
  }

 private:
  std::string m_out;
  std::string m_home;  // the room's CORVALINK_HOME, where the log folder is
  std::unique_ptr<testsupport::ChildProcess> m_tool;
};

// The lines of `text` that start with one of the prefixes, the vote id written as ID.
std::vector<std::string> Events(const std::string& text, const std::vector<std::string>& prefixes, const std::string& voteId) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool kept = false;
    for (const auto& prefix : prefixes) kept = kept || line.rfind(prefix, 0) == 0;
    if (!kept) continue;
    for (size_t at; !voteId.empty() && (at = line.find(voteId)) != std::string::npos;) line.replace(at, voteId.size(), "ID");
    out.push_back(line);
  }
  return out;
}

// The tab id of the vote's tab in a strip's "tab added ID 5 VOTE 0" line.
std::string TabOf(const std::string& printed, const std::string& voteId) {
  const size_t added = printed.find(" 5 " + voteId + " 0");
  if (added == std::string::npos) return "";
  const size_t start = printed.rfind("tab added ", added) + 10;
  return printed.substr(start, added - start);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(MeetingUiVoteRoad, TwoWindowsAndACoreVoteAbstainForgeAnswerEndExportAndClose) {
  testsupport::TempDir dir;
  testsupport::RoomWithTwoFronts servers(dir, ChairLines(), 3, {}, LoginLines());
  ASSERT_TRUE(servers.Listening());
  MeetingUi a(dir, servers, "chair", servers.frontPorts[0]);
  ASSERT_TRUE(a.Started());
  ASSERT_TRUE(a.WaitFor("meeting shown")) << a.Printed();
  MeetingUi b(dir, servers, "bee", servers.frontPorts[1]);
  ASSERT_TRUE(b.Started());
  ASSERT_TRUE(b.WaitFor("meeting shown")) << b.Printed();
  testsupport::MeetingClients peers(dir, servers, {CORECLI_PATH, "join"});
  ASSERT_TRUE(peers.Join(2));
  ASSERT_TRUE(peers.Shows(2, "OnUserEnter(5001)", kWaitMs)) << peers.Printed(2);
  // The room makes A presenter (data state 2), who may then start votes.
  peers.Request(2, "data 5001 2");
  ASSERT_TRUE(peers.Shows(2, "OnUserDataState(5001,2)", kWaitMs)) << peers.Printed(2);

  for (const char* line : {"vote", "vote title Lunch", "vote desc Where and when", "vote question 1 Place",
                           "vote option 1 1 Harbour", "vote option 1 2 Hill", "vote question 2 Time", "vote kind 2 multiple",
                           "vote option 2 1 Noon", "vote option 2 2 One", "vote users me,5002", "vote dura 1"})
    a.Send(line);
  a.Send("vote start");
  ASSERT_TRUE(a.WaitFor("vote started ")) << a.Printed();
  std::string printed = a.Printed();
  const size_t at = printed.find("vote started ") + 13;
  const std::string voteId = printed.substr(at, printed.find('\n', at) - at);
  ASSERT_TRUE(a.WaitFor("ballot " + voteId + " state 0 voted 0 gaveup 0")) << a.Printed();
  // B's ballot opens as its selected tab; C, not chosen, gets no vote.
  ASSERT_TRUE(b.WaitFor("ballot " + voteId + " state 0 voted 0 gaveup 0")) << b.Printed();
  b.Send("abstain");
  ASSERT_TRUE(b.WaitFor("abstain sent " + voteId)) << b.Printed();
  ASSERT_TRUE(a.WaitFor("ballot " + voteId + " state 0 voted 0 gaveup 1")) << a.Printed();

  // C was not asked: A drops its answer and says so.
  peers.Request(2, "vote-result " + voteId + " 5001 0:0 1:0,1");
  ASSERT_TRUE(a.WaitForLog("who was not asked, dropped")) << a.Logged();

  // With every chosen voter in, the ballot closes by itself (state 2, its countdown
  // stopped); the creator's stop then ends it for the room (state 3).
  a.Send("answer 1:2 2:1,2");
  ASSERT_TRUE(a.WaitFor("ballot " + voteId + " state 2 voted 1 gaveup 1")) << a.Printed();
  a.Send("vote stop");
  ASSERT_TRUE(a.WaitFor("ballot " + voteId + " state 3 voted 1 gaveup 1")) << a.Printed();
  a.Send("vote png road-ballot");
  ASSERT_TRUE(a.WaitFor("road-ballot.png")) << a.Printed();
  a.Send("vote export road");
  ASSERT_TRUE(a.WaitFor("export ")) << a.Printed();
  printed = a.Printed();
  const size_t path = printed.find("\nexport ") + 8;
  const std::string file = printed.substr(path, printed.find('\n', path) - path);
  const std::string text = testsupport::ReadFile(file);
  EXPECT_NE(text.find("A.Harbour\t\t0\t\t0%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B.Hill\t\t1\t\t100%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("A.Noon\t\t1\t\t100%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B.One\t\t1\t\t100%\n"), std::string::npos) << text;

  // The strips as they stand: from here on each prints every change of its tabs.
  a.Send("tabs");
  ASSERT_TRUE(a.WaitFor(" 5 " + voteId + " 0")) << a.Printed();
  b.Send("tabs");
  ASSERT_TRUE(b.WaitFor(" 5 " + voteId + " 0")) << b.Printed();
  const std::string aTab = TabOf(a.Printed(), voteId), bTab = TabOf(b.Printed(), voteId);
  ASSERT_FALSE(aTab.empty() || bTab.empty()) << a.Printed() << b.Printed();

  // B's ballot is another user's vote tab: B is asked first and confirms. Its tab goes and
  // its close reaches the room; A takes no close but its creator's, so A's tab stays.
  b.Send("vote close");
  ASSERT_TRUE(b.WaitFor("vote close " + voteId)) << b.Printed();
  b.Send("tabs");
  ASSERT_TRUE(b.WaitFor("sheet shown ")) << b.Printed();
  b.Send("sheet 1001");
  ASSERT_TRUE(b.WaitFor("tab removed " + bTab)) << b.Printed();
  ASSERT_TRUE(peers.Shows(2, "OnCloseVote(5002," + voteId + ")", kWaitMs)) << peers.Printed(2);
  ASSERT_TRUE(a.WaitForLog("close of vote " + voteId + " from 5002, not its creator, dropped")) << a.Logged();
  a.Send("tabframe " + aTab);
  ASSERT_TRUE(a.WaitFor("tabframe " + aTab + " at ")) << a.Printed();
  EXPECT_EQ(a.Printed().find("tab removed"), std::string::npos) << "B's close leaves A's tab";

  // A's close of its own tab asks nothing and reaches everyone. B, whose tab went with its
  // own close, has no tab left for it to close: the close finds none and changes nothing.
  a.Send("vote close");
  ASSERT_TRUE(a.WaitFor("tab removed " + aTab)) << a.Printed();
  ASSERT_TRUE(peers.Shows(2, "OnCloseVote(5001," + voteId + ")", kWaitMs)) << peers.Printed(2);
  b.Send("tabframe " + bTab);
  ASSERT_TRUE(b.WaitFor("FAIL tabframe: no tab " + bTab)) << b.Printed();

  const std::vector<std::string> uiEvents = {"vote started", "ballot ", "abstain sent", "answer sent", "vote close", "vote stop",
                                             "tab added", "tab removed", "sheet shown", "FAIL"};
  const std::string aAdded = "tab added " + aTab + " 5 ID 0", bAdded = "tab added " + bTab + " 5 ID 0";
  EXPECT_EQ(Join(Events(a.Printed(), uiEvents, voteId)),
            Join({"vote started ID", "ballot ID state 0 voted 0 gaveup 0", "ballot ID state 0 voted 0 gaveup 1",
                  "answer sent ID", "ballot ID state 2 voted 1 gaveup 1", "vote stop ID", "ballot ID state 3 voted 1 gaveup 1",
                  aAdded, "tab removed " + aTab, "vote close ID"}));
  // B's ballot closed with its abstention; it counts nothing (only the creator's does).
  EXPECT_EQ(Join(Events(b.Printed(), uiEvents, voteId)),
            Join({"ballot ID state 0 voted 0 gaveup 0", "abstain sent ID", "ballot ID state 2 voted 0 gaveup 0", bAdded,
                  "vote close ID",
                  "sheet shown Another participant shares this content. Close it for everyone?", "tab removed " + bTab,
                  "FAIL tabframe: no tab " + bTab}));
  EXPECT_EQ(Join(Events(peers.Printed(2), {"OnStartVote", "OnStopVote", "OnCloseVote", "OnVoteResult", "OnBrdVoteResult"}, voteId)),
            Join({"OnStopVote(5001,ID)", "OnCloseVote(5002,ID)", "OnCloseVote(5001,ID)"}))
      << "C, not chosen, gets no start; the stop and the closes go to everyone";
}

}  // namespace
}  // namespace meetingui_vote_road
