/*
 * Orders server entries by measured round trip through rounds shared between the calling thread
 * and the selector thread. A caller puts its entries in m_request; addresses without a cached
 * result get a ping series in m_inFlight and their entries wait in m_pending. A reply or time-out
 * moves those entries into the cache m_lsServerItem, and GetBestValue copies the cached values
 * back into m_request and decides whether the round is over. The selector thread then releases
 * m_roundDone, and the caller sorts m_request and hands it out. If no address answered over UDP, a
 * second round with ICMP echo runs before the sorting.
 */
#include "gantrel/sessionmanager/ServerSelector.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "base/WClock.h"
#include "base/ipaddr.h"
#include "gantrel/sessionmanager/MsgWriter.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WBASELIB::WAutoLock;

namespace {

constexpr size_t kMaxHostName = 255;

// An entry before its round: no answer yet, reachable, and whether it is the preferred one.
void ClearPingResult(ServerAddrInner* r, uint32_t prefer) {
  r->pingVal = kPingValNone;
  r->bAbleConnected = 1;
  r->bPrefer = (r->ip == prefer) ? 1 : 0;
  r->lastPingTime = 0;
}

std::string DottedAddress(uint32_t ip) {
  char text[WBASELIB::kIpTextSize];
  WBASELIB::IPv4ToString(ip, text);
  return text;
}

// Folds only ASCII letters, so "tcp" and "Tcp" give the same bit whatever the locale. An unknown
// name gives 0, which makes ParseAddrLink skip the entry.
uint16_t ProtocolBit(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  if (upper == "TCP") return SERVER_ADDR_TCP;
  if (upper == "UDP") return SERVER_ADDR_UDP;
  if (upper == "HTTP") return SERVER_ADDR_HTTP;
  if (upper == "KCP") return SERVER_ADDR_KCP;
  return 0;
}

// The low 16 bits of the port text read as a decimal number; a huge number saturates
// instead of overflowing.
uint16_t PortOf(std::string_view text) {
  const std::string s(text);
  return uint16_t(std::strtoll(s.c_str(), nullptr, 10));
}

// UDP, KCP, TCP, HTTP.
int TransportRank(uint16_t type) {
  switch (type) {
    case SERVER_ADDR_UDP:
      return 0;
    case SERVER_ADDR_KCP:
      return 1;
    case SERVER_ADDR_TCP:
      return 2;
    default:
      return 3;
  }
}

bool SameAddr(const ServerAddrInner& a, const ServerAddrInner& b) {
  return a.ip == b.ip && a.port == b.port && a.addrType == b.addrType;
}

uint32_t Now() { return WBASELIB::WGetTickCount(); }

}  // namespace

// Transport outranks speed: a UDP entry at 1900 ms goes before a TCP entry at 5 ms. Within one
// transport, a host-name entry at 48 ms beats a numeric one at 40 ms, since 48 < 40 + 10. At 50 ms
// neither goes first, and the stable sort keeps their given order. The sums are 64 bits wide so
// that adding the advantage to a large 32-bit value can't wrap and turn the slowest entry into the
// fastest.
bool CompareServerAddr(const ServerAddrInner& a, const ServerAddrInner& b) {
  if ((a.bPrefer != 0) != (b.bPrefer != 0)) return a.bPrefer != 0;
  if (a.addrType != b.addrType) return TransportRank(a.addrType) < TransportRank(b.addrType);
  const bool da = a.bFromDomain != 0;
  const bool db = b.bFromDomain != 0;
  const uint64_t va = a.pingVal;
  const uint64_t vb = b.pingVal;
  if (da == db) return va < vb;
  if (da) return va < vb + CServerSelector::kDomainAdvantageMs;
  return va + CServerSelector::kDomainAdvantageMs < vb;
}

CServerSelector::CServerSelector(DNSResolverOptions resolverOptions)
    : m_resolver(std::make_unique<DNSResolver>(std::move(resolverOptions))) {}

