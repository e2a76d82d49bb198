// Invitations end to end between processes: `avmptool cp` relays them between the users
// signed in on it; meetingui B and C (--presence) ring with the inviter's name; B accepts
// and enters the invited room of confserver with join type 1 and its meeting window, C
// refuses and its refusal (reason 17) reaches the access point and the inviter. The inviter is an access
// connection of the test's own, sending what the presence service sends for a contact
// table's Invite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/JwpListenerRecorder.h"
#include "tests/support/RoomScripts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/XvfbServer.h"

namespace {

using jwp_port::JwpConnectionImpl;

// Both tests start the access point, read the port it took from its output file, write a room
// script naming that port, start the room server, and only then launch the callees, whose command
// line needs both ports. The child processes are watched through their .out files and driven by
// lines on their standard input, while the inviter's connection lives in the test process. The
// invitation id filled in by InviteUsers ties the inviter's call to the "call ..." lines a callee
// prints. The ports and the inviter are fixture state, so helpers that use a port must run after
// it is set.
constexpr int kWaitMs = 30000;

// A file that cannot be opened gives an empty string rather than an error here, so the failure
// shows later, in what is built from the script.
std::string JoinScript() {
  std::ifstream in(std::string(CORVA_TEST_DATA) + "/confserver/join.script");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The inviter's answers, one line each.
class Answers final : public sonvix::IJwpOnlineListener {
 public:
  // The callbacks with empty bodies are there only to satisfy the interface; the tests look at
  // acceptances and refusals.
  void OnRefreshUserStatusFinished(int32_t, uint32_t, const std::vector<sonvix::JwpUserEntry>&, int32_t,
                                   int32_t) override {}
  void OnInviteIncome(const char*, uint32_t, const char*, const char*) override {}
  void OnInviteAccepted(const char* user, uint32_t, const char*) override { Add(std::string("accepted ") + user); }
  // The line reads user, reason, extend, as in "rejected 7003 0 ...". A null extend becomes empty
  // text, because building a string from a null pointer is undefined.
  void OnInviteRejected(const char* user, uint32_t, int32_t reason, const char* extend) override {
    Add(std::string("rejected ") + user + " " + std::to_string(reason) + " " + (extend ? extend : ""));
  }
  void OnInviteCanceled(const char*, uint32_t, int32_t) override {}
  void OnUserTerminalStateChanged(const char*, const sonvix::JwpUserState&) override {}
  // Returns a copy taken under the lock, so a test can poll it while a callback appends a line.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
  }

 private:
  // Both recording callbacks go through here, which keeps each write to m_lines under the mutex.
  void Add(std::string line) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.push_back(std::move(line));
  }
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// One access point, one room server and at most one inviter belong to each test. A child is known
// by a short name, which gives it both its home directory and its .out file.
class CallInvitation : public ::testing::Test {
 protected:
  // The callees get this file through --config, so it must exist before Callee runs. Its
  // application ids, 20 and 11, are the same pair the room server is given with --app.
  void SetUp() override {
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
  }
  void TearDown() override {
    // Null when a test stopped before creating the connection. Otherwise the connection is logged
    // out while still held, and then the reference taken right after CreateInstance is given back.
    if (m_inviter) {
      m_inviter->Logout();
      static_cast<FRAMEWORKSDK::CFrameUnknown*>(m_inviter)->NonDelegatingRelease();
    }
  }
  std::unique_ptr<testsupport::ChildProcess> Run(const std::string& name, std::vector<std::string> command) {
    // The command is run by env, which reads leading NAME=value words as settings and starts the
    // first word that is not one. A command may therefore begin with settings of its own, which is
    // how Callee passes DISPLAY. The separate home per name keeps the processes from sharing
    // settings, and the fixed language keeps their text the same on any machine.
    command.insert(command.begin(), {"/usr/bin/env", "HOME=" + (m_dir / name), "CORVALINK_HOME=" + (m_dir / name),
                                     "XDG_CONFIG_HOME=" + (m_dir / name) + "/xdg", "LANGUAGE=en", "LANG=C.UTF-8"});
    // The home directory has to be there before the child starts with HOME pointing at it.
    std::filesystem::create_directories(m_dir / name);
    return std::make_unique<testsupport::ChildProcess>(
        command, testsupport::ChildOptions{m_dir / (name + ".out"), false, true});
  }
  // Needs m_cpPort and m_roomPort already set, since both go into the command line. User "7002"
  // runs under the name "ui7002", so its output is read with Out("ui7002").
  std::unique_ptr<testsupport::ChildProcess> Callee(const std::string& user, const std::vector<std::string>& env = {},
                                                    const std::vector<std::string>& extra = {}) {
    // The extra settings come before the program path; placed after it they would reach meetingui
    // as arguments instead of being taken by env.
    std::vector<std::string> command = env;
    command.insert(command.end(), {MEETINGUI_PATH, "--config", m_dir / "config.xml", "--data", (m_dir / ("ui" + user)) + "/data",
                             "--link", "TCP:127.0.0.1:" + std::to_string(m_roomPort) + ";", "--presence",
                             "TCP:127.0.0.1:" + std::to_string(m_cpPort) + ";", "--user", user, "--png-dir",
                             m_dir / ("ui" + user)});
    command.insert(command.end(), extra.begin(), extra.end());
    return Run("ui" + user, command);
  }
  // The inviter, user 7001 "Ann", signed in on the access point.
  sonvix::IJwpOnline* SignInInviter(testsupport::JwpListenerRecorder& listener) {
    HRESULT hr = E_FAIL;
    FRAMEWORKSDK::INonDelegatingUnknown* object = JwpConnectionImpl::CreateInstance(nullptr, testsupport::Framework(), &hr);
    if (hr != S_OK) return nullptr;
    object->NonDelegatingAddRef();
    // Stored before the steps that can fail, so TearDown releases the object on the early returns
    // below as well.
    m_inviter = static_cast<JwpConnectionImpl*>(static_cast<FRAMEWORKSDK::CFrameUnknown*>(object));
    void* business = nullptr;
    // The listener is attached before Login, so the sign-in result cannot arrive unseen.
    if (m_inviter->AddListener(&listener) != S_OK || m_inviter->QueryBusiness(sonvix::IID_IJwpOnline, &business) != S_OK)
      return nullptr;
    const std::string link = "TCP:127.0.0.1:" + std::to_string(m_cpPort) + ";";
    // S_OK from Login is not taken as signed in; the recorder must also report "login 0".
    if (m_inviter->Login(link.c_str(), nullptr, "test", "token", "dev", "1", "7001", "MAC", "", true, true) != S_OK ||
        !listener.WaitFor("login 0"))
      return nullptr;
    return static_cast<sonvix::IJwpOnline*>(business);
  }
  // The room script: join.script whose room names the access point as its AV server.
  void WriteRoomScript() {
    // m_cpPort must be set by now, or the script would send the callee's meeting window to port 0.
    testsupport::WriteFile(m_dir / "room.script",
                           testsupport::WithAvServer(JoinScript(), "TCP:127.0.0.1:" + std::to_string(m_cpPort) + ";"));
  }
  // Gives up after kWaitMs, 30 seconds, and returns false; the callers then print the child's
  // output.
  bool WaitFor(const std::string& name, const std::string& text) {
    return testsupport::WaitForFileText(m_dir / (name + ".out"), text, kWaitMs);
  }
  std::string Out(const std::string& name) { return testsupport::ReadFile(m_dir / (name + ".out")); }
  // ASSERT_EQ returns from this helper only, so a failed write marks the test as failed but the
  // test body goes on. The newline ends the command, and a partial write counts as a failure.
  static void Send(testsupport::ChildProcess& child, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(child.in(), text.data(), text.size()), ssize_t(text.size()));
  }

