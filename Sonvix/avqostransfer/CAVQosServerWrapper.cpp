/*
 * Stands between the network and one of two relay generations: it decides who may send what,
 * creates the relay that fits the packets, and replaces it when the stream changes generation.
 * WriteDataUnit hands a packet to the parser, which calls back into the On... methods; these check
 * the origin against the source or the receivers and pass the message to m_inner. Media and
 * configuration from the source create the relay, so receivers, NACK settings and callbacks that
 * arrive earlier are stored and handed over by Install. One lock covers it all, and a packet takes
 * it twice on the same thread, so it has to be recursive.
 */
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"

#include "Sonvix/avqostransfer/CAVQosServer.h"
#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {
constexpr int kSrvWrapperWrapperLogLevel = 2;
// Both results have the value of E_FAIL, so a caller cannot tell by the value whether a relay was
// absent or a packet was refused.
constexpr HRESULT kSrvWrapperNoInner = HRESULT(0x80004005u);
constexpr HRESULT kSrvWrapperNotTaken = HRESULT(0x80004005u);
constexpr uint32_t kSrvWrapperDropLogMs = 1000;
// The first byte of an RTT record. It decides which side may send the record: a request has to
// come from a receiver, a reply from the source.
constexpr uint8_t kSrvWrapperRttRequest = 2;
constexpr uint8_t kSrvWrapperRttReply = 3;
}  // namespace

// No relay exists yet, because the generation is unknown until the source sends something. The
// media type is kept for the relays that CheckV0Server and CheckV1Server create later.
CAVQosServerWrapper::CAVQosServerWrapper(int32_t mediaType) : m_mediaType(mediaType) {
  m_parser.SetMsgProcessor(this);
}

CAVQosServerWrapper::~CAVQosServerWrapper() {
  WBASELIB::WAutoLock guard(&m_lock);
  // The relay was given the address of m_parser in Install, so it is let go here, while that
  // member still exists.
  m_inner.reset();
  m_receivers.clear();
}

// Puts a new relay in place of the current one and brings it up to date from what the wrapper has
// stored. The old relay's own state does not carry over, so a setting meant to survive a change of
// generation has to be kept in the wrapper and handed on here. The caller holds m_lock.
void CAVQosServerWrapper::Install(std::shared_ptr<CAVQosServerBase> server, int32_t generation) {
  m_inner = std::move(server);
  // Set together with m_inner: CheckV0Server and CheckV1Server return early on a matching
  // generation, and their callers then use m_inner without a null test.
  m_generation = generation;
  m_inner->m_pParser = &m_parser;
  // The stored entry holds the newest session of each receiver, so one that rejoined before the
  // switch is added with the session its packets now carry.
  for (const auto& [id, receiver] : m_receivers) {
    m_inner->AddReceiver(receiver.channelId, receiver.sessionId, receiver.protocol, receiver.receiverType);
  }
  m_inner->SetNackParam(m_nackEnable != 0, static_cast<uint32_t>(m_nackRttThreshold));
  m_inner->SetCallback(m_parser.m_pMsgCallback, m_observer);
}

// Makes sure a first-generation relay is running before a first-generation packet is forwarded.
// Call it after FromSource has accepted the sender; otherwise a refused sender could tear down the
// running relay just by sending a packet of the other generation.
void CAVQosServerWrapper::CheckV0Server(uint32_t channelId, uint32_t sessionId, const char* func) {
  if (m_generation == kV0) return;
  // Written before Install, so curType shows the generation being left, not the new one.
  AVQOS_LOG(kSrvWrapperWrapperLogLevel, "CheckV0Server [%d,%d] curType:%d, func:%s", channelId, sessionId, m_generation, func);
  auto server = std::make_shared<CAVQosServer>(m_mediaType);
  // The wrapper decides who the source is; the relay follows it at once.
  server->SetSourceSilenceMs(0);
  Install(std::move(server), kV0);
}

