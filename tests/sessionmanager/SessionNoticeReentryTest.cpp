// Owners that call the session manager back from their notices: they drain the
// session's queue, send, create another session and close, in each delivery mode (a
// callback on the manager's thread, a message to the owner's thread, a System V
// message). Notices come from every thread that pushes events: the connect thread, the
// TCP and UDP working threads, the KCP flush thread, the manager thread's timers and a
// reconnect thread that the manager's housekeeping joins.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/msg.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/WThread.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/clock.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"

namespace {

using sessiontest::BytesOf;
using sessiontest::Framework;
using sessiontest::MoveClockUntil;
using sessiontest::PrivateManager;
using sessiontest::RawTcpClient;
using sessiontest::RawTcpPeer;
using sessiontest::ReplyPacket;
using sessiontest::RequestPacket;
using testsupport::FakeServer;
using testsupport::FakeServerAction;

constexpr uint16_t kReentryApp = 61;

enum class Mode { kCallback, kThreadMessage, kMessageQueue };

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kCallback:
      return "callback";
    case Mode::kThreadMessage:
      return "thread message";
    case Mode::kMessageQueue:
      return "System V message";
  }
  return "";
}

// A session owner that calls the manager back from every notice, on whichever thread
// the notice reaches it: it takes all queued events of the session and
//   - on SESSION_EVENT_CREATED sends "hello";
//   - on its first data of a session sends "close me" and, once, creates another
//     session on `sideLink`;
//   - on SESSION_EVENT_RECONNECTING asks for the session's information;
//   - on SESSION_EVENT_CLOSED closes the session;
// and records every event and the answer of every call it made.
//
// Threads: notices arrive on manager threads (callback), on the owner's own thread
// (thread message) or on its queue reader (System V message). m_mutex guards the
// records; the hooks run unlocked.
class ReentrantOwner {
 public:
  ReentrantOwner(ISessionManager2* manager, Mode mode, std::string sideLink = "", int32_t sideType = 0,
                 uint16_t sideApp = 0)
      : m_manager(manager), m_mode(mode), m_sideLink(std::move(sideLink)), m_sideType(sideType), m_sideApp(sideApp) {
    if (m_mode == Mode::kThreadMessage) {
      m_thread = std::make_unique<NoticeThread>(this);
      m_thread->StartThread();
    } else if (m_mode == Mode::kMessageQueue) {
      m_queueId = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
      m_reader = std::thread([this] { ReadQueue(); });
    }
  }
  ~ReentrantOwner() {
    if (m_thread) m_thread->StopThread();
    if (m_mode == Mode::kMessageQueue) {
      // Removing the queue wakes the reader.
      if (m_queueId >= 0) msgctl(m_queueId, IPC_RMID, nullptr);
      if (m_reader.joinable()) m_reader.join();
    }
  }

  WBASE_NOTIFY Notify() {
    WBASE_NOTIFY notify;
    switch (m_mode) {
      case Mode::kCallback:
        notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
        notify.pCallback = &ReentrantOwner::OnCallback;
        notify.nUserData = reinterpret_cast<uint64_t>(this);
        break;
      case Mode::kThreadMessage:
        m_thread->GetThreadNotify(&notify, kNoticeMessage);
        break;
      case Mode::kMessageQueue:
        notify.nNotifyMode = WBASE_NOTIFYMODE_MSGQUEUE;
        notify.msgQueue.nQueueId = uint32_t(m_queueId);
        notify.msgQueue.nQueueMsgType = 1;
        break;
    }
    return notify;
  }

  // Runs inside the notice, before the owner's own reaction to the event.
  void OnEventHook(std::function<void(uint16_t, uint32_t)> hook) { m_hook = std::move(hook); }

