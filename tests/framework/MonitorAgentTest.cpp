// The monitor agent inside a started framework, against a monitoring server scripted
// in the test (no packaged server speaks this protocol): address request, redirect,
// login, heartbeats, silence, reconnection and broken frames. Time-outs run on the
// clock hook.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FrameworkHome.h"
#include "base/log/LogScramble.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/imonitoragent.h"
#include "gantrel/framework/monitor_agent.h"
#include "gantrel/framework/timermanager.h"
#include "gantrel/framework/wlogallocator.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "platform/clock.h"
#include "tests/framework/FrameLogCapture.h"
#include "tests/support/RunningThreadEnd.h"
#include "tests/support/TempDir.h"

namespace {

// Polls about once a millisecond on the real steady clock, not on the clock hook, so a wait ends
// even while the test's clock stands still. The condition is tried before the deadline, so one
// that already holds succeeds at once.
bool WaitForAgent(const std::function<bool()>& done, int ms = 3000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// lengthField: the length to write instead of the true one.
std::string Frame(uint32_t type, const std::string& text, int64_t lengthField = -1) {
  // The length on the wire counts the four type bytes and the text but not itself. Frame(4, "{}")
  // gives length 6, so the bytes are 00 00 00 06, 00 00 00 04 and then the text. The parameter is
  // 64 bits wide so that 0xFFFFFFFC remains a positive length while -1 means the true one.
  const uint32_t length = lengthField < 0 ? static_cast<uint32_t>(text.size()) + 4 : static_cast<uint32_t>(lengthField);
  std::string frame(8, '\0');
  for (int i = 0; i < 4; ++i) {
    // Most significant byte first: the shifts are 24, 16, 8 and 0, and the cast keeps the low
    // eight bits.
    frame[i] = static_cast<char>(length >> (24 - 8 * i));
    frame[4 + i] = static_cast<char>(type >> (24 - 8 * i));
  }
  return frame + text;
}

// One listening socket on loopback; each accepted connection is read frame by frame.
class ScriptedServer {
 public:
  // Binds to port 0, so the kernel picks a free port, which getsockname then reads back for the
  // tests to pass on. From listen on, the kernel completes connections by itself, so the agent may
  // connect before the test calls Accept.
  ScriptedServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_listen, 8);
    socklen_t len = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
  }
  ~ScriptedServer() {
    Drop();
    close(m_listen);
  }
  uint16_t port() const { return m_port; }

