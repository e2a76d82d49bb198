/*
 * Sorts received messages by their first byte, turns logins into members of a keyed stream, and
 * passes media on either as unchanged bytes or through a relay per stream. Messages enter at
 * OnMessage; Join and Leave keep the member map in which Forward, Relay and SendFramed look a
 * session up. What a relay produces comes back through RelaySink and is framed anew for its
 * receiver. Relay calls are made after m_mutex is released, because the relay's output takes that
 * mutex. Listen has to succeed over TCP before AlsoListenUdp or FrontWithHold can do anything.
 */
#include "tests/support/FakeStreamServer.h"

#include <algorithm>
#include <utility>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "Sonvix/avqostransfer/CTlvPacket.h"
#include "tests/support/ImpairmentRelay.h"

namespace testsupport {

namespace {

// Reads four bytes unchecked, so the caller tests the size first, as OnDirect does with its exact
// 10. Bytes 00 00 01 02 give 258.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The raw and direct values are the first byte of a whole message, with the packet right behind
// it. The TLV ones are split: the type stands in item 10, and the item values are the tags that
// carry the packet.
constexpr uint8_t kStreamRelayRawMedia = 0x80;
constexpr uint8_t kStreamRelayRawQos = 0x81;
constexpr uint8_t kStreamRelayDirectMedia = 5;
constexpr uint8_t kStreamRelayDirectQos = 6;
constexpr uint8_t kStreamRelayTlvMedia = 20;
constexpr uint8_t kStreamRelayTlvQos = 21;
constexpr uint8_t kStreamRelayTlvMediaItem = 30;
constexpr uint8_t kStreamRelayTlvQosItem = 31;

}  // namespace

// What a relay writes: to the session named by the packet's session id.
class FakeStreamServer::RelaySink final : public AVQosPacketSink {
 public:
  // The owner is borrowed: the sink is held by the server it points to and goes with it.
  explicit RelaySink(FakeStreamServer* owner) : m_owner(owner) {}
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t sessionId) override {
    // Join gives the relay 16-bit session ids, for receivers and source alike, so the cast back
    // loses nothing. The relay gets S_OK even when the session has gone and the packet is dropped.
    m_owner->SendFramed(uint16_t(sessionId), false, packet, length);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t sessionId) override {
    m_owner->SendFramed(uint16_t(sessionId), true, packet, length);
    return S_OK;
  }

 private:
  FakeStreamServer* m_owner;
};

FakeStreamServer::FakeStreamServer(IUnknown* framework, uint16_t appId, uint8_t securityType)
    : m_server(framework), m_appId(appId), m_securityType(securityType) {
  // Both callbacks capture this, which is why the destructor ends them before it touches a member.
  m_server.SetResponder([this](const FakeServerReceived& message) { return OnMessage(message); });
  m_server.SetEventObserver([this](const FakeServerEvent& event) {
    // Covers a session that closes without a logout. After a logout the id is no longer in the
    // map, and Leave returns at once.
    if (event.code == SESSION_EVENT_CLOSED) Leave(event.sessionId);
  });
}

FakeStreamServer::~FakeStreamServer() {
  // The event thread has to be out of OnMessage and Leave first, since both use the relays
  // destroyed below.
  m_server.StopEvents();
  // Init ran only if relay mode was switched on, so Release is paired with it here.
  if (!m_relayMode) return;
  for (auto& [key, relay] : m_relays) avqos_transfer::CAVQosManager::DestroyServer(relay);
  m_relays.clear();
  avqos_transfer::CAVQosManager::Release();
}

