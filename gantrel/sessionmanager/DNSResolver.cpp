/*
 * Resolves names by handing them to DnsClient and waiting on a semaphore, or by calling the system
 * lookup directly. ResolvDomainIP registers the caller's own name list and output in m_waiting; an
 * answer then edits both in place and releases the semaphore once the list is empty. m_asyncUsable
 * picks the way: a ping answer turns it on, FallBackToSync turns it off and wakes the waiters.
 * Init must come before Start, which runs the thread only if Init left a client. That thread
 * drives answers, retries and server checks.
 */
#include "gantrel/sessionmanager/DNSResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/WClock.h"
#include "base/ipaddr.h"
#include "gantrel/sessionmanager/SessionLog.h"

using WBASELIB::WAutoLock;

namespace {

constexpr int kPollMs = 50;

// Changes ASCII letters only and ignores the locale; its result is also the key of m_inFlight, so
// inserting and erasing must both go through it.
std::string LowerCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

std::string Dotted(uint32_t ip) {
  char text[WBASELIB::kIpTextSize];
  WBASELIB::IPv4ToString(ip, text);
  return text;
}

// A dotted IPv4 address needs no lookup.
bool NumericAddress(const std::string& name, uint32_t* ip) {
  // inet_pton takes only the full four-part form, so a short form such as "10.1" is treated as a
  // name.
  in_addr address{};
  if (inet_pton(AF_INET, name.c_str(), &address) != 1) return false;
  *ip = address.s_addr;
  return true;
}

// One getaddrinfo call on a detached thread. The caller may stop waiting; the
// thread then finishes on its own and drops its result with the last reference.
struct LookupJob {
  std::string name;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  uint32_t ip = kNoAddress;
};

void* RunLookup(void* arg) {
  // Takes over the heap-allocated reference passed through the void pointer, so the job outlives a
  // caller that has stopped waiting.
  std::unique_ptr<std::shared_ptr<LookupJob>> holder(static_cast<std::shared_ptr<LookupJob>*>(arg));
  LookupJob& job = **holder;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  uint32_t ip = kNoAddress;
  if (getaddrinfo(job.name.c_str(), nullptr, &hints, &result) == 0) {
    for (const addrinfo* p = result; p; p = p->ai_next) {
      if (p->ai_family == AF_INET && p->ai_addr) {
        ip = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
        break;
      }
    }
    freeaddrinfo(result);
  }
  // Declared after holder and so destroyed first: the mutex is unlocked before the last reference
  // can free the job that contains it.
  std::lock_guard<std::mutex> hold(job.mutex);
  job.ip = ip;
  job.finished = true;
  job.done.notify_all();
  return nullptr;
}

// Unsigned subtraction stays right when the tick wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms.
uint32_t Elapsed(uint32_t since) { return WBASELIB::WGetTickCount() - since; }

}  // namespace

uint32_t SystemLookupIPv4(const char* name, uint32_t limitMs) {
  if (!name || !*name) return kNoAddress;
  auto job = std::make_shared<LookupJob>();
  job->name = name;
  // A second reference for the thread, on the heap because pthread_create passes a single pointer;
  // RunLookup deletes it.
  auto* arg = new std::shared_ptr<LookupJob>(job);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, RunLookup, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread was started, so nobody else will free the reference.
    delete arg;
    return kNoAddress;
  }
  std::unique_lock<std::mutex> hold(job->mutex);
  // The predicate covers a lookup that finished before the wait began as well as spurious wakeups.
  // On a timeout finished is still false and the caller gets kNoAddress.
  job->done.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return job->finished; });
  return job->finished ? job->ip : kNoAddress;
}

DNSResolver::DNSResolver(DNSResolverOptions options) : m_options(std::move(options)) {}

DNSResolver::~DNSResolver() {
  // The thread is stopped before the client is released, because its loop uses m_client without a
  // null test.
  StopThread();
  WAutoLock hold(&m_lock);
  m_client.reset();
}

