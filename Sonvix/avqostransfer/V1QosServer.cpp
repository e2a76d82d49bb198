/*
 * Relays one source's media segments to its receivers and handles the loss reports and repair
 * requests of both sides. An arriving segment is checked for duplicates in m_lostState, counted,
 * wrapped and pushed to the sub-senders, one per layer set, to which the receiver items are bound;
 * it also feeds the FEC decoder and m_nackReq, whose requests go back to the source. Reports and
 * NACKs of a receiver go to its item, which calls back here to resend, probe or change layers.
 * OnTimer does the periodic work. Since such callbacks can re-enter the class, m_itemCalls and
 * m_pushDepth delay the destruction of removed items and unused sub-senders until the outermost
 * call ends.
 */
#include "Sonvix/avqostransfer/V1QosServer.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/ByteOrder.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

namespace avqos_transfer {

namespace {
constexpr int kV1SrvServerLogLevel = 2;
constexpr int kV1SrvTraceLevel = 0;
// Far more room than is used: BuildRequests fills at most V1NackReq::kMaxRows, which is 2.
constexpr size_t kV1SrvNackRows = 256;
constexpr uint32_t kV1SrvProbeKind = 3;
constexpr int32_t kV1SrvAudioMedia = 1;
constexpr int32_t kV1SrvLocalReceiver = 2;
constexpr int32_t kV1SrvRelayReceiver = 1;
constexpr uint32_t kV1SrvWndBuckets = 9;
constexpr HRESULT kV1SrvFail = HRESULT(0x80004005u);

int V1SrvInt(uint32_t value) { return static_cast<int>(value); }
// Average rounded up, so a small loss does not vanish from the log: a sum of 1 over 5 steps gives
// 1, not 0. n must not be 0.
uint32_t V1SrvAvgUp(uint32_t sum, uint32_t n) { return (sum + n - 1) / n; }
}  // namespace

// Scope guard to hold around any code that calls into receiver items. While at least one is alive,
// RemoveReceiver parks the removed item in m_retired instead of destroying it, so a V1ReceiverItem
// pointer further up the stack stays valid.
class V1QosServer::ItemCall {
 public:
  explicit ItemCall(V1QosServer& server) : m_server(server) { ++m_server.m_itemCalls; }
  ~ItemCall() {
    // Guards nest: when OnTimer holds one and ForEachItem opens a second, the inner one only
    // lowers the count from 2 to 1, and the parked items live until OnTimer returns.
    if (--m_server.m_itemCalls == 0) m_server.m_retired.clear();
  }
  ItemCall(const ItemCall&) = delete;
  ItemCall& operator=(const ItemCall&) = delete;

 private:
  V1QosServer& m_server;
};

// Both clocks start at the same tick. Members are initialized in the order of their declaration,
// so m_lastRttRequest has to stay declared before m_lastReport, which copies it.
V1QosServer::V1QosServer(int32_t mediaType)
    : CAVQosServerBase(mediaType),
      m_nackRows(kV1SrvNackRows),
      m_lastRttRequest(WBASELIB::WGetTickCount()),
      m_lastReport(m_lastRttRequest) {
  m_receivers.max_load_factor(1.0f);
  m_fecDecoder.SetListener(this);
  AVQOS_LOG(kV1SrvServerLogLevel, "V1QosServer construct %p, mt:%d", static_cast<void*>(this), mediaType);
}

V1QosServer::~V1QosServer() {
  AVQOS_LOG(kV1SrvServerLogLevel, "~V1QosServer Destroy[%p], mediatype[%d] from[%d,%d]", static_cast<void*>(this),
            m_mediaType, m_sourceChannelId, m_sourceSessionId);
  // Items let go of their sub-senders while both still exist; only then are the two containers
  // emptied.
  for (auto& [id, item] : m_receivers) item->UnbindSubSenders();
  m_receivers.clear();
  m_subSenders.clear();
  m_fecDecoder.SetListener(nullptr);
}

V1ReceiverItem* V1QosServer::Receiver(uint32_t channelId) {
  auto it = m_receivers.find(channelId);
  return it == m_receivers.end() ? nullptr : it->second.get();
}

// Adding a channel that is already present is a rejoin: only the session id is replaced. Item
// type, layers and statistics stay as they were, whatever protocol and receiverType say this time.
HRESULT V1QosServer::AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t protocol,
                                 int32_t receiverType) {
  auto it = m_receivers.find(toChannelId);
  if (it != m_receivers.end()) {
    it->second->m_toSessionId = toSessionId;
    ClearUnUsedSubSenders();
    return S_OK;
  }
  int32_t itemType = V1ReceiverItem::kClient;
  // The type decides which repair requests are heard: OnNACK serves kV0 items only, OnNackReqV1
  // all the others. A local receiver becomes kV0 whatever its protocol is.
  if (protocol == 0 || receiverType == kV1SrvLocalReceiver) {
    itemType = V1ReceiverItem::kV0;
  } else if (receiverType == kV1SrvRelayReceiver) {
    itemType = V1ReceiverItem::kRelay;
  }
  auto owned = std::make_unique<V1ReceiverItem>(m_pParser, toChannelId, toSessionId, itemType);
  V1ReceiverItem* item = owned.get();
  item->SetListener(this);
  item->SetMediaType(m_mediaType);
  if (receiverType == kV1SrvLocalReceiver) item->m_wholeSample = 1;
  // The map owns the item from here on. The raw pointer stays good for the calls below, because
  // the map holds a pointer to the item and not the item itself.
  m_receivers.emplace(toChannelId, std::move(owned));
  ReDistributeReceiver(item, V1ReceiverItem::kAdded, -1, 0);
  item->SetEncInfo(m_encInfo);
  AVQOS_LOG(kV1SrvServerLogLevel,
            "AddReceiver[%p] mediatype[%d] from[%d,%d] to[%d,%d] protocol:%d, receiverType:%d, itemType:%d, "
            "pItem:%p",
            static_cast<void*>(this), m_mediaType, m_sourceChannelId, m_sourceSessionId, toChannelId, toSessionId,
            protocol, receiverType, itemType, static_cast<void*>(item));
  ClearUnUsedSubSenders();
  return S_OK;
}