// The media type and prefix are stored on every call, but the mode is switched on once: later
// calls change just these two values, and passing false does not switch it off again.
void FakeStreamServer::SetRelayMode(bool relay, int32_t mediaType, const std::string& keyPrefix) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_relayMediaType = mediaType;
    m_relayKeyPrefix = keyPrefix;
    if (!relay || m_relayMode) return;
    m_relaySink = std::make_unique<RelaySink>(this);
  }
  // Not under m_mutex: the manager's tick takes its own and its timer's locks, then
  // writes into m_mutex.
  avqos_transfer::CAVQosManager::Init(nullptr, nullptr, 1);
  // Set last, so that a thread that sees the mode on finds the sink and the manager ready.
  m_relayMode = true;
}

// Finds or makes the relay of a key in two locked steps, with the creation between them unlocked.
// Null means the key is not relayed and its messages are to be forwarded.
avqos_transfer::CAVQosServerWrapper* FakeStreamServer::RelayOf(const std::string& key) {
  int32_t mediaType = 0;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!Relayed(key)) return nullptr;
    auto it = m_relays.find(key);
    if (it != m_relays.end()) return it->second;
    mediaType = m_relayMediaType;
  }
  // A relay's lock is never taken under m_mutex: its writes take m_mutex inside it.
  avqos_transfer::CAVQosServerWrapper* relay = avqos_transfer::CAVQosManager::CreateServer(mediaType);
  // Set before the relay enters the map, so another thread cannot pick up one that has no sink
  // yet.
  relay->SetCallback(m_relaySink.get(), nullptr);
  avqos_transfer::CAVQosServerWrapper* spare = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto [it, added] = m_relays.emplace(key, relay);
    // When the key is already there, emplace leaves the map as it was; exchange then moves the new
    // relay to spare and answers the stored one, so a stream keeps a single relay.
    if (!added) spare = std::exchange(relay, it->second);
  }
  // Another thread made the stream's relay first.
  if (spare != nullptr) avqos_transfer::CAVQosManager::DestroyServer(spare);
  return relay;
}

// The member is taken out under the lock and the relay is told from the copy, as RemoveReceiver
// has to run unlocked. From then on SendFramed drops what the relay still writes for the session.
void FakeStreamServer::Leave(uint16_t id) {
  Member member;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_members.find(id);
    if (it == m_members.end()) return;
    member = it->second;
    m_members.erase(it);
  }
  // Join adds only subscribers as receivers, so there is nothing to remove for a publisher. The
  // stream's relay stays in m_relays until the destructor.
  if (member.publisher) return;
  if (avqos_transfer::CAVQosServerWrapper* relay = RelayOf(member.key)) relay->RemoveReceiver(member.channelId, id);
}

bool FakeStreamServer::Relay(uint16_t from, const uint8_t* payload, uint32_t length) {
  Member member;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_members.find(from);
    if (it == m_members.end()) return true;  // not a member: neither relayed nor forwarded
    if (!Relayed(it->second.key)) return false;  // forwarded, without a copy of the member
    // Copied because the relay is called after the lock is released, when the map entry may
    // already be gone.
    member = it->second;
  }
  avqos_transfer::CAVQosServerWrapper* relay = RelayOf(member.key);
  if (relay == nullptr) return false;
  relay->WriteDataUnit(payload, length, member.channelId, from);
  return true;
}

// Chooses among three framings by the receiver's login: kind 5 or 6 before the packet for a direct
// session, 0x80 or 0x81 before it for a raw one, and a TLV message for the rest.
void FakeStreamServer::SendFramed(uint16_t to, bool media, const uint8_t* packet, uint32_t length) {
  std::vector<uint8_t> bytes;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_members.find(to);
    if (it == m_members.end()) return;
    // As the client reads them: raw V1 packets once its login reply named version 1.
    const bool raw = it->second.tlv && m_script.mediaVersion == 1 && m_relayMediaType == 2;
    if (!it->second.tlv || raw) {
      bytes.push_back(raw ? (media ? kStreamRelayRawMedia : kStreamRelayRawQos) : (media ? kStreamRelayDirectMedia : kStreamRelayDirectQos));
      bytes.insert(bytes.end(), packet, packet + length);
    }
  }
  // Still empty means the TLV case: the branch above puts in at least the leading byte, even for a
  // packet of length 0.
  if (bytes.empty()) {
    avqos_transfer::CTlvPacket message;
    message.AddUInt8(10, media ? kStreamRelayTlvMedia : kStreamRelayTlvQos);
    message.AddBytes(media ? kStreamRelayTlvMediaItem : kStreamRelayTlvQosItem, packet, length, true);
    message.Serialize();
    bytes.assign(message.GetData(), message.GetData() + message.GetLength());
  }
  m_server.Send(to, bytes);
}

