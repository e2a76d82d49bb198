#pragma once
// CServerSelector: in which order a connecting session tries its servers. It reads an
// address link into entries, measures the round trip to every address with session
// pings over UDP (ICMP echo when no address answers), keeps each result for an hour and
// hands back the entries that have a result: the preferred address first, then UDP,
// KCP, TCP, HTTP, then by round trip with a 10 ms advantage for addresses that came
// from a host name. A round ends as soon as no outstanding ping can beat the best
// answer, so a fast server is used without waiting for slow or silent ones.
//
// A ping reply counts only when it comes from the pinged address and port and echoes
// the send tick of the series sent there. Every wait of a round is bounded: a caller
// whose round the selector thread does not end in time settles it itself.
//
// Threads: the owner calls Init, Start and Stop; SortServerList, GetServerPingList,
// ParseAddrLink, UpdateAbleConnected and SetPreferAddr run on any caller's thread; the
// selector thread handles ping replies, ICMP results and time-outs. m_callLock
// serialises rounds and UpdateAbleConnected; m_listLock (taken after it) guards the
// four lists, the waiting flag and the ICMP registrations. Callers wait for a round
// holding the call lock only. Network and writer are atomics set by Init, cleared by
// Stop; the services themselves outlive the selector.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/WLock.h"
#include "base/WSemaphore.h"
#include "base/WThread.h"
#include "gantrel/sessionmanager/DNSResolver.h"
#include "gantrel/sessionmanager/DnsConfigCenter.h"
#include "gantrel/sessionmanager/NameServerPing.h"
#include "gantrel/sessionmanager/ServerAddr.h"

class CMsgWriter;
class IConfigCenter;
class IWNetwork;

// Whether a goes before b: preference, then transport, then round trip (host-name
// entries 10 ms ahead). A strict weak order.
bool CompareServerAddr(const ServerAddrInner& a, const ServerAddrInner& b);

class CServerSelector : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kPingTimeoutMs = kPingValTimedOut;
  static constexpr uint32_t kCheckPeriodMs = 100;
  static constexpr uint32_t kCacheLifeMs = 3600000;
  static constexpr uint32_t kDomainAdvantageMs = 10;
  static constexpr uint32_t kResolveLimitMs = 2000;
  // A caller's longest wait for one round: the ping time-out, the check period and slack.
  static constexpr uint32_t kRoundWaitMs = kPingTimeoutMs + 1000;
  static constexpr uint16_t kFirstPingPort = 3000;
  static constexpr int kPingPortTries = 50;
  static constexpr int kPingsPerSeries = 3;
  enum : uint32_t { kMsgIcmpResult = 200, kMsgUdpEvents = 201, kMsgWake = 202 };

  explicit CServerSelector(DNSResolverOptions resolverOptions = {});
  ~CServerSelector() override;

  // False when the network or the writer is null. The configuration centre may be null.
  bool Init(IWNetwork* network, CMsgWriter* writer, IConfigCenter* config);
  bool Start();
  void Stop();

  // The link's entries allowed by `mask`, host names resolved; false for none.
  bool ParseAddrLink(const char* link, std::vector<ServerAddrInner>* out, int32_t mask);
  // Blocks for one ping round (two when the ICMP round is needed), each bounded.
  void SortServerList(const std::vector<ServerAddrInner>& entries, std::vector<ServerAddrItem>* out,
                      uint8_t waitForAll);
  bool GetServerPingList(const char* link, std::vector<ServerAddrItem>* out, int32_t mask, uint8_t waitForAll);
  void UpdateAbleConnected(const ServerAddrItem* item, uint8_t able);
  void SetPreferAddr(uint32_t ip);

  DNSResolver* GetResolver() { return m_resolver.get(); }
  uint32_t GetPingSocket() const { return m_pingSock.load(); }
  // A copy of the ping cache, for inspection.
  std::vector<ServerAddrInner> GetPingCache();

 protected:
  int ThreadProcEx() override;

 private:
  // One ping series to an address not yet settled. UDP series remember where they went
  // and the ticks they carried; ICMP ones only when.
  struct ServerAddrPing {
    uint32_t ip = 0;
    uint32_t sendTick = 0;
    bool udp = false;
    uint16_t port = 0;
    uint32_t firstTick = 0;
    uint32_t lastTick = 0;
  };

  void CreatePingSocket();
  void CheckPingCacheTimeout();
  void PreparePing();
  void SendUdpPing(uint32_t ip, uint16_t port);
  void OnUdpPingReply(uint32_t sock);
  void OnIcmpPingResult(uint32_t ip);
  void SavePingBackResult(uint32_t ip, uint32_t value);
  void SettleTimedOutPings();
  void CheckPingTimeout();
  bool GetBestValue();
  void StartIcmpPing();
  // Waits for the round the caller started; settles it here when the thread did not.
  void WaitRound();
  bool AnyPingInFlight(uint32_t ip) const;
  void WithdrawIcmpPings();

  std::atomic<IWNetwork*> m_network{nullptr};
  std::atomic<CMsgWriter*> m_writer{nullptr};
  std::atomic<uint32_t> m_preferAddr{0};
  std::atomic<uint32_t> m_pingSock{0};
  std::atomic<bool> m_stopping{false};

  WBASELIB::WLock m_callLock;

  WBASELIB::WLock m_listLock;
  uint8_t m_waitForAll = 0;  // the current round's; written by its caller under both locks
  std::vector<ServerAddrInner> m_lsServerItem;  // the ping cache
  std::vector<ServerAddrInner> m_pending;
  std::vector<ServerAddrInner> m_request;
  std::vector<ServerAddrPing> m_inFlight;
  bool m_waiting = false;
  std::map<uint32_t, uint32_t> m_icmpCount;  // ICMP pings registered with the service, by address
  WBASELIB::WSemaphore m_roundDone{0, 1};

  std::unique_ptr<CNameServerPing> m_namePing;
  std::unique_ptr<CDnsConfigCenter> m_dnsConfig;
  std::unique_ptr<DNSResolver> m_resolver;
};
