#pragma once
// CWSession: one session between this program and a peer application, named locally by
// the id the manager gave it and remotely by the peer's id. It is created by connecting
// (a CSessionConnector finds the server and does the handshake) or by accepting (the
// manager verified a peer's request). It frames, numbers and ciphers the owner's
// messages, cuts received TCP bytes into packets, queues SESSION_EVENT2 records towards
// its owner and closes with a bye. Sessions are pooled by the manager and recycled with
// Reset.
//
// A lost connection does not end a session: the connecting side reconnects to its server
// on a CSessionReconnector thread, the accepting side waits for the peer's reconnect
// packet, and a reliable session then writes again what the peer did not receive.
//
// Threads: the TCP working thread (received bytes, send completions, socket closes),
// a UDP working thread (datagrams, UDP socket closes), the connector and reconnector
// threads (their notify calls), the KCP flush thread (KcpUpdate), the manager thread
// (timers, recycling) and owner threads (send, close, user data, options) all enter a
// session. m_lock (recursive) guards every member below it, including the stream reader
// and the event queue pointer; events are pushed under it, so a queue is never used
// after the manager took it back. m_kcpLock guards the KCP channel and is taken only
// inside m_lock (the channel's output writes with the session's fields). The user data
// is written under m_lock and m_userLock both, so it may be read under either.
// Notices to the owner are collected under m_lock and delivered by FlushNotices with no
// lock held, one thread at a time (m_deliverMutex guards who delivers; a thread that
// finds a delivery under way leaves its notices to it). The owner's close waits for a
// delivery under way, unless the closing thread is itself inside a notice: that wait
// could be for itself, or for a thread whose notice waits for it. Calls the manager
// routes to a session under its map lock leave the delivery to the manager, after it
// released that lock, so an owner may call the manager back from any notice. Lock
// order (checked in debug builds, LockOrder.h): the manager's session-map lock, m_lock,
// m_kcpLock or m_userLock, a queue's own lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "base/WBaseNotify.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/framework/itimermanager.h"
#include "gantrel/sessionmanager/KcpControlBlock.h"
#include "gantrel/sessionmanager/LockOrder.h"
#include "gantrel/sessionmanager/SessionConnector.h"
#include "gantrel/sessionmanager/SessionReconnector.h"
#include "gantrel/sessionmanager/TcpPacketReader.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class CGlobalConfig;
class CSessionEventQueue;
class ISessionSecurity;

enum : uint32_t {
  SESSION_STATE_CONNECTING = 0,
  SESSION_STATE_CREATED = 1,
  SESSION_STATE_WAITRECONNECT = 2,
  SESSION_STATE_RECONNECTING = 3,
  SESSION_STATE_CLOSED = 4,
};

class CWSession : public IConnectorNotify, public IReconnectorNotify, public ITcpPacketCallback {
 public:
  static constexpr uint32_t kDefaultTimeoutMs = 60000;
  static constexpr uint32_t kMinTimeoutMs = 15000;
  static constexpr uint8_t kMaxVersion = 3;
  static constexpr uint32_t kHousekeepingMs = 5000;
  static constexpr uint32_t kHeartbeatMs = 5000;
  static constexpr uint32_t kFastHeartbeatMs = 500;
  static constexpr uint32_t kHeartbeatReplyMs = 1000;
  // The KCP flush thread's beat; a send this long after the last update asks for one.
  static constexpr uint32_t kKcpIntervalMs = 10;

  // a - b on 32-bit ticks; a distance of a million ms or more counts as a wrapped tick
  // and gives +1 (a before b) or -1.
  static int32_t KcpTimeDiff(uint32_t a, uint32_t b);

  CWSession() = default;
  virtual ~CWSession();
  CWSession(const CWSession&) = delete;
  CWSession& operator=(const CWSession&) = delete;