void DNSResolver::Init(INameServerPing* ping, IDnsConfig* config) {
  {
    WAutoLock hold(&m_lock);
    m_ping = ping;
    m_config = config;
    bool on = true;
    // A missing key leaves the asynchronous way on. When the key is off, a first Init ends here
    // without a client, so Start runs no thread and names go to the system lookup.
    if (m_config && m_config->GetBool(kDnsAsyncKey, &on) && !on) return;

    if (!m_client) {
      m_client = DnsClient::Create(m_options.resolvConf.c_str(), m_options.nameServerPort);
      if (!m_client) {
        SESS_LOG(SESS_LOG_TRACE, "ERR:DNSResolver::InitFailed to init resolver g_hDllModule[%p] this[%p].\n",
                 static_cast<void*>(nullptr), static_cast<void*>(this));
        FallBackToSync();
        return;
      }
    }
    m_nameServers[0] = m_client->GetNameServer(0).ip;
    m_nameServers[1] = m_client->GetNameServer(1).ip;
    PingNameServers();
  }

  // The own host name, looked up without the lock held.
  char host[128] = {};
  std::string hostName;
  uint32_t hostAddr = 0;
  // One byte less than the zeroed buffer, so a truncated host name is still terminated.
  if (gethostname(host, sizeof host - 1) == 0) {
    hostName = host;
    const uint32_t ip = m_options.lookup ? m_options.lookup(host, kSyncLookupMs) : kNoAddress;
    hostAddr = ip == kNoAddress ? 0 : ip;
  }
  WAutoLock hold(&m_lock);
  m_hostName = hostName;
  m_hostAddr = hostAddr;
  SESS_LOG(SESS_LOG_TRACE, "INF:Init  g_hDllModule[%p], main nameserver[%s] resolv nameserver[%s].\n",
           static_cast<void*>(nullptr), Dotted(m_nameServers[0]).c_str(), Dotted(m_nameServers[1]).c_str());
}

bool DNSResolver::Start() {
  if (!HasDnsClient()) return true;
  if (StartThread() == 0) {
    SESS_LOG(SESS_LOG_TRACE, "DNSResolver thread start failed. err:%d\n", errno);
    return false;
  }
  return true;
}

bool DNSResolver::IsAsyncUsable() {
  WAutoLock hold(&m_lock);
  return m_asyncUsable;
}

bool DNSResolver::HasDnsClient() {
  WAutoLock hold(&m_lock);
  return m_client != nullptr;
}

DnsNameServer DNSResolver::CurrentNameServer(int which) {
  WAutoLock hold(&m_lock);
  return m_client ? m_client->GetNameServer(which) : DnsNameServer{};
}

// Starts a new round of echoes. m_pinged holds the servers that have not answered yet, and
// CheckNameServerPingTimeout later judges the round by who is left. The lock stays held across
// Ping; an answer delivered inside it re-enters ProcessPingMsg on this thread, which the recursive
// lock permits.
void DNSResolver::PingNameServers() {
  WAutoLock hold(&m_lock);
  if (!m_ping) return;
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &DNSResolver::OnPingNotify;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  notify.nMessage = kPingMessage;
  m_pinged.clear();
  m_pingStart = WBASELIB::WGetTickCount();
  // Both go into the set before either ping: an answer may arrive inside Ping.
  m_pinged.insert(m_nameServers[0]);
  if (m_nameServers[1] != kNoNameServer) m_pinged.insert(m_nameServers[1]);
  m_ping->Ping(m_nameServers[0], &notify);
  if (m_nameServers[1] != kNoNameServer) m_ping->Ping(m_nameServers[1], &notify);
}

int DNSResolver::OnPingNotify(uint32_t message, uint64_t /*eventType*/, uint64_t address, uint32_t /*reserved*/,
                              uint64_t user, const WBASE_NOTIFY* /*notify*/) {
  if (message != kPingMessage) return 0;
  if (user) reinterpret_cast<DNSResolver*>(user)->ProcessPingMsg(uint32_t(address));
  return 1;
}

