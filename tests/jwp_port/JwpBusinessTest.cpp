// The business channels of the access connection against the fake access point: the
// stream business (JSON and the gateway's XML), presence and invitations, and text
// messages. Ticks are driven through the clock hook with the clock frozen, so the
// 91-tick expiries take no real time and every tick is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/online_business.h"
#include "platform/clock.h"
#include "tests/jwp_port/JwpConnectionFixture.h"

namespace jwp_port {
namespace {

using jwptest::JwpConnectionTest;
using jwptest::kGatewayApp;
using jwptest::kToken;

// Keeps an absent text apart from an empty one: a null pointer becomes "(null)", while "" leaves
// nothing between the spaces. Several expected lines below depend on that difference.
std::string Str(const char* text) { return text ? text : "(null)"; }

// Every call of the three business listeners as one line.
class BusinessCalls final : public IJwpAvListener, public sonvix::IJwpOnlineListener, public sonvix::IJwpTMsgListener {
 public:
  void OnRecvMediaRsp(int32_t result, const char* src, uint8_t type, const char* media, uint32_t channel,
                      uint32_t check, int32_t recv) override {
    Add("recvrsp " + std::to_string(result) + " " + Str(src) + " " + std::to_string(type) + " " + Str(media) + " " +
        std::to_string(channel) + " " + std::to_string(check) + " " + std::to_string(recv));
  }
  void OnRecvMediaRsp_Jwp(int32_t result, const char* src, uint8_t type, const char* media, int32_t recv,
                          const char* server, const char* stream, const char* token) override {
    Add("recvrsp_jwp " + std::to_string(result) + " " + Str(src) + " " + std::to_string(type) + " " + Str(media) +
        " " + std::to_string(recv) + " " + Str(server) + " " + Str(stream) + " " + Str(token));
  }
  void OnSendMediaRsp(uint8_t type, const char* media, uint32_t channel, uint32_t check, int32_t send) override {
    Add("sendrsp " + std::to_string(type) + " " + Str(media) + " " + std::to_string(channel) + " " +
        std::to_string(check) + " " + std::to_string(send));
  }
  void OnMediaSendReq_Jwp(uint8_t type, const char* media, int32_t send, const char* server, const char* stream,
                          const char* token) override {
    Add("sendreq_jwp " + std::to_string(type) + " " + Str(media) + " " + std::to_string(send) + " " + Str(server) +
        " " + Str(stream) + " " + Str(token));
  }
  void OnRecvMediaNotify(int32_t result, const char* src, uint8_t type, const char* media, int32_t pause) override {
    Add("notify " + std::to_string(result) + " " + Str(src) + " " + std::to_string(type) + " " + Str(media) + " " +
        std::to_string(pause));
  }
  // Counted as one tick and not written as a line, so ticks don't disturb the comparisons of whole
  // line lists.
  void OnReceiverReconnect() override {
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_ticks;
  }
  // Puts a whole page of users on one line: result, request id, total/current page, then each user
  // with its terminals in brackets. User a with terminal pc online, custom state cs and extend
  // info ei reads "a[pc:1:cs:ei;]"; a user without terminals reads "b[]".
  void OnRefreshUserStatusFinished(int32_t result, uint32_t id, const std::vector<sonvix::JwpUserEntry>& users,
                                   int32_t total, int32_t current) override {
    std::string line = "refresh " + std::to_string(result) + " " + std::to_string(id) + " " +
                       std::to_string(total) + "/" + std::to_string(current);
    for (const auto& user : users) {
      line += " " + Str(user.userId.c_str()) + "[";
      for (const auto& state : user.states)
        line += Str(state.mutexType.c_str()) + ":" + std::to_string(state.online) + ":" +
                Str(state.customState.c_str()) + ":" + Str(state.extendInfo.c_str()) + ";";
      line += "]";
    }
    Add(line);
  }
  void OnInviteIncome(const char* inviter, uint32_t id, const char* group, const char* extend) override {
    Add("income " + Str(inviter) + " " + std::to_string(id) + " " + Str(group) + " " + Str(extend));
  }
  void OnInviteAccepted(const char* user, uint32_t id, const char* extend) override {
    Add("accepted " + Str(user) + " " + std::to_string(id) + " " + Str(extend));
  }
  void OnInviteRejected(const char* user, uint32_t id, int32_t reason, const char* extend) override {
    Add("rejected " + Str(user) + " " + std::to_string(id) + " " + std::to_string(reason) + " " + Str(extend));
  }
  void OnInviteCanceled(const char* inviter, uint32_t id, int32_t reason) override {
    Add("canceled " + Str(inviter) + " " + std::to_string(id) + " " + std::to_string(reason));
  }
  void OnUserTerminalStateChanged(const char* user, const sonvix::JwpUserState& state) override {
    Add("state " + Str(user) + " " + Str(state.mutexType.c_str()) + ":" + std::to_string(state.online) + ":" +
        Str(state.customState.c_str()) + ":" + Str(state.extendInfo.c_str()));
  }
  void OnRecvMsg(const char* src, uint32_t id, const char* text) override {
    Add("msg " + Str(src) + " " + std::to_string(id) + " " + Str(text));
  }
  void OnRecvGroupMsg(const char* src, uint32_t id, const char* text) override {
    Add("groupmsg " + Str(src) + " " + std::to_string(id) + " " + Str(text));
  }

