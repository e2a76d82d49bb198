#pragma once
// What the session tests share: the framework started once for the test program (its
// session manager is the client side), a recorder of a client's session events, and a
// raw TCP peer that speaks the session handshake byte by byte.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/SessionEventPump.h"

class CWSessionManager;

namespace sessiontest {

// The framework of this test program, started in client mode on first use.
IComponentFactory* Framework();
ISessionManager2* ClientManager();

// A session manager of the test's own, started on the framework (client mode unless
// told); stopped and released when it goes. Its threads belong to the network namespace
// of the thread that builds it.
class PrivateManager {
 public:
  explicit PrivateManager(uint8_t serverMode = 0);
  ~PrivateManager();
  PrivateManager(const PrivateManager&) = delete;
  PrivateManager& operator=(const PrivateManager&) = delete;
  bool started() const { return m_started; }
  CWSessionManager* operator->() const { return m_manager; }
  CWSessionManager* get() const { return m_manager; }

 private:
  CWSessionManager* m_manager;
  bool m_started = false;
};

struct RecordedEvent {
  uint32_t code;
  std::vector<uint8_t> data;
};

// Pulls and records the events of every session created with its Notify().
class ClientRecorder {
 public:
  explicit ClientRecorder(ISessionManager2* manager = ClientManager());
  ~ClientRecorder();

  WBASE_NOTIFY Notify() { return m_pump.Notify(); }
  std::vector<RecordedEvent> Events(uint16_t id);
  std::vector<uint32_t> Codes(uint16_t id);
  size_t Count(uint16_t id, uint32_t code);
  bool Has(uint16_t id, uint32_t code) { return Count(id, code) > 0; }
  // Waits until the session has an event with this code (true) or time runs out.
  bool WaitForCode(uint16_t id, uint32_t code, uint32_t timeoutMs = 5000);
  bool WaitForCount(uint16_t id, uint32_t code, size_t count, uint32_t timeoutMs = 5000);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint16_t, std::vector<RecordedEvent>> m_events;
  testsupport::SessionEventPump m_pump;
};

// A TCP listener on 127.0.0.1 that the test drives by hand.
class RawTcpPeer {
 public:
  RawTcpPeer();
  ~RawTcpPeer();
  uint16_t Port() const { return m_port; }
  std::string AddrLink() const { return "TCP:127.0.0.1:" + std::to_string(m_port) + ";"; }
  // Accepts one connection and reads its session request; the requester's session id.
  bool AcceptRequest(uint16_t* srcSessionId, uint32_t timeoutMs = 5000);
  bool Write(const std::vector<uint8_t>& bytes);
  // One whole session packet of the current connection.
  bool ReadPacket(std::vector<uint8_t>* packet, uint32_t timeoutMs = 5000);
  // Closes the current connection, as a lost path does.
  void Drop();
  // Accepts the next connection and reads its reconnect packet.
  bool AcceptReconnect(SessionReconnectView* reconnect, uint32_t timeoutMs = 5000);

 private:
  int m_listen = -1;
  int m_conn = -1;
  uint16_t m_port = 0;
  std::vector<uint8_t> m_pending;  // read but not yet taken
};

// A TCP connection to 127.0.0.1 that the test drives by hand.
class RawTcpClient {
 public:
  RawTcpClient() = default;
  ~RawTcpClient();
  bool Connect(uint16_t port);
  bool Write(const std::vector<uint8_t>& bytes);
  bool ReadPacket(std::vector<uint8_t>* packet, uint32_t timeoutMs = 5000);
  // True once the peer closed the connection (within timeoutMs).
  bool WaitClosed(uint32_t timeoutMs = 5000);

 private:
  int m_fd = -1;
  std::vector<uint8_t> m_pending;
};

// A UDP socket on 127.0.0.1 that the test drives by hand.
class RawUdpPeer {
 public:
  // Bound to a free port of `address` (a loopback address).
  explicit RawUdpPeer(const char* address = "127.0.0.1");
  ~RawUdpPeer();
  RawUdpPeer(const RawUdpPeer&) = delete;
  RawUdpPeer& operator=(const RawUdpPeer&) = delete;
  uint16_t Port() const { return m_port; }
  bool SendTo(uint16_t port, const std::vector<uint8_t>& bytes);
  // The next datagram, or nothing within the time; its source port in *from.
  std::vector<uint8_t> Receive(int timeoutMs, uint16_t* from = nullptr);

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// Reply packet accepting session `dst` as peer id `own` with cipher `security`.
std::vector<uint8_t> ReplyPacket(uint16_t dst, uint16_t own, uint8_t result, uint8_t security);
// Data packet of a datagram session (5-byte header) to session `dst`.
std::vector<uint8_t> DataPacket(uint16_t dst, const std::vector<uint8_t>& payload);
// Data packet of a reliable session (sequence number after the header).
std::vector<uint8_t> ReliableDataPacket(uint16_t dst, uint16_t seq, const std::vector<uint8_t>& payload);
// Session request of `src` for application `appId`, offering no cipher but "none".
std::vector<uint8_t> RequestPacket(uint16_t appId, uint16_t src, uint8_t sessionType);
std::vector<uint8_t> ReconnectPacket(uint16_t dst, uint16_t appId, uint16_t src, uint8_t sessionType,
                                     uint8_t securityType, uint16_t lastRecvSeq);
std::vector<uint8_t> BytesOf(const std::string& text);
// A port on 127.0.0.1 that nothing listens on right now.
uint16_t FreePort();

}  // namespace sessiontest