uint16_t FakeStreamServer::Listen(const std::string& transport, uint16_t port) {
  // The application id is registered before the listener opens, so the first session to arrive
  // already finds it accepted.
  if (!m_server.IsStarted() || !m_server.AddApplication(m_appId, m_securityType)) return 0;
  if (transport == "tcp") {
    m_protocol = "TCP";
    m_port = m_server.ListenTcp(port);
  } else if (transport == "udp" || transport == "kcp") {
    // Both names open the same datagram listener; the difference is just the protocol written into
    // the link.
    m_protocol = transport == "udp" ? "UDP" : "KCP";
    m_port = m_server.ListenUdp(port);
  } else {
    m_port = 0;
  }
  return m_port;
}

std::string FakeStreamServer::AddrLink() const {
  // With a front, clients are sent to its port so that their traffic passes through it; m_port
  // stays the port behind it.
  const uint16_t port = m_front ? m_front->port() : m_port;
  return m_protocol + ":127.0.0.1:" + std::to_string(port) + ";";
}

bool FakeStreamServer::AlsoListenUdp() {
  if (m_protocol != "TCP" || m_port == 0) return false;
  // Opened once: a second call reports the first listener. After a failure the port is still 0, so
  // a later call tries again.
  if (m_udpPort == 0) m_udpPort = m_server.ListenUdp(m_port);
  return m_udpPort != 0;
}

std::string FakeStreamServer::UdpAddrLink() const {
  return m_udpPort ? "UDP:127.0.0.1:" + std::to_string(m_udpPort) + ";" : std::string();
}

bool FakeStreamServer::FrontWithHold() {
  if (m_protocol != "TCP" || m_port == 0 || m_front) return false;
  ImpairmentConfig config;
  // The front lives as long as the server; its own time limit must not end it first.
  config.lifetimeMs = 24u * 3600u * 1000u;
  auto front = std::make_unique<ImpairmentRelay>(ImpairmentRelay::Proto::Tcp, m_port, config);
  if (!front->Start()) return false;
  // Stored only after a successful start, so AddrLink goes on naming the listener itself if the
  // front fails.
  m_front = std::move(front);
  return true;
}

void FakeStreamServer::HoldAcknowledgements(bool hold) {
  if (m_front) m_front->HoldToClient(hold);
}

void FakeStreamServer::SetLoginScript(const StreamLoginScript& script) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_script = script;
}

void FakeStreamServer::KeepRecords(bool keep) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_keepRecords = keep;
  }
  // There are two sets of records: the logins and forwards here, and the received messages in the
  // fake server. The second is switched after m_mutex is released.
  m_server.KeepRecords(keep);
}

void FakeStreamServer::SetLoginObserver(std::function<void(const StreamServerLogin&)> observer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_loginObserver = std::move(observer);
}

std::vector<StreamServerLogin> FakeStreamServer::Logins() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_logins;
}

std::vector<StreamServerForward> FakeStreamServer::Forwards() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_forwards;
}

StreamServerCounts FakeStreamServer::Counts() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_counts;
}

bool FakeStreamServer::WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs) {
  return m_server.WaitUntil(pred, timeoutMs);
}

