#pragma once
// Turns host names into server address entries within a caller's time limit, either
// asynchronously with our own DNS client (several names at once, retried on its own
// schedule) or synchronously with the system resolver behind a five-minute name cache.
// The asynchronous way is used only while it is switched on, the client exists and a
// name server answered an ICMP echo within a second; when it fails as a whole the
// resolver falls back to the synchronous way until the name servers change and answer.
//
// Threads: ResolvDomainIP and ResolveDomainSync run on their callers' threads; the
// resolver thread (only while the DNS client exists) polls the client, retries and
// checks the name servers; ping results arrive on the ping service's thread or inside
// INameServerPing::Ping. m_lock (recursive) guards every member below it; waiting
// callers hold no lock while they wait, and no system lookup runs under the lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/WLock.h"
#include "base/WSemaphore.h"
#include "base/WThread.h"
#include "gantrel/sessionmanager/DnsClient.h"
#include "gantrel/sessionmanager/IDnsConfig.h"
#include "gantrel/sessionmanager/INameServerPing.h"
#include "gantrel/sessionmanager/ServerAddr.h"
#include "platform/paths.h"

// Address answered for a name that cannot be resolved.
inline constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

// The system lookup of the synchronous way: the first IPv4 address of `name` (network
// order) or kNoAddress, giving up after `limitMs`. Must be safe from any thread.
using SystemLookup = std::function<uint32_t(const char* name, uint32_t limitMs)>;

// getaddrinfo(AF_INET) on a helper thread, waited for at most `limitMs`.
uint32_t SystemLookupIPv4(const char* name, uint32_t limitMs);

struct DNSResolverOptions {
  std::string resolvConf = platform::ResolverConfFile();
  uint16_t nameServerPort = kDnsPort;
  SystemLookup lookup = SystemLookupIPv4;
};

class DNSResolver : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kPingAnswerMs = 1000;
  static constexpr uint32_t kSyncCacheMs = 300000;
  static constexpr uint32_t kSyncLookupMs = 2000;
  static constexpr uint32_t kRetryEveryMs = 50;
  static constexpr uint32_t kRetryDelayMs = 100;
  static constexpr uint16_t kTriesPerServer = 4;
  static constexpr uint32_t kNameServerCheckMs = 5000;
  static constexpr uint32_t kPingMessage = 200;

  explicit DNSResolver(DNSResolverOptions options = {});
  ~DNSResolver() override;

  // Either may be null: without `ping` the asynchronous way never becomes usable;
  // without `config` it is switched on.
  void Init(INameServerPing* ping, IDnsConfig* config);
  // True without starting anything when there is no DNS client.
  bool Start();

  // Appends one entry per resolved name to `out` and removes from `names` every name
  // resolved asynchronously. Waits at most about `limitMs` for the asynchronous way
  // and as long again for the synchronous one.
  void ResolvDomainIP(std::vector<DomainAddrItem>* names, std::vector<ServerAddrInner>* out, uint32_t limitMs);
  // Network-order address; kNoAddress when it cannot be resolved; 0 for a null name.
  uint32_t ResolveDomainSync(const char* name);

  // The DNS client's and the ping service's callbacks.
  static void OnDnsResponse(const DnsAnswer* answer);
  static int OnPingNotify(uint32_t message, uint64_t eventType, uint64_t address, uint32_t reserved, uint64_t user,
                          const WBASE_NOTIFY* notify);

  bool IsAsyncUsable();
  bool HasDnsClient();
  // The record the client now sends to (0 main, 1 second); absent without a client.
  DnsNameServer CurrentNameServer(int which);

 protected:
  int ThreadProcEx() override;

 private:
  struct DomainItem {
    std::string name;
    uint32_t ip;
    uint32_t time;
  };
  struct WaitInfo {
    WBASELIB::WSemaphore* round;
    std::vector<ServerAddrInner>* out;
  };
  struct DNSQueryItem {
    uint32_t deadline;
    uint16_t retries;
    uint32_t useSecond;
  };

  uint32_t ResolveDomainSyncWithin(const char* name, uint32_t limitMs);
  void ResolveLocalNames(std::vector<DomainAddrItem>* names, std::vector<ServerAddrInner>* out);
  static void AddResolvedAddr(uint32_t ip, uint16_t port, uint16_t type, std::vector<ServerAddrInner>* out);
  void OnDomainResolved(const DnsAnswer* answer);
  void ProcessPingMsg(uint32_t address);
  void PingNameServers();
  void CheckNameServerPingTimeout();
  void RetryQueries(uint32_t now);
  void CheckNameServerChange(uint32_t now);
  void FallBackToSync();

  const DNSResolverOptions m_options;

  WBASELIB::WLock m_lock;
  std::vector<DomainItem> m_nameCache;
  std::unique_ptr<DnsClient> m_client;
  std::map<std::vector<DomainAddrItem>*, WaitInfo> m_waiting;
  std::map<std::string, DNSQueryItem> m_inFlight;  // by lower-cased name
  uint32_t m_lastRetryCheck = 0;
  uint32_t m_lastNameServerCheck = 0;
  IDnsConfig* m_config = nullptr;
  bool m_asyncUsable = false;
  std::string m_hostName;
  uint32_t m_hostAddr = 0;
  std::set<uint32_t> m_pinged;
  uint32_t m_pingStart = 0;
  INameServerPing* m_ping = nullptr;
  uint32_t m_nameServers[2] = {kNoNameServer, kNoNameServer};
};