  // The manager's calls. The local id is set before Init and stays until recycling.
  void SetSessionId(uint16_t id) { m_wLocalID = id; }
  uint16_t GetSessionId() const { return m_wLocalID; }
  bool Init(CGlobalConfig* config, CSessionEventQueue* queue, const WBASE_NOTIFY* udpNotify,
            const WBASE_NOTIFY* tcpNotify, const WBASE_NOTIFY* timerNotify);
  bool Connect(const char* addrLink, uint32_t sessionType, uint16_t dstAppId, const WBASE_NOTIFY* notify,
               uint32_t udpSock, uint8_t shareTcp);
  bool Accept(uint16_t peerSessionId, uint8_t version, uint8_t sessionType, uint8_t securityType,
              const WBASE_NOTIFY* notify, bool tcp, uint32_t sock, uint32_t localIp, uint16_t localPort,
              uint32_t remoteIp, uint16_t remotePort, uint16_t appId);
  HRESULT SendData(const uint8_t* data, uint32_t length);
  HRESULT GetSessionInfo(SESSION_INFO* info);
  HRESULT SetSessionNotify(const WBASE_NOTIFY* notify);
  HRESULT SetSessionUserData(uint64_t value, void* pointer);
  HRESULT GetSessionUserData(uint64_t* value, void** pointer);
  // The user data for an event the owner pops: only m_userLock, so popping does not
  // wait for a working thread inside m_lock.
  void ReadUserData(uint64_t* value, void** pointer);
  HRESULT SetSessionTimeout(uint32_t timeoutMs);
  HRESULT SetSessionOption(uint32_t option, const void* value, uint32_t length);
  HRESULT GetSessionOption(uint32_t option, uint32_t* value, int32_t* length);
  // The owner's close: true when closed now (bye sent, socket closed); false while a
  // reliable TCP session still has packets the peer has not acknowledged. It then goes
  // on sending, tells its owner nothing more, and ends on its own timer (OnTimer answers
  // false) once they are acknowledged or half the session time-out passed.
  bool Close();
  // Closed by its owner while data was outstanding (and not recycled since).
  bool IsPreClosing();
  // Returns once no notice of this session is being delivered; after Close no further
  // one starts, so the owner may then drop what its notify record points to. Called
  // from inside a notice (of any session) it returns at once. Call without the
  // manager's session-map lock.
  void WaitForNotices();
  // Tells the owner of the events queued since the last delivery. Call with no lock
  // held; the manager calls it after the calls it routes.
  void FlushNotices();
  bool HasNoticesPending() const { return m_bNoticesPending.load(); }
  // Joins the connect and reconnect threads that ended their part (the housekeeping
  // tick retires them); call with no lock held.
  void JoinRetiredHelpers();
  void Reset();
  // A timer of this session fired (manager thread, under the session-map lock); false
  // when the session has ended. The manager then flushes the notices and joins what
  // the tick retired.
  bool OnTimer(uint32_t timerId);
  uint32_t GetReconnectWait();
  // Pushes SESSION_EVENT_ACCEPTED once the manager registered an accepted session.
  void NotifyAccepted();
  // The KCP flush thread's record, for flush requests (SESSION_EVENT_KCPFLUSH).
  void SetKcpNotify(const WBASE_NOTIFY* notify);
  // The KCP flush thread: updates the channel when its time has come. A session
  // without one is skipped without taking its lock.
  void KcpUpdate();
  // Tick of the last KCP update (for tests).
  uint32_t GetLastKcpUpdate();
  // Traffic of the current measuring window (for tests).
  struct Traffic {
    uint32_t recvPackets;
    uint32_t recvBytes;
    uint32_t sentPackets;
    uint32_t sentBytes;
  };
  Traffic GetTraffic();

  // Socket events routed by the manager. False when the bytes were a reconnect on a
  // connection other than the session's and the session refused it: that connection
  // then has no owner.
  bool OnTcpRecvComplete(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);
  void OnTcpSockClosed(uint32_t sock);
  void OnTcpSendComplete();
  // A datagram addressed to this session; *freeFlag is cleared when an event record
  // took the socket event over.
  void OnUdpRecvComplete(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);
  void OnUdpSockClosed(uint32_t sock);
  // The owner drained its queue down to `left` events: resume a paused socket.
  void OnQueueDrained(uint32_t left);