HRESULT V1QosServer::RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) {
  AVQOS_LOG(kV1SrvServerLogLevel, "RemoveReceiver[%p] type[%d] from[%d,%d] to[%d,%d]", static_cast<void*>(this),
            m_mediaType, m_sourceChannelId, m_sourceSessionId, toChannelId, toSessionId);
  auto it = m_receivers.find(toChannelId);
  // A late close of a participant's earlier session leaves the session it joined again with.
  if (it != m_receivers.end() && it->second->m_toSessionId == toSessionId) {
    // Remove comes before the item is parked or destroyed: callers further up the stack that still
    // hold the pointer test Removed() before they use the item again.
    it->second->Remove();
    // Inside a guarded call the item moves to m_retired and the erase below drops an empty
    // pointer; otherwise the erase destroys the item at once.
    if (m_itemCalls > 0) m_retired.push_back(std::move(it->second));
    m_receivers.erase(it);
  }
  ClearUnUsedSubSenders();
  // The windows of the removed receiver no longer count, which may change the summary the source
  // gets.
  CalcWndSizeInfo();
  return S_OK;
}

HRESULT V1QosServer::GetReceiverQosState(QosState* state, uint32_t toChannelId) {
  const V1ReceiverItem* item = Receiver(toChannelId);
  if (state == nullptr || item == nullptr) return kV1SrvFail;
  *state = item->m_state;
  return S_OK;
}

HRESULT V1QosServer::GetSenderQosState(QosState* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_report;
  return S_OK;
}

// Succeeds for an unknown channel too. toSessionId is only logged, not compared with the session
// of the item.
HRESULT V1QosServer::PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) {
  AVQOS_LOG(kV1SrvServerLogLevel, "PauseReceiver [%d,%d]   to: %d, %d, bpause:%d", m_sourceChannelId, m_sourceSessionId,
            toChannelId, toSessionId, pause ? 1 : 0);
  V1ReceiverItem* item = Receiver(toChannelId);
  if (item != nullptr) item->SetPaused(pause);
  return S_OK;
}

void V1QosServer::SetNackParam(bool enable, uint32_t rttThresholdMs) {
  m_nackEnabled = enable ? 1 : 0;
  m_nackRttThreshold = static_cast<int32_t>(rttThresholdMs);
  // Upstream only: the receivers' FEC shapes do not depend on it.
  m_nackReq.SetNackParam(m_nackEnabled, m_nackRttThreshold);
}

// Single place where a receiver moves between layer sets. The item decides from the reason and the
// two values, whose meaning depends on the reason (a bitrate for kMaxBitrate, bitrate and times
// for kProbe). Returns whether the item chose other layers, which OnReceiverProbe and
// OnReceiverOveruse pass back to the item.
bool V1QosServer::ReDistributeReceiver(V1ReceiverItem* item, int32_t reason, int32_t a, int32_t b) {
  // A receiver removed inside its own call is bound to nothing again.
  if (item->Removed()) return false;
  const bool changed = item->CheckChangeLayer(m_encInfo, reason, a, b);
  // New encoder info and a new receiver make the change a forced one; for the other reasons
  // StartChangeToSubSender is told not to force it.
  const bool force = reason == V1ReceiverItem::kEncInfo || reason == V1ReceiverItem::kAdded;
  // The item is given its new sub-sender before the sweep below looks for unused ones.
  if (changed) item->StartChangeToSubSender(EnsureSubSender(item->CurrentLayers()), force);
  if (force) ClearUnUsedSubSenders();
  // PushToSubSenders is iterating over the list further up the stack, so erasing here would pull
  // an element from under it. The flag makes the outermost push sweep afterwards.
  if (m_pushDepth > 0) {
    m_eraseDeferred = true;
    return changed;
  }
  for (auto it = m_subSenders.begin(); it != m_subSenders.end();) {
    if (!(*it)->IsUnUsed()) {
      ++it;
      continue;
    }
    AVQOS_LOG(kV1SrvServerLogLevel, "ReDistributeReceiver [%d,%d] erase:%s", m_sourceChannelId, m_sourceSessionId,
              (*it)->GetText().c_str());
    it = m_subSenders.erase(it);
  }
  return changed;
}

// Receivers with the same layer set share one sub-sender, so a set is searched for before one is
// created. The pointer returned is owned by m_subSenders and lasts until a sweep finds the
// sub-sender unused.
V1QosServerSubSender* V1QosServer::EnsureSubSender(const V1LayerSet& layers) {
  for (auto& subSender : m_subSenders) {
    if (subSender->IsSameSids(layers)) return subSender.get();
  }
  auto created = std::make_unique<V1QosServerSubSender>(layers);
  AVQOS_LOG(kV1SrvServerLogLevel, "EnsureSubSender [%d,%d] new SubSender %s, curSubSenderCount:%d", m_sourceChannelId,
            m_sourceSessionId, layers.GetText().c_str(), static_cast<int>(m_subSenders.size()));
  created->SetWriter(m_pParser, static_cast<uint32_t>(m_mediaType), m_pMsgCallback);
  m_subSenders.push_front(std::move(created));
  return m_subSenders.front().get();
}

// May be called at any time: during a push it only leaves a note, and the sweep runs when the push
// is over.
void V1QosServer::ClearUnUsedSubSenders() {
  if (m_pushDepth > 0) {
    m_eraseDeferred = true;
    return;
  }
  for (auto it = m_subSenders.begin(); it != m_subSenders.end();) {
    if (!(*it)->IsUnUsed()) {
      ++it;
      continue;
    }
    AVQOS_LOG(kV1SrvServerLogLevel, "ClearUnUsedSubSenders [%d,%d] erase:%s", m_sourceChannelId, m_sourceSessionId,
              (*it)->GetText().c_str());
    it = m_subSenders.erase(it);
  }
}

