#pragma once
// A stand-in for the screen-share relay server, which is not part of this system: on the
// fake server's server-mode sessions it accepts one host per identifier (HostLogin,
// answered by HostLoginRep with a scripted result and version) and its viewers
// (ViewLogin with the identifier and the host's check code, answered by ViewLoginRep),
// forwards VncData unchanged from the host to every logged-in viewer and from a viewer to
// its host, passes byes on and sends FeedBack on a script and, when told, at an interval
// with the count of the host's viewers, as a relay does.
//
// One host serves its viewers over one RFB connection, so for an RFB share (the host's
// stream begins with "RFB ") the relay keeps the host's greeting, up to and including the
// ServerInit, and hands it to each viewer as it logs in, numbered to run on into the
// stream. The first viewer's handshake goes to the host; the handshakes of the viewers
// after it (RFB 3.8, security None: 14 bytes) stay in the relay, and their later
// messages reach the host numbered as one stream. A test can stall a viewer
// (what is meant for it waits in the relay), drop a chosen VncData message or close a
// session. It records what passed. The messages are encoded and decoded here, from the
// message table, independently of the screen-sharing code.
//
// A viewer that does not take what is meant for it (stalled here, or its session's window
// full because it stopped reading) gets a backlog in the relay; past the backlog limit the
// relay drops that viewer and closes its session, as a relay with bounded memory must. The
// host and the other viewers go on unaffected: the sender serves sessions in turn and
// leaves a full window for later.
//
// Threads: messages are handled on the fake server's pump thread; a sender thread of the
// relay's own writes what is forwarded, retrying while a session's window is full, so the
// pump goes on reading (the acknowledgements come in among the events). m_mutex guards
// all state below; tests call from any thread.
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

#include "tests/support/FakeServer.h"
#include "tests/support/VncVideoExtractor.h"

namespace testsupport {

struct VncRelayPassed {
  uint16_t fromSession;
  uint16_t type;
  std::vector<uint8_t> bytes;
  bool forwarded;  // false: refused or dropped
};

// One scripted FeedBack: the counts of viewers come from the relay (all, stalled ones).
struct VncRelayFeedBack {
  uint16_t avgDelay;
  uint16_t netFlowCmd;  // 1 or 2
};

class VncRelay {
 public:
  static constexpr uint16_t kHostLogin = 0x1300, kHostBye = 0x1301, kViewLogin = 0x1302, kViewBye = 0x1303,
                            kVncData = 0x1304, kFeedBack = 0x1305, kHostLoginRep = 0x1310, kViewLoginRep = 0x1312;
  static constexpr size_t kDefaultBacklogLimit = 64u << 20;
  // A host greeting longer than this is not kept whole.
  static constexpr size_t kMaxGreeting = 4096;
  // An RFB 3.8 viewer's handshake with security None: version, security type, ClientInit.
  static constexpr size_t kClientHandshake = 14;

  explicit VncRelay(IUnknown* framework);
  ~VncRelay();
  VncRelay(const VncRelay&) = delete;
  VncRelay& operator=(const VncRelay&) = delete;

  // Listens on 127.0.0.1 for sessions of appId (no session security); the port, 0 on failure.
  uint16_t Start(uint16_t appId, uint16_t port = 0);
  std::string AddrLink() const { return m_server.AddrLink(); }
  FakeServer& Server() { return m_server; }

  void SetHostLoginReply(uint16_t result, uint8_t version);
  // After every `everyData` VncData messages from a host, the next entry goes to it.
  void SetFeedBackScript(uint32_t everyData, std::vector<VncRelayFeedBack> script);
  // Every `intervalMs` each host logged in gets a FeedBack with the count of its viewers
  // and of those stalled or behind, as a relay tells a host who watches: flow command 1
  // (up) while none is behind, 2 (down) once half of them are; and at once, without a
  // command, whenever a viewer comes or goes. 0 (the default) sends none but the script's.
  void SetFeedBackEvery(uint32_t intervalMs);
  // What is meant for the viewer waits while it is stalled, and leaves in order after.
  void StallViewer(uint32_t viewerUserId, bool stall);
  // Drops the n-th VncData message (1-based, counted over all senders).
  void DropVncData(uint64_t n);
  // Bytes waiting for one viewer beyond which it is dropped (default kDefaultBacklogLimit).
  void SetViewerBacklogLimit(size_t bytes);
  // Closes the session of a host or viewer user id; false when none is logged in.
  bool CloseSessionOf(uint32_t userId);
  // False stops keeping VncData bytes in the records (long runs, the benchmark).
  void KeepData(bool keep);
  // True keeps the H.264 payloads of the Video rectangles that hosts' VncData carries
  // through the relay, in order (off at first).
  void KeepVideo(bool keep);
  // The payloads kept so far, which the relay then forgets.
  std::vector<VncVideoPayload> TakeVideo();