// Stop comes first because the selector thread and the ping service both use this object. The
// resolver goes next, while the name-server ping and DNS configuration it was bound to in Init
// still exist.
CServerSelector::~CServerSelector() {
  Stop();
  m_resolver.reset();
}

bool CServerSelector::Init(IWNetwork* network, CMsgWriter* writer, IConfigCenter* config) {
  if (!network || !writer) return false;
  m_network = network;
  m_writer = writer;
  // The resolver is handed the new bindings before the old ones go.
  auto namePing = std::make_unique<CNameServerPing>(network);
  namePing->Start();
  auto dnsConfig = std::make_unique<CDnsConfigCenter>(config);
  m_resolver->Init(namePing.get(), dnsConfig.get());
  if (m_namePing) m_namePing->Shutdown();
  m_namePing = std::move(namePing);
  m_dnsConfig = std::move(dnsConfig);
  return true;
}

// Needs a successful Init first. Clearing m_stopping must precede any new round, because
// SortServerList refuses to work while it is set. A missing ping socket does not fail the start:
// UDP series then time out and the ICMP round takes over.
bool CServerSelector::Start() {
  if (!m_network.load()) return false;
  m_stopping = false;
  CreatePingSocket();
  if (StartThread() == 0 || !m_resolver->Start()) {
    SESS_LOG(SESS_LOG_TRACE, "CServerSelector thread start failed. err:%d\n", errno);
    return false;
  }
  return true;
}

// The order matters. m_stopping is set before anything else, and SortServerList and StartIcmpPing
// test it under the list lock before they start a round. So a round either began before the
// wake-up below and is woken by it, or does not begin at all.
void CServerSelector::Stop() {
  m_stopping = true;
  StopThread();
  {
    // A caller waiting for a round wakes now instead of at its bound.
    WAutoLock list(&m_listLock);
    if (m_waiting) {
      m_waiting = false;
      m_roundDone.Release(1);
    }
  }
  // The selector thread closes the socket when it ends. This covers a socket created by a Start
  // whose thread never ran, and the exchange leaves 0 behind so that a later Start makes a new
  // one.
  if (IWNetwork* network = m_network.load(); network && m_pingSock.load() != 0) {
    network->CloseUdpSock(m_pingSock.exchange(0));
  }
  m_resolver->StopThread();
  if (m_namePing) m_namePing->Shutdown();
  WithdrawIcmpPings();

  // A caller holds the call lock for its whole sort, so taking it here waits until the last one
  // has left. It must come after the wake-up above, or Stop would sit out that caller's full round
  // wait.
  WAutoLock call(&m_callLock);
  WAutoLock list(&m_listLock);
  m_request.clear();
  m_inFlight.clear();
  m_pending.clear();
  m_lsServerItem.clear();
  m_network = nullptr;
  m_writer = nullptr;
}

// The counts are swapped out under the list lock, the same lock StartIcmpPing holds while it
// registers pings. Since m_stopping is already set, no registration can be added after the swap.
// CancelPing is then called once per registration, without the lock.
void CServerSelector::WithdrawIcmpPings() {
  IWNetwork* network = m_network.load();
  std::map<uint32_t, uint32_t> counts;
  {
    WAutoLock list(&m_listLock);
    counts.swap(m_icmpCount);
  }
  if (!network) return;
  // The ping service keeps one copy of our record per ping not yet answered; with all
  // of them withdrawn it cannot post to this object once it is gone.
  WBASE_NOTIFY notify;
  GetThreadNotify(&notify, kMsgIcmpResult);
  for (const auto& [ip, count] : counts) {
    for (uint32_t i = 0; i < count; ++i) network->CancelPing(ip, &notify);
  }
}

std::vector<ServerAddrInner> CServerSelector::GetPingCache() {
  WAutoLock list(&m_listLock);
  return m_lsServerItem;
}

