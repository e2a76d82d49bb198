#include "gantrel/wnetwork/proxyconnect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/CBase64.h"
#include "base/charset.h"
#include "gantrel/wnetwork/ntlmauth.h"
#include "gantrel/wnetwork/proxychannel.h"
#include "gantrel/wnetwork/secrettext.h"

namespace WNET_NETWORK {
namespace {

constexpr size_t kHttpBufferSize = 10240;
constexpr size_t kBasicJoinedLimit = 299;    // user, colon and password in 300 bytes
constexpr size_t kNtlmValueSize = 1024;      // "NTLM " and the message text
constexpr int kNtlmTextCapacity = 1019;
constexpr size_t kHostNameSize = 50;
constexpr size_t kMaxDiscardedBody = 1 << 20;

// Closes the descriptor unless it was handed over.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int descriptor) : m_descriptor(descriptor) {}
  ~OwnedDescriptor() { Reset(); }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int get() const { return m_descriptor; }
  bool valid() const { return m_descriptor >= 0; }
  int Release() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
  }
  void Reset(int descriptor = -1) {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = descriptor;
  }

 private:
  int m_descriptor;
};

bool ParseIpv4(const char* text, uint8_t address[4]) { return text && inet_pton(AF_INET, text, address) == 1; }

void PutPort(uint8_t* p, uint16_t port) {
  p[0] = uint8_t(port >> 8);
  p[1] = uint8_t(port);
}

// Greeting and, when the proxy picks it, the user name/password sub-negotiation.
bool Socks5Greet(ProxyChannel& channel, const char* userName, const char* password) {
  static constexpr uint8_t kGreeting[4] = {0x05, 0x02, 0x00, 0x02};
  uint8_t reply[2];
  if (!channel.SendAll(kGreeting, sizeof kGreeting) || !channel.RecvExact(reply, sizeof reply)) return false;
  if (reply[1] == 0x00) return true;
  if (reply[1] != 0x02) return false;  // 0xFF: nothing acceptable; anything else is not offered

  const size_t userLength = userName ? std::strlen(userName) : 0;
  const size_t passwordLength = password ? std::strlen(password) : 0;
  if (userLength > 255 || passwordLength > 255) return false;  // one length byte each
  std::vector<uint8_t> request;
  request.reserve(3 + userLength + passwordLength);
  request.push_back(0x01);
  request.push_back(uint8_t(userLength));
  request.insert(request.end(), userName, userName + userLength);
  request.push_back(uint8_t(passwordLength));
  request.insert(request.end(), password, password + passwordLength);
  const bool sent = channel.SendAll(request.data(), request.size());
  WipeBytes(request.data(), request.size());
  return sent && channel.RecvExact(reply, sizeof reply) && reply[1] == 0x00;
}

// Sends a request and reads its reply up to and including the bound address, whatever
// its type, so that no reply byte is left in front of the relayed stream. The reply's
// first four bytes and, for an IPv4 bound address, its address and port are returned.
bool Socks5Request(ProxyChannel& channel, uint8_t command, const uint8_t address[4], uint16_t port,
                   uint8_t header[4], uint8_t bound[6]) {
  uint8_t request[10] = {0x05, command, 0x00, 0x01};
  std::memcpy(request + 4, address, 4);
  PutPort(request + 8, port);
  if (!channel.SendAll(request, sizeof request) || !channel.RecvExact(header, 4) || header[1] != 0x00) {
    return false;
  }
  switch (header[3]) {
    case 0x01:
      return channel.RecvExact(bound, 6);
    case 0x03: {
      uint8_t length = 0;
      return channel.RecvExact(&length, 1) && channel.Discard(size_t(length) + 2);
    }
    case 0x04:
      return channel.Discard(16 + 2);
    default:
      return false;  // the rest of the reply cannot be told apart from relayed bytes
  }
}

// ---- HTTP ----