  bool WaitFor(uint16_t id, uint32_t code, uint32_t timeoutMs = 5000) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return HasLocked(id, code); });
  }
  bool Has(uint16_t id, uint32_t code) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return HasLocked(id, code);
  }
  std::vector<uint32_t> Codes(uint16_t id) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_codes[id];
  }
  // Every call the owner made that did not answer S_OK, as "call/id/code".
  std::vector<std::string> FailedCalls() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_failed;
  }
  std::set<uint16_t> Closed() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_closed;
  }
  uint16_t SideSession() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_side;
  }

 private:
  static constexpr uint32_t kNoticeMessage = 300;

  class NoticeThread : public WBASELIB::WThread {
   public:
    explicit NoticeThread(ReentrantOwner* owner) : m_owner(owner) {}
    ~NoticeThread() override { StopThread(); }
    int ThreadProcEx() override {
      WBASE_MSG msg;
      while (GetMessage(0xFFFFFFFFu, &msg) == 1)
        if (msg.type == kNoticeMessage) m_owner->OnNotice(uint16_t(msg.value));
      return 0;
    }

   private:
    ReentrantOwner* m_owner;
  };

  static int OnCallback(uint32_t, uint64_t, uint64_t id, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    reinterpret_cast<ReentrantOwner*>(user)->OnNotice(uint16_t(id));
    return 1;
  }

  void ReadQueue() {
    struct {
      long mtype;
      char text[20];
    } msg;
    while (msgrcv(m_queueId, &msg, sizeof msg.text, 0, 0) >= 0) {
      uint64_t id = 0;
      std::memcpy(&id, msg.text + 8, 8);
      OnNotice(uint16_t(id));
    }
  }

  bool HasLocked(uint16_t id, uint32_t code) {
    for (uint32_t c : m_codes[id])
      if (c == code) return true;
    return false;
  }

  void Check(const char* call, uint16_t id, uint32_t code, HRESULT hr) {
    if (hr == S_OK) return;
    std::lock_guard<std::mutex> hold(m_mutex);
    m_failed.push_back(std::string(call) + "/" + std::to_string(id) + "/" + std::to_string(code));
  }

  void OnNotice(uint16_t id) {
    while (SESSION_EVENT2* event = m_manager->GetSessionEvent(id)) {
      const uint32_t code = event->type;
      m_manager->FreeSessionEvent(id, event);
      if (m_hook) m_hook(id, code);
      bool firstData = false;
      bool createSide = false;
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (code == SESSION_EVENT_DATA) firstData = m_dataSeen.insert(id).second;
        createSide = firstData && !m_sideLink.empty() && !m_sideCreated;
        if (createSide) m_sideCreated = true;
      }
      if (code == SESSION_EVENT_CREATED) {
        const std::vector<uint8_t> hello = BytesOf("hello");
        Check("SendData", id, code, m_manager->SendData(id, hello.data(), uint32_t(hello.size())));
      } else if (firstData) {
        const std::vector<uint8_t> closeMe = BytesOf("close me");
        Check("SendData", id, code, m_manager->SendData(id, closeMe.data(), uint32_t(closeMe.size())));
        if (createSide) {
          const WBASE_NOTIFY notify = Notify();
          const uint16_t side = m_manager->CreateSession(m_sideLink.c_str(), m_sideType, m_sideApp, &notify);
          Check("CreateSession", id, code, side != 0 ? S_OK : E_FAIL);
          std::lock_guard<std::mutex> hold(m_mutex);
          m_side = side;
        }
      } else if (code == SESSION_EVENT_RECONNECTING) {
        SESSION_INFO info{};
        Check("GetSessionInfo", id, code, m_manager->GetSessionInfo(id, &info));
      } else if (code == SESSION_EVENT_CLOSED) {
        Check("CloseSession", id, code, m_manager->CloseSession(id));
        std::lock_guard<std::mutex> hold(m_mutex);
        m_closed.insert(id);
      }
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_codes[id].push_back(code);
      }
      m_changed.notify_all();
    }
  }

  ISessionManager2* m_manager;
  const Mode m_mode;
  const std::string m_sideLink;
  const int32_t m_sideType;
  const uint16_t m_sideApp;
  std::function<void(uint16_t, uint32_t)> m_hook;
  std::unique_ptr<NoticeThread> m_thread;
  int m_queueId = -1;
  std::thread m_reader;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint16_t, std::vector<uint32_t>> m_codes;
  std::set<uint16_t> m_dataSeen;
  std::set<uint16_t> m_closed;
  std::vector<std::string> m_failed;
  bool m_sideCreated = false;
  uint16_t m_side = 0;
};