  // Holds one connection at a time: the previous one is closed first, even if no new one arrives.
  // The poll bounds the wait, so an agent that does not connect gives false instead of a test that
  // hangs.
  bool Accept(int ms = 3000) {
    Drop();
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    m_conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    return m_conn >= 0;
  }
  void Drop() {
    if (m_conn >= 0) close(m_conn);
    // Back to -1, so that a second Drop, or the one in the destructor, does not close a descriptor
    // number that may belong to someone else by then.
    m_conn = -1;
  }
  // MSG_NOSIGNAL turns a write to a connection the agent has closed into an error return;
  // otherwise SIGPIPE would end the whole test process. The ASSERT leaves just this function, so
  // the calling test goes on with the failure recorded.
  void Write(const std::string& bytes) { ASSERT_EQ(send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

  // The next frame's type and text; false on time-out or end of stream.
  bool ReadFrame(uint32_t* type, std::string* text, int ms = 3000) {
    std::string header;
    // The time limit applies to the header and to the text separately, so a call can take up to
    // twice ms.
    if (!ReadExactly(8, &header, ms)) return false;
    // Joins four bytes, most significant first. The step through uint8_t matters where char is
    // signed: a byte such as 0xF0 would otherwise be sign-extended and fill the upper bits.
    auto be = [&](int at) {
      return (uint32_t(uint8_t(header[at])) << 24) | (uint32_t(uint8_t(header[at + 1])) << 16) |
             (uint32_t(uint8_t(header[at + 2])) << 8) | uint32_t(uint8_t(header[at + 3]));
    };
    *type = be(4);
    // The length includes the type, which has been read with the header: a length of 6 leaves two
    // bytes of text.
    return ReadExactly(be(0) - 4, text, ms);
  }
  // True when the peer closed the connection (after any bytes still in flight).
  bool SeesEnd(int ms = 3000) {
    char buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_conn, POLLIN, 0};
      if (poll(&p, 1, 10) != 1) continue;
      const ssize_t n = recv(m_conn, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative result an error such as a reset; both count as the
      // end. Bytes received before that are thrown away, so a frame a test wants to see must be
      // read before this call.
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  // Collects exactly n bytes, however the stream is cut up. The short polls of 10 ms bring the
  // loop back to the deadline check, and an end of stream before n bytes gives false. For n = 0 it
  // succeeds with an empty text.
  bool ReadExactly(size_t n, std::string* out, int ms) {
    out->clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out->size() < n) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{m_conn, POLLIN, 0};
      if (poll(&p, 1, 10) != 1) continue;
      char buffer[4096];
      // Asks for no more than is still missing, so the start of a following frame stays in the
      // socket for the next call.
      const ssize_t got = recv(m_conn, buffer, std::min(sizeof buffer, n - out->size()), 0);
      if (got <= 0) return false;
      out->append(buffer, size_t(got));
    }
    return true;
  }

  int m_listen = -1;
  int m_conn = -1;
  uint16_t m_port = 0;
};

// Starts a framework for each test and drives its monitor agent against two scripted servers, one
// for the address request and one for the login. The agent works on its own threads, so tests wait
// for a state or a frame. Time inside the framework moves when Advance moves it.
class MonitorAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Widens the path character by character, which is right for ASCII paths.
    const std::wstring folder(work.path().begin(), work.path().end());
    ASSERT_EQ(InitFrameWorkForApp(false, L"Corvalink", folder.c_str(), &factory), S_OK);
    ASSERT_EQ(factory->QueryInterface(IID_IMonitorAgent, reinterpret_cast<void**>(&agent)), S_OK);
    // The embedded agent and timer service: their state is visible to the test.
    embedded = static_cast<MonitorAgent*>(agent);
    IJwTimerManager* timerService = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IJwTimerManager, reinterpret_cast<void**>(&timerService)), S_OK);
    timers = static_cast<TimerManager*>(timerService);
    // The reference is given back at once. The pointer kept in timers is borrowed and holds as
    // long as the framework that embeds the timer service.
    timerService->Release();
  }
  void TearDown() override {
    // The pointers are null if SetUp stopped early or a test has released them itself.
    if (agent) {
      agent->Stop();
      agent->Release();
    }
    if (factory) factory->Release();
    UnloadFrameWork();
    // Comes last, after the unload, so that the framework's threads do not see the clock jump back
    // while they run.
    platform::ResetClockForTest();
  }
  // Waits up to three seconds of real time, because the state changes on another thread than the
  // test's.
  bool StateBecomes(uint32_t state, MonitorAgent* who = nullptr) {
    if (!who) who = embedded;
    return WaitForAgent([&] { return who->GetState() == state; });
  }
  // Moves the clock in steps the timer wheel takes as time passing (a bigger step counts
  // as a clock jump), waiting for the timer thread to catch up after each.
  void Advance(uint32_t ms) {
    constexpr uint32_t kStepMs = 1000;
    while (ms > 0) {
      const uint32_t step = std::min(ms, kStepMs);
      // Read before the clock moves; read afterwards, it could already include part of the step
      // and the wait below would ask for too much.
      const uint32_t before = timers->GetCursor();
      // The step is in milliseconds and the hook takes a thousand times that number. The cast
      // makes the product 64 bits wide.
      platform::AdvanceClockForTest(int64_t(step) * 1000);
      EXPECT_TRUE(WaitForAgent([&] {
        // The mask keeps the distance right when the cursor wraps: going from the last slot to
        // slot 4 counts as 5 ticks, where a plain subtraction would give a huge number.
        return ((timers->GetCursor() - before) & TimerManager::kWheelMask) >= step / TimerManager::kTickMs;
      }));
      ms -= step;
    }
  }

  // Runs the agent (by default the framework's) up to the login on the second server.
  void LogIn(MonitorAgent* who = nullptr) {
    if (!who) who = embedded;
    // Leaves the agent logged in, with the address connection closed and the login connection open
    // for the test to use. The checks in here are fatal for this function alone, not for the test
    // that calls it.
    ASSERT_TRUE(who->Start("127.0.0.1", addressServer.port(), "app", "s3cret-token", "user7"));
    ASSERT_TRUE(addressServer.Accept());
    uint32_t type = 0;
    std::string text;
    ASSERT_TRUE(addressServer.ReadFrame(&type, &text));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(text, R"({"msgId":1,"appid":"app","userid":"user7","type":3})");
    // A frame of another type is read and dropped; then the redirect.
    addressServer.Write(Frame(6, "{}") + Frame(4, R"({"action":1,"result":0,"ip":"127.0.0.1","port":)" +
                                                       std::to_string(loginServer.port()) + "}"));
    ASSERT_TRUE(loginServer.Accept());
    EXPECT_TRUE(addressServer.SeesEnd());
    ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(text, R"({"msgId":2,"appid":"app","token":"s3cret-token","userid":"user7","type":3})");
    EXPECT_EQ(who->GetState(), MonitorAgent::kLoginSent);
    // The reply comes in pieces: the agent waits for the whole frame.
    const std::string reply = Frame(4, R"({"action":2,"result":0})");
    // The cuts fall inside the header and inside the text. The frame has 31 bytes, 8 of header and
    // 23 of text: the first 5 end within the type field, the next 7 complete the header and bring
    // 4 bytes of text, and the last 19 finish it. The pauses let the pieces arrive separately.
    loginServer.Write(reply.substr(0, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(who->GetState(), MonitorAgent::kLoginSent);
    loginServer.Write(reply.substr(5, 7));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loginServer.Write(reply.substr(12));
    ASSERT_TRUE(StateBecomes(MonitorAgent::kLoggedIn, who));
  }

  // These members are built before SetUp and destroyed after TearDown, so the folders and the
  // listening servers outlast the framework that uses them.
  frametest::FrameworkHome home;
  testsupport::TempDir work;
  IComponentFactory* factory = nullptr;
  IMonitorAgent* agent = nullptr;
  // The same object as agent, seen through its class. It holds no reference of its own and must
  // not be used once agent is released.
  MonitorAgent* embedded = nullptr;
  TimerManager* timers = nullptr;
  ScriptedServer addressServer;
  ScriptedServer loginServer;
};

TEST_F(MonitorAgentTest, LogsInThroughTheNamedServerAndSendsData) {
  LogIn();
  // An agent that is already running refuses a second Start.
  EXPECT_FALSE(agent->Start("127.0.0.1", addressServer.port(), "app", "t", "u"));

  ASSERT_TRUE(agent->Send(R"(he said "hi")", "cpu"));
  uint32_t type = 0;
  std::string text;
  ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 5u);
  EXPECT_EQ(text, R"({"msgId":5,"dest":"/service/analysis/cpu","payload":"he said \"hi\""})");

  // A text that cannot fit one frame is refused, not cut or overrun.
  EXPECT_FALSE(agent->Send(std::string(MonitorAgent::kMaxText, 'x').c_str(), "cpu"));
  EXPECT_FALSE(agent->Send(nullptr, "cpu"));

  agent->Stop();
  EXPECT_EQ(embedded->GetState(), MonitorAgent::kStopped);
  // Stopped means closed to data at once, although the server has not yet read what was sent
  // before.
  EXPECT_FALSE(agent->Send("late", "cpu"));
  // The logout goes out before the connection closes.
  ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 8u);
  EXPECT_EQ(text, R"({"msgId":8,"appid":"app"})");
  EXPECT_TRUE(loginServer.SeesEnd());
}

