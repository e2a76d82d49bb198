#pragma once
// Peers of the DNS client and resolver tests: a real dnsmasq on loopback, a bound UDP
// socket that plays a name server (or a forger), and builders of DNS messages.
#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

uint32_t Ip(const char* dotted);  // network order

// A UDP socket of the test bound to ip:port (port 0: any free one).
class UdpPeer {
 public:
  explicit UdpPeer(const char* ip = "127.0.0.1", uint16_t port = 0);
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  bool ok() const { return m_fd >= 0; }
  uint32_t ip() const { return m_ip; }
  uint16_t port() const { return m_port; }
  // One datagram, waiting at most `ms`; empty when none came.
  Bytes Recv(int ms, sockaddr_in* from = nullptr);
  bool SendTo(const Bytes& bytes, uint32_t ip, uint16_t port);
  bool SendTo(const Bytes& bytes, const sockaddr_in& to);

 private:
  int m_fd = -1;
  uint32_t m_ip = 0;
  uint16_t m_port = 0;
};

// dnsmasq in the foreground on 127.0.0.1 at a free port, answering only from the
// records given (extra command-line options) and authoritative for "*.test", so other
// names there are answered as missing. Ended with its process group on destruction.
class Dnsmasq {
 public:
  explicit Dnsmasq(const std::vector<std::string>& records);
  ~Dnsmasq();
  Dnsmasq(const Dnsmasq&) = delete;
  Dnsmasq& operator=(const Dnsmasq&) = delete;

  // False when dnsmasq is missing or did not answer within a few seconds.
  bool ok() const { return m_ok; }
  uint16_t port() const { return m_port; }

 private:
  bool Start(const std::vector<std::string>& records);
  void Stop();

  pid_t m_pid = -1;
  uint16_t m_port = 0;
  bool m_ok = false;
};

// A query for `name` with the given raw id bytes.
Bytes MakeQuery(uint16_t rawId, const std::string& name, uint16_t type = 1, uint16_t klass = 1);

// The parts of a query a fake server needs.
struct QueryView {
  uint16_t rawId = 0;  // the two id bytes in memory order
  std::string name;
  uint16_t type = 0;
  uint16_t klass = 0;
  Bytes question;  // QNAME, QTYPE, QCLASS as sent
};
bool ReadQuery(const Bytes& query, QueryView* out);

// Builds an answer: header (id, QR|RD|RA, rcode), one question, then records.
class DnsReply {
 public:
  DnsReply(uint16_t rawId, const Bytes& question, uint16_t rcode = 0);
  explicit DnsReply(const QueryView& q) : DnsReply(q.rawId, q.question) {}
  // A record whose owner is the question name (a pointer to offset 12) unless `owner`
  // gives the raw name bytes.
  DnsReply& Record(uint16_t type, uint32_t ttl, const Bytes& rdata, const Bytes& owner = {0xC0, 0x0C},
                   uint16_t klass = 1);
  DnsReply& A(const char* dotted, uint32_t ttl = 60);
  // Overrides the answer count written in the header.
  DnsReply& AnswerCount(uint16_t count);
  Bytes bytes() const;

 private:
  Bytes m_header;
  Bytes m_body;
  uint16_t m_count = 0;
  int m_forcedCount = -1;
};

Bytes EncodeName(const std::string& dotted);
