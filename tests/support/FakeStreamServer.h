#pragma once
// A stand-in for the media stream servers, on the fake server: it accepts media
// sessions, answers their logins in either framing, and forwards media between them.
//
// - Direct framing: a send login (kind 1) or receive login (kind 2), 10 bytes with the
//   channel id big-endian at byte 2, is answered with kind 17 or 18: the kind, the
//   scripted result and four zero bytes (6 bytes unless the script says otherwise).
// - Access-point framing: a TLV SEND_REQ (10) or RECV_REQ (12), keyed by its stream id
//   (item 20), is answered with SEND_RES (11) or RECV_RES (13) carrying the scripted
//   result (item 11) and media version (item 24), each left out when the script says so.
// - A publishing session's media and QoS messages (kinds 5 and 6; TLV types 20, 21, 24,
//   25; raw version-1 packets 0x80 and 0x81) go unchanged to every session subscribed
//   to the same channel or stream; QoS messages of subscribers (kind 6, TLV 21, 0x81)
//   and their viewer and transparent data (TLV 24, 25) go back to the publisher. A
//   logout (kind 3 or 4) or a close ends the membership.
// - Relay mode: instead of forwarding bytes, every stream runs through a QoS server
//   wrapper made by the QoS manager: the publisher's media and QoS packets are its
//   source, each subscriber session is one receiver (its channel id, or its session id
//   in the access-point framing, and its session id; the protocol of its login), and
//   what the relay writes goes out in the framing of the session it is for. A key prefix
//   limits this to the streams whose key begins with it.
// - Held acknowledgements: with a front (FrontWithHold) the TCP sessions come through a
//   forwarder that can keep back everything the server sends them, the session layer's
//   acknowledgements among them, so that a publisher's send window fills (the server
//   otherwise acknowledges every few messages, and a sender never has to queue).
// Everything is recorded: the logins parsed, and the bytes of every message received
// (through the fake server's records).
//
// Threads: the server answers on the fake server's event thread; m_mutex guards the
// script, the memberships, the records and the counts. A relay's lock is never taken under
// m_mutex; a relay's writes take m_mutex inside its own lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeServer.h"

namespace avqos_transfer {
class CAVQosServerWrapper;
}

namespace testsupport {

class ImpairmentRelay;

struct StreamLoginScript {
  bool answer = true;            // false: the login goes unanswered
  uint8_t result = 0;            // 0 accepted
  uint16_t mediaVersion = 0;     // TLV replies
  bool withResult = true;        // TLV: item 11 present
  bool withVersion = true;       // TLV: item 24 present
  uint32_t directLength = 6;     // direct replies: bytes sent (at most 6; kind first)
};

struct StreamServerLogin {
  uint16_t sessionId = 0;
  bool tlv = false;
  bool publisher = false;
  uint32_t channelId = 0;  // direct framing
  uint32_t checkCode = 0;  // direct framing
  std::string streamId;    // TLV framing: items 20 to 23, 24
  std::string token;
  std::string identity;
  std::string clientVersion;
  uint16_t mediaVersion = 0;
};

// Messages the server forwarded since it started: those publishers sent into their
// streams, and the copies that went out to subscribers. Over UDP sessions each is one
// datagram.
struct StreamServerCounts {
  uint64_t fromPublishers = 0;
  uint64_t toSubscribers = 0;
};

struct StreamServerForward {
  uint16_t from = 0;
  uint16_t to = 0;
  std::vector<uint8_t> bytes;
};

class FakeStreamServer {
 public:
  FakeStreamServer(IUnknown* framework, uint16_t appId, uint8_t securityType);
  ~FakeStreamServer();
  FakeStreamServer(const FakeStreamServer&) = delete;
  FakeStreamServer& operator=(const FakeStreamServer&) = delete;

  // transport "tcp", "udp" or "kcp"; port 0 picks a free one. The port, 0 on failure.
  uint16_t Listen(const std::string& transport, uint16_t port = 0);
  // "<PROTOCOL>:127.0.0.1:<port>;" of the listener, or of the front when there is one.
  std::string AddrLink() const;
  // After Listen("tcp"): datagram sessions too, on the same port number, for clients
  // whose media link is UDP (a client's default). False when that port is taken.
  bool AlsoListenUdp();
  // "UDP:127.0.0.1:<port>;" of the datagram listener ("" before AlsoListenUdp).
  std::string UdpAddrLink() const;
  // After Listen("tcp"): puts a forwarder in front of the listener, for the sessions
  // opened from now on through AddrLink(). False when it cannot start.
  bool FrontWithHold();
  // While on, nothing the server sends reaches the sessions that came through the front:
  // no acknowledgement, no login reply, no forwarded message; all of it follows, in
  // order, once the hold ends. What they send is still taken.
  void HoldAcknowledgements(bool hold);