std::string Failed(ReentrantOwner& owner) {
  std::string all;
  for (const std::string& f : owner.FailedCalls()) all += f + " ";
  return all;
}

// The server greets every session, echoes "hello" and closes a session that asks. The
// client's owner sends, creates a second session and closes from its notices: data and
// closes arrive on the TCP or UDP working thread (KCP data also on the flush thread).
TEST(SessionNoticeReentryTest, OwnersCallTheManagerFromEveryNoticeInEveryDeliveryMode) {
  struct Transport {
    const char* name;
    int32_t type;
  };
  const Transport transports[] = {{"TCP", SESSION_TYPE_STREAM}, {"UDP", SESSION_TYPE_DATAGRAM},
                                  {"KCP", SESSION_TYPE_STREAM}};
  for (const Mode mode : {Mode::kCallback, Mode::kThreadMessage, Mode::kMessageQueue}) {
    for (const Transport& t : transports) {
      SCOPED_TRACE(std::string(ModeName(mode)) + " over " + t.name);
      FakeServer server(Framework());
      ASSERT_TRUE(server.AddApplication(kReentryApp, SESSION_SECURITY_XOR));
      ASSERT_NE(std::string(t.name) == "TCP" ? server.ListenTcp() : server.ListenUdp(), 0);
      server.OnAccepted({FakeServerAction::Send("welcome")});
      server.AddRule({BytesOf("close me"), {FakeServerAction::Close()}, 0, false});
      server.AddRule({{}, {FakeServerAction::Echo()}, 0, false});
      const std::string link = std::string(t.name) == "TCP" ? server.AddrLink() : server.UdpAddrLink(t.name);

      PrivateManager client(0);
      ASSERT_TRUE(client.started());
      ReentrantOwner owner(client.get(), mode, link, t.type, kReentryApp);
      const WBASE_NOTIFY notify = owner.Notify();
      const uint16_t id = client->CreateSession(link.c_str(), t.type, kReentryApp, &notify);
      ASSERT_NE(id, 0);
      ASSERT_TRUE(owner.WaitFor(id, SESSION_EVENT_CLOSED, 10000)) << "events of " << id << ": "
                                                                  << owner.Codes(id).size();
      const uint16_t side = owner.SideSession();
      ASSERT_NE(side, 0);
      ASSERT_TRUE(owner.WaitFor(side, SESSION_EVENT_CLOSED, 10000));
      EXPECT_EQ(Failed(owner), "");
      EXPECT_EQ(owner.Closed(), (std::set<uint16_t>{id, side}));
      for (uint16_t s : {id, side}) {
        const std::vector<uint32_t> codes = owner.Codes(s);
        ASSERT_FALSE(codes.empty());
        // A call from a notice never brings a nested notice: the owner sees the events
        // in their order.
        EXPECT_EQ(codes.front(), uint32_t(SESSION_EVENT_CREATED)) << s;
        EXPECT_EQ(codes.back(), uint32_t(SESSION_EVENT_CLOSED)) << s;
        SESSION_INFO info{};
        EXPECT_EQ(client->GetSessionInfo(s, &info), E_FAIL) << "closed by its owner";
      }
      EXPECT_EQ(client->GetSessionCount(), 0u);
      client->Stop();  // before the owner goes
    }
  }
}