  // Returns a copy made under the lock, because the callbacks add lines from another thread while
  // a test compares.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
  }
  // The lines, each with the number of ticks seen before it ("3: canceled ...").
  std::vector<std::string> TickedLines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_ticked;
  }
  int Ticks() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_ticks;
  }
  // Counts lines equal to the whole text, not lines that contain it. It looks at everything since
  // the last Clear, so a test that expects the same line again has to clear first or ask for a
  // higher count.
  bool WaitFor(const std::string& line, size_t count = 1) {
    return avmptest::WaitFor(
        [&] {
          size_t n = 0;
          for (const std::string& each : Lines()) n += each == line ? 1 : 0;
          return n >= count;
        },
        10000);
  }
  bool WaitForCount(size_t count) {
    return avmptest::WaitFor([&] { return Lines().size() >= count; }, 10000);
  }
  // Leaves the tick count alone. Numbers in TickedLines therefore run on across a Clear, and a
  // test that needs a zero point reads Ticks() itself.
  void Clear() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.clear();
    m_ticked.clear();
  }

 private:
  // The numbered copy is built first because the plain line is moved away afterwards. The number
  // is the count of ticks already reported, so a line added during a tick, before that tick is
  // reported, carries the number of the one before.
  void Add(std::string line) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_ticked.push_back(std::to_string(m_ticks) + ": " + line);
    m_lines.push_back(std::move(line));
  }
  std::mutex m_mutex;
  std::vector<std::string> m_lines, m_ticked;
  int m_ticks = 0;
};

class JwpBusinessTest : public JwpConnectionTest {
 protected:
  explicit JwpBusinessTest(uint16_t appId = 1) : JwpConnectionTest(appId) {}
  // The base fixture comes first, since it provides the connection. A cast from void* does not
  // adjust the pointer, so each object must be cast to exactly the interface whose id was asked
  // for.
  void SetUp() override {
    JwpConnectionTest::SetUp();
    void* object = nullptr;
    ASSERT_EQ(conn->QueryBusiness(IID_IJwpAv, &object), S_OK);
    av = static_cast<IJwpAv*>(object);
    ASSERT_EQ(conn->QueryBusiness(sonvix::IID_IJwpOnline, &object), S_OK);
    online = static_cast<sonvix::IJwpOnline*>(object);
    ASSERT_EQ(conn->QueryBusiness(sonvix::IID_IJwpTMsg, &object), S_OK);
    tmsg = static_cast<sonvix::IJwpTMsg*>(object);
    av->SetListener(&calls);
    ASSERT_EQ(online->AddListener(&calls), S_OK);
    ASSERT_EQ(tmsg->AddListener(&calls), S_OK);
  }
  void TearDown() override {
    // The clock runs again before the connection is logged out and taken down, so a later test
    // does not inherit a frozen one. The connection is checked because a failed set-up can leave
    // it null.
    if (m_frozen) platform::ThawClockForTest();
    if (conn) conn->Logout();
    JwpConnectionTest::TearDown();
  }
  // Each pair is a piece of text to look for in what the client sends and the message the access
  // point answers with. The script is built anew, so its other settings are at their defaults.
  void Script(std::vector<std::pair<std::string, std::string>> replies) {
    testsupport::AccessPointScript script;
    script.replies = std::move(replies);
    ap->SetScript(script);
  }
  // Stops the clock: from now on a tick comes only with Tick().
  void Freeze() {
    platform::FreezeClockForTest();
    m_frozen = true;
  }
  // One more tick of the connection, a second later on the frozen clock.
  void Tick() {
    // The run count is read before the clock moves. Read afterwards, it could already include the
    // new tick, and the wait would then look for one that does not come while the clock is frozen.
    const uint32_t before = conn->GetTickRuns();
    platform::AdvanceClockForTest(1000 * 1000);
    ASSERT_TRUE(avmptest::WaitFor([&] { return conn->GetTickRuns() > before; }, 10000));
  }
  OnlineBusinessImpl* OnlineImpl() { return static_cast<OnlineBusinessImpl*>(online); }
  // The newest text holding `part` once `count` of them came.
  std::string Last(const std::string& part, size_t count = 1) {
    // The outcome of the wait is not checked here. If the text does not come, the caller compares
    // with an older one or an empty string, and the failed expectation shows what was there.
    ap->WaitForCount(part, count);
    const std::vector<std::string> texts = ap->TextsWith(part);
    return texts.empty() ? std::string() : texts.back();
  }

  BusinessCalls calls;
  IJwpAv* av = nullptr;
  sonvix::IJwpOnline* online = nullptr;
  sonvix::IJwpTMsg* tmsg = nullptr;

 private:
  bool m_frozen = false;
};

TEST_F(JwpBusinessTest, QueryBusinessHandsOutTheThreeChannelsAndNothingElse) {
  // Starts as a non-null value to show that a refused query clears the caller's pointer. The
  // expected code is E_NOTIMPL, given even for the connection's own interface id.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(conn->QueryBusiness(sonvix::IID_IJwpConnection, &object), HRESULT(0x80004001u));
  EXPECT_EQ(object, nullptr);
  EXPECT_NE(static_cast<void*>(av), static_cast<void*>(online));
  EXPECT_NE(static_cast<void*>(online), static_cast<void*>(tmsg));
}

// ------------------------------------------------------------ stream business