TEST_F(MonitorAgentTest, HeartbeatsWhileTheServerAnswersAndDropsItAfterSilence) {
  LogIn();
  uint32_t type = 0;
  std::string text;

  // With H for the heartbeat interval, the first heartbeat comes at H and the answer at H + 5 s.
  // The next three ticks find that answer H - 5 s, 2H - 5 s and 3H - 5 s old, still within the
  // limit; the fourth finds it 4H - 5 s old and gives up.
  Advance(MonitorAgent::kHeartbeatMs);
  ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 9u);
  EXPECT_EQ(text, R"({"msgId":9})");
  // Answered 5 s later: the server counts as alive from then on.
  Advance(5000);
  loginServer.Write(Frame(4, R"({"action":9,"result":0})"));
  // Real time for the agent to take in the answer before the clock moves again. Handled later, it
  // would carry a later time, and the silence would seem shorter than the test assumes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Unanswered heartbeats go on while the last answer is at most 90 s old...
  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    // The first wait is shorter because 5 s of this interval have already passed since the last
    // heartbeat.
    Advance(tick == 0 ? MonitorAgent::kHeartbeatMs - 5000 : MonitorAgent::kHeartbeatMs);
    ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
    EXPECT_EQ(type, 9u);
  }
  EXPECT_EQ(embedded->GetState(), MonitorAgent::kLoggedIn);

  // ...and the tick that finds it older drops the login: logout, close, a new try 10 s later.
  Advance(MonitorAgent::kHeartbeatMs);
  ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 8u);
  EXPECT_TRUE(loginServer.SeesEnd());
  ASSERT_TRUE(StateBecomes(MonitorAgent::kWaitReconnect));

  Advance(MonitorAgent::kStepTimeoutMs);
  // A new try begins again with the address request on the first server; the earlier redirect is
  // not reused.
  ASSERT_TRUE(addressServer.Accept());
  ASSERT_TRUE(addressServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 1u);
}

TEST_F(MonitorAgentTest, FramesWithImpossibleLengthsDropTheConnection) {
  // 0 and 3 cannot even cover the four type bytes. 2045 has to be refused on its value, without
  // waiting for text that does not come. 0xFFFFFFFC wraps to 0 when 4 is added in 32 bits, so a
  // check on such a sum would let it through.
  const uint32_t badLengths[] = {0, 3, 2045, 0xFFFFFFFCu};
  ASSERT_TRUE(agent->Start("127.0.0.1", addressServer.port(), "app", "t", "u"));
  for (uint32_t length : badLengths) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(addressServer.Accept());
    uint32_t type = 0;
    std::string text;
    ASSERT_TRUE(addressServer.ReadFrame(&type, &text));
    ASSERT_EQ(type, 1u);
    addressServer.Write(Frame(4, "{}", length));
    // The clock has not moved since the bad frame, so the close comes from the length and not from
    // a time-out.
    EXPECT_TRUE(addressServer.SeesEnd());
    ASSERT_TRUE(StateBecomes(MonitorAgent::kWaitReconnect));
    // Moves past the pause, after which the agent connects again by itself. One Start therefore
    // serves all the lengths.
    Advance(MonitorAgent::kStepTimeoutMs);
  }
}