// One owner of two sessions, a TCP one and a UDP one, whose first data reach it at the
// same time on the TCP and the UDP working thread: from each notice it closes the other
// session. Neither close may wait for the other notice to end, which waits for it.
TEST(SessionNoticeReentryTest, NoticesOnTwoThreadsThatCloseEachOthersSessionBothReturn) {
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kReentryApp, SESSION_SECURITY_XOR));
  ASSERT_NE(server.ListenTcp(), 0);
  ASSERT_NE(server.ListenUdp(), 0);
  server.OnAccepted({FakeServerAction::Send("welcome")});
  PrivateManager client(0);
  ASSERT_TRUE(client.started());
  ReentrantOwner owner(client.get(), Mode::kCallback);
  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint16_t, uint16_t> other;
  int inNotice = 0;
  bool met = false;
  std::atomic<int> closesReturned{0};
  owner.OnEventHook([&](uint16_t id, uint32_t code) {
    if (code != SESSION_EVENT_DATA) return;
    uint16_t peer = 0;
    {
      std::unique_lock<std::mutex> hold(mutex);
      ++inNotice;
      changed.notify_all();
      // Both notices run at once, or the case is not shown.
      if (changed.wait_for(hold, std::chrono::seconds(5), [&] { return inNotice >= 2 && other.size() == 2; }))
        met = true;
      peer = other[id];
    }
    client->CloseSession(peer);
    ++closesReturned;
  });
  const WBASE_NOTIFY notify = owner.Notify();
  const uint16_t tcp = client->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_STREAM, kReentryApp, &notify);
  const uint16_t udp = client->CreateSession(server.UdpAddrLink("UDP").c_str(), SESSION_TYPE_DATAGRAM, kReentryApp, &notify);
  ASSERT_NE(tcp, 0);
  ASSERT_NE(udp, 0);
  {
    std::lock_guard<std::mutex> hold(mutex);
    other[tcp] = udp;
    other[udp] = tcp;
  }
  changed.notify_all();
  for (int i = 0; i < 1000 && closesReturned.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (closesReturned.load() < 2) {
    // The two working threads wait for each other for good: nothing could stop them.
    std::fprintf(stderr, "Two notices that close each other's session never returned.\n");
    std::abort();
  }
  {
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_TRUE(met);
  }
  EXPECT_EQ(client->GetSessionCount(), 0u);
  client->Stop();  // before the owner goes
}

// An accepted session whose peer falls silent: the manager thread's timers report it
// reconnecting (heartbeat time-out) and then closed (reconnect wait), and the owner
// calls the manager from both notices.
TEST(SessionNoticeReentryTest, OwnersCallTheManagerFromTheManagerThreadsTimers) {
  for (const Mode mode : {Mode::kCallback, Mode::kThreadMessage, Mode::kMessageQueue}) {
    SCOPED_TRACE(ModeName(mode));
    PrivateManager server(1);
    ASSERT_TRUE(server.started());
    ReentrantOwner owner(server.get(), mode);
    const WBASE_NOTIFY notify = owner.Notify();
    ASSERT_EQ(server->RegisterApplication(kReentryApp, &notify, SESSION_SECURITY_NONE), S_OK);
    const uint16_t port = sessiontest::FreePort();
    ASSERT_GT(server->AddTcpListen2(inet_addr("127.0.0.1"), port, 0), 0);

    RawTcpClient peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(peer.Write(RequestPacket(kReentryApp, 500, SESSION_TYPE_DATAGRAM)));
    std::vector<uint8_t> bytes;
    SessionReplyView reply{};
    ASSERT_TRUE(peer.ReadPacket(&bytes));
    ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
    ASSERT_EQ(reply.bResult, 0);
    const uint16_t id = reply.wSrcSessionID;
    ASSERT_TRUE(peer.Write(sessiontest::DataPacket(id, BytesOf("only this"))));
    ASSERT_TRUE(owner.WaitFor(id, SESSION_EVENT_DATA));

    // Heartbeat time-out after 15 s of silence, then a 20 s reconnect wait.
    ASSERT_GE(MoveClockUntil([&] { return owner.Has(id, SESSION_EVENT_CLOSED); }, 45000), 0);
    EXPECT_EQ(Failed(owner), "");
    const std::vector<uint32_t> expected = {SESSION_EVENT_ACCEPTED, SESSION_EVENT_DATA, SESSION_EVENT_RECONNECTING,
                                            SESSION_EVENT_CLOSED};
    EXPECT_EQ(owner.Codes(id), expected);
    EXPECT_EQ(owner.Closed(), std::set<uint16_t>{id});
    SESSION_INFO info{};
    EXPECT_EQ(server->GetSessionInfo(id, &info), E_FAIL);

    // The map's lock came through whole: the next peer is served.
    RawTcpClient next;
    ASSERT_TRUE(next.Connect(port));
    ASSERT_TRUE(next.Write(RequestPacket(kReentryApp, 501, SESSION_TYPE_DATAGRAM)));
    ASSERT_TRUE(next.ReadPacket(&bytes));
    ASSERT_TRUE(ParseSessionReply(bytes.data(), uint32_t(bytes.size()), &reply));
    EXPECT_EQ(reply.bResult, 0);
    EXPECT_EQ(server->GetSessionCount(), 1u);
    server->Stop();  // before the owner goes
  }
}

