#include "tests/support/FakeStreamServer.h"

#include <algorithm>

#include "Sonvix/avqostransfer/CTlvPacket.h"

namespace testsupport {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

FakeStreamServer::FakeStreamServer(IUnknown* framework, uint16_t appId, uint8_t securityType)
    : m_server(framework), m_appId(appId), m_securityType(securityType) {
  m_server.SetResponder([this](const FakeServerReceived& message) { return OnMessage(message); });
  m_server.SetEventObserver([this](const FakeServerEvent& event) {
    if (event.code != SESSION_EVENT_CLOSED) return;
    std::lock_guard<std::mutex> hold(m_mutex);
    m_members.erase(event.sessionId);
  });
}

FakeStreamServer::~FakeStreamServer() { m_server.StopEvents(); }

uint16_t FakeStreamServer::Listen(const std::string& transport, uint16_t port) {
  if (!m_server.IsStarted() || !m_server.AddApplication(m_appId, m_securityType)) return 0;
  if (transport == "tcp") {
    m_protocol = "TCP";
    m_port = m_server.ListenTcp(port);
  } else if (transport == "udp" || transport == "kcp") {
    m_protocol = transport == "udp" ? "UDP" : "KCP";
    m_port = m_server.ListenUdp(port);
  } else {
    m_port = 0;
  }
  return m_port;
}

std::string FakeStreamServer::AddrLink() const {
  return m_protocol + ":127.0.0.1:" + std::to_string(m_port) + ";";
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

bool FakeStreamServer::WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs) {
  return m_server.WaitUntil(pred, timeoutMs);
}

std::vector<FakeServerAction> FakeStreamServer::OnMessage(const FakeServerReceived& message) {
  const std::vector<uint8_t>& data = message.data;
  if (data.empty()) return {};
  if (data[0] == 0x80 || data[0] == 0x81) {
    Forward(message.sessionId, data, data[0] == 0x81);
    return {};
  }
  // Every TLV message begins with its lowest item, the message type (tag 10); no direct
  // kind has that value.
  if (data[0] == 10) return OnTlv(message.sessionId, data);
  return OnDirect(message.sessionId, data);
}

void FakeStreamServer::Join(const StreamServerLogin& login, const std::string& key) {
  std::function<void(const StreamServerLogin&)> observer;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_members[login.sessionId] = {key, login.publisher};
    if (m_keepRecords) m_logins.push_back(login);
    observer = m_loginObserver;
  }
  if (observer) observer(login);
}

std::vector<FakeServerAction> FakeStreamServer::OnDirect(uint16_t id, const std::vector<uint8_t>& data) {
  const uint8_t kind = data[0];
  if (kind == 1 || kind == 2) {
    if (data.size() != 10) return {};
    StreamServerLogin login;
    login.sessionId = id;
    login.publisher = kind == 1;
    login.channelId = BigEndian32(&data[2]);
    login.checkCode = BigEndian32(&data[6]);
    Join(login, "ch:" + std::to_string(login.channelId));
    StreamLoginScript script;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      script = m_script;
    }
    if (!script.answer) return {};
    std::vector<uint8_t> reply = {uint8_t(kind == 1 ? 17 : 18), script.result, 0, 0, 0, 0};
    reply.resize(std::min<size_t>(script.directLength, reply.size()));
    return {FakeServerAction::Send(reply)};
  }
  if (kind == 3 || kind == 4) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_members.erase(id);
    return {};
  }
  if (kind == 5 || kind == 6) Forward(id, data, kind == 6);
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
    reply.AddUInt8(10, uint8_t(type + 1));
    if (script.withResult) reply.AddUInt8(11, script.result);
    if (script.withVersion) reply.AddUInt16(24, script.mediaVersion);
    reply.Serialize();
    return {FakeServerAction::Send(std::vector<uint8_t>(reply.GetData(), reply.GetData() + reply.GetLength()))};
  }
  if (type == 20 || type == 21 || type == 24 || type == 25) Forward(id, data, type != 20);
  return {};
}

void FakeStreamServer::Forward(uint16_t from, const std::vector<uint8_t>& bytes, bool upstream) {
  std::vector<uint16_t> targets;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto sender = m_members.find(from);
    if (sender == m_members.end()) return;
    // Publishers reach their subscribers; subscribers reach their publisher with QoS,
    // viewer and transparent data only.
    if (!sender->second.publisher && !upstream) return;
    for (const auto& [id, member] : m_members) {
      if (id != from && member.key == sender->second.key && member.publisher != sender->second.publisher)
        targets.push_back(id);
    }
    if (m_keepRecords) {
      for (uint16_t to : targets) m_forwards.push_back({from, to, bytes});
    }
  }
  for (uint16_t to : targets) m_server.Send(to, bytes);
}

}  // namespace testsupport
