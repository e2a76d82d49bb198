#pragma once
// A small DNS stub client of our own: one non-blocking UDP socket, the first two name
// servers of the resolver configuration, the queries waiting for an answer and a cache
// of answers. It sends standard queries (class IN, recursion desired) for A or MX
// records and reports every outcome through the asker's callback.
//
// Threads: none of its own and no lock. Every call is made by the resolver under the
// resolver's lock; Poll runs on the resolver thread. Callbacks run inside Queue (cached
// answer, error) or inside Poll, on the caller's thread.
//
// An answer is taken only when it comes from the very server and port the query went
// to, carries the query's random id and repeats its question (name in any letter case,
// type, class IN). Every length, offset and compression pointer is checked against the
// datagram, and pointer chains are cut after a few jumps.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* kResolvConfPath = "/etc/resolv.conf";
inline constexpr uint16_t kDnsPort = 53;
// Address of an absent name server.
inline constexpr uint32_t kNoNameServer = 0xFFFFFFFFu;

enum : uint16_t { DNS_TYPE_A = 1, DNS_TYPE_CNAME = 5, DNS_TYPE_MX = 15 };

enum : uint32_t {
  DNS_RESULT_OK = 0,         // an answer record of the asked type, or a cached answer
  DNS_RESULT_NOT_EXIST = 1,  // the server answered with no answer record
  DNS_RESULT_TIMEOUT = 2,    // no answer before the query's expiry
  DNS_RESULT_ERROR = 3,      // the query could not be built or sent
};

// What a callback is given; the pointers are valid for the call only.
struct DnsAnswer {
  void* context = nullptr;
  uint32_t result = DNS_RESULT_ERROR;
  uint32_t queryType = 0;
  const char* name = "";  // the asked name, lower-cased
  const uint8_t* answer = nullptr;
  uint32_t answerLen = 0;
};

typedef void (*DnsCallback)(const DnsAnswer* answer);

struct DnsNameServer {
  uint32_t ip = kNoNameServer;  // network byte order
  uint16_t port = kDnsPort;     // host byte order
};

class DnsClient {
 public:
  static constexpr uint32_t kQueryLifeSeconds = 300;
  static constexpr uint32_t kMaxCacheEntries = 10000;
  static constexpr uint32_t kMaxAnswerBytes = 1025;
  static constexpr uint32_t kMaxNameChars = 1024;

  // Null when the socket cannot be opened or made non-blocking, or when the
  // configuration file names no name server. `port` is the name servers' port.
  static std::unique_ptr<DnsClient> Create(const char* resolvConf = kResolvConfPath, uint16_t port = kDnsPort);
  // Closes the socket and drops every query and cache entry; waiting askers get no callback.
  ~DnsClient();
  DnsClient(const DnsClient&) = delete;
  DnsClient& operator=(const DnsClient&) = delete;

  int GetSocket() const { return m_sock; }

  // Asks for `name`'s record of `type` at the main name server (useSecond 0) or the
  // second one (1; nothing is sent when there is none). The outcome always arrives
  // through `callback`: at once for a cached answer or an error, later for the rest.
  void Queue(void* context, const char* name, uint16_t type, DnsCallback callback, uint32_t useSecond);
  // Reads every datagram waiting, then expires queries and cache entries. Returns the
  // number of datagrams examined.
  int Poll();

  // Addresses (network order) of the first two "nameserver a.b.c.d" lines of `path`;
  // kNoNameServer where absent. 0 when a main address was found, -1 otherwise.
  static int ReadNameServers(const char* path, uint32_t out[2]);

  // 0 main, 1 second. The resolver may replace the addresses between calls.
  DnsNameServer GetNameServer(int which) const { return m_servers[which ? 1 : 0]; }
  void SetNameServer(int which, uint32_t ip) { m_servers[which ? 1 : 0].ip = ip; }

  size_t ActiveCount() const { return m_active.size(); }
  size_t CacheCount() const { return m_cache.size(); }

 private:
  struct Query {
    uint64_t expiry = 0;  // monotonic seconds
    uint16_t id = 0;
    uint16_t type = 0;
    std::string name;  // lower-cased
    void* context = nullptr;
    DnsCallback callback = nullptr;
    DnsNameServer server;  // where it was sent
    std::vector<uint8_t> answer;
  };

  DnsClient() = default;
  bool NewQueryId(uint16_t* id) const;
  void ParseResponse(const uint8_t* data, uint32_t len, uint32_t fromIp, uint16_t fromPort, uint64_t now);
  void CompleteQuery(std::list<Query>::iterator query, uint32_t result);
  static void Report(const Query& query, uint32_t result);

  int m_sock = -1;
  DnsNameServer m_servers[2];
  std::list<Query> m_active;  // newest first
  std::list<Query> m_cache;   // most recently used first
};

// Decodes the (possibly compressed) name at `pos` of a DNS message into dotted text.
// `next` receives the offset just after the name where it is written. False when the
// name runs outside the message, uses an unknown label form, jumps too often or would
// exceed `maxChars`.
bool DnsDecodeName(const uint8_t* msg, uint32_t len, uint32_t pos, std::string* text, uint32_t* next,
                   uint32_t maxChars = DnsClient::kMaxNameChars);