TEST_F(JwpBusinessTest, StreamRequestsOnTheAccessPoint) {
  LoginAndJoin();
  // The arguments of this call appear below as the first 18002 text. The empty media owner is left
  // out of the JSON, while "owner" in the later call is written as media_owner. The front user "U"
  // appears in neither.
  ASSERT_TRUE(av->RequestRecv(2, "1", "", "G", "U", true, "S"));
  ASSERT_TRUE(av->SendResult(0, "st1", true));
  ASSERT_TRUE(av->ReportStream("st1", 640, 360, 1, 2));
  // Pausing is refused on this kind of session, and the count of 8707 further down confirms that
  // nothing was sent for it.
  EXPECT_FALSE(av->PauseMedia(2, "1", "G", "U", "S", true));
  ASSERT_TRUE(av->RequestSend(2, "1", "G", "U", true));
  ASSERT_TRUE(av->RequestRecv(1, "2", "owner", "G", "U", false, "S"));
  // The send request goes out as an XML command although the other requests of this session are
  // JSON. Both waits come before the comparisons, since the texts arrive at the access point some
  // time after the calls return.
  ASSERT_TRUE(ap->WaitForCount("8706", 1));
  ASSERT_TRUE(ap->WaitForCount("\"id\":18002", 2));
  EXPECT_EQ(ap->TextsWith("\"id\":18002"),
            (std::vector<std::string>{
                R"({"business":"SS","id":18002,"group_id":"G","user_id":"S","media_type":2,"media_id":"1","recv":1})",
                R"({"business":"SS","id":18002,"group_id":"G","user_id":"S","media_type":1,"media_id":"2","media_owner":"owner","recv":0})"}));
  EXPECT_EQ(Last("\"id\":18001"), R"({"business":"SS","id":18001,"send":1,"stream_id":"st1","result":0})");
  EXPECT_EQ(Last("\"id\":18004"),
            R"({"business":"SS","id":18004,"stream_id":"st1","width":640,"height":360,"channel_type":1,"report_type":2})");
  EXPECT_EQ(ap->CountWith("8707"), 0u);
  // Compared member by member, so the test does not fix the order or spacing of the XML. Only the
  // opening, with the command number, must stand at the very start.
  const std::string send = Last("8706");
  EXPECT_EQ(send.rfind("<cmd id=\"8706\"", 0), 0u) << send;
  for (const char* member : {"<Send val=\"1\"", "<MediaType val=\"2\"", "<MediaID val=\"1\"", "<Result val=\"0\"",
                             "<Guid val=\"G\"", "<FrontUserID val=\"U\""})
    EXPECT_NE(send.find(member), std::string::npos) << member << " in " << send;
}

TEST_F(JwpBusinessTest, StreamMessagesReachTheListenerOnlyInTheGroup) {
  const std::string sendReq = std::string(R"({"business":"SS","id":18000,"stream_id":"s9","publish_token":")") +
                              kToken + R"(","stream_server":"TCP:1.2.3.4:5","media_id":"m1","media_type":2,)"
                              R"("group_id":"g1","user_id":"me","send":1})";
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  ASSERT_TRUE(ap->Push(sendReq));
  // The pushed message has to be worked off before silence means anything; checked straight after
  // the push, the list would be empty in any case.
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(calls.Lines().empty());
  EXPECT_TRUE(logs.Contains("not process data:"));
  // The same message is pushed again as the first case below. The join is the only thing that
  // changed, so it is what lets the message through.
  ASSERT_EQ(conn->JoinGroup("g1"), 0);
  ASSERT_TRUE(listener.WaitFor("join 0"));

  struct Case {
    std::string push, call;
  } cases[] = {
      {sendReq, std::string("sendreq_jwp 2 m1 1 TCP:1.2.3.4:5 s9 ") + kToken},
      {std::string(R"({"business":"SS","id":18003,"stream_id":"s8","subscribe_token":")") + kToken +
           R"(","stream_server":"TCP:5.6.7.8:9","media_id":"m2","media_type":1,"group_id":"g1","user_id":"u2","recv":1})",
       std::string("recvrsp_jwp 0 u2 1 m2 1 TCP:5.6.7.8:9 s8 ") + kToken},
      {R"({"business":"SS","id":18003,"result":5,"recv":0})", "recvrsp_jwp 5 (null) 0 (null) 0 (null) (null) (null)"},
      // Members of the wrong type read as 0.
      {R"({"business":"SS","id":18000,"media_type":"2","send":"1","media_id":"m3"})",
       "sendreq_jwp 0 m3 0 (null) (null) (null)"},
      {R"({"business":"SS","id":18003,"media_type":1.5,"recv":"1","result":2})",
       "recvrsp_jwp 2 (null) 0 (null) 0 (null) (null) (null)"},
  };
  // The third case has no texts and no media type: the texts reach the listener as null and the
  // number as 0. In the last two, "2", "1" and 1.5 are not integers and also read as 0, but the
  // message is still delivered.
  for (const Case& c : cases) {
    calls.Clear();
    ASSERT_TRUE(ap->Push(c.push));
    ASSERT_TRUE(calls.WaitForCount(1)) << c.push;
    EXPECT_EQ(calls.Lines(), std::vector<std::string>{c.call});
  }
}