// Tries ports 3000 to 3049 and keeps the first that can be opened. An existing socket is kept. If
// all 50 fail, m_pingSock stays 0 and SendUdpPing writes no packets.
void CServerSelector::CreatePingSocket() {
  IWNetwork* network = m_network.load();
  if (!network || m_pingSock.load() != 0) return;
  WBASE_NOTIFY notify;
  GetThreadNotify(&notify, kMsgUdpEvents);
  for (int i = 0; i < kPingPortTries; ++i) {
    const uint32_t sock = network->CreateUdpSock(0, uint16_t(kFirstPingPort + i), false, &notify, 0);
    if (sock != 0) {
      m_pingSock = sock;
      return;
    }
  }
}

// Entries look like "tcp:host:8080;udp:host:8000". Numeric addresses go straight to *out with
// duplicates dropped, while names are collected and resolved together at the end, so the resolver
// is asked once per link. Malformed entries, unknown protocols, protocols outside the mask and
// port 0 are skipped without failing the rest of the link.
bool CServerSelector::ParseAddrLink(const char* link, std::vector<ServerAddrInner>* out, int32_t mask) {
  if (!out) return false;
  out->clear();
  if (!link) return false;
  bool proxied = false;
  if (IWNetwork* network = m_network.load()) {
    WNET_CONFIG config;
    network->GetConfig(&config);
    proxied = config.nProxyType != WNET_PROXY_NONE;
  }

  std::vector<DomainAddrItem> names;
  std::string_view rest(link);
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

    // The first colon ends the protocol and the last one starts the port; whatever lies between is
    // the host. An entry with a single colon has no host part and is skipped.
    const size_t first = entry.find(':');
    if (first == std::string_view::npos) continue;
    const size_t last = entry.rfind(':');
    if (last == first) continue;
    const uint16_t bit = ProtocolBit(entry.substr(0, first));
    if (bit == 0 || (uint32_t(mask) & bit) == 0) continue;
    const uint16_t port = PortOf(entry.substr(last + 1));
    if (port == 0) continue;
    const std::string host(entry.substr(first + 1, last - first - 1));

    in_addr numeric{};
    // inet_pton accepts only the full four-part dotted form, so a shortened numeric address is
    // treated as a name. The result is already in network byte order, as the entries require.
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
      ServerAddrInner inner;
      inner.ip = numeric.s_addr;
      inner.port = port;
      inner.addrType = bit;
      if (std::none_of(out->begin(), out->end(), [&](const ServerAddrInner& e) { return SameAddr(e, inner); }))
        out->push_back(inner);
      continue;
    }
    // Behind a proxy the proxy resolves names; one server is enough then.
    if (proxied && !out->empty()) continue;
    // A name that does not fit a host-name entry is not a name we could ask for.
    if (host.empty() || host.size() > kMaxHostName) continue;
    DomainAddrItem item;
    item.domain = host;
    item.port = port;
    item.addrType = bit;
    names.push_back(std::move(item));
  }
  if (!names.empty()) m_resolver->ResolvDomainIP(&names, out, kResolveLimitMs);
  return !out->empty();
}

bool CServerSelector::GetServerPingList(const char* link, std::vector<ServerAddrItem>* out, int32_t mask,
                                        uint8_t waitForAll) {
  std::vector<ServerAddrInner> entries;
  if (!ParseAddrLink(link, &entries, mask)) return false;
  SortServerList(entries, out, waitForAll);
  return true;
}

// Takes effect when a round next prepares its entries, since that is when bPrefer is computed from
// this value. Entries already marked are not changed.
void CServerSelector::SetPreferAddr(uint32_t ip) {
  SESS_LOG(SESS_LOG_TRACE, "SetPreferAddr : %s.\n", DottedAddress(ip).c_str());
  m_preferAddr = ip;
}

