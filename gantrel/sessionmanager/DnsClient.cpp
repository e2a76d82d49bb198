/*
 * Sends DNS questions over one non-blocking UDP socket and matches the replies to them. A query
 * lives in m_active until its answer moves it to the front of m_cache, or until it expires. Queue
 * answers from the cache or sends a single datagram; resending is left to the caller. Poll reads
 * replies and expires both lists. Callbacks run inside Queue and Poll and may call Queue again, so
 * list changes are finished, or copies taken, before reporting. There is no locking here: callers
 * must serialize Queue and Poll, as DNSResolver does with its own lock.
 */
#include "gantrel/sessionmanager/DnsClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/random.h"

namespace {

constexpr uint32_t kHeaderBytes = 12;
constexpr uint16_t kClassIn = 1;
constexpr uint16_t kFlagResponse = 0x8000;
constexpr uint16_t kFlagTruncated = 0x0200;
constexpr uint16_t kFlagRecursionDesired = 0x0100;
constexpr uint16_t kOpcodeMask = 0x7800;
// Ends the decoding of a name whose compression pointers form a loop.
constexpr int kMaxPointerJumps = 16;
constexpr uint32_t kMaxLabel = 63;
constexpr uint32_t kMaxWireName = 255;
// Datagrams read by one Poll, so a flood cannot keep the resolver thread here.
constexpr int kMaxDatagramsPerPoll = 256;

// Monotonic, so setting the system clock neither expires nor prolongs an entry.
uint64_t NowSeconds() { return platform::MonotonicUs() / 1000000u; }

uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Get32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameQuestionName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// QNAME of a dotted name: labels of 1 to 63 bytes, 255 bytes in all. Names with an
// empty label (two dots in a row, a leading or trailing dot) are refused.
bool EncodeName(const std::string& name, std::vector<uint8_t>* out) {
  if (name.empty()) return false;
  const size_t start = out->size();
  size_t labelStart = 0;
  // The <= gives a trailing dot one more round, in which its empty label is refused. "ab.c" is
  // written as 2 a b 1 c 0, six bytes.
  while (labelStart <= name.size()) {
    size_t dot = name.find('.', labelStart);
    if (dot == std::string::npos) dot = name.size();
    const size_t labelLen = dot - labelStart;
    if (labelLen == 0 || labelLen > kMaxLabel) return false;
    out->push_back(uint8_t(labelLen));
    out->insert(out->end(), name.begin() + long(labelStart), name.begin() + long(dot));
    labelStart = dot + 1;
  }
  out->push_back(0);
  // On failure the bytes already appended stay in out, so the caller must discard the buffer.
  return out->size() - start <= kMaxWireName;
}

// Offset just after the name at `pos` (a compression pointer ends it), or 0 when the
// name runs outside the message or uses an unknown label form.
uint32_t SkipName(const uint8_t* msg, uint32_t len, uint32_t pos) {
  while (pos < len) {
    const uint8_t b = msg[pos];
    if (b == 0) return pos + 1;
    if ((b & 0xC0) == 0xC0) return pos + 2 <= len ? pos + 2 : 0;
    if ((b & 0xC0) != 0) return 0;
    pos += 1u + b;
  }
  return 0;
}

}  // namespace

// Reads a possibly compressed name into dotted text. next is where the record continues: after the
// closing zero, or after the first pointer if there is one, never where a pointer leads. It is not
// to be relied on when the result is false.
bool DnsDecodeName(const uint8_t* msg, uint32_t len, uint32_t pos, std::string* text, uint32_t* next,
                   uint32_t maxChars) {
  text->clear();
  bool jumped = false;
  int jumps = 0;
  while (pos < len) {
    const uint8_t b = msg[pos];
    if (b == 0) {
      if (!jumped) *next = pos + 1;
      return true;
    }
    if ((b & 0xC0) == 0xC0) {
      if (pos + 2 > len || ++jumps > kMaxPointerJumps) return false;
      if (!jumped) *next = pos + 2;
      jumped = true;
      // The low 14 bits are an offset from the start of the message: C0 0C gives 12, the first
      // byte after the header.
      pos = (uint32_t(b & 0x3F) << 8) | msg[pos + 1];
      continue;
    }
    if ((b & 0xC0) != 0 || pos + 1u + b > len) return false;
    if (!text->empty()) text->push_back('.');
    text->append(reinterpret_cast<const char*>(msg + pos + 1), b);
    if (text->size() > maxChars) return false;
    pos += 1u + b;
  }
  return false;
}