  std::vector<VncRelayPassed> Passed();
  // The records so far, which the relay then forgets (a long run keeps no history).
  std::vector<VncRelayPassed> TakePassed();
  uint64_t ForwardedDataCount();
  size_t ViewerCount();
  // User ids of the viewers dropped for their backlog, in order.
  std::vector<uint32_t> DroppedViewers();
  // The largest backlog any viewer had, in bytes.
  size_t MaxViewerBacklog();
  bool HostLoggedIn();
  bool WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs);

 private:
  struct Viewer {
    std::string identifier;
    uint32_t userId = 0;
    uint32_t remoteUserId = 0;
    bool stalled = false;
    // Takes the host's messages from the next one that starts (false only after a replay).
    bool synced = true;
    // RFB client bytes of its handshake seen so far (followers' are kept from the host).
    size_t handshakeSeen = 0;
    // Its own VncData numbering, and the number its current message has towards the host.
    bool seqSeen = false;
    uint16_t lastSeq = 0;
    uint16_t mappedSeq = 0;
  };
  struct Host {
    uint16_t session = 0;
    uint32_t userId = 0;
    uint32_t checkCode = 0;
    // An RFB share: the host's stream began with "RFB ". Its greeting (version, security
    // types and result, ServerInit) is kept for the viewers that log in later.
    bool rfb = false;
    std::vector<uint8_t> greeting;
    bool greetingDone = false;
    bool seqSeen = false;
    uint16_t lastSeq = 0;
    // The viewer whose handshake the host answers; 0 while none.
    uint16_t driver = 0;
    uint16_t nextToHost = 0;
  };
  // What waits for one session, in order.
  struct Outgoing {
    std::deque<std::vector<uint8_t>> messages;
    size_t bytes = 0;
    bool windowFull = false;  // the last try found the window full
    std::chrono::steady_clock::time_point retryAt{};
  };

  void OnMessage(const FakeServerReceived& message);
  // Host VncData of an RFB share: keeps the greeting; a viewer's: its handshake and numbering.
  void TrackHostData(Host& host, const std::vector<uint8_t>& m);
  void AdmitViewer(Host& host, uint16_t session, Viewer& viewer);
  bool ViewerDataToHost(Host& host, uint16_t session, Viewer& viewer, std::vector<uint8_t>& m);
  void OnClosed(uint16_t session);
  // Under m_mutex; sessions to close once the lock is released go to toClose.
  void Handle(const FakeServerReceived& message, std::vector<uint16_t>& toClose);
  void Queue(uint16_t session, std::vector<uint8_t> bytes);
  void DropViewer(uint16_t session, std::vector<uint16_t>& toClose);
  uint16_t NextToSend(std::chrono::steady_clock::time_point now);
  void Record(uint16_t session, uint16_t type, const std::vector<uint8_t>& bytes, bool forwarded);
  void SenderLoop();
  // Under m_mutex: with periodic FeedBack on, tells the host its viewers at once.
  void ViewersChanged(const std::string& identifier);
  // Under m_mutex: queues the periodic FeedBack of every host when it is due.
  void PeriodicFeedBack(std::chrono::steady_clock::time_point now);
  // Under m_mutex: a FeedBack for the host with the counts of its viewers.
  std::vector<uint8_t> FeedBackFor(const std::string& identifier, uint16_t avgDelay, uint16_t netFlowCmd);

  FakeServer m_server;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  uint16_t m_hostResult = 0;
  uint8_t m_hostVersion = 1;
  uint32_t m_feedBackEvery = 0;
  std::vector<VncRelayFeedBack> m_feedBacks;
  size_t m_nextFeedBack = 0;
  uint32_t m_feedBackEveryMs = 0;
  std::chrono::steady_clock::time_point m_lastFeedBack{};
  uint64_t m_hostData = 0;
  uint64_t m_dataSeen = 0;
  uint64_t m_dropData = 0;
  uint64_t m_forwardedData = 0;
  bool m_keepData = true;
  bool m_keepVideo = false;
  std::map<uint16_t, VncVideoExtractor> m_extractors;  // per host session
  std::vector<VncVideoPayload> m_video;
  std::map<std::string, Host> m_hosts;  // by identifier
  std::map<uint16_t, Viewer> m_viewers;  // by session
  std::map<uint16_t, Outgoing> m_outgoing;  // per session
  uint16_t m_lastServed = 0;
  size_t m_backlogLimit = kDefaultBacklogLimit;
  size_t m_maxBacklog = 0;
  std::vector<uint32_t> m_droppedViewers;
  std::vector<VncRelayPassed> m_passed;
  std::thread m_sender;
};

}  // namespace testsupport