// ---- packets of the source ----

std::shared_ptr<V1MediaSegment> V1QosServer::Wrap(uint16_t seq, const uint8_t* payload, uint32_t length,
                                                  uint8_t keyFlag, uint8_t sid, uint8_t tid) {
  auto segment = V1MediaSegment::Make(payload, length, keyFlag, sid, tid);
  // netSeq keeps the number the segment had on the link from the source. Resends and probes to a
  // receiver carry a sequence of their own, see SendNackRes.
  if (segment) segment->netSeq = seq;
  return segment;
}

void V1QosServer::NoteHighest(uint16_t seq) {
  // Late packets leave the mark alone. The comparison is serial, not numeric, since the 16-bit
  // sequence wraps.
  if (V1SeqNewer(seq, m_highestSeq)) m_highestSeq = seq;
}

// Keeps the range of sequences twice, plain and lifted, because at this point it is not known
// whether the interval will cross the wrap. BuildRecvInfoFeedback picks one of the two.
void V1QosServer::ReceivedSince::Add(uint16_t seq, uint32_t length) {
  ++count;
  bytes += length;
  low = std::min<uint32_t>(low, seq);
  high = std::max<uint32_t>(high, seq);
  // Moves the lower half above the upper one. For 65534, 65535, 0, 1 the plain range is 0 to
  // 65535, while the lifted one is 65534 to 65537, whose low 16 bits read 65534 and 1: the true
  // ends.
  const uint32_t lifted = seq < 0x7FFF ? seq + 0x10000u : seq;
  liftedLow = std::min(liftedLow, lifted);
  liftedHigh = std::max(liftedHigh, lifted);
}

// Feeds three meters: m_received and m_rateStatistic for the feedback of BuildRecvInfoFeedback,
// m_recvEstimator for the bitrate in SendRecvState. The range takes the highest sequence seen so
// far, not that of the packet being counted, so a late resend does not pull its low end back.
void V1QosServer::CountReceived(uint32_t now, uint32_t length) {
  m_received.Add(m_highestSeq, length);
  m_recvEstimator.Update(now, static_cast<int>(length));
  m_rateStatistic.AddBytes(now, length);
}

void V1QosServer::PushToSubSenders(uint32_t now, const std::shared_ptr<V1MediaSegment>& segment, bool recovery) {
  // New sub-senders go to the front of the list, so the walk sees only the old ones.
  const ItemCall call(*this);
  // A sink may hand the relay another packet from inside this walk: sub-senders are
  // erased only once the outermost walk is done.
  ++m_pushDepth;
  for (auto& subSender : m_subSenders) subSender->PushSegment(now, segment, recovery);
  --m_pushDepth;
  // A nested push brings the depth from 2 to 1 and leaves the flag for the outer one. The flag is
  // cleared first, since ClearUnUsedSubSenders sets it again if it has to wait. The guard above is
  // released after this sweep, so retired items outlive it.
  if (m_pushDepth == 0 && m_eraseDeferred) {
    m_eraseDeferred = false;
    ClearUnUsedSubSenders();
  }
}

void V1QosServer::WriteNackRows(uint32_t now) {
  // BuildRequests marks what it returns as asked for (one more request, time now), so calling it
  // is not a mere query: its rows have to go out at once. Calling it after nearly every packet is
  // cheap on the wire, as an entry is repeated only after the interval set by UpdateRtt.
  const int rows = m_nackReq.BuildRequests(now, std::span<QosNackReqV1Entry>(m_nackRows));
  if (rows > 0 && m_pParser != nullptr) {
    m_pParser->WritenackReqV1(m_nackRows.data(), static_cast<uint32_t>(rows), m_sourceChannelId, m_sourceSessionId);
  }
}

// Decides whose stream this is. The first sender is taken as it comes; another one only after the
// current source has sent nothing for m_sourceSilenceMs. Each accepted segment renews that time, a
// refused one does not. The unsigned difference stays right when the tick counter wraps.
bool V1QosServer::AcceptSource(uint32_t channelId, uint32_t sessionId, uint32_t now) {
  if (channelId != m_sourceChannelId || sessionId != m_sourceSessionId) {
    if (m_sourceKnown && now - m_lastSourceSegment < m_sourceSilenceMs) {
      // A second sender must not take over a stream whose source is still sending.
      AVQOS_LOG(kV1SrvServerLogLevel, "OnDataUnitV1MediaSeg from[%d,%d] ignored, source[%d,%d] is live", channelId,
                sessionId, m_sourceChannelId, m_sourceSessionId);
      return false;
    }
    AVQOS_LOG(kV1SrvServerLogLevel, "OnDataUnitV1MediaSeg changeId old:[%d,%d] new:[%d,%d]", m_sourceChannelId,
              m_sourceSessionId, channelId, sessionId);
    m_sourceChannelId = channelId;
    m_sourceSessionId = sessionId;
  }
  m_sourceKnown = true;
  m_lastSourceSegment = now;
  return true;
}

void V1QosServer::OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                       uint8_t spatialId, uint8_t temporalId, uint32_t channelId,
                                       uint32_t sessionId) {
  // The segment is copied below, after the bookkeeping: let its bytes come meanwhile (a
  // datagram early in a received batch may have left the cache).
  for (uint32_t at = 0; at < std::min(length, kV1MaxSegmentBytes); at += 64) __builtin_prefetch(payload + at);
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!AcceptSource(channelId, sessionId, now)) return;
  NoteHighest(sequence);
  // A true result means the sequence is already held. The copy is dropped before it is counted, so
  // duplicates raise neither the bitrate nor the packet count.
  if (m_lostState.InsertItem(now, sequence, length, V1PacketLostState::kAsSent)) return;
  CountReceived(now, length);
  auto segment = Wrap(sequence, payload, length, keyFlag, spatialId, temporalId);
  if (!segment) return;
  PushToSubSenders(now, segment, false);
  // The decoder goes before m_nackReq. Say 10 was held and 12 arrives: if that lets the decoder
  // rebuild 11, OnFecSegment reports 11 as received first, and the gap scan for 12 finds nothing
  // to request.
  m_fecDecoder.AddSeg(sequence, segment);
  m_nackReq.ReceivedPacket(now, sequence, keyFlag, false);
  WriteNackRows(now);
}