// The access point's order to publish, taken in the group before anyone listens, reaches
// the listener set afterwards, with its absent texts still absent.
TEST_F(JwpBusinessTest, AnAccessPointSendOrderWaitsForTheListener) {
  av->SetListener(nullptr);
  LoginAndJoin();
  ASSERT_TRUE(ap->Push(R"({"business":"SS","id":18000,"stream_id":"s9","stream_server":"TCP:1.2.3.4:5",)"
                       R"("media_id":"m1","media_type":2,"send":1})"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(calls.Lines().empty());
  // The kept order is handed over inside this call, which is why the next line can compare without
  // waiting. The message carried no publish token, and that shows as "(null)".
  av->SetListener(&calls);
  EXPECT_EQ(calls.Lines(), std::vector<std::string>{"sendreq_jwp 2 m1 1 TCP:1.2.3.4:5 s9 (null)"});
}

// The listener is replaced while the session thread delivers stream messages to it.
TEST_F(JwpBusinessTest, TheStreamListenerMayBeSwappedWhileMessagesArrive) {
  LoginAndJoin();
  BusinessCalls other;
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    for (int i = 0; !done.load(); ++i) {
      // Swaps between two live listeners and never sets null. There is always one to take a
      // message, so none is put aside and the sum at the end can be exact.
      av->SetListener(i % 2 ? static_cast<IJwpAvListener*>(&calls) : &other);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(ap->Push(R"({"business":"SS","id":18003,"recv":1})"));
  ASSERT_TRUE(Settle());
  done = true;
  swapper.join();
  // The last swap may have left the local listener in place. It dies at the end of this test,
  // before the tear-down logs out, so the fixture's own listener must be set again.
  av->SetListener(&calls);
  // Which listener gets how many depends on timing. The sum of 50 shows that each message was
  // delivered once, neither lost in a swap nor given to both.
  EXPECT_EQ(calls.Lines().size() + other.Lines().size(), 50u);
}

class JwpGatewayBusinessTest : public JwpBusinessTest {
 protected:
  JwpGatewayBusinessTest() : JwpBusinessTest(kGatewayApp) {}
  // The version is scripted before the login because it comes back in the login's answer and
  // decides which commands the client uses afterwards: an empty one leads to 8703 for a receive
  // request, "cp1.0" to 8715.
  void LoginGateway(const std::string& cpVersion) {
    testsupport::AccessPointScript script;
    script.cpVersion = cpVersion;
    ap->SetScript(script);
    ASSERT_EQ(conn->LoginOldGw(jwptest::MeetingGuid(), "user", jwptest::kCheckCode, kGatewayApp,
                               ap->AddrLink().c_str()),
              S_OK);
    ASSERT_TRUE(listener.WaitFor("login 0"));
  }
};

TEST_F(JwpGatewayBusinessTest, RequestRecvUsesTheGatewaysCommandOfItsServerType) {
  for (const auto& [cpVersion, command] : {std::pair<std::string, std::string>{"", "8703"}, {"cp1.0", "8715"}}) {
    SCOPED_TRACE(command);
    // Without this the wait for "login 0" in the second round would be met by the line left from
    // the first, and the request could go out before the session exists.
    listener.Clear();
    LoginGateway(cpVersion);
    ASSERT_TRUE(av->RequestRecv(2, "m1", "owner", "G1", "front", true, "src"));
    ASSERT_TRUE(ap->WaitForCount("<cmd id=\"" + command + "\"", 1));
    const std::string text = Last("<cmd id=\"" + command + "\"");
    for (const char* member : {"<Recv val=\"1\"", "<MediaType val=\"2\"", "<Guid val=\"G1\"", "<MediaID val=\"m1\"",
                               "<FrontUserID val=\"front\"", "<SrcUserID val=\"src\""})
      EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    // Member order as the gateway reads them.
    EXPECT_LT(text.find("<Recv"), text.find("<MediaType"));
    EXPECT_LT(text.find("<FrontUserID"), text.find("<SrcUserID"));
    conn->Logout();
  }
}

TEST_F(JwpGatewayBusinessTest, GatewayStreamCommandsReachTheListener) {
  LoginGateway("");
  // Longer than the stream id may be on the gateway's path. Of its 200 characters the listener
  // gets the first 127, while the token beside it arrives whole.
  const std::string longId(200, 'x');
  struct Case {
    std::string push, call;
  } cases[] = {
      {R"(<cmd id="8704"><Guid val="g"/><FrontUserID val="f"/><MediaID val="m1"/><MediaType val="2"/>)"
       R"(<SrcUserID val="s"/><ChannelID val="7"/><ChannelCheckCode val="99"/><Recv val="1"/><Result val="0"/></cmd>)",
       "recvrsp 0 s 2 m1 7 99 1"},
      {R"(<cmd id="8705"><MediaID val="m2"/><MediaType val="1"/><Send val="1"/><ChannelID val="3"/>)"
       R"(<ChannelCheckCode val="4"/></cmd>)",
       "sendrsp 1 m2 3 4 1"},
      {R"(<cmd id="8708"><SrcUserID val="s"/><MediaID val="m3"/><MediaType val="2"/><Pause val="1"/><Result val="6"/></cmd>)",
       "notify 6 s 2 m3 1"},
      {R"(<cmd id="8716"><SrcUserID val="s"/><MediaID val="m4"/><MediaType val="2"/><Result val="0"/><Recv val="1"/>)"
       R"(<StreamID val=")" + longId + R"("/><SubscribeToken val=")" + kToken + R"("/><StreamServer val="TCP:h:1"/></cmd>)",
       "recvrsp_jwp 0 s 2 m4 1 TCP:h:1 " + longId.substr(0, 127) + " " + kToken},
      {R"(<cmd id="18000"><StreamID val="st"/><PublishToken val=")" + std::string(kToken) +
           R"("/><StreamServer val="TCP:h:2"/><MediaID val="m5"/><MediaType val="1"/><Send val="1"/></cmd>)",
       std::string("sendreq_jwp 1 m5 1 TCP:h:2 st ") + kToken},
  };
  for (const Case& c : cases) {
    calls.Clear();
    ASSERT_TRUE(ap->Push(c.push));
    ASSERT_TRUE(calls.WaitForCount(1)) << c.push;
    EXPECT_EQ(calls.Lines(), std::vector<std::string>{c.call});
  }
  // The stream id is logged as it came, but the publish token is replaced by three stars, so this
  // line can be searched for without the token showing up in the log.
  EXPECT_TRUE(logs.Contains("Select Stream Server strmID = st, publishToken = ***"));
}

// The gateway's orders to publish, sent (as in its login's answer) before the Multi-AV
// module listens: kept, the newest of each stream, and handed to the listener once it
// is set, in the order they came; later ones go straight to it.
TEST_F(JwpGatewayBusinessTest, SendOrdersThatComeBeforeAListenerAreHandedToIt) {
  // Takes away the listener that SetUp installed, so that the login and the orders below meet
  // none.
  av->SetListener(nullptr);
  LoginGateway("3.1");
  const auto order = [](const std::string& media, const std::string& stream, int send) {
    return R"(<cmd id="18000"><StreamID val=")" + stream + R"("/><PublishToken val=")" + std::string(kToken) +
           R"("/><StreamServer val="TCP:h:2"/><MediaID val=")" + media + R"("/><MediaType val="2"/><Send val=")" +
           std::to_string(send) + R"("/></cmd>)";
  };
  const std::string token = std::string(" ") + kToken;
  ASSERT_TRUE(ap->Push(order("0", "old", 1)));
  ASSERT_TRUE(ap->Push(R"(<cmd id="8705"><MediaID val="m2"/><MediaType val="1"/><Send val="1"/><ChannelID val="3"/>)"
                       R"(<ChannelCheckCode val="4"/></cmd>)"));
  // An order to stop, with send 0, is kept and handed over just like one to start.
  ASSERT_TRUE(ap->Push(order("1", "stopped", 0)));
  // Has another StreamID than "old" but the same media id 0 and media type 2, and so replaces it.
  // It takes its place at the end, after "stopped", rather than in the older order's position.
  ASSERT_TRUE(ap->Push(order("0", "new", 1)));
  // This is the last message pushed, and they are handled in order. Once it is in the log, the
  // three before it have been dealt with too.
  ASSERT_TRUE(avmptest::WaitFor([&] { return logs.Contains("Select Stream Server strmID = new"); }, 10000));
  EXPECT_TRUE(calls.Lines().empty());

  av->SetListener(&calls);
  EXPECT_EQ(calls.Lines(), (std::vector<std::string>{"sendrsp 1 m2 3 4 1", "sendreq_jwp 2 1 0 TCP:h:2 stopped" + token,
                                                     "sendreq_jwp 2 0 1 TCP:h:2 new" + token}));
  ASSERT_TRUE(ap->Push(order("2", "later", 1)));
  ASSERT_TRUE(calls.WaitForCount(4));
  EXPECT_EQ(calls.Lines().back(), "sendreq_jwp 2 2 1 TCP:h:2 later" + token);
  // Handed over once: a listener set again is told nothing more.
  av->SetListener(nullptr);
  av->SetListener(&calls);
  EXPECT_EQ(calls.Lines().size(), 4u);
}