struct HttpReply {
  int status = -1;
  std::string head;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// "HTTP/1.x NNN" followed by a space or the end of the line; -1 for anything else.
int ParseStatusCode(std::string_view head) {
  if (head.size() < 13 || head.substr(0, 7) != "HTTP/1." || !std::isdigit(static_cast<unsigned char>(head[7])) ||
      head[8] != ' ') {
    return -1;
  }
  int code = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) return -1;
    code = code * 10 + (head[i] - '0');
  }
  return head[12] == ' ' || head[12] == '\r' ? code : -1;
}

// The values of every header line of that name, without surrounding blanks.
std::vector<std::string_view> HeaderValues(std::string_view head, std::string_view name) {
  std::vector<std::string_view> values;
  size_t at = head.find("\r\n");
  while (at != std::string_view::npos) {
    at += 2;
    const size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos || end == at) break;
    const std::string_view line = head.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoreCase(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      values.push_back(value);
    }
    at = end;
  }
  return values;
}

// The parameter text of the first challenge of that scheme ("" when it has none);
// false when the proxy does not offer the scheme.
bool FindChallenge(std::string_view head, std::string_view scheme, std::string_view* parameter) {
  for (std::string_view value : HeaderValues(head, "Proxy-Authenticate")) {
    if (value.size() < scheme.size() || !EqualsIgnoreCase(value.substr(0, scheme.size()), scheme)) continue;
    std::string_view rest = value.substr(scheme.size());
    if (!rest.empty() && rest.front() != ' ' && rest.front() != ',') continue;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    *parameter = rest;
    return true;
  }
  return false;
}

enum class AuthScheme { kNone, kNtlm, kBasic };

// The scheme a refusal asks for, NTLM first: only a 407 asks for credentials.
AuthScheme OfferedScheme(const HttpReply& reply) {
  std::string_view parameter;
  if (reply.status != 407) return AuthScheme::kNone;
  if (FindChallenge(reply.head, "NTLM", &parameter)) return AuthScheme::kNtlm;
  if (FindChallenge(reply.head, "Basic", &parameter)) return AuthScheme::kBasic;
  return AuthScheme::kNone;
}

bool ReadReply(ProxyChannel& channel, HttpReply* reply) {
  std::vector<char> buffer(kHttpBufferSize);
  size_t length = 0;
  if (!channel.RecvHttpHead(buffer.data(), buffer.size(), &length)) return false;
  reply->head.assign(buffer.data(), length);
  reply->status = ParseStatusCode(reply->head);
  return reply->status >= 0;
}

// Drops the body of a reply so that what follows on the connection starts clean.
bool SkipBody(ProxyChannel& channel, const HttpReply& reply) {
  for (std::string_view value : HeaderValues(reply.head, "Transfer-Encoding")) {
    if (!EqualsIgnoreCase(value, "identity")) return false;  // chunked bodies are not expected here
  }
  const auto lengths = HeaderValues(reply.head, "Content-Length");
  if (lengths.empty()) return true;
  size_t length = 0;
  for (char c : lengths.front()) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    length = length * 10 + size_t(c - '0');
    if (length > kMaxDiscardedBody) return false;
  }
  return channel.Discard(length);
}

// What the requests of one exchange ask the proxy for: a CONNECT tunnel, or the GET
// probe of the target.
struct HttpTarget {
  enum Method { kConnect, kGetProbe };
  const char* address;
  uint16_t port;
  Method method;
};