TEST_F(MonitorAgentTest, RefusedRedirectsAndSilentServersLeadToANewAttempt) {
  struct Case {
    const char* what;
    std::string reply;  // empty: the server stays silent
  };
  // In turn: a result other than 0, a reply with a field missing, and a text in the address field
  // that is not an address. The last case sends nothing, and there the time-out has to end the
  // attempt.
  const Case cases[] = {
      {"address refused", Frame(4, R"({"action":1,"result":5,"ip":"127.0.0.1","port":1})")},
      {"address without ip", Frame(4, R"({"action":1,"result":0,"port":1})")},
      {"address not an address", Frame(4, R"({"action":1,"result":0,"ip":"localhost; rm","port":1})")},
      {"silent server", ""},
  };
  ASSERT_TRUE(agent->Start("127.0.0.1", addressServer.port(), "app", "t", "u"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(addressServer.Accept());
    uint32_t type = 0;
    std::string text;
    ASSERT_TRUE(addressServer.ReadFrame(&type, &text));
    if (c.reply.empty()) {
      // The same constant is used twice for the silent server: here as the wait for an answer, and
      // at the end of the loop as the pause before the next attempt.
      Advance(MonitorAgent::kStepTimeoutMs);
    } else {
      addressServer.Write(c.reply);
    }
    EXPECT_TRUE(addressServer.SeesEnd());
    ASSERT_TRUE(StateBecomes(MonitorAgent::kWaitReconnect));
    Advance(MonitorAgent::kStepTimeoutMs);
  }
}

TEST_F(MonitorAgentTest, TheTokenNeverReachesTheLogs) {
  LogIn();
  agent->Stop();
  // The framework is taken down by hand before the files are read, so that lines still on their
  // way to the log have been written. The nulls keep TearDown from releasing the same references
  // again.
  agent->Release();
  agent = nullptr;
  factory->Release();
  factory = nullptr;
  UnloadFrameWork();
  const std::string all = testsupport::ShellOutput("cat $(find " + work.path() + " -name '*.log') 2>/dev/null");
  // The log files are scrambled, so a token in them would show up after decoding. The raw bytes
  // are searched as well, in case it was written in plain form.
  EXPECT_EQ(Corvalink::DecodeScrambledLog(all).find("s3cret-token"), std::string::npos);
  EXPECT_EQ(all.find("s3cret-token"), std::string::npos);
}

TEST_F(MonitorAgentTest, SendReportsThatTheSocketLayerRefusedTheData) {
  LogIn();
  // The server reads nothing more: once the socket buffers are full, the socket layer
  // queues at most its limit and then refuses.
  const std::string payload(1500, 'p');
  bool refused = false;
  // Stops at the first refusal. The upper bound, 300 MB of payload, ends the loop with a failed
  // check if no refusal ever comes.
  for (int i = 0; i < 200000 && !refused; ++i) refused = !agent->Send(payload.c_str(), "cpu");
  EXPECT_TRUE(refused);
  // A refused data frame is reported to the caller and does not cost the login.
  EXPECT_EQ(embedded->GetState(), MonitorAgent::kLoggedIn);
}

// The framework's socket layer, except that it refuses every frame of one monitor type.
class RefusingNetwork final : public IWNetwork {
 public:
  explicit RefusingNetwork(IWNetwork* real) : m_real(real) {}
  // Atomic because the test changes it while the agent may be sending from another thread. 0 lets
  // the agent's frames through, since the ones it sends here have types 1, 2, 5, 8 and 9.
  std::atomic<uint32_t> refusedType{0};

  uint32_t SendTcpData(uint32_t id, const void* data, uint32_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The type sits in bytes 4 to 7, behind the length, most significant byte first. Data too
    // short for a header counts as type 0.
    const uint32_t type = length >= 8 ? (uint32_t(bytes[4]) << 24) | (uint32_t(bytes[5]) << 16) |
                                            (uint32_t(bytes[6]) << 8) | uint32_t(bytes[7])
                                      : 0;
    // The frame is dropped here and the real layer does not hear of it. The 5 is the result that
    // the expected log line repeats.
    if (type == refusedType.load()) return 5;
    return m_real->SendTcpData(id, data, length);
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are fixed because the object lives on the test's stack; a release must not delete
  // it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // From here on calls go straight to the real layer, so connections, events and closing behave as
  // in the framework.
  uint32_t SetConfig(const WNET_CONFIG* c) override { return m_real->SetConfig(c); }
  uint32_t TestProxy(const WNET_CONFIG* c, const char* d, uint16_t p) override { return m_real->TestProxy(c, d, p); }
  uint32_t AddTcpListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* n) override {
    return m_real->AddTcpListen(ip, port, n);
  }
  uint32_t RemoveTcpListen(uint32_t id) override { return m_real->RemoveTcpListen(id); }
  uint32_t CreateTcpSock(uint32_t ip, uint16_t port, uint32_t ms, const WBASE_NOTIFY* n, uint64_t v) override {
    return m_real->CreateTcpSock(ip, port, ms, n, v);
  }
  uint32_t SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* n) override { return m_real->SetTcpSockNotify(id, n); }
  uint32_t PauseTcpRecv(uint32_t id, bool pause) override { return m_real->PauseTcpRecv(id, pause); }
  uint32_t SetTcpSockUserData(uint32_t id, uint64_t v) override { return m_real->SetTcpSockUserData(id, v); }
  WNET_EVENT* PopTcpMsg(uint32_t id, uint32_t r) override { return m_real->PopTcpMsg(id, r); }
  uint32_t FreeTcpMsg(uint32_t id, WNET_EVENT* e) override { return m_real->FreeTcpMsg(id, e); }
  uint32_t SetTcpSockOpt(uint32_t id, uint32_t o, const void* v, uint32_t* l) override {
    return m_real->SetTcpSockOpt(id, o, v, l);
  }
  uint32_t GetTcpSockOpt(uint32_t id, uint32_t o, void* v, uint32_t* l) override {
    return m_real->GetTcpSockOpt(id, o, v, l);
  }
  uint32_t CloseTcpSock(uint32_t id) override { return m_real->CloseTcpSock(id); }
  uint32_t CreateUdpSock(uint32_t ip, uint16_t port, bool a, const WBASE_NOTIFY* n, uint64_t v) override {
    return m_real->CreateUdpSock(ip, port, a, n, v);
  }
  uint32_t SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* n) override { return m_real->SetUdpSockNotify(id, n); }
  uint32_t SetUdpSockUserData(uint32_t id, uint64_t v) override { return m_real->SetUdpSockUserData(id, v); }
  uint32_t JoinUdpGroup(uint32_t id, uint32_t g) override { return m_real->JoinUdpGroup(id, g); }
  uint32_t LeaveUdpGroup(uint32_t id, uint32_t g) override { return m_real->LeaveUdpGroup(id, g); }
  uint32_t SendUdpData(uint32_t id, const void* d, uint32_t l, uint32_t ip, uint16_t p) override {
    return m_real->SendUdpData(id, d, l, ip, p);
  }
  WNET_EVENT* PopUdpMsg(uint32_t id, uint32_t r) override { return m_real->PopUdpMsg(id, r); }
  uint32_t FreeUdpMsg(uint32_t id, WNET_EVENT* e) override { return m_real->FreeUdpMsg(id, e); }
  uint32_t SetUdpSockOpt(uint32_t id, uint32_t o, const void* v, uint32_t* l) override {
    return m_real->SetUdpSockOpt(id, o, v, l);
  }
  uint32_t GetUdpSockOpt(uint32_t id, uint32_t o, void* v, uint32_t* l) override {
    return m_real->GetUdpSockOpt(id, o, v, l);
  }
  uint32_t CloseUdpSock(uint32_t id) override { return m_real->CloseUdpSock(id); }
  uint32_t SetUdpPacedSend(bool paced, uint32_t rate) override { return m_real->SetUdpPacedSend(paced, rate); }
  uint32_t Ping(uint32_t ip, const WBASE_NOTIFY* n) override { return m_real->Ping(ip, n); }
  uint32_t GetPingResult(uint32_t ip, uint32_t* a, uint32_t* b, uint32_t* c) override {
    return m_real->GetPingResult(ip, a, b, c);
  }
  uint32_t CancelPing(uint32_t ip, const WBASE_NOTIFY* n) override { return m_real->CancelPing(ip, n); }
  WNET_EVENT* AllocTcpMsg() override { return m_real->AllocTcpMsg(); }
  WNET_EVENT* AllocUdpMsg() override { return m_real->AllocUdpMsg(); }
  uint32_t GetConfig(WNET_CONFIG* out) override { return m_real->GetConfig(out); }
  uint32_t ForceSendTcpData(uint32_t id, const void* d, uint32_t l) override {
    return m_real->ForceSendTcpData(id, d, l);
  }
  uint32_t GetLocalAddress(uint32_t* ip, uint16_t* port, const uint32_t* rip, const uint16_t* rport) override {
    return m_real->GetLocalAddress(ip, port, rip, rport);
  }
  uint32_t GetStatistics(uint32_t tcp[4], uint32_t udp[4]) override { return m_real->GetStatistics(tcp, udp); }
  uint32_t HoldTcpSend(uint32_t id, bool hold) override { return m_real->HoldTcpSend(id, hold); }

 private:
  // Borrowed: the test holds the reference and gives it back after the agent that sends through
  // this object is gone.
  IWNetwork* m_real;
};