// The early returns leave *out as the caller passed it. The call lock is held to the end, so
// m_request and m_waitForAll belong to one caller at a time, while the list lock is released
// around each wait so the selector thread can work.
void CServerSelector::SortServerList(const std::vector<ServerAddrInner>& entries, std::vector<ServerAddrItem>* out,
                                     uint8_t waitForAll) {
  if (!m_network.load() || !out) return;
  WAutoLock call(&m_callLock);
  // Without its thread no round could end: answer as when no network is bound.
  if (!IsRunning() || m_stopping.load()) {
    SESS_LOG(SESS_LOG_TRACE, "SortServerList: selector thread not running.\n");
    return;
  }
  if (entries.empty()) return;
  // Entries of one address share one measurement, so a round could not change their
  // order (preference, then transport): order them without waiting for it.
  if (std::all_of(entries.begin(), entries.end(), [&](const ServerAddrInner& e) { return e.ip == entries[0].ip; })) {
    std::vector<ServerAddrInner> sorted = entries;
    // Equal values make the round trip drop out of the comparison. No packet is sent, and a link
    // with a single server also ends here.
    for (ServerAddrInner& e : sorted) e.pingVal = kPingValTimedOut;
    std::stable_sort(sorted.begin(), sorted.end(), CompareServerAddr);
    out->clear();
    for (const ServerAddrInner& e : sorted) out->push_back(ServerAddrItem{e.ip, e.port, e.addrType});
    return;
  }
  {
    WAutoLock list(&m_listLock);
    // Stop may have passed its wake-up already: a round started now would wait its bound.
    if (m_stopping.load()) return;
    m_waitForAll = waitForAll;
    m_waiting = true;
    m_request = entries;
    // Expired results must go before PreparePing looks at the cache, or an old value would be
    // reused instead of the address being pinged again.
    CheckPingCacheTimeout();
    PreparePing();
  }
  WaitRound();

  bool answered = false;
  {
    WAutoLock list(&m_listLock);
    // A timed-out address carries 2000, not an answer, so a round of nothing but time-outs leads
    // to the ICMP round. One real answer is enough to avoid it.
    for (const ServerAddrInner& e : m_request) {
      answered = answered || (e.pingVal != kPingValNone && e.pingVal != kPingValTimedOut);
    }
  }
  if (!answered && !m_stopping.load()) StartIcmpPing();

  WAutoLock list(&m_listLock);
  // Entries still without a value belong to addresses the round did not wait for, and they are
  // left out of the result. Timed-out ones stay with 2000 and so sort behind faster servers of the
  // same preference and transport.
  m_request.erase(std::remove_if(m_request.begin(), m_request.end(),
                                 [](const ServerAddrInner& e) { return e.pingVal == kPingValNone; }),
                  m_request.end());
  // Stable: entries that compare equal keep the link's order.
  std::stable_sort(m_request.begin(), m_request.end(), CompareServerAddr);
  out->clear();
  for (const ServerAddrInner& e : m_request) out->push_back(ServerAddrItem{e.ip, e.port, e.addrType});
  m_request.clear();
  m_waitForAll = 0;
}

// Called with m_waiting set and without the list lock, which the selector thread needs to end the
// round. The wake message has no handler of its own; it makes the thread check the round at once,
// so a round answered wholly from the cache does not wait for the 100 ms check period.
void CServerSelector::WaitRound() {
  PostMessage(kMsgWake, nullptr, 0);
  if (m_roundDone.Wait(int(kRoundWaitMs)) == 0) return;
  WAutoLock list(&m_listLock);
  if (!m_waiting) {
    // Ended just as the wait ran out: take the count it left.
    m_roundDone.Wait(0);
    return;
  }
  SESS_LOG(SESS_LOG_TRACE, "Ping round not ended within %u ms, settled by the caller.\n", unsigned(kRoundWaitMs));
  // The wait of 3000 ms is longer than the 2000 ms ping time-out, so every series this round
  // waited for is old enough to settle here. GetBestValue is called only to copy the cached values
  // into m_request; its verdict no longer matters. Clearing m_waiting keeps the selector thread
  // from releasing the semaphore for this round later.
  SettleTimedOutPings();
  if (m_inFlight.empty()) m_pending.clear();
  GetBestValue();
  m_waiting = false;
}