std::unique_ptr<DnsClient> DnsClient::Create(const char* resolvConf, uint16_t port) {
  std::unique_ptr<DnsClient> client(new DnsClient());
  client->m_sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Each failure return destroys the client, whose destructor closes the socket if it was opened.
  if (client->m_sock < 0) return nullptr;
  const int flags = fcntl(client->m_sock, F_GETFL, 0);
  if (flags < 0 || fcntl(client->m_sock, F_SETFL, flags | O_NONBLOCK) < 0) return nullptr;
  uint32_t servers[2];
  if (ReadNameServers(resolvConf, servers) != 0) return nullptr;
  for (int i = 0; i < 2; ++i) client->m_servers[i] = DnsNameServer{servers[i], port};
  int sendBuffer = 65536;
  int recvBuffer = 131072;
  // The results are ignored: the client also works with the system's default buffer sizes.
  setsockopt(client->m_sock, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  setsockopt(client->m_sock, SOL_SOCKET, SO_RCVBUF, &recvBuffer, sizeof recvBuffer);
  return client;
}

DnsClient::~DnsClient() {
  if (m_sock >= 0) close(m_sock);
}

int DnsClient::ReadNameServers(const char* path, uint32_t out[2]) {
  // Both outputs are set even on failure, and CheckNameServerChange reads them then. With a single
  // server in the file the second stays kNoNameServer.
  out[0] = out[1] = kNoNameServer;
  FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return -1;
  char line[512];
  int found = 0;
  while (found < 2 && std::fgets(line, sizeof line, file)) {
    unsigned a, b, c, d;
    // Comments, other keywords and IPv6 servers do not match all four numbers and are skipped.
    if (std::sscanf(line, "nameserver %u.%u.%u.%u", &a, &b, &c, &d) != 4) continue;
    if (a > 255 || b > 255 || c > 255 || d > 255) continue;
    out[found++] = htonl((a << 24) | (b << 16) | (c << 8) | d);
  }
  std::fclose(file);
  return found > 0 ? 0 : -1;
}

// Draws ids until one is free, giving up after 64 tries or when no random bytes can be had. The id
// is handled as two raw bytes throughout, so its byte order does not matter.
bool DnsClient::NewQueryId(uint16_t* id) const {
  // Unpredictable, and distinct from every query still waiting so an answer names one.
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (!platform::RandomBytes(id, sizeof *id)) return false;
    bool taken = false;
    for (const Query& q : m_active) taken = taken || q.id == *id;
    if (!taken) return true;
  }
  return false;
}

// The answer points into query, so the query must stay alive and unchanged during the callback,
// and a receiver has to copy what it wants to keep.
void DnsClient::Report(const Query& query, uint32_t result) {
  if (!query.callback) return;
  DnsAnswer answer;
  answer.context = query.context;
  answer.result = result;
  answer.queryType = query.type;
  answer.name = query.name.c_str();
  answer.answer = query.answer.empty() ? nullptr : query.answer.data();
  answer.answerLen = uint32_t(query.answer.size());
  query.callback(&answer);
}