// The request of one step, with the authorisation header value when there is one. The
// GET probe asks for "/" with the NTLM negotiate message and for "/httpproxy.ack"
// otherwise.
void BuildRequest(const HttpTarget& target, std::string_view authorization, bool ntlmNegotiate, SecretText* out) {
  const std::string hostPort = std::string(target.address) + ":" + std::to_string(target.port);
  if (target.method == HttpTarget::kConnect) {
    out->Append("CONNECT ").Append(hostPort).Append(" HTTP/1.1\r\n");
    if (!authorization.empty()) out->Append("Proxy-Authorization: ").Append(authorization).Append("\r\n");
    out->Append("\r\n");
    return;
  }
  out->Append("GET http://").Append(hostPort).Append(ntlmNegotiate ? "/ HTTP/1.1\r\n" : "/httpproxy.ack HTTP/1.1\r\n");
  out->Append("Host: ").Append(hostPort);
  if (!authorization.empty()) out->Append("\r\nProxy-Authorization: ").Append(authorization);
  out->Append("\r\nAccept: */*\r\nContent-Type: text/html\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
}

// Sends the request of one step and reads the reply head.
bool Exchange(ProxyChannel& channel, const HttpTarget& target, std::string_view authorization, bool ntlmNegotiate,
              HttpReply* reply) {
  SecretText request(512 + authorization.size());
  BuildRequest(target, authorization, ntlmNegotiate, &request);
  return channel.SendAll(request.data(), request.size()) && ReadReply(channel, reply);
}

std::string UpperHostName() {
  char host[kHostNameSize] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  host[sizeof host - 1] = '\0';
  return WBASELIB::StrToUpper(host);
}

// Negotiate, challenge, authenticate on one connection; *reply is the last reply.
bool AuthenticateNtlm(ProxyChannel& channel, const HttpTarget& target, const char* userName, const char* password,
                      HttpReply* reply) {
  CNtlmAuth ntlm;
  const std::string host = UpperHostName();
  char negotiate[kNtlmValueSize] = "NTLM ";
  const int negotiateLength = ntlm.MakeType1Msg("", 0, host.c_str(), int(host.size()), negotiate + 5, kNtlmTextCapacity);
  if (negotiateLength <= 0) return false;
  negotiate[5 + negotiateLength] = '\0';
  std::string_view challenge;
  if (!Exchange(channel, target, negotiate, true, reply) || reply->status != 407 ||
      !FindChallenge(reply->head, "NTLM", &challenge) || challenge.empty() || challenge.size() >= kNtlmValueSize ||
      !SkipBody(channel, *reply)) {
    return false;
  }
  const std::string challengeText(challenge);
  // The authenticate message carries a response computed from the password.
  SecretText value(kNtlmValueSize);
  std::vector<char> message(kNtlmValueSize);
  const int length = ntlm.MakeType3Msg(userName, int(std::strlen(userName)), password, int(std::strlen(password)),
                                       "", 0, host.c_str(), int(host.size()), challengeText.c_str(),
                                       int(challengeText.size()), message.data(), kNtlmTextCapacity);
  if (length > 0) value.Append("NTLM ").Append(std::string_view(message.data(), size_t(length)));
  WipeBytes(message.data(), message.size());
  return length > 0 && Exchange(channel, target, value.view(), false, reply);
}

bool AuthenticateBasic(ProxyChannel& channel, const HttpTarget& target, const char* userName, const char* password,
                       HttpReply* reply) {
  SecretText joined(kBasicJoinedLimit + 1);
  joined.Append(userName).Append(":").Append(password);
  if (joined.size() > kBasicJoinedLimit) return false;
  const size_t encodedLength = size_t(CBase64::GetEncodeLength(int(joined.size())));
  std::vector<char> encoded(encodedLength + 1);
  const int length = CBase64::Encode(reinterpret_cast<const unsigned char*>(joined.data()), int(joined.size()),
                                     encoded.data(), int(encodedLength));
  SecretText value(6 + encodedLength);
  if (length == int(encodedLength)) value.Append("Basic ").Append(std::string_view(encoded.data(), encodedLength));
  WipeBytes(encoded.data(), encoded.size());
  return !value.empty() && Exchange(channel, target, value.view(), false, reply);
}

// Answers the challenge of that scheme on a new connection; the connected descriptor
// once the proxy answers 200, else -1. The GET probe's reply body is read off.
int Authenticate(AuthScheme scheme, const HttpTarget& target, const char* proxyAddr, uint16_t proxyPort,
                 const char* userName, const char* password, const ProxyLimits& limits) {
  OwnedDescriptor connection(ConnectProxy(proxyAddr, proxyPort, limits));
  if (!connection.valid()) return -1;
  ProxyChannel channel(connection.get(), limits);
  HttpReply reply;
  const bool answered = scheme == AuthScheme::kNtlm ? AuthenticateNtlm(channel, target, userName, password, &reply)
                                                    : AuthenticateBasic(channel, target, userName, password, &reply);
  if (!answered || reply.status != 200) return -1;
  if (target.method == HttpTarget::kGetProbe && !SkipBody(channel, reply)) return -1;
  return connection.Release();
}

}  // namespace

