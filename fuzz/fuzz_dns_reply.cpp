// Replies of a hostile name server. The DNS client sends a real query to a socket of
// this program on loopback, which answers with the input: the query's id always put
// in, and (first byte, bit 1) the asked question copied after the input's 12-byte
// header, so that the answers are read. Bit 0 picks an A or an MX query. Names in the
// input are also decoded at every offset.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/DnsClient.h"

namespace {

struct NameServer {
  NameServer() {
    sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port = ntohs(address.sin_port);
    char folder[] = "/tmp/fuzz_dns_reply.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    resolvConf = std::string(folder) + "/resolv.conf";
    FILE* file = std::fopen(resolvConf.c_str(), "w");
    if (!file) std::abort();
    std::fputs("nameserver 127.0.0.1\n", file);
    std::fclose(file);
  }
  int sock = -1;
  uint16_t port = 0;
  std::string resolvConf;
};

bool Readable(int sock) {
  pollfd entry{sock, POLLIN, 0};
  return poll(&entry, 1, 1000) == 1;
}

void OnAnswer(const DnsAnswer* answer) {
  if (answer->answerLen > DnsClient::kMaxAnswerBytes || (answer->answerLen > 0 && !answer->answer)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NameServer* server = new NameServer;  // lives as long as the process
  for (uint32_t pos = 0; pos < size; ++pos) {
    std::string name;
    uint32_t next = 0;
    if (DnsDecodeName(data, uint32_t(size), pos, &name, &next) && (next > size || name.size() > 1024))
      __builtin_trap();
  }
  if (size < 13) return 0;
  std::unique_ptr<DnsClient> client = DnsClient::Create(server->resolvConf.c_str(), server->port);
  if (!client) std::abort();
  client->Queue(nullptr, "host.example", (data[0] & 1) ? DNS_TYPE_MX : DNS_TYPE_A, OnAnswer, 0);

  uint8_t query[512];
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  if (!Readable(server->sock)) std::abort();
  const ssize_t got =
      recvfrom(server->sock, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (got < 12) std::abort();
  std::vector<uint8_t> reply(data + 1, data + 13);
  reply[0] = query[0];
  reply[1] = query[1];
  if (data[0] & 2) reply.insert(reply.end(), query + 12, query + got);
  reply.insert(reply.end(), data + 13, data + size);
  sendto(server->sock, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
  if (Readable(client->GetSocket())) client->Poll();
  return 0;
}