void V1QosServer::OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                         uint8_t spatialId, uint8_t temporalId, uint32_t, uint32_t) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_lostState.InsertItem(now, sequence, length, V1PacketLostState::kRetransmitted)) {
    // The resend was not needed any more, but it may still stand in the lost list; taking it out
    // stops further requests for it.
    m_nackReq.HeldAgain(sequence);
    return;
  }
  CountReceived(now, length);
  auto segment = Wrap(sequence, payload, length, keyFlag, spatialId, temporalId);
  if (!segment) return;
  PushToSubSenders(now, segment, true);
  // Marked as repaired, so m_lastSeq does not move. With a loss of 3 or more BuildRequests holds
  // back gaps less than 8 behind m_lastSeq, and an old resend would spoil that measure.
  m_nackReq.ReceivedPacket(now, sequence, keyFlag, true);
  m_fecDecoder.AddSeg(sequence, segment);
  WriteNackRows(now);
}

void V1QosServer::OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                          uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId, uint32_t,
                                          uint32_t) {
  const uint32_t now = WBASELIB::WGetTickCount();
  NoteHighest(sequence);
  // Counted before the duplicate check, unlike the other packets: a probe measures bandwidth, so
  // its bytes matter even when its content is already held.
  CountReceived(now, length);
  m_probeEstimator.Update(now, static_cast<int>(length));
  if (m_lostState.InsertItem(now, sequence, length, kV1SrvProbeKind)) {
    m_nackReq.HeldAgain(sequence);
    return;
  }
  auto segment = Wrap(sequence, payload, length, keyFlag, spatialId, temporalId);
  if (!segment) return;
  PushToSubSenders(now, segment, true);
  m_fecDecoder.AddSeg(sequence, segment);
  m_nackReq.ReceivedPacket(now, sequence, keyFlag, true);
}

// Repair packets are not counted as received. Results come back through the listener calls:
// OnFecSegment for a rebuilt segment, OnFecGroupLoss for a group that cannot be rebuilt yet.
void V1QosServer::OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence,
                                        uint32_t memberMask, uint8_t repairIndex, uint32_t, uint32_t) {
  m_fecDecoder.AddFec(payload, length, firstSequence, memberMask, repairIndex);
}

// Takes a segment the decoder rebuilt along the same path as a resend, but without handing it to
// the decoder again, where it came from. If the original or a resend arrived first, only the
// pending request is dropped.
void V1QosServer::OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t keyFlag, uint8_t sid,
                               uint8_t tid) {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_lostState.InsertItem(now, seq, length, V1PacketLostState::kRebuilt)) {
    m_nackReq.HeldAgain(seq);
    return;
  }
  auto segment = Wrap(seq, data, length, keyFlag, sid, tid);
  if (!segment) return;
  PushToSubSenders(now, segment, true);
  m_nackReq.ReceivedPacket(now, seq, keyFlag, true);
  CountReceived(now, length);
}

// Cuts down what is requested. With missing = 1 and 5, 6, 7, 8 in the lost list, 5 and 6 stay to
// be requested, while 7 and 8 are entered as received and left to FEC.
void V1QosServer::OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) {
  m_nackReq.OnFecGroupLoss(seqs, missing);
}

bool V1QosServer::OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) {
  AVQOS_LOG(kV1SrvServerLogLevel, "OnDataUnit v1 qosserver cann't here");
  return false;
}

// ---- packets of the receivers ----

void V1QosServer::OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t,
                          uint8_t) {
  V1ReceiverItem* item = Receiver(channelId);
  if (item == nullptr) return;
  // OnRecvState at the end can lead back into this class, even to the removal of this very item;
  // the guard keeps it alive until the method returns.
  const ItemCall call(*this);
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!item->NoteReport(now)) CalcWndSizeInfo();
  const uint8_t previousBad = item->m_state.flags;
  item->m_state = state;
  // Assigning the state would overwrite the overuse mark with the value sent, so it is put back
  // and then worked out again below.
  item->m_state.flags = previousBad;
  // The cap only goes down here: a higher remb in a later report does not raise it.
  item->m_capKbps = std::min<int32_t>(item->m_capKbps, static_cast<int32_t>(state.remb));
  const uint32_t threshold = m_mediaType == kV1SrvAudioMedia ? 2 : 5;
  // Once set, the mark is carried from report to report. It is first set above 2 for audio and
  // above 5 for other media: a fecLossRate of 3 marks an audio receiver but not a video one.
  const uint8_t bad = (previousBad != 0 || state.fecLossRate > threshold) ? 1 : 0;
  item->m_state.flags = bad;
  const uint32_t span = now - item->m_lastStateTime;
  item->m_lastStateTime = now;
  item->m_lastStateSeq = reportSequence;
  V1ReceiverStatistics& stats = item->m_stats;
  stats.recvBitrate += state.recvBitrate;
  stats.lossRate += state.lossRate;
  stats.fecLossRate += state.fecLossRate;
  stats.bc += state.bc;
  stats.bovr += state.bovr;
  stats.bplr += state.bplr;
  stats.bpld += state.bpld;
  stats.bfplr += state.bfplr;
  // Bursts and the mark are kept as the worst of the period; the other figures are summed and
  // divided when they are logged.
  stats.lossBurst = std::max(stats.lossBurst, state.lossBurst);
  stats.flags |= bad;
  if (++stats.count == kStatisticsSteps && span != 0) {
    LogReceiverRecord(*item, span);
    stats = V1ReceiverStatistics{};
  }
  item->OnRecvState(now, state);
}