  void SetLoginScript(const StreamLoginScript& script);
  // Before any login: relays every stream (of this media type) instead of forwarding;
  // with a key prefix ("st:v", "ch:"), only the streams whose key begins with it, the
  // others are still forwarded.
  void SetRelayMode(bool relay, int32_t mediaType = 2, const std::string& keyPrefix = "");
  // Keeps records or not (a server that runs for long).
  void KeepRecords(bool keep);
  // Called for every login, on the event thread (printing).
  void SetLoginObserver(std::function<void(const StreamServerLogin&)> observer);

  std::vector<StreamServerLogin> Logins();
  std::vector<StreamServerForward> Forwards();
  // Kept whether or not records are, at no cost beyond the forwarding lock.
  StreamServerCounts Counts();
  // Messages that went out to the subscribers of a TLV stream so far.
  uint64_t ForwardedTo(const std::string& streamId);
  // While paused, what the stream's publishers send reaches no subscriber.
  void PauseStream(const std::string& streamId, bool paused);
  std::vector<std::vector<uint8_t>> ReceivedBy(uint16_t sessionId) { return m_server.ReceivedBy(sessionId); }
  std::vector<FakeServerReceived> Received() { return m_server.Received(); }
  bool WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs);
  FakeServer& Server() { return m_server; }

 private:
  struct Member {
    std::string key;  // "ch:<channel id>" or "st:<stream id>"
    bool publisher = false;
    bool tlv = false;
    uint32_t channelId = 0;  // the relay's name for the session
    uint16_t mediaVersion = 0;
  };
  class RelaySink;
  std::vector<FakeServerAction> OnMessage(const FakeServerReceived& message);
  std::vector<FakeServerAction> OnDirect(uint16_t id, const std::vector<uint8_t>& data);
  std::vector<FakeServerAction> OnTlv(uint16_t id, const std::vector<uint8_t>& data);
  void Join(const StreamServerLogin& login, const std::string& key);
  // Sends the bytes to the subscribers (toSubscribers) or publishers of the sender's key.
  void Forward(uint16_t from, const std::vector<uint8_t>& bytes, bool upstream);
  // Relay mode: the payload of a media (or QoS) message into its stream's relay; false
  // when the sender's stream is not relayed (its messages are forwarded).
  bool Relay(uint16_t from, const uint8_t* payload, uint32_t length);
  bool Relayed(const std::string& key) const { return m_relayMode && key.rfind(m_relayKeyPrefix, 0) == 0; }
  avqos_transfer::CAVQosServerWrapper* RelayOf(const std::string& key);
  void Leave(uint16_t id);
  // A relay's packet for one session, in that session's framing.
  void SendFramed(uint16_t to, bool media, const uint8_t* packet, uint32_t length);

  FakeServer m_server;
  uint16_t m_appId;
  uint8_t m_securityType;
  std::string m_protocol = "TCP";
  uint16_t m_port = 0;
  uint16_t m_udpPort = 0;  // AlsoListenUdp

  std::mutex m_mutex;
  StreamLoginScript m_script;
  bool m_keepRecords = true;
  std::function<void(const StreamServerLogin&)> m_loginObserver;
  std::map<uint16_t, Member> m_members;
  std::vector<StreamServerLogin> m_logins;
  std::vector<StreamServerForward> m_forwards;
  StreamServerCounts m_counts;
  std::map<std::string, uint64_t> m_forwardedTo;  // by key; guarded by m_mutex
  std::set<std::string> m_pausedKeys;             // guarded by m_mutex
  // The event thread only: the sessions a message goes to, kept so that forwarding
  // allocates nothing per message.
  std::vector<uint16_t> m_targets;
  std::atomic<bool> m_relayMode{false};
  int32_t m_relayMediaType = 2;
  std::string m_relayKeyPrefix;  // set before any login, read without m_mutex
  std::unique_ptr<RelaySink> m_relaySink;
  std::map<std::string, avqos_transfer::CAVQosServerWrapper*> m_relays;  // owned through the QoS manager
  std::unique_ptr<ImpairmentRelay> m_front;  // goes before the server it forwards to
};

}  // namespace testsupport