bool Socks4Handshake(int descriptor, const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits) {
  uint8_t request[9] = {0x04, 0x01};
  if (descriptor < 0 || !ParseIpv4(targetAddr, request + 4)) return false;
  PutPort(request + 2, targetPort);
  // request[8] = 0: an empty, terminated user id and nothing after it.
  ProxyChannel channel(descriptor, limits);
  uint8_t reply[8];
  return channel.SendAll(request, sizeof request) && channel.RecvExact(reply, sizeof reply) && reply[1] == 0x5A;
}

bool Socks5Handshake(int descriptor, const char* userName, const char* password, const char* targetAddr,
                     uint16_t targetPort, const ProxyLimits& limits) {
  uint8_t target[4];
  if (descriptor < 0 || !ParseIpv4(targetAddr, target)) return false;
  ProxyChannel channel(descriptor, limits);
  uint8_t header[4];
  uint8_t bound[6];
  return Socks5Greet(channel, userName, password) && Socks5Request(channel, 0x01, target, targetPort, header, bound);
}

bool Socks5UdpAssociateHandshake(int descriptor, uint16_t localUdpPort, const char* userName, const char* password,
                                 char* relayAddr, uint16_t* relayPort, const ProxyLimits& limits) {
  if (descriptor < 0 || !relayAddr || !relayPort) return false;
  ProxyChannel channel(descriptor, limits);
  static constexpr uint8_t kAnyAddress[4] = {0, 0, 0, 0};
  uint8_t header[4];
  uint8_t bound[6];
  if (!Socks5Greet(channel, userName, password) ||
      !Socks5Request(channel, 0x03, kAnyAddress, localUdpPort, header, bound) || header[3] != 0x01) {
    return false;
  }
  if (!inet_ntop(AF_INET, bound, relayAddr, INET_ADDRSTRLEN)) return false;
  *relayPort = uint16_t(bound[4] << 8 | bound[5]);
  return true;
}

int Socks4Connect(const char* proxyAddr, uint16_t proxyPort, const char* targetAddr, uint16_t targetPort,
                  const ProxyLimits& limits) {
  if (!proxyAddr || !targetAddr) return -1;
  OwnedDescriptor connection(ConnectProxy(proxyAddr, proxyPort, limits));
  if (!connection.valid() || !Socks4Handshake(connection.get(), targetAddr, targetPort, limits)) return -1;
  return connection.Release();
}

int Socks5Connect(const char* proxyAddr, uint16_t proxyPort, const char* userName, const char* password,
                  const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits) {
  if (!proxyAddr || !targetAddr) return -1;
  OwnedDescriptor connection(ConnectProxy(proxyAddr, proxyPort, limits));
  if (!connection.valid() ||
      !Socks5Handshake(connection.get(), userName, password, targetAddr, targetPort, limits)) {
    return -1;
  }
  return connection.Release();
}