// The outcome always goes to the callback, which may run before Queue returns: for a cache hit, a
// name that cannot be encoded, or a failed send. A null name becomes an empty one and is reported
// as an error.
void DnsClient::Queue(void* context, const char* name, uint16_t type, DnsCallback callback, uint32_t useSecond) {
  const uint64_t now = NowSeconds();
  Query query;
  query.context = context;
  query.type = type;
  query.callback = callback;
  if (name) {
    // Stored in lower case so that the cache lookup can compare exactly; longer names are cut at
    // kMaxNameChars.
    for (const char* p = name; *p && query.name.size() < kMaxNameChars; ++p) query.name.push_back(Lower(*p));
  }

  for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
    if (it->type != type || it->name != query.name) continue;
    // Keeps the most recently used entry in front, as eviction takes from the back. Splicing
    // leaves the iterator valid for the erase below.
    m_cache.splice(m_cache.begin(), m_cache, it);
    if (it->expiry >= now) {
      Query hit = *it;  // the callback may queue again and reorder the cache
      // The cached entry still carries the context and callback of the caller that first asked.
      hit.context = context;
      hit.callback = callback;
      Report(hit, DNS_RESULT_OK);
      return;
    }
    m_cache.erase(it);
    break;
  }

  std::vector<uint8_t> request;
  if (!NewQueryId(&query.id)) {
    Report(query, DNS_RESULT_ERROR);
    return;
  }
  // For now the time limit for an answer; when one arrives, its TTL replaces this.
  query.expiry = now + kQueryLifeSeconds;
  request.resize(2);
  std::memcpy(request.data(), &query.id, 2);
  Put16(&request, kFlagRecursionDesired);
  Put16(&request, 1);  // QDCOUNT
  Put16(&request, 0);
  Put16(&request, 0);
  Put16(&request, 0);
  if (!EncodeName(query.name, &request)) {
    Report(query, DNS_RESULT_ERROR);
    return;
  }
  Put16(&request, type);
  Put16(&request, kClassIn);

  // Kept with the query, because a reply counts only if it comes from the server asked, even if
  // SetNameServer has changed the slot since.
  query.server = m_servers[useSecond ? 1 : 0];
  if (query.server.ip != kNoNameServer) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = query.server.ip;
    to.sin_port = htons(query.server.port);
    ssize_t sent;
    do {
      sent = sendto(m_sock, request.data(), request.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                    sizeof to);
    } while (sent < 0 && errno == EINTR);
    // A full send buffer on the non-blocking socket ends here as well; the query is not kept.
    if (sent != ssize_t(request.size())) {
      Report(query, DNS_RESULT_ERROR);
      return;
    }
  }
  // Without a server to ask, the query only ends by its expiry.
  m_active.push_front(std::move(query));
}

int DnsClient::Poll() {
  const uint64_t now = NowSeconds();
  int count = 0;
  uint8_t buffer[2048];
  for (int i = 0; i < kMaxDatagramsPerPoll; ++i) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t got = recvfrom(m_sock, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                 &fromLen);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN/EWOULDBLOCK: nothing more; anything else: try again next poll
    }
    if (got <= 14 || from.sin_family != AF_INET) continue;
    ++count;
    ParseResponse(buffer, uint32_t(got), from.sin_addr.s_addr, ntohs(from.sin_port), now);
  }

  // Expired queries are first moved to a list of their own, since their callbacks may queue again
  // and change m_active. They do not enter the cache.
  std::list<Query> expired;
  for (auto it = m_active.begin(); it != m_active.end();) {
    auto next = std::next(it);
    // An entry stays valid through the second of its expiry, matching the >= test in Queue.
    if (it->expiry < now) expired.splice(expired.end(), m_active, it);
    it = next;
  }
  for (auto it = m_cache.begin(); it != m_cache.end();) it = it->expiry < now ? m_cache.erase(it) : std::next(it);
  for (Query& query : expired) {
    query.answer.clear();
    Report(query, DNS_RESULT_TIMEOUT);
  }
  return count;
}