void V1QosServer::LogReceiverRecord(V1ReceiverItem& item, uint32_t span) {
  const uint32_t n = kStatisticsSteps;
  const V1ReceiverStatistics& stats = item.m_stats;
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "qosinfo");
  // An estimate: the time between the last two reports multiplied by the number of reports, not
  // the measured length of the period.
  json.AddInt("st", V1SrvInt(span * n));
  json.AddInt("cid", V1SrvInt(item.m_toChannelId));
  json.AddInt("sid", V1SrvInt(item.m_toSessionId));
  json.AddInt("scid", V1SrvInt(m_sourceChannelId));
  json.AddInt("ssid", V1SrvInt(m_sourceSessionId));
  json.AddString("mt", m_mediaType == kV1SrvAudioMedia ? "a" : "v");
  json.AddString("md", "s");
  // Logged as a signed 16-bit number: 65535 appears as -1.
  json.AddInt("seq", static_cast<int16_t>(item.m_lastStateSeq));
  json.AddInt("sbr", V1SrvInt(item.Bwe().SendBps() / 1000));
  json.AddInt("br", V1SrvInt(stats.recvBitrate / n));
  json.AddInt("plr", V1SrvInt(V1SrvAvgUp(stats.lossRate, n)));
  json.AddInt("fplr", V1SrvInt(V1SrvAvgUp(stats.fecLossRate, n)));
  json.AddInt("pld", V1SrvInt(stats.lossBurst));
  json.AddInt("ov", static_cast<int>(stats.flags));
  json.AddInt("bc", V1SrvInt(stats.bc / n));
  json.AddInt("bovr", V1SrvInt(stats.bovr / n));
  json.AddInt("bplr", V1SrvInt(V1SrvAvgUp(stats.bplr, n)));
  json.AddInt("bfplr", V1SrvInt(V1SrvAvgUp(stats.bfplr, n)));
  json.AddInt("bpld", V1SrvInt(stats.bpld / n));
  if (item.m_state.rtt != 0) json.AddInt("rtt", V1SrvInt(item.m_state.rtt));
  json.EndObject();
  AVQOS_LOG(kV1SrvTraceLevel, "%s", json.ToString());
}

// Runs f over a snapshot of the items, because f may add or remove receivers and so change the map
// during the walk. The guard keeps the pointers of the snapshot valid, and an item removed by an
// earlier f is skipped.
template <typename F>
void V1QosServer::ForEachItem(F&& f) {
  const ItemCall call(*this);
  std::vector<V1ReceiverItem*> items;
  items.reserve(m_receivers.size());
  for (auto& [id, item] : m_receivers) items.push_back(item.get());
  for (V1ReceiverItem* item : items) {
    if (!item->Removed()) f(*item);
  }
}

void V1QosServer::OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t) {
  V1ReceiverItem* item = Receiver(channelId);
  if (item != nullptr) item->OnV0WndSizeChanged(width, height);
  CalcWndSizeInfo();
}

// Each entry takes 4 bytes, a group and a bitmap, both 16-bit little-endian, so the caller has to
// supply 4 * count bytes. Repair requests of the other item types come through OnNackReqV1.
void V1QosServer::OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t) {
  V1ReceiverItem* item = Receiver(channelId);
  if (item == nullptr || entries == nullptr || item->m_itemType != V1ReceiverItem::kV0) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  const ItemCall call(*this);
  for (uint32_t e = 0; e < count; ++e) {
    const uint8_t* entry = entries + 4 * static_cast<size_t>(e);
    QosNackEntry row;
    row.group = WBASELIB::GetLe16(entry);
    row.bitmap = WBASELIB::GetLe16(entry + 2);
    item->OnV0Nack(row, now);
  }
}

// Handles both halves of the RTT exchange. The record is a kind byte followed by the timestamp at
// offset 1, which is not aligned and therefore copied with memcpy.
void V1QosServer::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr || m_pParser == nullptr) return;
  if (record[0] == kRttKindRequest) {
    QosRttMsg answer;
    answer.kind = kRttKindReply;
    // The timestamp goes back untouched: only the side that asked reads it against its own clock.
    std::memcpy(&answer.timestamp, record + 1, sizeof(answer.timestamp));
    m_pParser->WriteRttMsg(&answer, channelId, sessionId);
    return;
  }
  if (record[0] != kRttKindReply) return;
  uint32_t stamp = 0;
  std::memcpy(&stamp, record + 1, sizeof(stamp));
  const uint32_t now = WBASELIB::WGetTickCount();
  // The stamp is the tick OnTimer put into the request, so both ends of the difference come from
  // one clock. An answer within the same tick counts as 1 ms, not 0.
  const uint32_t sample = now - stamp == 0 ? 1 : now - stamp;
  m_lastRttSample = sample;
  m_rtt.AddSample(sample, now);
  const int64_t smoothed = m_rtt.GetSmoothed();
  m_smoothedRtt = smoothed < 0 ? 0 : static_cast<uint32_t>(smoothed);
  // From now on SendRecvState fills in the rtt of its report, and the flag itself is sent along
  // with it.
  m_reportFlags |= 1;
}