void DNSResolver::ProcessPingMsg(uint32_t address) {
  WAutoLock hold(&m_lock);
  const uint32_t elapsed = Elapsed(m_pingStart);
  // Uses the same limit as the timeout check: an answer at 1000 ms counts, one at 1001 ms does
  // not. Addresses outside the current round are ignored too.
  if (!m_pinged.count(address) || elapsed > kPingAnswerMs) return;
  // One answering server is enough to make the asynchronous way usable.
  m_asyncUsable = true;
  SESS_LOG(SESS_LOG_TRACE, "DNSResolver::ProcessPingMsg nameserver[%s] ping time[%d].\n", Dotted(address).c_str(),
           int(elapsed));
  m_pinged.erase(address);
}

// Closes a ping round after its limit. With two different servers and one left in the set, the
// other has answered and queries can go on; if both are silent, or the sole server is, the
// resolver falls back.
void DNSResolver::CheckNameServerPingTimeout() {
  WAutoLock hold(&m_lock);
  if (m_pinged.empty() || Elapsed(m_pingStart) <= kPingAnswerMs) return;
  bool fallBack = true;
  if (m_pinged.size() == 1) {
    const uint32_t silent = *m_pinged.begin();
    if (silent == m_nameServers[0] && m_nameServers[1] != kNoNameServer) {
      // The main server is silent: send to the second one from now on.
      m_client->SetNameServer(0, m_nameServers[1]);
      fallBack = false;
    } else if (silent == m_nameServers[1] && m_nameServers[0] != kNoNameServer) {
      fallBack = false;
    }
  }
  if (fallBack) FallBackToSync();
  m_pinged.clear();
  SESS_LOG(SESS_LOG_TRACE, "Ping dns nameserver timeout.\n");
}

void DNSResolver::FallBackToSync() {
  WAutoLock hold(&m_lock);
  // Waiters are woken once per switch; a repeated call while already off does nothing.
  if (!m_asyncUsable) return;
  m_asyncUsable = false;
  // Wakes callers early so that they turn to the system lookup at once instead of sitting out
  // their limit. They take themselves out of m_waiting.
  for (auto& [names, wait] : m_waiting) wait.round->Release(1);
  SESS_LOG(SESS_LOG_TRACE, "Fall back to synchronize dns parse.\n");
}

// Marks each entry with this address as coming from a domain, but appends only when address, port
// and type are not all present. If the address is listed with port 80 and resolves for port 443,
// the old entry is marked and a second one added.
void DNSResolver::AddResolvedAddr(uint32_t ip, uint16_t port, uint16_t type, std::vector<ServerAddrInner>* out) {
  bool present = false;
  for (ServerAddrInner& entry : *out) {
    if (entry.ip != ip) continue;
    entry.bFromDomain = 1;
    present = present || (entry.port == port && entry.addrType == type);
  }
  if (present) return;
  ServerAddrInner entry;
  entry.ip = ip;
  entry.port = port;
  entry.addrType = type;
  entry.pingVal = kPingValNone;
  entry.bAbleConnected = 1;
  entry.bPrefer = 0;
  entry.bFromDomain = 1;
  entry.lastPingTime = 0;
  out->push_back(entry);
}

// Settles names that need no query: localhost, the own host name and numeric addresses. They leave
// the list, so neither the queries nor a later synchronous pass sees them again.
void DNSResolver::ResolveLocalNames(std::vector<DomainAddrItem>* names, std::vector<ServerAddrInner>* out) {
  WAutoLock hold(&m_lock);
  for (auto it = names->begin(); it != names->end();) {
    uint32_t ip = 0;
    if (SameNameIgnoringCase(it->domain, "localhost")) {
      ip = htonl(INADDR_LOOPBACK);
    } else if (!m_hostName.empty() && SameNameIgnoringCase(it->domain, m_hostName)) {
      ip = m_hostAddr;
    } else if (!NumericAddress(it->domain, &ip)) {
      ++it;
      continue;
    }
    AddResolvedAddr(ip, it->port, it->addrType, out);
    it = names->erase(it);
  }
}