// A reply that fails a check is dropped and its query left in m_active, so a stray or malformed
// datagram does not end it: a proper reply can still arrive before the expiry.
void DnsClient::ParseResponse(const uint8_t* data, uint32_t len, uint32_t fromIp, uint16_t fromPort, uint64_t now) {
  if (len < kHeaderBytes) return;
  const uint16_t flags = Get16(data + 2);
  // Accepts only complete responses to a standard query. Truncated ones are dropped; there is no
  // retry over TCP.
  if (!(flags & kFlagResponse) || (flags & kOpcodeMask) != 0 || (flags & kFlagTruncated)) return;
  if (Get16(data + 4) != 1) return;  // QDCOUNT
  const uint16_t answerCount = Get16(data + 6);

  auto query = m_active.begin();
  for (; query != m_active.end(); ++query) {
    if (std::memcmp(&query->id, data, 2) == 0 && query->server.ip == fromIp && query->server.port == fromPort) break;
  }
  if (query == m_active.end()) return;

  // The question must be the one asked.
  std::string questionName;
  uint32_t pos = 0;
  if (!DnsDecodeName(data, len, kHeaderBytes, &questionName, &pos)) return;
  if (pos + 4 > len || !SameQuestionName(questionName, query->name)) return;
  if (Get16(data + pos) != query->type || Get16(data + pos + 2) != kClassIn) return;
  pos += 4;

  if (answerCount == 0) {
    // No record means no TTL, so the cached entry keeps the expiry it got in Queue.
    query->answer.clear();
    CompleteQuery(query, DNS_RESULT_NOT_EXIST);
    return;
  }

  // Walk the answers: CNAME records are passed over; the first record of another type
  // decides.
  for (uint32_t n = 0; n < answerCount; ++n) {
    const uint32_t fixed = SkipName(data, len, pos);
    // Ten fixed bytes follow the name: type 2, class 2, TTL 4 and data length 2.
    if (fixed == 0 || fixed + 10 > len) return;
    const uint16_t type = Get16(data + fixed);
    const uint16_t klass = Get16(data + fixed + 2);
    uint32_t ttl = Get32(data + fixed + 4);
    const uint32_t rdLength = Get16(data + fixed + 8);
    const uint32_t rdata = fixed + 10;
    if (rdata + rdLength > len) return;
    if (type == DNS_TYPE_CNAME) {
      // Moves on to the next record. If the reply holds nothing but CNAMEs, the loop runs out and
      // the query waits on until it expires.
      pos = rdata + rdLength;
      continue;
    }
    if (type != query->type || klass != kClassIn) return;

    std::vector<uint8_t> answer;
    if (type == DNS_TYPE_A) {
      if (rdLength != 4) return;
      answer.assign(data + rdata, data + rdata + 4);
    } else if (type == DNS_TYPE_MX) {
      std::string exchange;
      uint32_t after = 0;
      // The exchange name follows a two-byte preference. The end of the record is passed as the
      // message length, so the name cannot run into the next record, while pointers back to
      // earlier names still work.
      if (rdLength < 3 || !DnsDecodeName(data, rdata + rdLength, rdata + 2, &exchange, &after)) return;
      answer.assign(exchange.begin(), exchange.end());
    } else {
      answer.assign(data + rdata, data + rdata + rdLength);
    }
    if (answer.size() > kMaxAnswerBytes) answer.resize(kMaxAnswerBytes);
    if (ttl & 0x80000000u) ttl = 0;  // a TTL with the top bit set counts as zero
    // From here on this is the cache lifetime: a TTL of 300 keeps the entry for 300 seconds.
    query->expiry = now + ttl;
    query->answer = std::move(answer);
    CompleteQuery(query, DNS_RESULT_OK);
    return;
  }
}

// Moves the query's node into the cache before reporting, so a callback that queues the same name
// finds the result there.
void DnsClient::CompleteQuery(std::list<Query>::iterator query, uint32_t result) {
  m_cache.splice(m_cache.begin(), m_active, query);
  const Query done = m_cache.front();  // the callback may change the lists
  // Tested after the new entry is in, so at most kMaxCacheEntries - 1 remain. The least recently
  // used one goes.
  if (m_cache.size() >= kMaxCacheEntries) m_cache.pop_back();
  Report(done, result);
}