void CAVQosServerWrapper::CheckV1Server(uint32_t channelId, uint32_t sessionId, const char* func) {
  if (m_generation == kV1) return;
  AVQOS_LOG(kSrvWrapperWrapperLogLevel, "CheckV1Server [%d,%d] curType:%d, func:%s", channelId, sessionId, m_generation, func);
  auto server = std::make_shared<V1QosServer>(m_mediaType);
  // Zero for the same reason as in CheckV0Server: the silence rule is applied once, in FromSource,
  // and a second waiting time in the relay would hold back a source already accepted here.
  server->SetSourceSilenceMs(0);
  Install(std::move(server), kV1);
}

// The text serves both as the log line and as the key that limits its rate, so each message type
// passes its own string. A false result also marks the packet as not taken, through NoInnerLogDue.
bool CAVQosServerWrapper::HasInner(const char* error) {
  if (m_inner) return true;
  if (NoInnerLogDue(error)) AVQOS_LOG(kSrvWrapperWrapperLogLevel, "%s", error);
  return false;
}

// Does more than answer whether to log: it marks the current packet as not taken even when the
// line is held back. Kinds are compared by address and the pointer is stored, so pass a string
// literal, not a temporary buffer.
bool CAVQosServerWrapper::NoInnerLogDue(const char* kind) {
  m_notTaken = true;
  // Anyone may send before the stream has begun: each kind of message logs once a second.
  const uint32_t now = WBASELIB::WGetTickCount();
  // Slots fill from the front and are not freed, so a known kind is found before the first empty
  // slot. A kind that finds no slot is logged every time, so the table needs as many slots as
  // there are kinds.
  for (NoInnerLog& entry : m_noInnerLogs) {
    if (entry.kind == kind && now - entry.time < kSrvWrapperDropLogMs) return false;
    if (entry.kind == kind || entry.kind == nullptr) {
      entry = {kind, now};
      return true;
    }
  }
  return true;
}

// Names the source, or with 0, 0 returns to learning it from the packets. One non-zero id is
// enough to pin: SetSource(7, 0) accepts channel 7 with session 0 and no other origin. The running
// relay is left alone; it meets the new source with that source's first accepted packet.
void CAVQosServerWrapper::SetSource(uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_sourcePinned = channelId != 0 || sessionId != 0;
  // A pinned source counts as known before it has sent anything, so its RTT replies and window
  // acknowledgements pass at once. With 0, 0 the old source is forgotten and a newcomer need not
  // wait for silence.
  m_sourceKnown = m_sourcePinned;
  m_sourceChannelId = channelId;
  m_sourceSessionId = sessionId;
  m_lastSourcePacket = WBASELIB::WGetTickCount();
  AVQOS_LOG(kSrvWrapperWrapperLogLevel, "SetSource [%d,%d]", channelId, sessionId);
}

// Sets the wrapper's own waiting time, which is separate from the one inside the relays. With 0
// the silence test refuses nobody, but a pinned source and the ban on receivers still hold.
void CAVQosServerWrapper::SetSourceSilenceMs(uint32_t ms) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_sourceSilenceMs = ms;
}

// Counts packets refused because of their origin or an unknown RTT type. Packets that came before
// any relay existed are not included, since HasInner stops them before Drop is reached.
uint64_t CAVQosServerWrapper::DroppedPackets() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_dropped;
}

// Channel and session must both match, so packets still arriving from a participant's earlier
// session are not taken for the present one.
bool CAVQosServerWrapper::IsReceiver(uint32_t channelId, uint32_t sessionId) const {
  auto found = m_liveSessions.find(channelId);
  return found != m_liveSessions.end() && found->second == sessionId;
}