  // IConnectorNotify, on the connect thread.
  bool OnConnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t version,
                        uint8_t securityType, uint16_t peerSessionId, uint32_t sock, uint32_t localIp,
                        uint16_t localPort, const uint8_t* pending, uint32_t pendingLen) override;
  void OnConnectFail() override;

  // IReconnectorNotify, on the reconnect thread.
  bool OnReconnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t securityType,
                          uint16_t peerLastRecvSeq, uint32_t sock, uint32_t localIp, uint16_t localPort,
                          const uint8_t* pending, uint32_t pendingLen) override;
  void OnReconnectFail() override;

 private:
  // ITcpPacketCallback, from the stream reader under m_lock.
  bool OnTcpPacket(uint16_t wDstSessionID, const WNET_EVENT& event, IWBuffer* packet,
                   uint16_t wOwnSessionID) override;

  // Everything below runs with m_lock held.
  void SetState(uint32_t state);
  void ApplySessionTimeout(uint32_t timeoutMs);
  void StartTimer(const std::shared_ptr<IJwTimer>& timer, uint32_t mode, uint32_t intervalMs);
  void StartHeartbeat();
  void StopHeartbeat();
  void SendHeartbeat();
  void OnHeartbeatReplyTimer();
  // The peer showed it is alive.
  void UpdateRecvTime();
  void OnHeartbeat();
  void OnHeartbeatAck();
  bool CheckSessionTimeout();
  // Reliable delivery on TCP.
  bool WindowBlocked() const;
  HRESULT SendKcp(const uint8_t* data, uint32_t length);
  bool IsAckedTcp() const { return m_bTcp && m_bSessionType == SESSION_TYPE_RELIABLE; }
  HRESULT SendDataPacket(const uint8_t* data, uint32_t length);
  void ResendFailedData();
  void OnAck(uint16_t ack);
  void SendAck();
  void CheckSendReady();
  void ClearAckBuffer();
  void OnCreated();
  // Takes over a connected socket: the bytes read with its reply, then its events.
  void AdoptSocket(uint32_t sock, uint32_t localIp, uint16_t localPort, const uint8_t* pending, uint32_t pendingLen);
  void OnTcpData(const WNET_EVENT& event, IWBuffer* packet);
  // Sorts a datagram of OnUdpRecvComplete to its handler.
  void RouteDatagram(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);
  // True when the datagram was counted already or must not be (KCP, undecipherable).
  bool OnUdpData(const WNET_EVENT& event, uint8_t* freeFlag);
  void OnKcpInput(const WNET_EVENT& event, const uint8_t* payload, uint32_t length);
  // Moves whole KCP messages into the event queue while it has room (m_kcpLock held).
  void TakeKcpMessages(uint32_t sock);
  // KCP channel: created in OnCreated for address kind 8, released by Reset.
  void CreateKcp();
  void ReleaseKcp();
  static int KcpOutput(const char* data, int len, KcpControlBlock* kcp, void* user);
  int OnKcpOutput(const uint8_t* data, uint32_t length);
  void KcpUpdateLocked(uint32_t now);
  void KcpCheck(uint32_t now);
  // Traffic measurement: received datagrams and the receive-buffer check.
  void CountReceived(uint32_t bytes);
  void CheckRecvRate(uint32_t now);
  void OnSessionClosed();
  // The connection is lost: the connecting side starts reconnecting, the accepting side
  // waits for the peer to come back.
  void Disconnect();
  // A peer's reconnect packet (on a socket not yet the session's, or a datagram); true
  // when accepted.
  bool OnReconnectRequest(uint32_t sock, const WNET_EVENT& event, bool tcp);
  // The peer's first data or heartbeat after an accepted reconnect: its path is ours now.
  void OnPeerReconnected(uint32_t sock, const WNET_EVENT& event, bool tcp);
  void OnReconnected();
  // For the datagram routing while reconnecting: a reply datagram goes to the reconnect
  // thread; true when it took the event (the caller then no longer frees it).
  bool ForwardToReconnector(WNET_EVENT* event);
  // Stops the connector and reconnector; they are joined later without m_lock, since
  // one of them may be the caller's own thread or may wait for m_lock.
  void RetireHelpers();
  void SendByeAndClose();
  void CloseSocket();
  // An event record with only a code; true when queued (or dropped while pre-closing).
  bool PostSessionEvent(uint32_t code);
  // `queued`, when given, receives the queue's length after a successful push.
  bool PushEvent(SESSION_EVENT2* event, uint32_t* queued = nullptr);
  void ClearFields();

  // Guards m_bDelivering; never held while the owner is told.
  std::mutex m_deliverMutex;
  std::condition_variable m_delivered;
  CRankedLock m_lock{lockorder::Rank::kSession, "session lock"};
  uint16_t m_wLocalID = 0;
  CGlobalConfig* m_pConfig = nullptr;
  CSessionEventQueue* m_pQueue = nullptr;
  WBASE_NOTIFY m_udpNotify;
  WBASE_NOTIFY m_tcpNotify;
  WBASE_NOTIFY m_timerNotify;
  WBASE_NOTIFY m_notify;  // the owner's
  CRankedLock m_userLock{lockorder::Rank::kSessionLeaf, "session user-data lock"};
  uint64_t m_userValue = 0;
  void* m_userPointer = nullptr;

  uint16_t m_wPeerID = 0;
  uint16_t m_wAppID = 0;
  uint8_t m_bSessionType = 0;
  uint8_t m_bSecurityType = 0;
  uint8_t m_bVersion = kMaxVersion;
  uint8_t m_bAccepted = 0;
  ISessionSecurity* m_pSecurity = nullptr;

  uint32_t m_dwSockID = 0;
  bool m_bTcp = false;
  ServerAddrItem m_curAddr;
  uint32_t m_dwRemoteIP = 0;
  uint16_t m_wRemotePort = 0;
  uint32_t m_dwLocalIP = 0;
  uint16_t m_wLocalPort = 0;
  uint32_t m_dwUdpSock = 0;
  uint8_t m_bShareTcp = 0;

  uint32_t m_state = SESSION_STATE_CLOSED;
  uint8_t m_bClosedNotified = 1;
  uint8_t m_bPreClose = 0;
  uint32_t m_dwPreCloseTime = 0;
  uint8_t m_bRecvData = 0;
  bool m_bSockBlocked = false;
  uint32_t m_dwCreatedTime = 0;
  uint32_t m_dwTimeout = kDefaultTimeoutMs;
  uint32_t m_dwReconnectWait = 3 * kDefaultTimeoutMs;
  const uint32_t m_dwHeartbeatTimeout = 15000;
  uint32_t m_dwLastRecvTime = 0;
  uint32_t m_dwDisconnectTime = 0;
  uint8_t m_bReplyTimerArmed = 0;
  uint8_t m_bFastHeartbeat = 0;
  std::shared_ptr<IJwTimer> m_housekeepTimer;
  std::shared_ptr<IJwTimer> m_heartbeatTimer;
  std::shared_ptr<IJwTimer> m_replyTimer;
  uint32_t m_dwSendWindow = 0x80000;
  uint16_t m_wNextSendSeq = 0;
  // Packets written or waiting to be, oldest first, with consecutive sequence numbers;
  // the last m_dwUnsent of them are not written yet.
  struct AckedPacket {
    WBufferRef packet;
    uint16_t seq;
  };
  std::deque<AckedPacket> m_ackBuffer;
  uint32_t m_dwAckBytes = 0;
  uint32_t m_dwUnsent = 0;
  uint8_t m_bAppBlocked = 0;
  uint32_t m_dwBlockedCount = 0;
  uint32_t m_dwLastBlockLog = 0;
  uint16_t m_wPeerLastRecvSeq = 0xFFFF;
  uint32_t m_dwRecvSinceAck = 0;
  uint32_t m_dwLastAckTime = 0;
  uint32_t m_dwLastDataWrite = 0;
  uint16_t m_wLastRecvSeq = 0xFFFF;

  // Traffic of the current measuring window.
  uint32_t m_dwRecvPackets = 0;
  uint32_t m_dwRecvBytes = 0;
  uint32_t m_dwSentPackets = 0;
  uint32_t m_dwSentBytes = 0;
  uint32_t m_dwMeasureStart = 0;

  WBASE_NOTIFY m_kcpNotify;
  uint32_t m_dwKcpNextUpdate = 0;
  uint32_t m_dwKcpLastUpdate = 0;
  // Set while m_kcp exists, so the flush thread passes other sessions without m_lock.
  std::atomic<bool> m_bHasKcp{false};
  CRankedLock m_kcpLock{lockorder::Rank::kSessionLeaf, "session KCP lock"};
  std::unique_ptr<KcpControlBlock> m_kcp;  // guarded by m_kcpLock

  std::unique_ptr<CSessionConnector> m_connector;
  std::unique_ptr<CSessionReconnector> m_reconnector;
  std::vector<std::unique_ptr<WBASELIB::WThread>> m_retired;
  std::vector<ServerAddrItem> m_addrList;
  CTcpPacketReader m_reader;
  std::vector<uint32_t> m_notices;  // codes waiting for FlushNotices
  // Set with every code added to m_notices, cleared when FlushNotices takes them.
  std::atomic<bool> m_bNoticesPending{false};
  bool m_bDelivering = false;  // a FlushNotices is telling the owner
};