// A reconnect thread tells its owner that the session is back; while that notice runs,
// the manager's housekeeping retires the thread and joins it. The owner's call into the
// manager must not wait for the map lock the joining thread holds.
TEST(SessionNoticeReentryTest, AReconnectThreadThatCallsTheManagerFromItsNoticeIsJoinedOutsideTheMapLock) {
  PrivateManager client(0);
  ASSERT_TRUE(client.started());
  ReentrantOwner owner(client.get(), Mode::kCallback);
  std::mutex mutex;
  std::condition_variable changed;
  bool inNotice = false;
  bool go = false;
  std::atomic<HRESULT> infoAnswer{E_PENDING};
  owner.OnEventHook([&](uint16_t id, uint32_t code) {
    if (code != SESSION_EVENT_RECONNECTED) return;
    std::unique_lock<std::mutex> hold(mutex);
    inNotice = true;
    changed.notify_all();
    changed.wait_for(hold, std::chrono::seconds(10), [&] { return go; });
    hold.unlock();
    SESSION_INFO info{};
    infoAnswer = client->GetSessionInfo(id, &info);
  });
  RawTcpPeer peer;
  const WBASE_NOTIFY notify = owner.Notify();
  const uint16_t id = client->CreateSession(peer.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, 9, &notify);
  ASSERT_NE(id, 0);
  uint16_t src = 0;
  ASSERT_TRUE(peer.AcceptRequest(&src));
  ASSERT_TRUE(peer.Write(ReplyPacket(src, 777, 0, SESSION_SECURITY_NONE)));
  ASSERT_TRUE(owner.WaitFor(id, SESSION_EVENT_CREATED));

  SessionReconnectView reconnect{};
  ASSERT_TRUE(peer.AcceptReconnect(&reconnect));
  std::vector<uint8_t> answer(kSessionReplyLen);
  EncodeSessionReply(answer.data(), id, 777, 0, SESSION_SECURITY_NONE, 0xFFFF);
  ASSERT_TRUE(peer.Write(answer));
  {
    std::unique_lock<std::mutex> hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(5), [&] { return inNotice; }));
  }
  // The next housekeeping tick retires the reconnect thread and joins it. The pause
  // only lets the manager thread reach the join first; it cannot fail a sound manager.
  MoveClockUntil([] { return false; }, CWSession::kHousekeepingMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    std::lock_guard<std::mutex> hold(mutex);
    go = true;
  }
  changed.notify_all();
  ASSERT_TRUE(owner.WaitFor(id, SESSION_EVENT_RECONNECTED));
  for (int i = 0; i < 500 && infoAnswer.load() == E_PENDING; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(infoAnswer.load(), S_OK);
  // The manager thread went on: it still serves the session's timers and closes.
  EXPECT_EQ(client->CloseSession(id), S_OK);
  EXPECT_EQ(client->GetSessionCount(), 0u);
  client->Stop();  // before the owner goes
}

}  // namespace