// Orders kept for a listener belong to the session that sent them, and a server that
// names ever new streams keeps only the newest 32 waiting.
TEST_F(JwpGatewayBusinessTest, KeptSendOrdersEndWithTheSessionAndStayFew) {
  av->SetListener(nullptr);
  LoginGateway("3.1");
  // These orders carry no publish token. On the XML path that reaches the listener as an empty
  // text, so the expected lines end in a space and not in "(null)".
  const auto order = [](int media) {
    return R"(<cmd id="18000"><StreamID val="s)" + std::to_string(media) +
           R"("/><StreamServer val="TCP:h:2"/><MediaID val=")" + std::to_string(media) +
           R"("/><MediaType val="2"/><Send val="1"/></cmd>)";
  };
  ASSERT_TRUE(ap->Push(order(0)));
  ASSERT_TRUE(avmptest::WaitFor([&] { return logs.Contains("Select Stream Server strmID = s0"); }, 10000));
  // Ends the session while its order is still waiting. The listener set next must not be told to
  // publish a stream of a session that is gone.
  conn->Logout();
  av->SetListener(&calls);
  EXPECT_TRUE(calls.Lines().empty()) << calls.Lines().front();

  av->SetListener(nullptr);
  listener.Clear();
  LoginGateway("3.1");
  for (int media = 0; media < 40; ++media) ASSERT_TRUE(ap->Push(order(media)));
  ASSERT_TRUE(avmptest::WaitFor([&] { return logs.Contains("Select Stream Server strmID = s39"); }, 10000));
  av->SetListener(&calls);
  const std::vector<std::string> lines = calls.Lines();
  // Of the 40 orders, media 0 to 39, the first 40 - 32 = 8 are dropped, so the list runs from s8
  // to s39, oldest first.
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.front(), "sendreq_jwp 2 8 1 TCP:h:2 s8 ");
  EXPECT_EQ(lines.back(), "sendreq_jwp 2 39 1 TCP:h:2 s39 ");
}

// ---------------------------------------------------------------- presence

TEST_F(JwpBusinessTest, PresenceQueriesNumberTheirRequestsAndWithdrawRefusedOnes) {
  // A marker value: it has to survive both refused calls, the one with an empty user list, which
  // returns 1, and the one before login.
  uint32_t id = 77;
  EXPECT_EQ(online->QueryUsersState({}, &id), 1);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(online->QueryUsersState({"a"}, &id), E_FAIL);  // not logged in
  EXPECT_EQ(id, 77u);
  LoginAndJoin();
  // The reply names seq_id 2 in advance. That fits because the query refused before login used up
  // number 1, so the next one sent is number 2. A further numbered query placed before it would
  // break the match.
  Script({{"\"id\":12002", R"({"business":"PS","id":12001,"seq_id":2,"user_info":[{"user_id":"a"}]})"}});
  ASSERT_EQ(online->QueryUsersState({"a", "b"}, &id), S_OK);
  EXPECT_TRUE(calls.WaitFor("refresh 0 2 1/0 a[]"));
  const uint32_t first = id;
  EXPECT_EQ(first, 2u);  // 1 went to the refused query and was withdrawn
  ASSERT_EQ(online->QueryCompanyUsersState(&id), S_OK);
  // The user query, the company query and the unsubscribe take their numbers from one counter,
  // here 2, 3 and 4. Setting the custom state below takes no number and sends none.
  EXPECT_EQ(id, first + 1);
  ASSERT_EQ(online->UnsubscribeState(&id), S_OK);
  EXPECT_EQ(id, first + 2);
  EXPECT_EQ(Last("\"id\":12002"),
            R"({"business":"PS","id":12002,"user_ids":["a","b"],"seq_id":)" + std::to_string(first) + "}");
  EXPECT_EQ(Last("\"id\":12119"), R"({"business":"PS","id":12119,"seq_id":)" + std::to_string(first + 1) + "}");
  EXPECT_EQ(Last("\"id\":12004"), R"({"business":"PS","id":12004,"seq_id":)" + std::to_string(first + 2) + "}");
  EXPECT_EQ(online->SetCustomState("busy"), S_OK);
  EXPECT_EQ(Last("\"id\":12006"), R"({"business":"PS","id":12006,"custom_state":"busy"})");
}