// Counts a refused packet and sets m_notTaken, through which WriteDataUnit learns of the refusal,
// as most handlers return nothing. Example: the first refusal is logged at once as 1; if 500 more
// follow within the second and another comes after it, that one logs 501, because the count runs
// from the last line written.
void CAVQosServerWrapper::Drop(uint32_t channelId, uint32_t sessionId, const char* func) {
  ++m_dropped;
  m_notTaken = true;
  const uint32_t now = WBASELIB::WGetTickCount();
  // A flood of refused packets costs one line a second, not one per packet.
  if (m_dropLogged && now - m_lastDropLog < kSrvWrapperDropLogMs) return;
  AVQOS_LOG(kSrvWrapperWrapperLogLevel, "dropped %llu packets, last %s from [%d,%d], source [%d,%d]",
            static_cast<unsigned long long>(m_dropped - m_droppedLogged), func, channelId, sessionId,
            m_sourceChannelId, m_sourceSessionId);
  m_dropLogged = true;
  m_lastDropLog = now;
  m_droppedLogged = m_dropped;
}

// Decides whether a packet comes from the source and, if mayLearn is set, lets a new origin take
// that place. Pass false for answers to the relay's own messages: a stray reply must not turn its
// sender into the source.
bool CAVQosServerWrapper::FromSource(uint32_t channelId, uint32_t sessionId, const char* func, bool mayLearn) {
  const uint32_t now = WBASELIB::WGetTickCount();
  // The same channel with a new session is another origin. A learnt source that reconnects
  // therefore has to pass the silence test like a stranger.
  const bool same = m_sourceKnown && channelId == m_sourceChannelId && sessionId == m_sourceSessionId;
  if (!same && !mayLearn) {
    Drop(channelId, sessionId, func);
    return false;
  }
  if (!same) {
    // A receiver never becomes the source; a named source is the only one; a learnt
    // one gives way only after it has been silent.
    const bool refused = m_liveSessions.count(channelId) != 0 || m_sourcePinned ||
                         (m_sourceKnown && now - m_lastSourcePacket < m_sourceSilenceMs);
    // Example with a waiting time of 3000 ms and the last source packet at 10000: a new origin is
    // refused at 12500, as 2500 is below 3000, and accepted at 13000. Refused packets do not touch
    // m_lastSourcePacket, so a persistent newcomer cannot prolong its own wait.
    if (refused) {
      Drop(channelId, sessionId, func);
      return false;
    }
    // Logged before the ids are overwritten, so the first pair is still the previous source.
    AVQOS_LOG(kSrvWrapperWrapperLogLevel, "source [%d,%d] replaced by [%d,%d], func:%s", m_sourceChannelId,
              m_sourceSessionId, channelId, sessionId, func);
    m_sourceKnown = true;
    m_sourceChannelId = channelId;
    m_sourceSessionId = sessionId;
  }
  // Any accepted packet counts as a sign of life, RTT replies and window acknowledgements
  // included, so a source that sends no media for a while can still keep its place.
  m_lastSourcePacket = now;
  return true;
}

bool CAVQosServerWrapper::FromReceiver(uint32_t channelId, uint32_t sessionId, const char* func) {
  if (IsReceiver(channelId, sessionId)) return true;
  Drop(channelId, sessionId, func);
  return false;
}

int32_t CAVQosServerWrapper::CurrentGeneration() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_generation;
}

// The callback runs under the lock and gets null while no relay exists. It must not keep the
// pointer, because the next change of generation replaces the relay.
void CAVQosServerWrapper::Inspect(const std::function<void(CAVQosServerBase*)>& look) {
  WBASELIB::WAutoLock guard(&m_lock);
  look(m_inner.get());
}

void CAVQosServerWrapper::OnTimer() {
  WBASELIB::WAutoLock guard(&m_lock);
  // Running the timer under the packet lock gives the relay the serialised calls it demands of its
  // owner.
  if (m_inner) m_inner->OnTimer();
}

// ---- IAVQosServer ----

HRESULT CAVQosServerWrapper::SetCallback(IAVQosMsgCallback* msgCallback, IAVQosServerObserver* observer) {
  WBASELIB::WAutoLock guard(&m_lock);
  // The parser's field doubles as the wrapper's store: Install reads the callback back from it for
  // a relay created later.
  m_parser.m_pMsgCallback = msgCallback;
  m_observer = observer;
  if (m_inner) m_inner->SetCallback(msgCallback, observer);
  return S_OK;
}