std::vector<FakeServerAction> FakeStreamServer::OnMessage(const FakeServerReceived& message) {
  const std::vector<uint8_t>& data = message.data;
  if (data.empty()) return {};
  if (data[0] == kStreamRelayRawMedia || data[0] == kStreamRelayRawQos) {
    // The relay gets the packet without its leading byte, while Forward sends the message whole.
    // False from Relay means that the stream's key lies outside the prefix.
    if (!m_relayMode || !Relay(message.sessionId, data.data() + 1, uint32_t(data.size() - 1)))
      Forward(message.sessionId, data, data[0] == kStreamRelayRawQos);
    return {};
  }
  // Every TLV message begins with its lowest item, the message type (tag 10); no direct
  // kind has that value.
  if (data[0] == 10) return OnTlv(message.sessionId, data);
  return OnDirect(message.sessionId, data);
}

void FakeStreamServer::Join(const StreamServerLogin& login, const std::string& key) {
  std::function<void(const StreamServerLogin&)> observer;
  bool relay = false;
  {
    // The member goes in before the relay hears of the session: SendFramed looks up the framing
    // here and would drop a packet for an unknown id.
    std::lock_guard<std::mutex> hold(m_mutex);
    // The login's channel names the stream; the relay tells sessions apart by their id.
    m_members[login.sessionId] = {key, login.publisher, login.tlv, login.sessionId, login.mediaVersion};
    if (m_keepRecords) m_logins.push_back(login);
    observer = m_loginObserver;
    relay = m_relayMode;
  }
  avqos_transfer::CAVQosServerWrapper* stream = relay ? RelayOf(key) : nullptr;
  if (stream != nullptr && !login.publisher) {
    stream->AddReceiver(login.sessionId, login.sessionId, login.tlv ? login.mediaVersion : 0, 0);
  }
  // The publisher's login names the only session that may send into the stream.
  if (stream != nullptr && login.publisher) stream->SetSource(login.sessionId, login.sessionId);
  // Called through a copy and without the lock, so an observer may itself call Logins() or
  // Counts(), which take m_mutex.
  if (observer) observer(login);
}

std::vector<FakeServerAction> FakeStreamServer::OnDirect(uint16_t id, const std::vector<uint8_t>& data) {
  const uint8_t kind = data[0];
  if (kind == 1 || kind == 2) {
    // A login of another length gets neither an answer nor a membership.
    if (data.size() != 10) return {};
    StreamServerLogin login;
    login.sessionId = id;
    login.publisher = kind == 1;
    login.channelId = BigEndian32(&data[2]);
    login.checkCode = BigEndian32(&data[6]);
    // The prefix keeps the two framings apart: channel 7 is "ch:7", a TLV stream named 7 is
    // "st:7".
    Join(login, "ch:" + std::to_string(login.channelId));
    StreamLoginScript script;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      script = m_script;
    }
    // Join has already run, so a session whose login is refused or left unanswered by the script
    // is a member all the same.
    if (!script.answer) return {};
    std::vector<uint8_t> reply = {uint8_t(kind == 1 ? 17 : 18), script.result, 0, 0, 0, 0};
    // The script can shorten the reply but not lengthen it: 1 sends the kind alone, 9 still sends
    // 6 bytes.
    reply.resize(std::min<size_t>(script.directLength, reply.size()));
    return {FakeServerAction::Send(reply)};
  }
  if (kind == 3 || kind == 4) {
    Leave(id);
    return {};
  }
  if (kind == kStreamRelayDirectMedia || kind == kStreamRelayDirectQos) {
    if (!m_relayMode || !Relay(id, data.data() + 1, uint32_t(data.size() - 1)))
      Forward(id, data, kind == kStreamRelayDirectQos);
  }
  return {};
}