TEST_F(JwpBusinessTest, PresenceRepliesAndNotices) {
  LoginAndJoin();
  // In the first case the user's custom state and extend info are copied to each terminal, the
  // entry without a user_id is skipped, and the missing page info reads as 1/0. In the second,
  // result 9 reaches the listener as 302. In the third, an empty page_info gives 1/1, and state 2
  // counts as offline.
  struct Case {
    std::string push, call;  // call "": nothing reaches the listener
  } cases[] = {
      {R"({"business":"PS","id":12001,"seq_id":4,"user_info":[{"user_id":"a","mutex_types":["pc","mob"],)"
       R"("custom_state":"cs","extend_info":"ei"},{"nouser":1},{"user_id":"b"}]})",
       "refresh 0 4 1/0 a[pc:1:cs:ei;mob:1:cs:ei;] b[]"},
      {R"({"business":"PS","id":12003,"seq_id":5,"result":9,"user_info":[{"user_id":"c","mutex_types":["pc"]}],)"
       R"("page_info":{"total_pages":3,"cur_page":2}})",
       "refresh 302 5 3/2 c[pc:1::;]"},
      {R"({"business":"PS","id":12120,"seq_id":6,"member_state_list":[{"uid":"d","online_info":[)"
       R"({"mutex_type":"pc","state":1,"custom_state":"x"},{"mutex_type":"mob","state":2}]},{"user_id":"skip"}],)"
       R"("page_info":{}})",
       "refresh 0 6 1/1 d[pc:1:x:;mob:0::;]"},
      {R"({"business":"PS","id":12123,"user_id":"e","operation":3,"mutex_type":"pc"})", ""},
      {R"({"business":"PS","id":12123,"user_id":"e","operation":1})", ""},
      {R"({"business":"PS","id":12123,"user_id":"e","operation":0,"mutex_type":"pc","custom_state":"c"})",
       "state e pc:0:c:"},
      {R"({"business":"PS","id":12123,"user_id":"e","operation":2,"mutex_type":"pc"})", "state e pc:1::"},
  };
  // For the single notices, operation 0 reports the terminal offline and 2 online. Operation 3 is
  // dropped, and so is operation 1 without a mutex_type; both need the Settle, as there is no call
  // to wait for.
  for (const Case& c : cases) {
    calls.Clear();
    ASSERT_TRUE(ap->Push(c.push));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calls.Lines(), c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.push;
  }
}

// ------------------------------------------------------------- invitations

TEST_F(JwpBusinessTest, InvitationsGoOutAndTheirAnswersComeBack) {
  LoginAndJoin();
  uint32_t id = 0;
  // Aliases go into the same callee list as the users, after them. The null extend text is sent as
  // an empty string.
  ASSERT_EQ(online->InviteUsers({"u1", "u2"}, {sonvix::JwpAlias{"phone", "123"}}, "g1", nullptr, &id), S_OK);
  EXPECT_EQ(Last("\"id\":14000"), R"({"business":"GS","id":14000,"seq_id":)" + std::to_string(id) +
                                      R"(,"group_id":"g1","callee_info":[{"user_id":"u1"},{"user_id":"u2"},)"
                                      R"({"alias_name":"phone","alias_value":"123"}],"extend_info":""})");
  const std::string seq = std::to_string(id);
  // Result 0 is an acceptance and 1 a refusal with reason 0; 7 stands for the other values and
  // gives reason 1. All three answers come from u1 for the same invitation, and each is still
  // reported.
  struct Case {
    int result;
    std::string call;
  } cases[] = {{0, "accepted u1 " + seq + " e"}, {1, "rejected u1 " + seq + " 0 e"}, {7, "rejected u1 " + seq + " 1 e"}};
  for (const Case& c : cases) {
    calls.Clear();
    ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14001,"seq_id":)" + seq + R"(,"user_id":"u1","result":)" +
                         std::to_string(c.result) + R"(,"extend_info":"e"})"));
    ASSERT_TRUE(calls.WaitForCount(1));
    EXPECT_EQ(calls.Lines(), std::vector<std::string>{c.call});
  }
  // The caller gives no group. It is found through the invitation's number, which is why "g1"
  // appears in the withdrawal.
  ASSERT_EQ(online->AbandonInvite({"u2"}, {}, id), S_OK);
  EXPECT_EQ(Last("\"id\":14006"), R"({"business":"GS","id":14006,"seq_id":)" + seq +
                                      R"(,"group_id":"g1","callee_info":[{"user_id":"u2"}]})");
}

TEST_F(JwpBusinessTest, IncomingInvitationsAreAnsweredOrCanceled) {
  LoginAndJoin();
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14002,"seq_id":11,"user_id":"boss","group_id":"gA","extend_info":"x"})"));
  ASSERT_TRUE(calls.WaitFor("income boss 11 gA x"));
  // The answer takes its group "gA" from the invitation kept when it came in, and the entry is
  // used up by it. The refusal that follows therefore finds no entry and is sent with an empty
  // group.
  ASSERT_EQ(online->AcceptInvite("boss", 11, "ok"), S_OK);
  EXPECT_EQ(Last("\"id\":14003"),
            R"({"business":"GS","id":14003,"seq_id":11,"user_id":"boss","group_id":"gA","operate":0,"extend_info":"ok"})");
  // An unknown invitation is still answered, with no group.
  ASSERT_EQ(online->RejectInvite("boss", 11, nullptr), S_OK);
  EXPECT_EQ(Last("\"id\":14003", 2),
            R"({"business":"GS","id":14003,"seq_id":11,"user_id":"boss","group_id":"","operate":1,"extend_info":""})");
  EXPECT_TRUE(logs.Contains("rejecttinvite not found gropuid  userid:boss, inviteid:11"));
  // Two commands end an incoming invitation: 14004 is reported with reason 1, 14008 with reason 0.
  // Number 12 can be used in both rounds because the entry is removed each time, as the count of 0
  // shows.
  for (const auto& [command, reason] : {std::pair<int, int>{14004, 1}, {14008, 0}}) {
    calls.Clear();
    ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14002,"seq_id":12,"user_id":"boss","group_id":"gB"})"));
    ASSERT_TRUE(ap->Push(R"({"business":"GS","id":)" + std::to_string(command) + R"(,"seq_id":12,"user_id":"boss"})"));
    ASSERT_TRUE(calls.WaitForCount(2));
    EXPECT_EQ(calls.Lines()[1], "canceled boss 12 " + std::to_string(reason));
    EXPECT_EQ(OnlineImpl()->IncomingCount(), 0u);
  }
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14002,"seq_id":13,"user_id":"boss","group_id":"gC"})"));
  ASSERT_TRUE(calls.WaitFor("income boss 13 gC "));
  EXPECT_EQ(OnlineImpl()->IncomingCount(), 1u);
  // An invitation nobody answered goes with the session. Kept longer, it could be answered later
  // in a session that never received it.
  conn->Logout();
  EXPECT_EQ(OnlineImpl()->IncomingCount(), 0u);
}