// Tries the asynchronous way first and goes on to the system lookup if that way is off, is
// switched off during the wait, or resolves none of the names asked. While the call waits, answers
// edit names and out from another thread under m_lock, so the caller must leave both alone until
// it returns.
void DNSResolver::ResolvDomainIP(std::vector<DomainAddrItem>* names, std::vector<ServerAddrInner>* out,
                                 uint32_t limitMs) {
  if (!names || !out) return;
  // Wait takes an int; a larger limit would otherwise turn negative.
  const int waitMs = limitMs > uint32_t(INT_MAX) ? INT_MAX : int(limitMs);
  bool failedAsync = false;

  if (IsAsyncUsable()) {
    WBASELIB::WSemaphore round(0, 1);
    const uint32_t start = WBASELIB::WGetTickCount();
    ResolveLocalNames(names, out);

    bool toSync = false;
    std::string requested;
    if (!names->empty()) {
      // Counted after the local names are gone, so that the later comparison can tell a complete
      // failure from a partial one.
      const size_t asked = names->size();
      {
        WAutoLock hold(&m_lock);
        // Tested again under the lock: a fallback since the first test has already woken its
        // waiters, and a caller registering now would get no such wakeup.
        toSync = !m_asyncUsable;
        // Iterates over a copy because an answer delivered inside Queue erases from *names.
        const std::vector<DomainAddrItem> copy = toSync ? std::vector<DomainAddrItem>() : *names;
        // Registered before the first Queue, or an answer from the cache would find no one waiting
        // for it.
        if (!toSync) m_waiting[names] = WaitInfo{&round, out};
        std::set<std::string> askedHere;
        for (const DomainAddrItem& item : copy) {
          const std::string key = LowerCase(item.domain);
          // A name another caller has already asked is not sent again, since an answer is handed
          // to all waiting lists. askedHere drops repeats within this list, such as one host with
          // two ports.
          if (m_inFlight.count(key) || !askedHere.insert(key).second) continue;
          // Entered before Queue, so that an immediate answer can erase it again.
          m_inFlight[key] = DNSQueryItem{start + kRetryDelayMs, 1, 0};
          // A cached answer arrives inside Queue and may complete this call at once.
          m_client->Queue(this, item.domain.c_str(), DNS_TYPE_A, &DNSResolver::OnDnsResponse, 0);
          requested += item.domain + " ";
        }
      }

      // Waits without m_lock, which the resolver thread needs to deliver the answers.
      if (!toSync) round.Wait(waitMs);

      std::string failed;
      if (!toSync) {
        WAutoLock hold(&m_lock);
        if (!names->empty() && m_asyncUsable) {
          for (const DomainAddrItem& item : *names) failed += item.domain + ",";
        }
        // Must happen before this call leaves the block: the entry points to the semaphore on this
        // stack and to the caller's vectors. Once it is gone, names can be read without the lock.
        m_waiting.erase(names);
        // A fallback during the wait also released the semaphore, so being woken does not by
        // itself mean success.
        toSync = !m_asyncUsable;
      }
      if (!toSync && !failed.empty()) {
        SESS_LOG(SESS_LOG_TRACE, "ERR: Resolve domain[%s] Failed.\n", failed.c_str());
        // A partial result is accepted: if three names were asked and one resolved, the call
        // returns with that one. If all three are left, the system lookup gets its turn.
        if (names->size() == asked) {
          failedAsync = true;
          toSync = true;
        }
      }
    }
    if (!toSync) {
      SESS_LOG(SESS_LOG_TRACE, "INF:ResolvDomainIP:  ReqDomains[%s] time_use[%d]ms.\n", requested.c_str(),
               int(Elapsed(start)));
      return;
    }
  }

  // The synchronous pass, bounded as a whole by the caller's limit.
  const uint32_t syncStart = WBASELIB::WGetTickCount();
  for (const DomainAddrItem& item : *names) {
    const uint32_t used = Elapsed(syncStart);
    // The names share one limit: with 3000 ms in all and 2200 used, the next lookup gets 800. At 0
    // no lookup starts, but a fresh cache entry still answers.
    const uint32_t left = used >= limitMs ? 0 : limitMs - used;
    const uint32_t ip = ResolveDomainSyncWithin(item.domain.c_str(), left);
    if (ip != kNoAddress) {
      WAutoLock hold(&m_lock);
      AddResolvedAddr(ip, item.port, item.addrType, out);
    }
  }
  if (failedAsync && !out->empty()) {
    SESS_LOG(SESS_LOG_TRACE, "Try sync DNS parse success!\n");
    // Later calls then go straight to the system lookup instead of first waiting out their limit.
    FallBackToSync();
  }
}