// The unsigned difference stays right when the tick counter wraps: a result stored at 4294967000
// and checked at tick 704 is 1000 ms old. The list lock must be held.
void CServerSelector::CheckPingCacheTimeout() {
  const uint32_t now = Now();
  for (auto it = m_lsServerItem.begin(); it != m_lsServerItem.end();) {
    if (now - it->lastPingTime < kCacheLifeMs) {
      ++it;
      continue;
    }
    SESS_LOG(SESS_LOG_TRACE,
             "Ping cache value timeout,IP %s,Port = %d,AddrType = %d,Value = %d,CurTime = %u,LastPingTme = %u.\n",
             DottedAddress(it->ip).c_str(), int(it->port), int(it->addrType), int(it->pingVal), unsigned(now),
             unsigned(it->lastPingTime));
    it = m_lsServerItem.erase(it);
  }
}

bool CServerSelector::AnyPingInFlight(uint32_t ip) const {
  return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const ServerAddrPing& p) { return p.ip == ip; });
}

// Runs under the list lock and gives each requested entry one of three treatments: an exact cache
// hit takes over the cached result, a hit on the address alone reuses its round trip, and an
// unknown address is pinged. Results that arrive after a round ended early still reach the cache,
// because their entries stay in m_pending.
void CServerSelector::PreparePing() {
  // Whether an address came from a host name is shared by every entry of that address.
  for (const ServerAddrInner& r : m_request) {
    if (!r.bFromDomain) continue;
    for (ServerAddrInner& c : m_lsServerItem)
      if (c.ip == r.ip) c.bFromDomain = 1;
    for (ServerAddrInner& p : m_pending)
      if (p.ip == r.ip) p.bFromDomain = 1;
  }
  for (ServerAddrInner& r : m_request) {
    const auto fromDomain = [&](const ServerAddrInner& e) { return e.ip == r.ip && e.bFromDomain; };
    if (std::any_of(m_lsServerItem.begin(), m_lsServerItem.end(), fromDomain) ||
        std::any_of(m_pending.begin(), m_pending.end(), fromDomain))
      r.bFromDomain = 1;
  }

  const uint32_t prefer = m_preferAddr.load();
  for (ServerAddrInner& r : m_request) {
    ClearPingResult(&r, prefer);

    bool exact = false;
    bool sameIp = false;
    for (const ServerAddrInner& c : m_lsServerItem) {
      if (SameAddr(c, r)) {
        r.pingVal = c.pingVal;
        r.bAbleConnected = c.bAbleConnected;
        r.lastPingTime = c.lastPingTime;
        exact = true;
        break;
      }
      // The search goes on after an address match, since an exact entry further back also knows
      // bAbleConnected. With only the address known, the entry keeps the default of reachable and
      // is cached under its own port and type.
      if (c.ip == r.ip) {
        r.pingVal = c.pingVal;
        r.lastPingTime = c.lastPingTime;
        sameIp = true;
      }
    }
    if (exact) continue;
    if (sameIp) {
      m_lsServerItem.push_back(r);
      continue;
    }
    // Two ports on one address cause one series: the first entry sends it and the second finds it
    // in flight. Both go into m_pending, so the one reply settles both. A series left from an
    // earlier round is reused in the same way.
    if (!AnyPingInFlight(r.ip)) SendUdpPing(r.ip, r.port);
    if (std::none_of(m_pending.begin(), m_pending.end(), [&](const ServerAddrInner& p) { return SameAddr(p, r); }))
      m_pending.push_back(r);
  }
}

// The ticks before and after the writes bracket the send ticks that replies may echo, and
// OnUdpPingReply checks against them. The series is recorded even when nothing could be sent, so
// the address still times out and the round can end.
void CServerSelector::SendUdpPing(uint32_t ip, uint16_t port) {
  ServerAddrPing ping;
  ping.ip = ip;
  ping.udp = true;
  ping.port = port;
  ping.sendTick = Now();
  ping.firstTick = ping.sendTick;
  CMsgWriter* writer = m_writer.load();
  const uint32_t sock = m_pingSock.load();
  if (writer && sock != 0) {
    for (int i = 0; i < kPingsPerSeries; ++i) writer->WriteSessionPing(sock, ip, port);
  }
  ping.lastTick = Now();
  m_inFlight.push_back(ping);
}