// The framework as the agent's owner, except for its socket layer.
class RefusingOwner final : public IUnknown {
 public:
  RefusingOwner(IUnknown* framework, IWNetwork* network) : m_framework(framework), m_network(network) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // One interface is replaced. The agent gets its other services, such as the timer, from the
    // running framework.
    if (WBASELIB::IsEqualGuid(iid, IID_IWNetwork)) return FrameGetInterface(m_network, out);
    return m_framework->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

 private:
  IUnknown* m_framework;
  IWNetwork* m_network;
};

// Each frame the socket layer refuses is reported once, and the agent goes on: a refused
// request or login starts again after the pause; the heartbeat keeps its tick.
TEST_F(MonitorAgentTest, FramesTheSocketLayerRefusesAreReported) {
  IWNetwork* realNetwork = nullptr;
  ASSERT_EQ(factory->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&realNetwork)), S_OK);
  RefusingNetwork network(realNetwork);
  RefusingOwner owner(factory, &network);
  frametest::FrameLogCapture capture;
  // Counts lines that match exactly, result included, so a comparison with 1 catches a missing
  // report as well as a repeated one.
  const auto reported = [&](uint32_t type) {
    const std::string line = "Monitor message refused by the network,msgId = " + std::to_string(type) + ",result = 5.\n";
    const auto texts = capture.Texts();
    return std::count(texts.begin(), texts.end(), line);
  };
  uint32_t type = 0;
  std::string text;
  // A separate agent, because the embedded one already has the framework as its owner. The owner
  // is set before Start, which fails without one.
  MonitorAgent* probe = new MonitorAgent(nullptr, nullptr);
  probe->NonDelegatingAddRef();
  probe->SetOwner(&owner);

  // The address request.
  network.refusedType = 1;
  ASSERT_TRUE(probe->Start("127.0.0.1", addressServer.port(), "app", "t", "u"));
  // The connection itself succeeds; it is the request on it that is refused, so the server sees an
  // end without a frame.
  ASSERT_TRUE(addressServer.Accept());
  EXPECT_TRUE(addressServer.SeesEnd());
  ASSERT_TRUE(StateBecomes(MonitorAgent::kWaitReconnect, probe));
  EXPECT_EQ(reported(1), 1);
  // Ends the pause before the next attempt and leaves the agent ready for the next Start.
  probe->Stop();

  // The login on the named server.
  network.refusedType = 2;
  ASSERT_TRUE(probe->Start("127.0.0.1", addressServer.port(), "app", "t", "u"));
  ASSERT_TRUE(addressServer.Accept());
  // The address request passes this time, so the refusal falls on the login to the second server.
  ASSERT_TRUE(addressServer.ReadFrame(&type, &text));
  addressServer.Write(
      Frame(4, R"({"action":1,"result":0,"ip":"127.0.0.1","port":)" + std::to_string(loginServer.port()) + "}"));
  ASSERT_TRUE(loginServer.Accept());
  EXPECT_TRUE(loginServer.SeesEnd());
  ASSERT_TRUE(StateBecomes(MonitorAgent::kWaitReconnect, probe));
  EXPECT_EQ(reported(2), 1);
  probe->Stop();

  // The heartbeat, and the logout at the end.
  network.refusedType = 0;
  LogIn(probe);
  network.refusedType = 9;
  Advance(MonitorAgent::kHeartbeatMs);
  // The report is written on another thread and no state changes with it, so the test polls the
  // log itself.
  EXPECT_TRUE(WaitForAgent([&] { return reported(9) == 1; }));
  EXPECT_EQ(probe->GetState(), MonitorAgent::kLoggedIn);
  network.refusedType = 0;
  Advance(MonitorAgent::kHeartbeatMs);
  // The first frame the server gets after the login is the heartbeat of the second tick: the
  // refused one was dropped, yet the timer kept running.
  ASSERT_TRUE(loginServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 9u);
  network.refusedType = 8;
  probe->Stop();
  // Checked without waiting, since Stop tries to send the logout before it returns.
  EXPECT_EQ(reported(8), 1);

  // The agent goes first: it uses the replaced layer, which in turn forwards to the real one
  // released next.
  probe->NonDelegatingRelease();
  realNetwork->Release();
}