void V1QosServer::OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  if (body == nullptr) return;
  V1EncInfo received;
  // A body with more than 4 layers of either kind does not fit the record: refused whole.
  if (!received.FromWire(body)) {
    AVQOS_LOG(kV1SrvServerLogLevel, "OnVideoEncInfoV1 [%d,%d] invalid EncInfo slayernum:%d", channelId, sessionId,
              body[5]);
    return;
  }
  if (received.version < m_encInfo.version) {
    AVQOS_LOG(kV1SrvServerLogLevel, "OnVideoEncInfoV1 [%d,%d] local ver:%d gt recved ver:%d", channelId, sessionId,
              m_encInfo.version, received.version);
  }
  // A repeat of the known version is acknowledged again, as the earlier acknowledgement may not
  // have arrived, but it must not reset the loss state or move receivers.
  if (received.version == m_encInfo.version) {
    if (m_pParser != nullptr) m_pParser->WriteVideoEncInfoV1Ack(received.version, channelId, sessionId);
    return;
  }
  m_encInfo.FromWire(body);
  if (m_pParser != nullptr) m_pParser->WriteVideoEncInfoV1Ack(received.version, channelId, sessionId);
  AVQOS_LOG(kV1SrvServerLogLevel, "OnVideoEncInfoV1 [%d,%d] %s", channelId, sessionId, m_encInfo.GetText().c_str());
  // The loss and NACK state starts afresh with the new layers. After the reset m_nackReq treats
  // the next packet as the first of a stream: if that is sequence 2, then 0 and 1 are taken as
  // lost.
  m_rtt.Reset();
  m_lostState.Reset();
  m_nackReq.Reset();
  ForEachItem([&](V1ReceiverItem& item) {
    // Each item gets the new info before it is asked to choose its layers from it.
    item.SetEncInfo(m_encInfo);
    ReDistributeReceiver(&item, V1ReceiverItem::kEncInfo, -1, 0);
  });
}

void V1QosServer::OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t) {
  V1ReceiverItem* item = Receiver(channelId);
  if (item != nullptr) item->SetEncInfoAck(version);
}

void V1QosServer::OnWndInfoV1Ack(uint32_t version, uint32_t, uint32_t) { m_wndInfo.SetAckVersion(version); }

void V1QosServer::OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  V1ReceiverItem* item = Receiver(channelId);
  const ItemCall call(*this);
  if (item != nullptr && body != nullptr) {
    item->OnVideoWndSizeV1(body);
    if (m_pParser != nullptr) m_pParser->WriteWndInfoV1Ack(WBASELIB::GetLe32(body), channelId, sessionId);
  }
  CalcWndSizeInfo();
}

// Counterpart of OnNACK for items that are not kV0; it takes a ready list of sequences in place of
// packed entries.
void V1QosServer::OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t) {
  V1ReceiverItem* item = Receiver(channelId);
  if (item == nullptr || item->m_itemType == V1ReceiverItem::kV0) return;
  const ItemCall call(*this);
  item->OnNackReqV1(sequences);
}

void V1QosServer::OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t) {
  V1ReceiverItem* item = Receiver(channelId);
  if (item == nullptr) return;
  const ItemCall call(*this);
  if (!item->NoteReport(WBASELIB::WGetTickCount())) CalcWndSizeInfo();
  item->OnRecvInfoFeedback(body);
}

// ---- item listener ----

bool V1QosServer::SendNackRes(V1ReceiverItem* item, const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) {
  if (item->Removed()) return false;
  if (m_pParser != nullptr) {
    m_pParser->WriteDataUnitV1NackRes(segment->Data(), segment->Length(), m_mediaType, segment->keyFlag,
                                      segment->sid, segment->tid, seq, item->m_toChannelId, item->m_toSessionId);
  }
  return true;
}

bool V1QosServer::SendProbeMedia(V1ReceiverItem* item, const std::shared_ptr<V1MediaSegment>& segment,
                                 uint16_t seq) {
  if (item->Removed()) return false;
  if (m_pParser != nullptr) {
    m_pParser->WriteDataUnitV1ProbeMedia(segment->Data(), segment->Length(), m_mediaType, segment->keyFlag,
                                         segment->sid, segment->tid, seq, item->m_toChannelId, item->m_toSessionId);
  }
  return true;
}

void V1QosServer::OnReceiverMaxBitrate(V1ReceiverItem* item, uint32_t kbps) {
  if (item != nullptr) ReDistributeReceiver(item, V1ReceiverItem::kMaxBitrate, static_cast<int32_t>(kbps), 0);
}

bool V1QosServer::OnReceiverProbe(V1ReceiverItem* item, int32_t kbps, int32_t times) {
  return item != nullptr && ReDistributeReceiver(item, V1ReceiverItem::kProbe, kbps, times);
}

bool V1QosServer::OnReceiverOveruse(V1ReceiverItem* item) {
  return item != nullptr && ReDistributeReceiver(item, V1ReceiverItem::kOveruse, -1, 0);
}

// ---- timer work ----

void V1QosServer::OnTimer() {
  const uint32_t now = WBASELIB::WGetTickCount();
  // The first tick only starts the report clock, so that the first report covers a full interval.
  if (m_firstTick != 0) {
    m_lastReport = now;
    m_firstTick = 0;
    return;
  }
  SendRecvState(now);
  // ForEachItem has a guard of its own, but that ends with the walk. This one keeps the pointers
  // in settled valid up to the loop that uses them.
  const ItemCall call(*this);
  // Redistribution may not remove items, but collect first to keep the walk simple.
  std::vector<V1ReceiverItem*> settled;
  bool quietChanged = false;
  ForEachItem([&](V1ReceiverItem& item) {
    bool flag = false;
    const bool quiet = item.Quiet();
    item.CheckTimer(now, &flag);
    quietChanged = quietChanged || quiet != item.Quiet();
    if (flag) settled.push_back(&item);
  });
  // A receiver that fell quiet no longer counts in the window sent to the source.
  if (quietChanged) CalcWndSizeInfo();
  for (V1ReceiverItem* item : settled) ReDistributeReceiver(item, V1ReceiverItem::kWndSettled, -1, 0);
  if (m_wndInfo.ackVersion != m_wndInfo.version && now - m_lastWndSend > kWndResendMs && m_pParser != nullptr) {
    m_pParser->WriteVideoWndSizeV1(m_wndSummary, m_sourceChannelId, m_sourceSessionId);
    m_lastWndSend = now;
  }
  // Requests are also sent from the timer, so lost packets are asked for again even when nothing
  // more arrives from the source.
  WriteNackRows(now);
  if (now - m_lastFeedback >= kFeedbackIntervalMs) {
    // Zeroed because BuildRecvInfoFeedback leaves the receive fields untouched when nothing came
    // in.
    uint8_t body[kV1RecvInfoFeedbackBytes] = {};
    if (BuildRecvInfoFeedback(now, body) && m_pParser != nullptr) {
      m_pParser->WriteV1RecvInfoFeedback(body, m_sourceChannelId, m_sourceSessionId);
    }
    m_lastFeedback = now;
  }
  // Sets the pause between requests for one sequence to a fifth of the RTT, and to 20 ms above
  // 100: an RTT of 60 gives 12 ms, one of 300 gives 20.
  m_nackReq.UpdateRtt(m_smoothedRtt, m_report.lossRate);
  // Zero bytes: tells the estimator the time when no probe arrives.
  m_probeEstimator.Update(now, 0);
  if (now - m_lastRttRequest >= kRttRequestIntervalMs) {
    if (m_pParser != nullptr) {
      QosRttMsg request;
      request.kind = kRttKindRequest;
      request.timestamp = now;
      m_pParser->WriteRttMsg(&request, m_sourceChannelId, m_sourceSessionId);
    }
    m_lastRttRequest = now;
  }
}