uint32_t DNSResolver::ResolveDomainSync(const char* name) { return ResolveDomainSyncWithin(name, kSyncLookupMs); }

// Answers from the cache while an entry is under five minutes old, otherwise looks the name up and
// stores the result. Cache names are compared exactly, so two spellings in different case have
// separate entries.
uint32_t DNSResolver::ResolveDomainSyncWithin(const char* name, uint32_t limitMs) {
  if (!name) return 0;
  bool cached = false;
  {
    WAutoLock hold(&m_lock);
    for (const DomainItem& item : m_nameCache) {
      if (item.name != name) continue;
      if (Elapsed(item.time) < kSyncCacheMs) return item.ip;
      cached = true;
      break;
    }
  }
  // The system lookup runs without the lock so the resolver thread and other callers
  // are not held up for its duration.
  const uint32_t ip = (limitMs > 0 && m_options.lookup) ? m_options.lookup(name, limitMs) : kNoAddress;

  // The cache is searched again because other callers may have changed it while the lock was free.
  WAutoLock hold(&m_lock);
  auto it = m_nameCache.begin();
  while (it != m_nameCache.end() && it->name != name) ++it;
  if (ip == kNoAddress) {
    // A stale entry that could not be renewed is dropped. If there was none at the first look, one
    // that another caller added meanwhile stays. Failures are not stored, so the next call tries
    // again.
    if (cached && it != m_nameCache.end()) {
      m_nameCache.erase(it);
      SESS_LOG(SESS_LOG_TRACE, "Resolve Domain Failed: %u.\n", unsigned(kNoAddress));
    }
    return kNoAddress;
  }
  if (it == m_nameCache.end()) {
    m_nameCache.push_back(DomainItem{name, ip, WBASELIB::WGetTickCount()});
  } else {
    it->ip = ip;
    it->time = WBASELIB::WGetTickCount();
  }
  SESS_LOG(SESS_LOG_TRACE, "Resolve Domain: %s,IP: %u.\n", name, unsigned(ip));
  return ip;
}

// Runs wherever DnsClient reports: on the resolver thread inside Poll, or on a caller's thread
// inside Queue. Results without an address leave the waiters waiting, and RetryQueries decides
// whether to ask again.
void DNSResolver::OnDnsResponse(const DnsAnswer* answer) {
  if (!answer || !answer->context) return;
  auto* self = static_cast<DNSResolver*>(answer->context);
  // The length is tested besides the result because DnsClient reports a cache hit as OK even if
  // the stored answer is empty.
  if (answer->result == DNS_RESULT_OK && answer->queryType == DNS_TYPE_A && answer->answer &&
      answer->answerLen >= 4) {
    self->OnDomainResolved(answer);
    const uint8_t* a = answer->answer;
    SESS_LOG(SESS_LOG_TRACE, "DNS Response %s: %u.%u.%u.%u\n", answer->name, unsigned(a[0]), unsigned(a[1]),
             unsigned(a[2]), unsigned(a[3]));
  } else if (answer->result == DNS_RESULT_ERROR) {
    SESS_LOG(SESS_LOG_TRACE, "Error occurred during DNS resolving.\n");
  }
}

void DNSResolver::OnDomainResolved(const DnsAnswer* answer) {
  WAutoLock hold(&m_lock);
  // After a fallback the waiters have been woken for the synchronous pass, so a late answer leaves
  // their lists alone.
  if (!m_asyncUsable) return;
  const std::string name = answer->name;
  m_inFlight.erase(LowerCase(name));
  uint32_t ip;
  // The four bytes are already in network order, the form the entries use.
  std::memcpy(&ip, answer->answer, 4);
  for (auto& [names, wait] : m_waiting) {
    // An empty list was released when its last name went; releasing again would exceed the
    // semaphore's single count.
    if (names->empty()) continue;
    for (auto it = names->begin(); it != names->end();) {
      if (!SameNameIgnoringCase(it->domain, name)) {
        ++it;
        continue;
      }
      AddResolvedAddr(ip, it->port, it->addrType, wait.out);
      it = names->erase(it);
    }
    if (names->empty()) wait.round->Release(1);
  }
}