HRESULT CAVQosServerWrapper::WriteDataUnit(const uint8_t* data, uint32_t length, uint32_t channelId,
                                           uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Not taken: the reader refused the packet, the source guard dropped it, or no relay
  // exists yet for it. A packet written from inside a sink callback (the lock is the
  // same thread's) answers for itself and leaves the outer packet's answer as it was.
  const bool outerNotTaken = m_notTaken;
  // Cleared for each packet because the handlers only set it. Parse alone cannot give the answer,
  // since a packet may be well formed and still be refused by a handler that returns nothing.
  m_notTaken = false;
  const bool parsed = m_parser.Parse(data, length, channelId, sessionId);
  const bool taken = parsed && !m_notTaken;
  m_notTaken = outerNotTaken;
  return taken ? S_OK : kSrvWrapperNotTaken;
}

HRESULT CAVQosServerWrapper::WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId,
                                          uint32_t sessionId) {
  return WriteDataUnit(data, length, channelId, sessionId);
}

HRESULT CAVQosServerWrapper::AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t protocol,
                                         int32_t receiverType) {
  WBASELIB::WAutoLock guard(&m_lock);
  // A receiver added again keeps its first kind but takes its new session, as the server
  // does, so that a change of server adds it with the session it has now.
  auto [stored, added] = m_receivers.try_emplace(
      toChannelId, StoredReceiver{toChannelId, toSessionId, static_cast<uint16_t>(protocol), receiverType});
  if (!added) stored->second.sessionId = toSessionId;
  // IsReceiver looks here, so the change of session takes effect at once. Example: channel 5 is
  // added with session 1 and again with session 2; packets from [5, 1] are now dropped,
  // RemoveReceiver(5, 1) changes nothing, and RemoveReceiver(5, 2) removes it.
  m_liveSessions[toChannelId] = toSessionId;
  // A sender learnt as the source that then joins as a receiver is no longer the source.
  if (!m_sourcePinned && m_sourceKnown && m_sourceChannelId == toChannelId) {
    AVQOS_LOG(kSrvWrapperWrapperLogLevel, "source [%d,%d] joined as a receiver, source forgotten", m_sourceChannelId,
              m_sourceSessionId);
    // Needed because FromSource accepts the known source before it looks at the receivers, so the
    // participant would otherwise go on feeding the relay. The next origin that is not a receiver
    // can take over without waiting.
    m_sourceKnown = false;
  }
  if (m_inner) m_inner->AddReceiver(toChannelId, toSessionId, protocol, receiverType);
  return S_OK;
}

HRESULT CAVQosServerWrapper::RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_receivers.find(toChannelId);
  // A late close of a participant's earlier session leaves the session it joined again with.
  if (it == m_receivers.end() || it->second.sessionId != toSessionId) return S_OK;
  m_receivers.erase(it);
  // Both maps hold the same channels and must change together. Once the entry is gone, the channel
  // may also be learnt as a source again.
  m_liveSessions.erase(toChannelId);
  if (m_inner) m_inner->RemoveReceiver(toChannelId, toSessionId);
  return S_OK;
}

HRESULT CAVQosServerWrapper::PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_inner) m_inner->PauseReceiver(toChannelId, toSessionId, pause);
  return S_OK;
}

HRESULT CAVQosServerWrapper::GetReceiverQosState(QosState* state, uint32_t toChannelId) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Queries and subscriptions have nothing to act on before the first accepted source packet, so
  // they fail until then; a caller has to try again once the stream runs.
  return m_inner ? m_inner->GetReceiverQosState(state, toChannelId) : kSrvWrapperNoInner;
}

HRESULT CAVQosServerWrapper::GetSenderQosState(QosState* state) {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->GetSenderQosState(state) : kSrvWrapperNoInner;
}

void CAVQosServerWrapper::SetNackParam(bool enable, uint32_t rttThresholdMs) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Stored even when a relay is running, because the next one starts with its own defaults and
  // gets these values from Install.
  m_nackEnable = enable ? 1 : 0;
  m_nackRttThreshold = static_cast<int32_t>(rttThresholdMs);
  if (m_inner) m_inner->SetNackParam(enable, rttThresholdMs);
}