// Builds the report to the source from two parts: what this relay measured on the stream, and the
// averages over the receivers that have reported since the last one.
void V1QosServer::SendRecvState(uint32_t now) {
  if (now - m_lastReport < kReportIntervalMs) return;
  m_lostState.GetLossStatistic(now, &m_report, m_smoothedRtt);
  m_report.recvBitrate = m_recvEstimator.BitrateEstimate() / 1000;
  m_report.remb = m_report.recvBitrate;
  uint32_t bc = 0, bovr = 0, bplr = 0, bpld = 0, bfplr = 0;
  for (auto& [id, item] : m_receivers) {
    // No report since the last round: counting its old figures again would weigh a silent receiver
    // as if it were current.
    if (item->m_lastStateSeq == item->m_reportedStateSeq) continue;
    const QosState& s = item->m_state;
    bplr += s.lossRate;
    bpld += s.lossBurst;
    bfplr += s.fecLossRate;
    // A state with bc > 0 already sums up bc receivers, so its averages are weighted by bc; any
    // other state counts as one. Overuse is a percentage on the wire and a head count here: bc 10
    // at 20 % gives 2, one marked receiver beside it makes 3 of 11, and the division below turns
    // that into 27 %.
    if (s.bc > 0) {
      bc += s.bc;
      bovr += s.bc * s.bovr / 100;
      bplr += s.bc * s.bplr;
      bpld += s.bc * s.bpld;
      bfplr += s.bc * s.bfplr;
    } else {
      bc += 1;
      if (s.flags != 0) bovr += 1;
    }
    item->m_reportedStateSeq = item->m_lastStateSeq;
  }
  // Without any fresh report all the sums are 0 and the division is left out.
  if (bc > 0) {
    bovr = bovr * 100 / bc;
    bplr /= bc;
    bpld /= bc;
    bfplr /= bc;
  }
  m_report.bc = bc;
  m_report.bovr = bovr;
  m_report.bplr = bplr;
  m_report.bpld = bpld;
  m_report.bfplr = bfplr;
  if ((m_reportFlags & 1) != 0) m_report.rtt = m_lastRttSample;
  m_sums.recvBitrate += m_report.recvBitrate;
  m_sums.lossRate += m_report.lossRate;
  m_sums.fecLossRate += m_report.fecLossRate;
  m_sums.bc += bc;
  m_sums.bovr += bovr;
  m_sums.bplr += bplr;
  m_sums.bpld += bpld;
  m_sums.bfplr += bfplr;
  for (int i = 0; i < 4; ++i) m_sums.counters[i] += m_report.reserved[i];
  m_sums.lossBurst = std::max(m_sums.lossBurst, m_report.lossBurst);
  // Has to run before m_lastReport and m_reportSeq change: the record uses the time since the
  // previous report and the number of the one about to be sent.
  if (++m_sums.count >= kStatisticsSteps) {
    LogReportRecord(now);
    m_sums = ReportSums{};
  }
  if (m_pParser != nullptr) {
    m_pParser->WriteState(m_report, m_reportSeq, m_sourceChannelId, m_sourceSessionId, m_reportFlags);
  }
  ++m_reportSeq;
  m_lastReport = now;
}

void V1QosServer::LogReportRecord(uint32_t now) {
  const uint32_t n = kStatisticsSteps;
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "qosinfo");
  json.AddInt("st", V1SrvInt((now - m_lastReport) * n));
  json.AddInt("cid", V1SrvInt(m_sourceChannelId));
  json.AddInt("sid", V1SrvInt(m_sourceSessionId));
  json.AddString("mt", m_mediaType == kV1SrvAudioMedia ? "a" : "v");
  json.AddString("md", "r");
  json.AddInt("seq", static_cast<int16_t>(m_reportSeq));
  json.AddInt("br", V1SrvInt(m_sums.recvBitrate / n));
  json.AddInt("plr", V1SrvInt(V1SrvAvgUp(m_sums.lossRate, n)));
  json.AddInt("fplr", V1SrvInt(V1SrvAvgUp(m_sums.fecLossRate, n)));
  // What is left of the first counter once the two logged next are taken off: 10, 3 and 5 give 2.
  json.AddInt("fplc", V1SrvInt(m_sums.counters[0] - m_sums.counters[1] - m_sums.counters[2]));
  json.AddInt("fecc", V1SrvInt(m_sums.counters[1]));
  json.AddInt("nackcc", V1SrvInt(m_sums.counters[2]));
  json.AddInt("pld", V1SrvInt(m_sums.lossBurst));
  json.AddInt("bc", V1SrvInt(m_sums.bc / n));
  json.AddInt("bovr", V1SrvInt(m_sums.bovr / n));
  json.AddInt("bplr", V1SrvInt(V1SrvAvgUp(m_sums.bplr, n)));
  json.AddInt("bfplr", V1SrvInt(V1SrvAvgUp(m_sums.bfplr, n)));
  json.AddInt("bpld", V1SrvInt(m_sums.bpld / n));
  json.AddInt("rtt", static_cast<int>(m_smoothedRtt));
  json.EndObject();
  AVQOS_LOG(kV1SrvTraceLevel, "%s", json.ToString());
}

