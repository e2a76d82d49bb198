#include "tests/sessionmanager/DnsPeers.h"

#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

uint32_t Ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

UdpPeer::UdpPeer(const char* ip, uint16_t port) {
  m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return;
  const int on = 1;
  setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = Ip(ip);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(m_fd);
    m_fd = -1;
    return;
  }
  m_ip = address.sin_addr.s_addr;
  m_port = ntohs(address.sin_port);
}

UdpPeer::~UdpPeer() {
  if (m_fd >= 0) close(m_fd);
}

Bytes UdpPeer::Recv(int ms, sockaddr_in* from) {
  pollfd ready{m_fd, POLLIN, 0};
  if (poll(&ready, 1, ms) <= 0) return {};
  uint8_t buffer[4096];
  sockaddr_in source{};
  socklen_t length = sizeof source;
  const ssize_t got =
      recvfrom(m_fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&source), &length);
  if (got <= 0) return {};
  if (from) *from = source;
  return Bytes(buffer, buffer + got);
}

bool UdpPeer::SendTo(const Bytes& bytes, uint32_t ip, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip;
  to.sin_port = htons(port);
  return SendTo(bytes, to);
}

bool UdpPeer::SendTo(const Bytes& bytes, const sockaddr_in& to) {
  return sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == ssize_t(bytes.size());
}

Dnsmasq::Dnsmasq(const std::vector<std::string>& records) {
  // dnsmasq also listens on TCP at the same port, which another test may hold: a few
  // ports are tried.
  for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) m_ok = Start(records);
}

bool Dnsmasq::Start(const std::vector<std::string>& records) {
  // Below the ephemeral range: a port the kernel handed out for another test's socket
  // would be freed here and could be taken again by that kind of socket before dnsmasq
  // binds it, and the probe would then reach the other test's peer.
  m_port = testsupport::FreePort();
  if (m_port == 0) return false;
  // The probe's answer carries a token of this instance: another test's server that took
  // the freed port first must not pass for dnsmasq.
  const std::string token = "corva-probe-" + std::to_string(getpid()) + "-" + std::to_string(m_port);
  std::vector<std::string> argv = {"dnsmasq",         "--no-daemon",     "--conf-file=/dev/null",
                                   "--no-resolv",     "--no-hosts",      "--listen-address=127.0.0.1",
                                   "--bind-interfaces", "--pid-file=",   "--local=/test/",
                                   "--port=" + std::to_string(m_port), "--txt-record=probe.test," + token};
  argv.insert(argv.end(), records.begin(), records.end());
  // Everything the child needs is built before fork: other test threads may hold the
  // allocator's lock.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  m_pid = fork();
  if (m_pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  if (m_pid < 0) return false;
  setpgid(m_pid, m_pid);

  // Ready once it answers the probe with its token.
  UdpPeer asker;
  const Bytes query = MakeQuery(0x4242, "probe.test", 16);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
      return false;
    }
    asker.SendTo(query, Ip("127.0.0.1"), m_port);
    const Bytes reply = asker.Recv(30);
    if (std::search(reply.begin(), reply.end(), token.begin(), token.end()) != reply.end()) return true;
  }
  Stop();
  return false;
}

Dnsmasq::~Dnsmasq() { Stop(); }

void Dnsmasq::Stop() {
  if (m_pid <= 0) return;
  kill(-m_pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(-m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

Bytes EncodeName(const std::string& dotted) {
  Bytes out;
  size_t start = 0;
  while (start < dotted.size()) {
    size_t dot = dotted.find('.', start);
    if (dot == std::string::npos) dot = dotted.size();
    out.push_back(uint8_t(dot - start));
    out.insert(out.end(), dotted.begin() + long(start), dotted.begin() + long(dot));
    start = dot + 1;
  }
  out.push_back(0);
  return out;
}

namespace {
void Put16(Bytes* out, uint16_t v) {
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}
}  // namespace

Bytes MakeQuery(uint16_t rawId, const std::string& name, uint16_t type, uint16_t klass) {
  Bytes q(2);
  std::memcpy(q.data(), &rawId, 2);
  Put16(&q, 0x0100);
  Put16(&q, 1);
  Put16(&q, 0);
  Put16(&q, 0);
  Put16(&q, 0);
  const Bytes name_ = EncodeName(name);
  q.insert(q.end(), name_.begin(), name_.end());
  Put16(&q, type);
  Put16(&q, klass);
  return q;
}

bool ReadQuery(const Bytes& query, QueryView* out) {
  if (query.size() < 17) return false;
  std::memcpy(&out->rawId, query.data(), 2);
  size_t pos = 12;
  out->name.clear();
  while (pos < query.size() && query[pos] != 0) {
    const size_t len = query[pos];
    if (pos + 1 + len > query.size()) return false;
    if (!out->name.empty()) out->name += '.';
    out->name.append(reinterpret_cast<const char*>(&query[pos + 1]), len);
    pos += 1 + len;
  }
  if (pos + 5 > query.size()) return false;
  out->type = uint16_t((query[pos + 1] << 8) | query[pos + 2]);
  out->klass = uint16_t((query[pos + 3] << 8) | query[pos + 4]);
  out->question.assign(query.begin() + 12, query.begin() + long(pos) + 5);
  return true;
}

DnsReply::DnsReply(uint16_t rawId, const Bytes& question, uint16_t rcode) {
  m_header.resize(2);
  std::memcpy(m_header.data(), &rawId, 2);
  Put16(&m_header, uint16_t(0x8180 | (rcode & 0xF)));
  Put16(&m_header, 1);
  m_body = question;
}

DnsReply& DnsReply::Record(uint16_t type, uint32_t ttl, const Bytes& rdata, const Bytes& owner, uint16_t klass) {
  m_body.insert(m_body.end(), owner.begin(), owner.end());
  Put16(&m_body, type);
  Put16(&m_body, klass);
  Put16(&m_body, uint16_t(ttl >> 16));
  Put16(&m_body, uint16_t(ttl));
  Put16(&m_body, uint16_t(rdata.size()));
  m_body.insert(m_body.end(), rdata.begin(), rdata.end());
  ++m_count;
  return *this;
}

DnsReply& DnsReply::A(const char* dotted, uint32_t ttl) {
  const uint32_t ip = Ip(dotted);
  const auto* b = reinterpret_cast<const uint8_t*>(&ip);
  return Record(1, ttl, Bytes(b, b + 4));
}

DnsReply& DnsReply::AnswerCount(uint16_t count) {
  m_forcedCount = count;
  return *this;
}

Bytes DnsReply::bytes() const {
  Bytes out = m_header;
  Put16(&out, uint16_t(m_forcedCount >= 0 ? m_forcedCount : m_count));
  Put16(&out, 0);
  Put16(&out, 0);
  out.insert(out.end(), m_body.begin(), m_body.end());
  return out;
}