int CServerSelector::ThreadProcEx() {
  WBASE_MSG msg;
  for (;;) {
    const int got = GetMessage(kCheckPeriodMs, &msg);
    if (got == 0) break;
    if (got == 1) {
      do {
        if (msg.type == WBASE_MSG_STOP) break;
        if (msg.type == kMsgIcmpResult) {
          // An ICMP message carries only the address; the handler fetches the measurement itself.
          // A UDP message naming a socket other than the current one is ignored.
          OnIcmpPingResult(uint32_t(msg.value));
        } else if (msg.type == kMsgUdpEvents && uint32_t(msg.value) == m_pingSock.load()) {
          OnUdpPingReply(uint32_t(msg.value));
        }
      } while (PeekMessage(&msg) == 1);
    }
    // Runs after each batch of messages as well as after an idle period, so a reply just handled
    // can end the round without further delay.
    CheckPingTimeout();
  }
  if (IWNetwork* network = m_network.load(); network && m_pingSock.load() != 0) {
    network->CloseUdpSock(m_pingSock.exchange(0));
  }
  return 0;
}

// Drains the socket under the list lock, freeing each event on every path. The reply carries the
// pinged address and the send tick, so the round trip needs no lookup. The first accepted reply of
// a series settles the address, and the later copies then find no series in flight.
void CServerSelector::OnUdpPingReply(uint32_t sock) {
  IWNetwork* network = m_network.load();
  if (!network) return;
  WAutoLock list(&m_listLock);
  while (WNET_EVENT* event = network->PopUdpMsg(sock, 0)) {
    SessionPingView reply{};
    if (event->nEventType == WNET_EVENT_UDP_RECV && event->pData &&
        ParseSessionPing(event->pData, event->dwDataLen, &reply) && reply.bType == SESSION_PACKET_PINGREPLY) {
      const uint32_t now = Now();
      const uint32_t pinged = reply.dwFirst;
      const uint32_t roundTrip = now - reply.dwSecond;
      SESS_LOG(SESS_LOG_TRACE, "Session Ping IP %s,Rep IP %s,Value = %d.\n", DottedAddress(pinged).c_str(),
               DottedAddress(event->dwRemoteIP).c_str(), int(roundTrip));
      // Only the pinged address and port answering a series we sent there counts: a
      // forged or stray reply must not steer the choice of server. A reply for an
      // address with no series out (a late copy) is dropped without a word.
      const auto match = std::find_if(m_inFlight.begin(), m_inFlight.end(), [&](const ServerAddrPing& p) {
        // The tick test is a range check that survives counter wrap. With firstTick 1000 and
        // lastTick 1002, an echoed 1001 gives 1 <= 2 and passes, while 999 wraps to a huge number
        // and fails. Testing p.udp keeps a late UDP reply from settling an ICMP series to the same
        // address.
        return p.udp && p.ip == pinged && event->dwRemoteIP == p.ip && event->wRemotePort == p.port &&
               reply.dwSecond - p.firstTick <= p.lastTick - p.firstTick;
      });
      if (match == m_inFlight.end()) {
        if (!AnyPingInFlight(pinged)) {
          network->FreeUdpMsg(sock, event);
          continue;
        }
        SESS_LOG(SESS_LOG_TRACE, "Session Ping reply refused,Rep IP %s,Rep Port = %d.\n",
                 DottedAddress(event->dwRemoteIP).c_str(), int(event->wRemotePort));
      } else {
        SavePingBackResult(pinged, roundTrip);
        m_inFlight.erase(std::remove_if(m_inFlight.begin(), m_inFlight.end(),
                                        [&](const ServerAddrPing& p) { return p.ip == pinged; }),
                         m_inFlight.end());
        if (m_inFlight.empty()) m_pending.clear();
      }
    }
    network->FreeUdpMsg(sock, event);
  }
}

