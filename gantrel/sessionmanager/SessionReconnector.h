#pragma once
// The reconnect thread of one connecting session whose connection was lost: it opens a
// new socket to the server the session used last, sends the reconnect packet (the
// session's ids and the last data sequence number it received) and waits for the
// server's accepting reply, which tells the last number the server received. Attempts
// are repeated with 5 s pauses until the session's reconnect time limit runs out; the
// session hears the outcome once through IReconnectorNotify (nothing when it stopped
// the thread during a pause). A TCP reply is cut out of the stream by a
// CTcpPacketReader, so a reply split over two reads or sharing a read with the first
// data is recognised; bytes after the reply are handed on with the success.
//
// Threads: Init, Start, Stop and PostForwardedEvent run on the session's threads (the
// session owns and deletes the reconnector); the body and its IReconnectorNotify calls
// run on the reconnect thread, which alone touches the members below m_bForwarding
// once started.
#include <cstdint>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/sessionmanager/AttemptOutcome.h"
#include "gantrel/sessionmanager/ServerAddr.h"
#include "gantrel/sessionmanager/TcpPacketReader.h"

class CGlobalConfig;
class ISessionSecurity;
struct WNET_EVENT;

class IReconnectorNotify {
 public:
  // The session takes over socket and cipher and answers true; false when it was closed
  // meanwhile (the reconnector then closes the socket and drops the cipher). `pending`
  // holds the bytes that arrived after the reply in the same read.
  virtual bool OnReconnectSuccess(const ServerAddrItem* item, ISessionSecurity* security, uint8_t securityType,
                                  uint16_t peerLastRecvSeq, uint32_t sock, uint32_t localIp, uint16_t localPort,
                                  const uint8_t* pending, uint32_t pendingLen) = 0;
  virtual void OnReconnectFail() = 0;

 protected:
  ~IReconnectorNotify() = default;
};

class CSessionReconnector : public WBASELIB::WThread, private ITcpPacketCallback {
 public:
  static constexpr uint32_t kDefaultTimeLimitMs = 45000;
  // One attempt per started 10 s of the time limit in each series.
  static constexpr uint32_t kSeriesUnitMs = 10000;
  static constexpr uint32_t kPauseMs = 5000;
  static constexpr uint32_t kForwardedEventMessage = 203;

  // Outcomes of one attempt.
  static constexpr int kReconnected = 0;
  static constexpr int kRefused = -1;
  static constexpr int kFailed = -2;
  static constexpr int kNoBuffer = -3;

  CSessionReconnector() = default;
  ~CSessionReconnector() override;

  bool Init(CGlobalConfig* config, IReconnectorNotify* notify);
  // `serverList` must be given but is not read: only `item` is tried again.
  bool Start(std::vector<ServerAddrItem>* serverList, const ServerAddrItem* item, uint32_t sessionType,
             uint16_t dstAppId, uint16_t localSessionId, uint16_t peerSessionId, uint8_t version,
             uint8_t securityType, uint16_t lastRecvSeq, uint32_t timeLimitMs, uint32_t udpSock, uint8_t shareTcp);
  void Stop();
  // A reply datagram that arrived on the session's shared UDP socket (message 203).
  // True when queued: the reconnector then returns the event to the socket layer.
  bool PostForwardedEvent(WNET_EVENT* event);

  int ThreadProcEx() override;

 private:
  struct ReconnectResult : AttemptOutcome {
    bool bRejected = false;
    uint16_t peerLastRecvSeq = 0;
  };

  // The attempt series; the outcome of the last attempt.
  void RunSeries();
  int ReconnectServerItem();
  void HandleMessage(const WBASE_MSG& msg, IWBuffer* packet);
  uint32_t CreateSocket();
  void CloseSocket();
  void CheckReconnectResponse(WNET_EVENT* event, IWBuffer* packet);
  // A reply packet (from the stream reader or a whole datagram).
  void CheckReply(const uint8_t* bytes, uint32_t len);
  bool OnTcpPacket(uint16_t wDstSessionID, const WNET_EVENT& event, IWBuffer* packet,
                   uint16_t wOwnSessionID) override;
  bool Undecided() const { return !m_result.bSuccess && !m_result.bFailed; }
  // Returns forwarded events still queued to the socket layer.
  void DropForwardedEvents();

  // Guards m_bForwarding: forwarded events are taken only while the body runs, so none
  // is left in the queue when the thread ends.
  WBASELIB::WLock m_forwardLock;
  bool m_bForwarding = false;

  CGlobalConfig* m_pConfig = nullptr;
  IReconnectorNotify* m_pNotify = nullptr;
  uint32_t m_timeLimit = kDefaultTimeLimitMs;
  uint32_t m_udpSock = 0;
  uint16_t m_localSessionId = 0;
  uint16_t m_peerSessionId = 0;
  uint8_t m_version = 0;
  uint8_t m_securityType = 0;
  uint32_t m_sessionType = 0;
  uint16_t m_dstAppId = 0;
  uint16_t m_lastRecvSeq = 0;
  uint32_t m_attemptTimeout = 0;
  ServerAddrItem m_item;
  uint32_t m_sock = 0;  // the attempt's socket
  ReconnectResult m_result;
  CTcpPacketReader m_reader;
};