HRESULT CAVQosServerWrapper::SubscribeSenderQosState() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->SubscribeSenderQosState() : kSrvWrapperNoInner;
}

HRESULT CAVQosServerWrapper::SubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->SubscribeReceiverQosState(toChannelId, ignored) : kSrvWrapperNoInner;
}

HRESULT CAVQosServerWrapper::UnSubscribeSenderQosState() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->UnSubscribeSenderQosState() : kSrvWrapperNoInner;
}

HRESULT CAVQosServerWrapper::UnSubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->UnSubscribeReceiverQosState(toChannelId, ignored) : kSrvWrapperNoInner;
}

HRESULT CAVQosServerWrapper::SetReceiverVideoWndSize(uint32_t toChannelId, uint32_t ignored, uint16_t width,
                                                     uint16_t height) {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->SetReceiverVideoWndSize(toChannelId, ignored, width, height) : kSrvWrapperNoInner;
}

// ---- packets (the parser runs under the lock taken by WriteDataUnit) ----

bool CAVQosServerWrapper::OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items,
                                     uint32_t itemCount, uint32_t itemLength, uint32_t channelId,
                                     uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  // The order matters in all the source handlers: the origin is checked first, then the relay is
  // created or switched, and m_inner is certain to exist only after that. A refused unit returns
  // false to the parser.
  if (!FromSource(channelId, sessionId, "OnDataUnit")) return false;
  CheckV0Server(channelId, sessionId, "OnDataUnit");
  return m_inner->OnDataUnit(k, r, sequence, items, itemCount, itemLength, channelId, sessionId);
}

void CAVQosServerWrapper::OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!FromSource(channelId, sessionId, "OnCfgMsg")) return;
  // Configuration belongs to the first generation, so it can create the relay before any media
  // arrives, or replace a running second-generation one.
  CheckV0Server(channelId, sessionId, "OnCfgMsg");
  m_inner->OnCfgMsg(cfg, channelId, sessionId);
}

void CAVQosServerWrapper::OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                               uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                               uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!FromSource(channelId, sessionId, "OnDataUnitV1MediaSeg")) return;
  CheckV1Server(channelId, sessionId, "OnDataUnitV1MediaSeg");
  m_inner->OnDataUnitV1MediaSeg(sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void CAVQosServerWrapper::OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                                  uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                  uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!FromSource(channelId, sessionId, "OnDataUnitV1ProbePacket")) return;
  // A probe creates or switches the relay just as media does, so the second-generation relay may
  // exist before the first media segment.
  CheckV1Server(channelId, sessionId, "OnDataUnitV1ProbePacket");
  m_inner->OnDataUnitV1ProbePacket(sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void CAVQosServerWrapper::OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence,
                                                uint32_t memberMask, uint8_t repairIndex, uint32_t channelId,
                                                uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!FromSource(channelId, sessionId, "OnDataUnitV1FecPacket")) return;
  CheckV1Server(channelId, sessionId, "OnDataUnitV1FecPacket");
  m_inner->OnDataUnitV1FecPacket(payload, length, firstSequence, memberMask, repairIndex, channelId, sessionId);
}

void CAVQosServerWrapper::OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                                 uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                 uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!FromSource(channelId, sessionId, "OnDataUnitV1NackPacket")) return;
  CheckV1Server(channelId, sessionId, "OnDataUnitV1NackPacket");
  m_inner->OnDataUnitV1NackPacket(sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void CAVQosServerWrapper::OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!FromSource(channelId, sessionId, "OnVideoEncInfoV1")) return;
  CheckV1Server(channelId, sessionId, "OnVideoEncInfoV1");
  m_inner->OnVideoEncInfoV1(body, channelId, sessionId);
}

void CAVQosServerWrapper::OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId,
                                  uint32_t sessionId, uint8_t flags) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Feedback never creates a relay. The test for a relay comes first, so early feedback ends in
  // the rate-limited log and is not counted as a drop.
  if (!HasInner("OnState error, m_upQSImpl null") || !FromReceiver(channelId, sessionId, "OnState")) return;
  m_inner->OnState(state, reportSequence, channelId, sessionId, flags);
}