// A failed lookup leaves the series in flight, so it settles later as a time-out. A result for an
// address with no series out is ignored.
void CServerSelector::OnIcmpPingResult(uint32_t ip) {
  IWNetwork* network = m_network.load();
  if (!network) return;
  uint32_t minimum = 0, maximum = 0, average = 0;
  if (network->GetPingResult(ip, &minimum, &maximum, &average) != 0) return;
  WAutoLock list(&m_listLock);
  if (!AnyPingInFlight(ip)) return;
  SESS_LOG(SESS_LOG_TRACE, "recv ping ip:%u ,time :%u  pingvalue :%u \n", unsigned(ip), unsigned(Now()),
           unsigned(average));
  SavePingBackResult(ip, average);
  m_inFlight.erase(
      std::remove_if(m_inFlight.begin(), m_inFlight.end(), [&](const ServerAddrPing& p) { return p.ip == ip; }),
      m_inFlight.end());
  if (m_inFlight.empty()) m_pending.clear();
}

// Moves every pending entry of the address into the cache with the same value and time, so all its
// ports and transports share one measurement. The first value stored for an address wins: while it
// is cached, later ones are refused. The list lock must be held.
void CServerSelector::SavePingBackResult(uint32_t ip, uint32_t value) {
  if (std::any_of(m_lsServerItem.begin(), m_lsServerItem.end(), [&](const ServerAddrInner& c) { return c.ip == ip; })) {
    SESS_LOG(SESS_LOG_TRACE, "ERROR CServerSelector::SavePingBackResult find IP in m_lsServerItem !\r\n");
    return;
  }
  const uint32_t now = Now();
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (it->ip != ip) {
      ++it;
      continue;
    }
    it->pingVal = value;
    it->lastPingTime = now;
    m_lsServerItem.push_back(*it);
    it = m_pending.erase(it);
  }
}

// A time-out is cached like an answer, with the value 2000, so a silent address is not pinged
// again in each following round. Erasing moves the next series into place i, which is why i
// advances only past series that are still young.
void CServerSelector::SettleTimedOutPings() {
  const uint32_t now = Now();
  // Each address settles once, however many series it has in flight.
  for (size_t i = 0; i < m_inFlight.size();) {
    if (now - m_inFlight[i].sendTick < kPingTimeoutMs) {
      ++i;
      continue;
    }
    const uint32_t ip = m_inFlight[i].ip;
    SavePingBackResult(ip, kPingValTimedOut);
    m_inFlight.erase(m_inFlight.begin() + std::ptrdiff_t(i));
  }
}

// With no series in flight nothing can settle the remaining pending entries, so they are dropped.
// m_waiting is cleared together with the release, under the lock, so a round is released at most
// once and a caller whose wait just ran out can tell that it ended.
void CServerSelector::CheckPingTimeout() {
  WAutoLock list(&m_listLock);
  SettleTimedOutPings();
  if (m_inFlight.empty()) m_pending.clear();
  if (m_waiting && GetBestValue()) {
    m_waiting = false;
    m_roundDone.Release(1);
  }
}