// A session manager whose name resolution waits at a gate the test opens; it hands the
// resolution itself to the framework's session manager.
class GatedSessionManager final : public ISessionManager2 {
 public:
  explicit GatedSessionManager(ISessionManager2* real) : m_real(real) {}
  // The gate stays open from then on, so later resolutions pass through without waiting.
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
  }
  // True once a resolution has reached the gate. The flag is not reset, so a call that comes after
  // the event succeeds at once.
  bool WaitEntered(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_entered; });
  }
  // Counts the address lists handed back, so a test can tell that a result was freed, and freed
  // once.
  std::atomic<int> freed{0};

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t GetServerPingList(const char* link, int32_t mask, int32_t a, void* b, ServerAddrItem** out) override {
    {
      // The block ends the lock before the real resolution starts. While the gate is closed, the
      // wait gives up the mutex, so Open and WaitEntered can get in.
      std::unique_lock<std::mutex> lock(m_mutex);
      m_entered = true;
      // One condition variable serves both events, entering and opening, so all waiters are woken
      // and each looks at its own flag.
      m_changed.notify_all();
      m_changed.wait(lock, [&] { return m_open; });
    }
    return m_real->GetServerPingList(link, mask, a, b, out);
  }
  HRESULT FreeServerPingList(ServerAddrItem* list) override {
    ++freed;
    return m_real->FreeServerPingList(list);
  }
  // Nothing else is asked of it.
  HRESULT Start(IUnknown*, uint8_t) override { return E_FAIL; }
  HRESULT Stop() override { return E_FAIL; }
  int32_t AddUdpListen2(uint32_t, uint16_t, uint8_t) override { return 0; }
  HRESULT RemoveUdpListen(int32_t) override { return E_FAIL; }
  int32_t AddTcpListen2(uint32_t, uint16_t, uint8_t) override { return 0; }
  HRESULT RemoveTcpListen(int32_t) override { return E_FAIL; }
  HRESULT GetListenAddrList(char*, int32_t*, int32_t, int32_t) override { return E_FAIL; }
  HRESULT RegisterApplication(uint16_t, const WBASE_NOTIFY*, uint8_t) override { return E_FAIL; }
  HRESULT UnregisterApplication(uint16_t) override { return E_FAIL; }
  int32_t RegisterRawApplication(const RAW_APP_INFO*, const WBASE_NOTIFY*) override { return 0; }
  HRESULT UnregisterRawApplication(int32_t) override { return E_FAIL; }
  WNET_EVENT* GetRawEvent(int32_t) override { return nullptr; }
  HRESULT FreeRawEvent(int32_t, WNET_EVENT*) override { return E_FAIL; }
  uint16_t CreateSession(const char*, int32_t, uint16_t, const WBASE_NOTIFY*) override { return 0; }
  HRESULT SendData(uint16_t, const uint8_t*, uint32_t) override { return E_FAIL; }
  HRESULT GetSessionInfo(uint16_t, SESSION_INFO*) override { return E_FAIL; }
  HRESULT SetSessionNotify(uint16_t, const WBASE_NOTIFY*) override { return E_FAIL; }
  HRESULT SetSessionUserData(uint16_t, uint64_t, void*) override { return E_FAIL; }
  SESSION_EVENT2* GetSessionEvent(uint16_t) override { return nullptr; }
  HRESULT FreeSessionEvent(uint16_t, SESSION_EVENT2*) override { return E_FAIL; }
  HRESULT SetSessionTimeout(uint16_t, uint32_t) override { return E_FAIL; }
  HRESULT SetSessionOption(uint16_t, uint32_t, void*, uint32_t) override { return E_FAIL; }
  HRESULT GetSessionOption(uint16_t, uint32_t, uint32_t*, int32_t*) override { return E_FAIL; }
  HRESULT CloseSession(uint16_t) override { return E_FAIL; }
  HRESULT SetPreferAddr(uint32_t) override { return E_FAIL; }
  uint16_t CreateSession2(const char*, int32_t, uint16_t, const WBASE_NOTIFY*, int32_t) override { return 0; }
  uint16_t CreateSessionEx(const char*, int32_t, uint16_t, const WBASE_NOTIFY*, int32_t, uint8_t) override { return 0; }
  uint32_t InitPacedCtr(uint8_t, uint32_t) override { return 1; }
  uint16_t GetNetType() override { return 0; }
  int32_t RegisterNetTypeNotify(void*, WBASE_NOTIFY) override { return 0; }
  int32_t UnregisterNetTypeNotify(void*) override { return 0; }
  int32_t StopNetTypeDetect() override { return 0; }

 private:
  ISessionManager2* m_real;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_open = false;
};