// Sends a name up to four times to the main server and then four times to the second, at least 100
// ms apart. The count starts at 1 for the query ResolvDomainIP sent, so three resends follow
// before the switch. Dropping an entry only ends the resending: an answer that comes later still
// reaches the waiters.
void DNSResolver::RetryQueries(uint32_t now) {
  WAutoLock hold(&m_lock);
  if (now - m_lastRetryCheck < kRetryEveryMs) return;
  m_lastRetryCheck = now;
  // A deadline has passed when it lies behind `now` in the wrapping tick.
  auto passed = [now](uint32_t deadline) { return int32_t(now - deadline) > 0; };
  for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
    DNSQueryItem& item = it->second;
    if (item.useSecond == 0) {
      if (passed(item.deadline)) {
        if (item.retries >= kTriesPerServer) {
          // The count restarts at 0 and is raised just below, so the first query to the second
          // server counts as its try number 1.
          item.useSecond = 1;
          item.retries = 0;
        }
        ++item.retries;
        item.deadline = now + kRetryDelayMs;
        m_client->Queue(this, it->first.c_str(), DNS_TYPE_A, &DNSResolver::OnDnsResponse, item.useSecond);
      }
    } else if (item.retries >= kTriesPerServer) {
      it = m_inFlight.erase(it);
      continue;
    } else if (passed(item.deadline)) {
      m_client->Queue(this, it->first.c_str(), DNS_TYPE_A, &DNSResolver::OnDnsResponse, 1);
      ++item.retries;
      item.deadline = now + kRetryDelayMs;
    }
    ++it;
  }
}

// Rereads the name server file every five seconds. The read itself runs without the lock, so
// callers are not held up by file access.
void DNSResolver::CheckNameServerChange(uint32_t now) {
  {
    WAutoLock hold(&m_lock);
    if (now - m_lastNameServerCheck < kNameServerCheckMs) return;
    m_lastNameServerCheck = now;
  }
  uint32_t servers[2];
  const int rc = DnsClient::ReadNameServers(m_options.resolvConf.c_str(), servers);

  WAutoLock hold(&m_lock);
  if (rc != 0) {
    FallBackToSync();
    SESS_LOG(SESS_LOG_TRACE, "Get dns server address failed.\n");
  } else if (servers[0] != m_nameServers[0] || servers[1] != m_nameServers[1]) {
    // Also undoes a swap made after a ping timeout, so a new file gives both servers a fresh
    // chance.
    m_client->SetNameServer(0, servers[0]);
    m_client->SetNameServer(1, servers[1]);
    m_nameServers[0] = servers[0];
    m_nameServers[1] = servers[1];
    PingNameServers();
    SESS_LOG(SESS_LOG_TRACE, "Name server has changed.\n");
  }
  // Kept also when the file could not be read, so that its return counts as a change.
  m_nameServers[0] = servers[0];
  m_nameServers[1] = servers[1];
}

// One loop serves answers and timers alike. The 50 ms poll limit bounds how late a stop request, a
// retry or a ping timeout is noticed while no datagram arrives.
int DNSResolver::ThreadProcEx() {
  const int sock = m_client->GetSocket();
  while (!IsStopSignalled()) {
    pollfd ready{sock, POLLIN, 0};
    const int rc = poll(&ready, 1, kPollMs);
    // Without this pause a lasting poll error would make the loop spin.
    if (rc < 0 && errno != EINTR) WBASELIB::WSleep(kPollMs);
    {
      WAutoLock hold(&m_lock);
      // Called even when nothing is readable, since it also expires old queries. Its callbacks run
      // under m_lock and take it again in OnDomainResolved.
      m_client->Poll();
    }
    const uint32_t now = WBASELIB::WGetTickCount();
    RetryQueries(now);
    CheckNameServerChange(now);
    CheckNameServerPingTimeout();
  }
  return 0;
}