std::vector<FakeServerAction> FakeStreamServer::OnTlv(uint16_t id, const std::vector<uint8_t>& data) {
  avqos_transfer::CTlvPacket message;
  uint8_t type = 0;
  if (!message.Parse(data.data(), uint32_t(data.size())) || !message.GetUInt8(10, &type)) return {};
  if (type == 10 || type == 12) {
    StreamServerLogin login;
    login.sessionId = id;
    login.tlv = true;
    login.publisher = type == 10;
    // The results of these reads are not checked, so a login that lacks an item is still recorded
    // and answered.
    message.GetString(20, &login.streamId);
    message.GetString(21, &login.token);
    message.GetString(22, &login.identity);
    message.GetString(23, &login.clientVersion);
    message.GetUInt16(24, &login.mediaVersion);
    Join(login, "st:" + login.streamId);
    StreamLoginScript script;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      script = m_script;
    }
    if (!script.answer) return {};
    avqos_transfer::CTlvPacket reply;
    // The reply type is the request type plus one: 10 gives 11, 12 gives 13.
    reply.AddUInt8(10, uint8_t(type + 1));
    if (script.withResult) reply.AddUInt8(11, script.result);
    if (script.withVersion) reply.AddUInt16(24, script.mediaVersion);
    reply.Serialize();
    return {FakeServerAction::Send(std::vector<uint8_t>(reply.GetData(), reply.GetData() + reply.GetLength()))};
  }
  if (m_relayMode && (type == kStreamRelayTlvMedia || type == kStreamRelayTlvQos)) {
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    if (!message.GetBytes(type == kStreamRelayTlvMedia ? kStreamRelayTlvMediaItem : kStreamRelayTlvQosItem, &payload, &length))
      return {};
    if (Relay(id, payload, length)) return {};
  }
  // Relay mode gets here too: types 24 and 25 do not enter a relay, and 20 and 21 arrive when
  // Relay answers false. Type 20 alone is not marked upstream, so a subscriber's media stops in
  // Forward.
  if (type == 20 || type == 21 || type == 24 || type == 25) Forward(id, data, type != 20);
  return {};
}

uint64_t FakeStreamServer::ForwardedTo(const std::string& streamId) {
  std::lock_guard<std::mutex> hold(m_mutex);
  // Looked up with find, so that asking about an unknown stream adds no entry. The "st:" prefix
  // limits the question to TLV streams.
  const auto found = m_forwardedTo.find("st:" + streamId);
  return found == m_forwardedTo.end() ? 0 : found->second;
}

void FakeStreamServer::PauseStream(const std::string& streamId, bool paused) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (paused)
    m_pausedKeys.insert("st:" + streamId);
  else
    m_pausedKeys.erase("st:" + streamId);
}

void FakeStreamServer::Forward(uint16_t from, const std::vector<uint8_t>& bytes, bool upstream) {
  std::vector<uint16_t>& targets = m_targets;
  targets.clear();
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto sender = m_members.find(from);
    if (sender == m_members.end()) return;
    // Publishers reach their subscribers; subscribers reach their publisher with QoS,
    // viewer and transparent data only.
    if (!sender->second.publisher && !upstream) return;
    // Tested before the counting, so a paused publisher's messages appear neither in the counts
    // nor in the forwards. Subscribers' messages to the publisher still pass.
    if (sender->second.publisher && m_pausedKeys.count(sender->second.key)) return;
    for (const auto& [id, member] : m_members) {
      // The receivers are the members of the same key in the opposite role.
      if (id != from && member.key == sender->second.key && member.publisher != sender->second.publisher)
        targets.push_back(id);
    }
    if (sender->second.publisher) {
      // One message to three subscribers adds 1 and 3. With no subscriber it adds 1 and 0 and
      // makes no entry in m_forwardedTo.
      ++m_counts.fromPublishers;
      m_counts.toSubscribers += targets.size();
      if (!targets.empty()) m_forwardedTo[sender->second.key] += targets.size();
    }
    if (m_keepRecords) {
      for (uint16_t to : targets) m_forwards.push_back({from, to, bytes});
    }
  }
  // The targets were collected under the lock, so the sends run without it.
  for (uint16_t to : targets) m_server.Send(to, bytes);
}

}  // namespace testsupport