// The framework as the agent's owner, except that its session manager is the gated one.
class GatedOwner final : public IUnknown {
 public:
  GatedOwner(IUnknown* framework, ISessionManager2* sessions) : m_framework(framework), m_sessions(sessions) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    // The session manager is the one service replaced; the network and the timer still come from
    // the framework, so the agent can go on to a real connection once the gate opens.
    if (WBASELIB::IsEqualGuid(iid, IID_ISessionManager2)) return FrameGetInterface(m_sessions, out);
    return m_framework->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

 private:
  IUnknown* m_framework;
  ISessionManager2* m_sessions;
};

TEST_F(MonitorAgentTest, CallersAreAnsweredWhileTheServerNameIsResolved) {
  ISessionManager2* real = nullptr;
  ASSERT_EQ(factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&real)), S_OK);
  GatedSessionManager sessions(real);
  GatedOwner owner(factory, &sessions);
  MonitorAgent* gated = new MonitorAgent(nullptr, nullptr);
  gated->NonDelegatingAddRef();
  gated->SetOwner(&owner);

  // Start gets its own thread because the closed gate may hold the call until the test opens it.
  std::thread starting([&] { gated->Start("127.0.0.1", addressServer.port(), "app", "t", "u"); });
  // From here on the resolution is known to be under way, so what follows really happens during
  // it.
  ASSERT_TRUE(sessions.WaitEntered(3000));
  // While the resolution waits, the agent answers from other threads at once.
  std::atomic<int> answered{0};
  // An agent that kept a lock during the resolution would block these two calls. They run on a
  // thread of their own so that this shows as a failed wait and not as a hang; opening the gate
  // then lets the thread finish.
  std::thread asking([&] {
    EXPECT_FALSE(gated->Send("data", "cpu"));
    EXPECT_NE(gated->GetState(), MonitorAgent::kLoggedIn);
    ++answered;
  });
  EXPECT_TRUE(WaitForAgent([&] { return answered.load() == 1; }, 2000));
  sessions.Open();
  asking.join();
  starting.join();
  // The resolution then goes on to the server.
  ASSERT_TRUE(addressServer.Accept());
  uint32_t type = 0;
  std::string text;
  ASSERT_TRUE(addressServer.ReadFrame(&type, &text));
  EXPECT_EQ(type, 1u);
  gated->Stop();
  // The list from the session manager has been handed back once, also on the normal path that ends
  // in a connection.
  EXPECT_EQ(sessions.freed.load(), 1);
  gated->NonDelegatingRelease();
  real->Release();
}

