#pragma once
// A scriptable stand-in for the meeting, front and entrance servers, built on the
// project's own session manager in server mode: it listens on loopback, accepts
// sessions for the application ids it is given, answers each received message from a
// script (canned replies, delays, closing the session, echo) and records what it
// received, unless told not to (a server that runs for long). See README.md in this
// folder.
//
// Threads: the script runs on the event pump's thread, one event at a time, in the
// order the sessions' events arrive; a delay holds that thread. m_mutex guards the
// script, the records and the session list; tests read them from any thread. What a
// session's send window does not take at once waits in that session's queue, which a
// sender thread of its own empties (m_sendMutex), so a peer that stops reading never
// holds the script.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/SessionEventPump.h"

class CWSessionManager;

namespace testsupport {

struct FakeServerAction {
  enum Kind { kSend, kDelay, kClose, kEcho };
  Kind kind = kSend;
  std::vector<uint8_t> bytes;  // kSend
  uint32_t ms = 0;             // kDelay

  static FakeServerAction Send(std::vector<uint8_t> bytes) { return {kSend, std::move(bytes), 0}; }
  static FakeServerAction Send(const std::string& text) { return Send(std::vector<uint8_t>(text.begin(), text.end())); }
  static FakeServerAction Delay(uint32_t ms) { return {kDelay, {}, ms}; }
  static FakeServerAction Close() { return {kClose, {}, 0}; }
  static FakeServerAction Echo() { return {kEcho, {}, 0}; }
};

// Answers a received message that starts with `prefix` (an empty prefix matches every
// message) on a session of application `appId` (0: any). The first matching rule wins;
// a rule with `once` set is dropped after its first use.
struct FakeServerRule {
  std::vector<uint8_t> prefix;
  std::vector<FakeServerAction> actions;
  uint16_t appId = 0;
  bool once = false;
};

struct FakeServerReceived {
  uint16_t sessionId;
  uint16_t appId;
  std::vector<uint8_t> data;
};

struct FakeServerEvent {
  uint16_t sessionId;
  uint16_t appId;
  uint32_t code;    // SESSION_EVENT_*
  uint32_t length;  // of a data event
};

class FakeServer {
 public:
  // Starts a session manager of its own in server mode on the framework (any interface
  // of the framework object; the socket layer and buffer pool come from it).
  explicit FakeServer(IUnknown* framework);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  bool IsStarted() const { return m_pump != nullptr; }
  // Ends the calls of the responder, waiting for one in progress (the destructor does it
  // too); an owner whose responder uses its own members calls it before they go.
  void StopEvents();
  // Accepts sessions for appId, which must use securityType.
  bool AddApplication(uint16_t appId, uint8_t securityType);
  // Listens on 127.0.0.1 (port 0: a free one is picked); answers the port, 0 on failure.
  uint16_t ListenTcp(uint16_t port = 0);
  // "TCP:127.0.0.1:<port>;" for the listener.
  std::string AddrLink() const;
  // Listens for datagram sessions on 127.0.0.1 (port 0: a free one); the port, 0 on
  // failure.
  uint16_t ListenUdp(uint16_t port = 0);
  // "<protocol>:127.0.0.1:<port>;" for the UDP listener ("UDP" or "KCP").
  std::string UdpAddrLink(const std::string& protocol) const;

  // Run for every accepted session (a greeting).
  void OnAccepted(std::vector<FakeServerAction> actions);
  void AddRule(FakeServerRule rule);
  // Answers a received message that no rule matched (on the pump's thread, without the
  // server's lock held). The message lives for the call only.
  void SetResponder(std::function<std::vector<FakeServerAction>(const FakeServerReceived&)> responder);
  // Called for every event, on the pump's thread (for printing).
  void SetEventObserver(std::function<void(const FakeServerEvent&)> observer);
  // Every event and received message is recorded for the calls below (the default, for
  // tests). A server that runs for long turns this off: it then keeps nothing per
  // message, and the records stay as they were.
  void KeepRecords(bool keep);
  // Events and messages recorded so far.
  size_t RecordCount();

  std::vector<FakeServerReceived> Received();
  // How many messages Received() holds, without copying them.
  size_t ReceivedCount();
  std::vector<FakeServerEvent> Events();
  // The event codes, and the messages, of one session, in order.
  std::vector<uint32_t> CodesOf(uint16_t sessionId);
  std::vector<std::vector<uint8_t>> ReceivedBy(uint16_t sessionId);
  bool HasCode(uint16_t sessionId, uint32_t code);
  std::vector<uint16_t> OpenSessions();
  // Waits until pred() holds (checked whenever something was recorded) or time runs out.
  bool WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs);

  // Sends at once, or, while the session's send window is full, queues the message
  // behind the session's earlier ones (S_OK). A queue that the session takes nothing of
  // for 5 s is dropped and the session is dead: later sends to it fail at once.
  HRESULT Send(uint16_t sessionId, const std::vector<uint8_t>& bytes);
  // Messages waiting in the session's queue, and whether the session was given up.
  size_t Queued(uint16_t sessionId);
  bool IsDead(uint16_t sessionId);
  // Closes the session once its queue is empty or given up.
  void Close(uint16_t sessionId);
  ISessionManager2* Manager();

 private:
  void OnEvent(uint32_t appId, SESSION_EVENT2* event);
  HRESULT SendOrQueue(uint16_t sessionId, const uint8_t* data, uint32_t length);
  void RunSender();
  void StopSender();
  void ForgetOutbox(uint16_t sessionId);
  void Run(uint16_t sessionId, const std::vector<FakeServerAction>& actions, const SESSION_EVENT2* event);

  CWSessionManager* m_manager;  // held by its reference count
  std::unique_ptr<SessionEventPump> m_pump;
  uint16_t m_port = 0;
  uint16_t m_udpPort = 0;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_changes = 0;  // counts what m_changed announces
  std::vector<FakeServerAction> m_greeting;
  std::vector<FakeServerRule> m_rules;
  std::function<void(const FakeServerEvent&)> m_observer;
  std::function<std::vector<FakeServerAction>(const FakeServerReceived&)> m_responder;
  bool m_keepRecords = true;
  std::vector<FakeServerReceived> m_received;
  std::vector<FakeServerEvent> m_events;
  std::map<uint16_t, uint16_t> m_open;  // session id -> application id
  FakeServerReceived m_offered{};        // the pump's thread only: the responder's message

  struct Outbox {
    std::deque<std::vector<uint8_t>> queued;
    std::chrono::steady_clock::time_point progress;  // last message taken, or the first queued
    bool dead = false;
  };
  std::mutex m_sendMutex;
  std::condition_variable m_sendChanged;
  std::map<uint16_t, Outbox> m_outboxes;
  bool m_stopSending = false;
  std::thread m_sender;
};

}  // namespace testsupport