// Besides deciding whether the round may end, this fills in the values m_request still lacks, and
// callers rely on that. With m_waitForAll set, the round ends only when every entry has a value,
// time-outs included.
bool CServerSelector::GetBestValue() {
  std::string info;
  for (ServerAddrInner& r : m_request) {
    char piece[96];
    std::snprintf(piece, sizeof piece, "%s:%d,type=%d,pingVal=%d;  ", DottedAddress(r.ip).c_str(), int(r.port),
                  int(r.addrType), int(r.pingVal));
    info += piece;
    if (r.pingVal != kPingValNone) continue;
    for (const ServerAddrInner& c : m_lsServerItem) {
      if (c.ip == r.ip) {
        r.pingVal = c.pingVal;
        break;
      }
    }
  }
  uint32_t best = kPingValNone, bestDomain = kPingValNone;
  bool anyNone = false, anyDomain = false;
  for (const ServerAddrInner& r : m_request) {
    anyDomain = anyDomain || r.bFromDomain;
    if (r.pingVal == kPingValNone) {
      anyNone = true;
      continue;
    }
    // Once the list holds a host-name entry, only host-name answers can end the round early. A
    // numeric address answering in 10 ms does not end it while the host-name address is still
    // silent.
    best = std::min(best, r.pingVal);
    if (r.bFromDomain) bestDomain = std::min(bestDomain, r.pingVal);
  }
  SESS_LOG(SESS_LOG_TRACE, "GetBestValue Info. %s", info.c_str());
  if (m_waitForAll) return !anyNone;

  const uint32_t now = Now();
  uint32_t waited = kPingValNone, waitedDomain = kPingValNone;
  for (const ServerAddrInner& r : m_request) {
    if (r.pingVal != kPingValNone) continue;
    const auto ping =
        std::find_if(m_inFlight.begin(), m_inFlight.end(), [&](const ServerAddrPing& p) { return p.ip == r.ip; });
    if (ping == m_inFlight.end()) continue;
    const uint32_t elapsed = now - ping->sendTick;
    // The youngest outstanding ping is the one that could still win. With a best answer of 40 ms
    // and a ping out for 30 ms, 40 <= 30 fails and the round goes on; once that ping has been out
    // for 40 ms it can't be faster, and the round ends. With nothing outstanding, waited stays at
    // 60000 and the test passes.
    waited = std::min(waited, elapsed);
    if (r.bFromDomain) waitedDomain = std::min(waitedDomain, elapsed);
  }
  return anyDomain ? bestDomain <= waitedDomain : best <= waited;
}

// Runs on the caller's thread, still under its call lock, and blocks for a second round.
void CServerSelector::StartIcmpPing() {
  IWNetwork* network = m_network.load();
  if (!network) return;
  {
    WAutoLock list(&m_listLock);
    if (m_stopping.load()) return;
    SESS_LOG(SESS_LOG_TRACE, "udp-ping failed, start icmp- ping. \n");
    const uint32_t prefer = m_preferAddr.load();
    for (ServerAddrInner& r : m_request) ClearPingResult(&r, prefer);
    // The UDP round cached 2000 for its silent addresses, and SavePingBackResult refuses a second
    // value for a cached address. Without this clearing the echo results would be thrown away.
    // Cached results of other addresses go too and are measured again when next requested.
    m_lsServerItem.clear();
    m_pending = m_request;
    m_waiting = true;
    WBASE_NOTIFY notify;
    GetThreadNotify(&notify, kMsgIcmpResult);
    const uint32_t now = Now();
    std::set<uint32_t> pinged;
    for (const ServerAddrInner& r : m_request) {
      // One echo series per address; its result settles every entry of the address.
      if (!pinged.insert(r.ip).second) continue;
      ServerAddrPing ping;
      ping.ip = r.ip;
      ping.sendTick = now;
      m_inFlight.push_back(ping);
      ++m_icmpCount[r.ip];
      // The service answers from recent results by posting to our queue, never by
      // calling back here, so the list lock may be held.
      network->Ping(r.ip, &notify);
    }
  }
  WaitRound();
}

// Waits for a running round because it takes the call lock. It changes only a cached entry with
// the same address, port and type; if there is none, the call has no effect. PreparePing passes
// the flag on to later requests for that exact entry.
void CServerSelector::UpdateAbleConnected(const ServerAddrItem* item, uint8_t able) {
  if (!item) return;
  WAutoLock call(&m_callLock);
  WAutoLock list(&m_listLock);
  for (ServerAddrInner& c : m_lsServerItem) {
    if (c.ip != item->ip || c.port != item->port || c.addrType != item->addrType || c.bAbleConnected == able) continue;
    c.bAbleConnected = able;
    SESS_LOG(SESS_LOG_TRACE, "UpdateAbleConnected IP %s,bAbleConnected = %d,Ping Value = %d.\n",
             DottedAddress(c.ip).c_str(), int(able), int(c.pingVal));
    break;
  }
}