TEST_F(MonitorAgentTest, StopDuringTheResolutionDropsItsResult) {
  ISessionManager2* real = nullptr;
  ASSERT_EQ(factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&real)), S_OK);
  GatedSessionManager sessions(real);
  GatedOwner owner(factory, &sessions);
  MonitorAgent* gated = new MonitorAgent(nullptr, nullptr);
  gated->NonDelegatingAddRef();
  gated->SetOwner(&owner);

  std::thread starting([&] { gated->Start("127.0.0.1", addressServer.port(), "app", "t", "u"); });
  ASSERT_TRUE(sessions.WaitEntered(3000));
  std::atomic<bool> stopped{false};
  // Stop has to return while the gate is still closed, so it may not wait for the resolution to
  // finish.
  std::thread stopping([&] {
    gated->Stop();
    stopped = true;
  });
  EXPECT_TRUE(WaitForAgent([&] { return stopped.load(); }, 2000));
  // Opened after the Stop, so the address reaches an agent that no longer wants it. The state must
  // stay stopped and the list must still be freed.
  sessions.Open();
  stopping.join();
  starting.join();
  // The address that came too late is let go and leads to no connection.
  EXPECT_EQ(sessions.freed.load(), 1);
  EXPECT_EQ(gated->GetState(), MonitorAgent::kStopped);
  // A second Stop is harmless and reports success.
  EXPECT_TRUE(gated->Stop());
  // The agent goes before the real session manager, which the gated one on the stack still points
  // to.
  gated->NonDelegatingRelease();
  real->Release();
}

// The framework's own threads end in their class's destructor, while they run.
TEST_F(MonitorAgentTest, FrameworkThreadsAreStoppedByTheirOwnClass) {
  using testsupport::RunningThread;
  // An entry builds an object with its thread running and supplies the call that drops its last
  // reference. The destructor must end the thread before the members go, or the thread would work
  // on a destroyed object.
  testsupport::ExpectEachStopsItsOwnThread({
      {"monitor agent",
       [&] {
         auto* other = new MonitorAgent(nullptr, nullptr);
         other->NonDelegatingAddRef();
         other->SetOwner(factory);
         EXPECT_TRUE(other->Start("127.0.0.1", addressServer.port(), "app", "t", "u"));
         // Accepting the connection proves that the agent is at work before it is destroyed.
         EXPECT_TRUE(addressServer.Accept());
         // The release captures the pointer by value, because it is called after this function and
         // its local variable are gone.
         return RunningThread{other, [other] { other->NonDelegatingRelease(); }};
       }},
      {"timer service",
       [&] {
         auto* timerService = new TimerManager(nullptr, nullptr);
         timerService->NonDelegatingAddRef();
         EXPECT_TRUE(timerService->Start());
         return RunningThread{timerService, [timerService] { timerService->NonDelegatingRelease(); }};
       }},
      {"text log clean-up",
       [&] {
         auto* allocator = new WLogAllocator(nullptr, nullptr);
         allocator->NonDelegatingAddRef();
         // The clean-up thread is running once Init has returned, so the release that follows
         // meets it alive.
         allocator->Init(false);
         return RunningThread{allocator, [allocator] { allocator->NonDelegatingRelease(); }};
       }},
  });
}

// Runs without a framework: the agent stands alone, and the test owns it through the
// non-delegating reference count.
TEST(MonitorAgentAlone, StartNeedsAnOwnerAndEveryArgument) {
  MonitorAgent* agent = new MonitorAgent(nullptr, nullptr);
  agent->NonDelegatingAddRef();
  EXPECT_FALSE(agent->Start("127.0.0.1", 1, "a", "t", "u"));  // no owner yet
  void* out = nullptr;
  EXPECT_EQ(agent->NonDelegatingQueryInterface(IID_IMonitorAgent, nullptr), E_POINTER);
  ASSERT_EQ(agent->NonDelegatingQueryInterface(IID_IMonitorAgent, &out), S_OK);
  // Gives back the reference that QueryInterface took. The one from the start of the test remains,
  // so the agent can still be used below.
  agent->NonDelegatingRelease();
  // Stop on an agent that never started succeeds and leaves it in the stopped state.
  EXPECT_TRUE(agent->Stop());
  EXPECT_EQ(agent->GetState(), MonitorAgent::kStopped);
  agent->NonDelegatingRelease();
}

}  // namespace