// Two users on the same access point: the invitation, its answer and its withdrawal
// reach the other side through the access point alone.
TEST_F(JwpBusinessTest, TheAccessPointRelaysInvitationsAnswersAndWithdrawalsBetweenItsUsers) {
  LoginAndJoin();
  // Declared first: the callee's connection goes before its listeners.
  testsupport::JwpListenerRecorder calleeListener;
  BusinessCalls calleeCalls;
  HRESULT hr = E_FAIL;
  FRAMEWORKSDK::INonDelegatingUnknown* object = JwpConnectionImpl::CreateInstance(nullptr, &services, &hr);
  ASSERT_EQ(hr, S_OK);
  // Takes the reference that the Release guard below gives back. The cast that follows goes
  // through CFrameUnknown because the factory hands out the non-delegating interface, not the
  // connection itself.
  object->NonDelegatingAddRef();
  auto* callee = static_cast<JwpConnectionImpl*>(static_cast<FRAMEWORKSDK::CFrameUnknown*>(object));
  // Runs on each way out, also when an ASSERT returns early. It is declared after the callee's
  // listeners and so is destroyed before them: the connection logs out and is released while they
  // can still be called.
  struct Release {
    JwpConnectionImpl* conn;
    ~Release() {
      conn->Logout();
      static_cast<FRAMEWORKSDK::CFrameUnknown*>(conn)->NonDelegatingRelease();
    }
  } release{callee};
  ASSERT_EQ(callee->AddListener(&calleeListener), S_OK);
  void* business = nullptr;
  ASSERT_EQ(callee->QueryBusiness(sonvix::IID_IJwpOnline, &business), S_OK);
  auto* calleeOnline = static_cast<sonvix::IJwpOnline*>(business);
  ASSERT_EQ(calleeOnline->AddListener(&calleeCalls), S_OK);
  ASSERT_EQ(callee->Login(ap->AddrLink().c_str(), nullptr, "app", kToken, "dev2", "comp", "callee", "mx", "ext", true,
                          true),
            S_OK);
  ASSERT_TRUE(calleeListener.WaitFor("login 0"));

  uint32_t id = 0;
  // "absent" never logs in. The call succeeds all the same, and the callee gets its invitation
  // regardless of the missing user.
  ASSERT_EQ(online->InviteUsers({"callee", "absent"}, {}, "g1", "hello", &id), S_OK);
  const std::string seq = std::to_string(id);
  ASSERT_TRUE(calleeCalls.WaitFor("income user " + seq + " g1 hello"));
  ASSERT_EQ(calleeOnline->RejectInvite("user", id, "no"), S_OK);
  ASSERT_TRUE(calls.WaitFor("rejected callee " + seq + " 0 no"));
  // The second invitation overwrites the id with a new number, so the lines after it read the
  // number again instead of using the text made from the first.
  ASSERT_EQ(online->InviteUsers({"callee"}, {}, "g2", "again", &id), S_OK);
  ASSERT_TRUE(calleeCalls.WaitFor("income user " + std::to_string(id) + " g2 again"));
  ASSERT_EQ(online->AbandonInvite({"callee"}, {}, id), S_OK);
  ASSERT_TRUE(calleeCalls.WaitFor("canceled user " + std::to_string(id) + " 1"));
}

TEST_F(JwpBusinessTest, UnansweredInvitationsExpireOnThe91stTick) {
  LoginAndJoin();
  Freeze();
  Tick();  // the ticks now come only from here
  uint32_t id = 0;
  ASSERT_EQ(online->InviteUsers({"u1", "u2"}, {}, "g1", "", &id), S_OK);
  // With u1's acceptance in, u2 is the only one of this invitation still open, and the expiry
  // below names just that user.
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14001,"seq_id":)" + std::to_string(id) +
                       R"(,"user_id":"u1","result":0})"));
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14002,"seq_id":21,"user_id":"i1","group_id":"g"})"));
  ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14002,"seq_id":22,"user_id":"i2","group_id":"g"})"));
  // The last push has arrived, so the three before it are in place as well. Only then is the tick
  // count read; an invitation coming in later would expire later than expected.
  ASSERT_TRUE(calls.WaitFor("income i2 22 g "));
  calls.Clear();
  const int start = calls.Ticks();
  // One tick more than the limit, because the second incoming invitation ends a tick after the
  // first.
  for (int i = 0; i < 92; ++i) Tick();
  // A line made during the nth tick shows start + n - 1, since that tick is not yet counted: the
  // 91st gives start + 90. Both i1 and u2 end there, while i2, just as old, ends on the next tick,
  // as one incoming invitation is dropped per tick. Reason 2 marks the expiry.
  const std::string at91 = std::to_string(start + 90) + ": ";  // seen during the 91st tick
  const std::string at92 = std::to_string(start + 91) + ": ";
  EXPECT_EQ(calls.TickedLines(),
            (std::vector<std::string>{at91 + "canceled i1 21 2", at91 + "rejected u2 " + std::to_string(id) + " 2 ",
                                      at92 + "canceled i2 22 2"}));
}