  testsupport::TempDir m_dir;
  // Zero means no port is known yet; the tests also read it as the result of a server that never
  // reported one.
  uint16_t m_cpPort = 0, m_roomPort = 0;
  // Holds one reference from creation until TearDown.
  JwpConnectionImpl* m_inviter = nullptr;
};

TEST_F(CallInvitation, TwoCalleesRingOneAcceptsIntoTheRoomWithJoinType1TheOtherRefusesWithReason17) {
  // Port 0 lets the system choose a free one, so runs side by side do not collide; the real number
  // is read from the output.
  auto cp = Run("cp", {AVMPTOOL_PATH, "cp", "--port", "0"});
  m_cpPort = testsupport::WaitForListeningPort(m_dir / "cp.out", 10000);
  ASSERT_NE(m_cpPort, 0) << Out("cp");
  // The room names the access point as its AV server, so an accepted call's entry comes
  // through to the meeting window.
  WriteRoomScript();
  auto room = Run("room", {CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec", "2", "--script",
                           m_dir / "room.script", "--room"});
  m_roomPort = testsupport::WaitForListeningPort(m_dir / "room.out", 10000);
  ASSERT_NE(m_roomPort, 0) << Out("room");
  auto b = Callee("7002");
  auto c = Callee("7003");
  // Both users must show up at the access point before the invitation goes out, otherwise it could
  // be sent while a callee is not yet there to ring.
  ASSERT_TRUE(WaitFor("cp", R"("user_id":"7002")")) << Out("ui7002");
  ASSERT_TRUE(WaitFor("cp", R"("user_id":"7003")")) << Out("ui7003");

  // The inviter, user 7001 "Ann", signs in on the same access point and invites both
  // into room 801, as the presence service does for the contact table's Invite.
  testsupport::JwpListenerRecorder listener;
  Answers answers;
  HRESULT hr = E_FAIL;
  FRAMEWORKSDK::INonDelegatingUnknown* object = JwpConnectionImpl::CreateInstance(nullptr, testsupport::Framework(), &hr);
  ASSERT_EQ(hr, S_OK);
  object->NonDelegatingAddRef();
  m_inviter = static_cast<JwpConnectionImpl*>(static_cast<FRAMEWORKSDK::CFrameUnknown*>(object));
  ASSERT_EQ(m_inviter->AddListener(&listener), S_OK);
  void* business = nullptr;
  ASSERT_EQ(m_inviter->QueryBusiness(sonvix::IID_IJwpOnline, &business), S_OK);
  auto* online = static_cast<sonvix::IJwpOnline*>(business);
  // Attached before InviteUsers, so that a quick answer is not missed.
  ASSERT_EQ(online->AddListener(&answers), S_OK);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(m_cpPort) + ";";
  ASSERT_EQ(m_inviter->Login(link.c_str(), nullptr, "test", "token", "dev", "1", "7001", "MAC", "", true, true), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  onlinemanager::InviteData data;
  data.inviteCode = 801;
  data.meetingId = 801;
  data.inviter.userID = 7001;
  data.inviter.userName = "Ann";
  data.calloutType = 1;
  // The ring line below expects "Ann", and this text is where the inviter's name travels; the
  // invited ids are passed separately.
  const std::string extend = onlinemanager::JsonSerialization().SerializeInviteUser(data);
  uint32_t invite = 0;
  // One call and one id cover both callees, so the two "call closed" checks below wait for the
  // same number.
  ASSERT_EQ(online->InviteUsers({"7002", "7003"}, {}, "801", extend.c_str(), &invite), S_OK);

  ASSERT_TRUE(WaitFor("ui7002", "call ring 7001 Ann")) << Out("ui7002");
  ASSERT_TRUE(WaitFor("ui7003", "call ring 7001 Ann")) << Out("ui7003");
  Send(*b, "call accept");
  Send(*c, "call refuse");
  ASSERT_TRUE(WaitFor("ui7002", "call closed " + std::to_string(invite))) << Out("ui7002");
  ASSERT_TRUE(WaitFor("ui7003", "call closed " + std::to_string(invite))) << Out("ui7003");
  ASSERT_TRUE(WaitFor("ui7002", "call entering 801 join type 1")) << Out("ui7002");
  // The join type is checked on the server's side too, not just in what the callee says it is
  // doing.
  ASSERT_TRUE(WaitFor("room", R"(<JoinType val="1" />)")) << Out("room") << Out("ui7002");
  EXPECT_NE(Out("room").find(" id 6501 "), std::string::npos);
  ASSERT_TRUE(WaitFor("ui7002", "meeting shown")) << Out("ui7002");
  // C's refusal reaches the access point with reason 17, and the inviter.
  ASSERT_TRUE(WaitFor("cp", R"("id":14003)")) << Out("cp");
  bool refusal = false;
  // All three fragments must stand on one line, since matches spread over several messages would
  // not prove a refusal with mode 17. The backslashes in the mode fragment are literal: that part
  // is JSON carried inside a JSON string.
  std::istringstream lines(Out("cp"));
  for (std::string line; std::getline(lines, line);)
    if (line.find(R"("id":14003)") != std::string::npos && line.find(R"("operate":1)") != std::string::npos &&
        line.find(R"(\"mode\":17)") != std::string::npos)
      refusal = true;
  EXPECT_TRUE(refusal) << Out("cp");
  // Polls for at most 100 times 100 ms, about 10 seconds, until both answers are in.
  for (int i = 0; i < 100 && answers.Lines().size() < 2; ++i) usleep(100 * 1000);
  const auto told = answers.Lines();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(std::find(told.begin(), told.end(), "accepted 7002"), told.end());
  // The two answers may come in either order, so both places are tried. rfind with position 0 is a
  // prefix test, which leaves the extend text open. The inviter's numeric reason is 0 here; the 17
  // is looked for in the access point's output.
  EXPECT_TRUE(told[0].rfind("rejected 7003 0", 0) == 0 || told[1].rfind("rejected 7003 0", 0) == 0)
      << told[0] << " / " << told[1];
  Send(*b, "leave");
  Send(*c, "leave");
  // answers is a local object and the connection lives on until TearDown, so it is detached before
  // it goes out of scope.
  online->RemoveListener(&answers);
}

// Live, as a member meets it: the call window comes on the display, 400 x 140, and a
// click on its Accept button answers and enters the invited room.
TEST_F(CallInvitation, LiveTheCallWindowComesOnTheDisplayAndAClickOnAcceptEntersTheRoom) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto cp = Run("cp", {AVMPTOOL_PATH, "cp", "--port", "0"});
  m_cpPort = testsupport::WaitForListeningPort(m_dir / "cp.out", 10000);
  ASSERT_NE(m_cpPort, 0) << Out("cp");
  WriteRoomScript();
  auto room = Run("room", {CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec", "2", "--script",
                           m_dir / "room.script", "--room"});
  m_roomPort = testsupport::WaitForListeningPort(m_dir / "room.out", 10000);
  ASSERT_NE(m_roomPort, 0) << Out("room");
  // DISPLAY reaches the callee as a setting in front of the program path, and --live follows as
  // its argument.
  auto b = Callee("7002", {"DISPLAY=" + xvfb.display()}, {"--live"});
  ASSERT_TRUE(WaitFor("cp", R"("user_id":"7002")")) << Out("ui7002");
  testsupport::JwpListenerRecorder listener;
  sonvix::IJwpOnline* online = SignInInviter(listener);
  ASSERT_TRUE(online);
  onlinemanager::InviteData data;
  data.inviteCode = 801;
  data.meetingId = 801;
  data.inviter.userID = 7001;
  data.inviter.userName = "Ann";
  data.calloutType = 1;
  const std::string extend = onlinemanager::JsonSerialization().SerializeInviteUser(data);
  uint32_t invite = 0;
  ASSERT_EQ(online->InviteUsers({"7002"}, {}, "801", extend.c_str(), &invite), S_OK);

  const std::string shown = "call window " + std::to_string(invite) + " 0x";
  ASSERT_TRUE(WaitFor("ui7002", shown)) << Out("ui7002");
  const std::string out = Out("ui7002");
  // Steps back two characters so that the id keeps its "0x". With invitation 5 the searched text
  // "call window 5 0x" is 16 long, so the id starts 14 after the match and runs to the end of the
  // line.
  const size_t at = out.find(shown) + shown.size() - 2;
  const std::string id = out.substr(at, out.find('\n', at) - at);
  // The click point is worked out for this size, so the geometry is awaited first: 20 + 45 = 65
  // across and 140 - 10 - 45 = 85 down.
  EXPECT_EQ(xvfb.waitForWindowGeometry(id, "400x140", 10000), "400x140");
  // Accept is the round button on the left, 90 square: 20 in, and below the 30-point
  // title bar 10 above the bottom; its centre is 65 in and 85 down.
  testsupport::ChildProcess click({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove", "--window", id,
                                   "--sync", "65", "85", "click", "1"},
                                  m_dir / "xdotool.log");
  // The effect of the click is awaited before the xdotool process is, and its log is printed if
  // the call never closes.
  ASSERT_TRUE(WaitFor("ui7002", "call closed " + std::to_string(invite)))
      << Out("ui7002") << testsupport::ReadFile(m_dir / "xdotool.log");
  click.Wait(10000);
  ASSERT_TRUE(WaitFor("ui7002", "call entering 801 join type 1")) << Out("ui7002");
  ASSERT_TRUE(WaitFor("ui7002", "meeting shown")) << Out("ui7002");
  Send(*b, "leave");
}

}  // namespace