// Fills the feedback record and closes the interval: every call that gets a body clears m_received
// and uses up one feedback number. The caller supplies a zeroed buffer, as some bytes are not
// written here.
bool V1QosServer::BuildRecvInfoFeedback(uint32_t now, uint8_t* body) {
  if (body == nullptr) return false;
  m_rateStatistic.AddBytes(now, 0);
  m_probeEstimator.Update(now, 0);
  if (m_received.count > 0) {
    // A span of more than half the number space means the interval crossed the wrap, so the lifted
    // range is the right one. For 100 to 200 the span is 100 and the plain range is used.
    const bool acrossTheWrap = m_received.high - m_received.low > 0x7FFF;
    WBASELIB::PutLe16(body + 0, acrossTheWrap ? m_received.liftedLow : m_received.low);
    WBASELIB::PutLe16(body + 2, acrossTheWrap ? m_received.liftedHigh : m_received.high);
    WBASELIB::PutLe16(body + 4, m_received.count);
    WBASELIB::PutLe32(body + 6, m_received.bytes);
    // The meters work in bits per second; the record carries bytes per second.
    WBASELIB::PutLe32(body + 10, m_rateStatistic.GetBitrate() / 8);
    WBASELIB::PutLe32(body + 14, m_probeEstimator.BitrateEstimate() / 8);
  }
  // Also refreshes m_report, which SendRecvState and UpdateRtt share.
  m_lostState.GetLossStatistic(now, &m_report, m_smoothedRtt);
  // One byte on the wire: larger values are held at 255 so that they do not wrap to a small loss.
  body[22] = static_cast<uint8_t>(std::min<uint32_t>(m_report.lossRate, 255));
  body[23] = static_cast<uint8_t>(std::min<uint32_t>(m_report.fecLossRate, 255));
  WBASELIB::PutLe16(body + 24, m_smoothedRtt);
  WBASELIB::PutLe16(body + 26, m_report.reserved[0]);
  WBASELIB::PutLe16(body + 28, m_feedbackSeq++);
  m_received = {};
  return true;
}

// Sums up the windows of all receivers that are not quiet into one record for the source: the
// smallest and largest width and height, and a histogram of 9 buckets in between. Called whenever
// a receiver or its windows change; an unchanged result sends nothing.
void V1QosServer::CalcWndSizeInfo() {
  struct Wnd {
    int w, h;
    uint32_t count;
  };
  std::vector<Wnd> entries;
  for (auto& [id, item] : m_receivers) {
    if (item->Quiet()) continue;
    for (int i = 0; i < item->GetWndCount(); ++i) {
      uint16_t w = 0, h = 0;
      uint32_t count = 0;
      if (item->GetWndEntry(i, &w, &h, &count)) entries.push_back({w, h, count});
    }
  }
  // With no windows at all the minimum stays 65535 and the maximum 0, and all buckets are 0.
  int minW = 0xFFFF, maxW = 0, minH = 0xFFFF, maxH = 0;
  for (const Wnd& e : entries) {
    minW = std::min(minW, e.w);
    maxW = std::max(maxW, e.w);
    minH = std::min(minH, e.h);
    maxH = std::max(maxH, e.h);
  }
  const int dW = (maxW - minW) / 8;
  const int dH = (maxH - minH) / 8;
  uint8_t summary[kVideoWndSizeV1BodyBytes] = {};
  WBASELIB::PutLe16(summary + 4, static_cast<uint32_t>(minW));
  WBASELIB::PutLe16(summary + 6, static_cast<uint32_t>(maxW));
  WBASELIB::PutLe16(summary + 8, static_cast<uint32_t>(minH));
  WBASELIB::PutLe16(summary + 10, static_cast<uint32_t>(maxH));
  uint32_t counters[kV1SrvWndBuckets] = {};
  for (const Wnd& e : entries) {
    // The step is an eighth of the range, so 320 to 1280 gives steps of 120: a width of 640 falls
    // in bucket 2, 1280 in bucket 8. A range below 8 would make the step 0 and the division fail,
    // so everything goes to bucket 0. The limit of 8 is needed because the step is rounded down:
    // with a range of 15 it is 1, and the largest width would land in bucket 15.
    const int bW = maxW - minW >= 8 ? std::min((e.w - minW) / dW, 8) : 0;
    const int bH = maxH - minH >= 8 ? std::min((e.h - minH) / dH, 8) : 0;
    // The larger of the two buckets counts, so a narrow but tall window is placed by its height.
    counters[std::max(bW, bH)] += e.count;
  }
  for (uint32_t k = 0; k < kV1SrvWndBuckets; ++k) WBASELIB::PutLe16(summary + 14 + 2 * k, counters[k]);
  if (std::memcmp(summary, m_wndSummary, sizeof(summary)) == 0) return;
  std::memcpy(m_wndSummary, summary, sizeof(summary));
  m_wndInfo.FromWire(m_wndSummary);
  AVQOS_LOG(kV1SrvServerLogLevel, "CalcWndSizeInfo wndsize Changed: from[%d,%d], newInfo:%s", m_sourceChannelId,
            m_sourceSessionId, m_wndInfo.GetText().c_str());
  if (m_pParser != nullptr) m_pParser->WriteVideoWndSizeV1(m_wndSummary, m_sourceChannelId, m_sourceSessionId);
  // The resend delay in OnTimer is measured from this send.
  m_lastWndSend = WBASELIB::WGetTickCount();
}

}  // namespace avqos_transfer