TEST_F(JwpBusinessTest, AFloodOfInvitationsKeepsOnlyTheNewest256) {
  LoginAndJoin();
  std::string burst;
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(ap->Push(R"({"business":"GS","id":14002,"seq_id":)" + std::to_string(i) +
                         R"(,"user_id":"spam","group_id":"g"})"));
  }
  // Invitations are reported in the order they came, so with number 1000 seen all the others have
  // been handled too.
  ASSERT_TRUE(calls.WaitFor("income spam 1000 g "));
  EXPECT_EQ(OnlineImpl()->IncomingCount(), OnlineBusinessImpl::kMaxIncoming);
  const std::vector<std::string> lines = calls.Lines();
  const auto canceled = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.rfind("canceled spam ", 0) == 0; });
  // Each invitation past the 256th pushes out one kept before it: number 257 removes number 1, and
  // 744 are gone at the end. The listener is told of each with reason 2, the same as for an
  // expiry.
  EXPECT_EQ(canceled, 1000 - 256);
  // The oldest goes first.
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("canceled", 0) == 0; });
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(*first, "canceled spam 1 2");
}

// ------------------------------------------------------------- text messages

TEST_F(JwpBusinessTest, TextMessagesGoOutWithTheirOwnIds) {
  uint32_t id = 0;
  ASSERT_EQ(LoginDirect(), S_OK);
  ASSERT_TRUE(listener.WaitFor("login 0"));
  // Logged in but in no group: the call returns 2 and nothing is sent. No number is used up
  // either, as the first group message after the join gets 1.
  EXPECT_EQ(tmsg->SendGroupMsg("hi", &id), 2);
  EXPECT_EQ(ap->CountWith("\"id\":11006"), 0u);
  ASSERT_EQ(conn->JoinGroup("g1"), 0);
  ASSERT_TRUE(listener.WaitFor("join 0"));
  // Direct and group messages are numbered separately. The two direct ones get 1 and 2, although
  // three group messages lie between them; those share one counter, whether they go to everyone,
  // to some users or to all but some.
  EXPECT_EQ(tmsg->SendMsg("u1", "one", &id), 0);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(tmsg->SendGroupMsg("all", &id), 0);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(tmsg->SendGroupMsgToUsers({"a"}, "some", &id), 0);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(tmsg->SendGroupMsgExceptUsers({"b"}, "most", &id), 0);
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(tmsg->SendMsg("u2", "two", &id), 0);
  EXPECT_EQ(id, 2u);
  // The texts are compared as complete lists, so all of them must have arrived first. The group id
  // in them is that of the joined group; the callers don't pass one.
  ASSERT_TRUE(ap->WaitForCount("\"id\":11000", 2));
  ASSERT_TRUE(ap->WaitForCount("\"id\":11006", 3));
  EXPECT_EQ(ap->TextsWith("\"id\":11000"),
            (std::vector<std::string>{R"({"business":"SG","id":11000,"dst_user_id":"u1","msg_id":1,"msg":"one"})",
                                      R"({"business":"SG","id":11000,"dst_user_id":"u2","msg_id":2,"msg":"two"})"}));
  EXPECT_EQ(ap->TextsWith("\"id\":11006"),
            (std::vector<std::string>{
                R"({"business":"SG","id":11006,"group_id":"g1","msg_id":1,"msg":"all"})",
                R"({"business":"SG","id":11006,"group_id":"g1","msg_id":2,"msg":"some","white_list":["a"]})",
                R"({"business":"SG","id":11006,"group_id":"g1","msg_id":3,"msg":"most","black_list":["b"]})"}));
  // Makes the sending of direct messages fail at the connection. SendMsg still returns 0, but
  // leaves the caller's id at 77, so an unchanged id is what tells the two apart.
  services.journal.refusePart = "\"id\":11000";
  services.journal.refuseSends = true;
  id = 77;
  EXPECT_EQ(tmsg->SendMsg("u3", "lost", &id), 0);
  EXPECT_EQ(id, 77u);
  services.journal.refuseSends = false;
}

TEST_F(JwpBusinessTest, ReceivedTextMessagesAreAcknowledged) {
  LoginAndJoin();
  ASSERT_TRUE(ap->Push(R"({"business":"SG","id":11000,"src_user_id":"s","msg":"hello","msg_id":9})"));
  ASSERT_TRUE(ap->Push(R"({"business":"SG","id":11006,"msg":"all","msg_id":10})"));
  // Each kind has its own acknowledgement, 11004 for direct and 11010 for group messages. The
  // listener's lines are compared as soon as the second one is seen, which relies on the listener
  // being called before the acknowledgement is sent.
  ASSERT_TRUE(ap->WaitForCount("\"id\":11010", 1));
  EXPECT_EQ(calls.Lines(), (std::vector<std::string>{"msg s 9 hello", "groupmsg (null) 10 all"}));
  EXPECT_EQ(Last("\"id\":11004"), R"({"business":"SG","id":11004,"src_user_id":"s","msg_id":9})");
  // The message had no sender: the listener was given null for it, while the acknowledgement
  // carries an empty string.
  EXPECT_EQ(Last("\"id\":11010"), R"({"business":"SG","id":11010,"src_user_id":"","msg_id":10})");
  // Acknowledged with nobody listening too.
  ASSERT_EQ(tmsg->RemoveListener(&calls), S_OK);
  ASSERT_TRUE(ap->Push(R"({"business":"SG","id":11000,"src_user_id":"t","msg":"x","msg_id":11})"));
  ASSERT_TRUE(ap->WaitForCount("\"id\":11004", 2));
  // A failed send reported by the access point has no listener call. It is written to the log,
  // with the result and the error text.
  ASSERT_TRUE(ap->Push(R"({"business":"SG","id":11001,"result":3,"error_info":"full"})"));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(logs.Contains("send singlemsg error result:3, info:full"));
}

}  // namespace
}  // namespace jwp_port