int Socks5UdpAssociate(uint16_t localUdpPort, const char* proxyAddr, uint16_t proxyPort, const char* userName,
                       const char* password, char* relayAddr, uint16_t* relayPort, const ProxyLimits& limits) {
  if (!proxyAddr || !relayAddr || !relayPort) return -1;
  OwnedDescriptor connection(ConnectProxy(proxyAddr, proxyPort, limits));
  char relay[INET_ADDRSTRLEN] = {};
  uint16_t port = 0;
  if (!connection.valid() || !Socks5UdpAssociateHandshake(connection.get(), localUdpPort, userName, password,
                                                          relay, &port, limits)) {
    return -1;
  }
  // A relay reported as 0.0.0.0 listens on the proxy's own address.
  if (std::strcmp(relay, "0.0.0.0") == 0) std::snprintf(relay, sizeof relay, "%s", proxyAddr);
  std::memcpy(relayAddr, relay, sizeof relay);
  *relayPort = port;
  return connection.Release();
}

int HttpProxyConnect(const char* proxyAddr, uint16_t proxyPort, const char* userName, const char* password,
                     const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits) {
  uint8_t target[4];
  if (!proxyAddr || !userName || !ParseIpv4(targetAddr, target)) return -1;
  if (!password) password = "";

  const HttpTarget tunnel{targetAddr, targetPort, HttpTarget::kConnect};
  OwnedDescriptor connection(ConnectProxy(proxyAddr, proxyPort, limits));
  if (!connection.valid()) return -1;
  HttpReply first;
  {
    ProxyChannel channel(connection.get(), limits);
    if (!Exchange(channel, tunnel, "", false, &first)) return -1;
  }
  if (first.status == 200) return connection.Release();
  // Whatever follows goes on a new connection: the refusal may have closed or spoiled
  // this one.
  connection.Reset();
  AuthScheme scheme = OfferedScheme(first);
  if (scheme != AuthScheme::kNone) {
    return Authenticate(scheme, tunnel, proxyAddr, proxyPort, userName, password, limits);
  }

  // A proxy that will not tunnel may still forward a plain request to the target.
  const HttpTarget probe{targetAddr, targetPort, HttpTarget::kGetProbe};
  connection.Reset(ConnectProxy(proxyAddr, proxyPort, limits));
  if (!connection.valid()) return -1;
  HttpReply probed;
  {
    ProxyChannel channel(connection.get(), limits);
    if (!Exchange(channel, probe, "", false, &probed)) return -1;
    if (probed.status == 200) return SkipBody(channel, probed) ? connection.Release() : -1;
  }
  connection.Reset();
  scheme = OfferedScheme(probed);
  if (scheme == AuthScheme::kNone) return -1;
  return Authenticate(scheme, probe, proxyAddr, proxyPort, userName, password, limits);
}

int ProxyConnect(const WNET_CONFIG& config, const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits) {
  auto field = [](const char* text, size_t size) { return std::string_view(text, strnlen(text, size)); };
  const std::string proxy(field(config.szProxyAddr, sizeof config.szProxyAddr));
  const std::string user(field(config.szUserName, sizeof config.szUserName));
  const SecretText password(field(config.szPassword, sizeof config.szPassword));
  switch (config.nProxyType) {
    case WNET_PROXY_HTTP:
      return HttpProxyConnect(proxy.c_str(), config.wProxyPort, user.c_str(), password.c_str(), targetAddr,
                              targetPort, limits);
    case WNET_PROXY_SOCKS4:
      return Socks4Connect(proxy.c_str(), config.wProxyPort, targetAddr, targetPort, limits);
    case WNET_PROXY_SOCKS5:
      return Socks5Connect(proxy.c_str(), config.wProxyPort, user.c_str(), password.c_str(), targetAddr, targetPort,
                           limits);
    default:
      return -1;
  }
}

uint32_t TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort) {
  if (!config) return 5;
  if (config->nProxyType == WNET_PROXY_NONE) return 0;
  const int descriptor = ProxyConnect(*config, destination, destinationPort);
  if (descriptor < 0) return 1;
  close(descriptor);
  return 0;
}

}  // namespace WNET_NETWORK