void CAVQosServerWrapper::OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnVideoWndWidth error, m_upQSImpl null") ||
      !FromReceiver(channelId, sessionId, "OnVideoWndWidth")) return;
  m_inner->OnVideoWndWidth(width, height, channelId, sessionId);
}

void CAVQosServerWrapper::OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnNACK error, m_upQSImpl null") || !FromReceiver(channelId, sessionId, "OnNACK")) return;
  m_inner->OnNACK(entries, count, channelId, sessionId);
}

void CAVQosServerWrapper::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnRttMsg error, m_upQSImpl null") || record == nullptr) return;
  // Replies answer the relay's own probes to the source; requests come from receivers.
  const bool allowed = record[0] == kSrvWrapperRttReply     ? FromSource(channelId, sessionId, "OnRttMsg", false)
                       : record[0] == kSrvWrapperRttRequest ? FromReceiver(channelId, sessionId, "OnRttMsg")
                                                            : (Drop(channelId, sessionId, "OnRttMsg"), false);
  if (allowed) m_inner->OnRttMsg(record, channelId, sessionId);
}

void CAVQosServerWrapper::OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnDelayMsg error, m_upQSImpl null") || !FromReceiver(channelId, sessionId, "OnDelayMsg")) return;
  m_inner->OnDelayMsg(delay, channelId, sessionId);
}

void CAVQosServerWrapper::OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId,
                                              uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnTransportFeedback error, m_upQSImpl null") ||
      !FromReceiver(channelId, sessionId, "OnTransportFeedback")) return;
  m_inner->OnTransportFeedback(body, length, channelId, sessionId);
}

void CAVQosServerWrapper::OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnVideoEncInfoV1Ack error, m_upQSImpl null") ||
      !FromReceiver(channelId, sessionId, "OnVideoEncInfoV1Ack")) return;
  m_inner->OnVideoEncInfoV1Ack(version, channelId, sessionId);
}

void CAVQosServerWrapper::OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  // The source acknowledges the window summary the relay sends it.
  if (!HasInner("OnWndInfoV1Ack error, m_upQSImpl null") ||
      !FromSource(channelId, sessionId, "OnWndInfoV1Ack", false)) return;
  m_inner->OnWndInfoV1Ack(version, channelId, sessionId);
}

void CAVQosServerWrapper::OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnKeyframeMsg error, m_upQSImpl null") || !FromReceiver(channelId, sessionId, "OnKeyframeMsg")) return;
  m_inner->OnKeyframeMsg(record, channelId, sessionId);
}

void CAVQosServerWrapper::OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Tests for the relay itself instead of calling HasInner, because this line names the sender and
  // HasInner prints a fixed text. NoInnerLogDue still marks the packet as not taken.
  if (!m_inner) {
    if (NoInnerLogDue("OnVideoWndSizeV1"))
      AVQOS_LOG(kSrvWrapperWrapperLogLevel, "OnVideoWndSizeV1 error from:%d,%d, m_upQSImpl null", channelId, sessionId);
    return;
  }
  if (FromReceiver(channelId, sessionId, "OnVideoWndSizeV1")) m_inner->OnVideoWndSizeV1(body, channelId, sessionId);
}

void CAVQosServerWrapper::OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId,
                                      uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnNackReqV1 error, m_upQSImpl null") || !FromReceiver(channelId, sessionId, "OnNackReqV1")) return;
  // The generation is not checked for feedback. If a first-generation relay is running, its empty
  // override ignores the request, and the wrapper does not mark the packet as refused.
  m_inner->OnNackReqV1(sequences, channelId, sessionId);
}

void CAVQosServerWrapper::OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("OnV1RecvInfoFeedback error, m_upQSImpl null") ||
      !FromReceiver(channelId, sessionId, "OnV1RecvInfoFeedback")) return;
  m_inner->OnV1RecvInfoFeedback(body, channelId, sessionId);
}

}  // namespace avqos_transfer
