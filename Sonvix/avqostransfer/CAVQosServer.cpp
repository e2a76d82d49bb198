/*
 * Relays one media stream from a single accepted source to a set of receivers, each with its own
 * packet sequence and its own share of every FEC group. OnDataUnit runs a packet through the FEC
 * server and the local decoder, then Forward repacks the resulting frames per receiver and
 * WriteUnit sends them. Receiver reports arrive in OnState and tune that receiver's redundancy;
 * StateStep later merges them with the relay's own loss figures into one State for the source.
 * OnTimer drives everything periodic: States, RTT probes, NACK retries, transport feedback and
 * keyframe requests. m_lock is taken around changes to the FEC server and local decoder; the
 * receiver map is walked and changed outside it, so the lock does not protect the map.
 */
#include "Sonvix/avqostransfer/CAVQosServer.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/avqostransfer/CFECAdjust.h"
#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

namespace avqos_transfer {

namespace {

constexpr int kRelayLogLevel = 2;
constexpr int32_t kRelayAudioMedia = 1;
constexpr int32_t kRelayVideoMedia = 2;
// The value of E_FAIL, returned for an unknown receiver or a missing observer.
constexpr HRESULT kRelayFail = HRESULT(0x80004005u);
constexpr uint32_t kRelayStateIntervalMs = 1000;
// A State is held back until this many packets were expected, so a loss rate is not computed from
// a handful of packets on a slow stream.
constexpr uint32_t kRelayMinExpectedForState = 7;
constexpr uint32_t kRelayProbeIntervalMs = 500;
constexpr uint32_t kRelayNackStepMs = 8;
constexpr uint32_t kRelayFeedbackIntervalMs = 100;
constexpr uint32_t kRelayFeedbackBytes = 1024;
constexpr uint32_t kRelayKeyframeRequestIntervalMs = 2000;
constexpr uint32_t kRelayNackAnswerAgeMs = 600;
constexpr uint32_t kRelayNackAnswerMinGapMs = 8;
constexpr uint32_t kRelayNackAnswerMaxCount = 10;
constexpr uint32_t kRelayWindowReportAgeMs = 11000;
// A remb above this counts as no estimate: it is left out of the averages and of the log records.
constexpr uint32_t kRelayMaxRemb = 9999;
// Compared with a strict less-than, so a bitrate of exactly 200000 still counts as low rate.
constexpr uint32_t kRelayLowRateBitrate = 200001;
// Log records cover this many steps; with steps at least 1000 ms apart, a relay record spans six
// seconds or more.
constexpr int kRelayStatisticsSteps = 6;
// A receiver without a State for this long gets no media and offers no window.
constexpr uint32_t kRelayQuietAfterMs = 5000;

int RelayAsInt(uint32_t value) { return static_cast<int>(value); }

// Forgets answers whose last attempt is more than 600 ms old, which keeps the map small and lets a
// later request for the same frame number start again at a count of 1. The unsigned difference
// stays right when the tick counter wraps.
void RelayDropOldNackAnswers(ReceiverItem& receiver, uint32_t now) {
  for (auto it = receiver.m_nackAnswers.begin(); it != receiver.m_nackAnswers.end();) {
    it = now - it->second.time > kRelayNackAnswerAgeMs ? receiver.m_nackAnswers.erase(it) : std::next(it);
  }
}

}  // namespace

CAVQosServer::CAVQosServer(int32_t mediaType)
    : CAVQosServerBase(mediaType),
      m_fecServer(static_cast<uint32_t>(mediaType)),
      m_localDecoder(mediaType) {
  const uint32_t now = WBASELIB::WGetTickCount();
  // Provisional: OnDataUnit moves the step start to the arrival of the first packet.
  m_stepTime = now;
  m_lastProbe = now;
  m_lastNackStep = now;
  m_lastFeedbackTime = now;
  // The first request goes out at once: a receiver joining a new stream waits for no
  // earlier request, only the ones after it are spaced.
  m_lastKeyframeRequestTime = now - kRelayKeyframeRequestIntervalMs;
  m_receivers.max_load_factor(1.0f);
  AVQOS_LOG(kRelayLogLevel, "CAVQosServer Construct[%p],mediatype[%d]", static_cast<void*>(this), mediaType);
}

CAVQosServer::~CAVQosServer() {
  AVQOS_LOG(kRelayLogLevel, "~CAVQosServer Destroy[%p],mediatype[%d] from[%d,%d]", static_cast<void*>(this), m_mediaType,
            m_sourceChannelId, m_sourceSessionId);
  // The decoder's sink is this object, so it is detached before the receivers that OnUnpackedFrame
  // walks are cleared.
  WBASELIB::WAutoLock guard(&m_lock);
  m_fecServer.Reset();
  m_localDecoder.SetSink(nullptr);
  m_receivers.clear();
}

// Returns a borrowed pointer, or null for an unknown channel. It is valid until the receiver is
// removed or this object is destroyed.
const ReceiverItem* CAVQosServer::Receiver(uint32_t channelId) const {
  auto it = m_receivers.find(channelId);
  return it == m_receivers.end() ? nullptr : it->second.get();
}

bool CAVQosServer::HasLocalReceiver() const {
  return std::any_of(m_receivers.begin(), m_receivers.end(), [](const auto& entry) { return entry.second->m_local; });
}

// Receivers are keyed by channel alone. A known channel that joins again keeps its redundancy,
// counters and pause state and just takes the new session; in both cases a keyframe is requested
// so that the joiner can start decoding.
HRESULT CAVQosServer::AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t, int32_t receiverType) {
  m_keyframeRequestPending = true;
  auto it = m_receivers.find(toChannelId);
  if (it != m_receivers.end()) {
    it->second->m_sessionId = static_cast<int32_t>(toSessionId);
    return S_OK;
  }
  auto receiver = std::make_unique<ReceiverItem>(toChannelId, toSessionId, m_mediaType);
  // Counts as a report, giving the newcomer 5000 ms to send its first State before OnDataUnit
  // treats it as quiet and stops forwarding.
  receiver->m_lastReportTime = WBASELIB::WGetTickCount();
  // The redundancy depends on the current group size; OnDataUnit computes it again whenever k
  // changes.
  receiver->ComputeR(m_fecServer.K());
  if (receiverType == kLocalReceiver) {
    receiver->m_local = true;
    WBASELIB::WAutoLock guard(&m_lock);
    // Local receivers share one decoder, with this object as its sink; attaching it again for a
    // second local receiver changes nothing.
    m_localDecoder.SetSink(this);
  }
  AVQOS_LOG(kRelayLogLevel, "AddReceiver[%p] mediatype[%d] from[%d,%d] to[%d,%d] k[%d] r[%d] rscale[%.3f]",
            static_cast<void*>(this), m_mediaType, m_sourceChannelId, m_sourceSessionId, toChannelId, toSessionId,
            m_fecServer.K(), receiver->m_r, receiver->m_rscale);
  // Comes after the log line because the move empties the pointer that the log line reads.
  m_receivers.emplace(toChannelId, std::move(receiver));
  return S_OK;
}

HRESULT CAVQosServer::RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) {
  AVQOS_LOG(kRelayLogLevel, "RemoveReceiver[%p] type[%d] from[%d,%d] to[%d,%d]", static_cast<void*>(this), m_mediaType,
            m_sourceChannelId, m_sourceSessionId, toChannelId, toSessionId);
  // A late close of a participant's earlier session leaves the session it joined again with.
  auto it = m_receivers.find(toChannelId);
  if (it != m_receivers.end() && uint32_t(it->second->m_sessionId) == toSessionId) m_receivers.erase(it);
  // Evaluated after the erase, so the decoder is detached when the last local receiver leaves and
  // kept while another remains. The sink test below keeps Reset from running again on later
  // removals of remote receivers.
  if (!HasLocalReceiver()) {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_localDecoder.Sink() != nullptr) {
      m_localDecoder.SetSink(nullptr);
      m_localDecoder.Reset();
    }
  }
  return S_OK;
}

// An unknown channel is not an error and returns S_OK. Paused receivers stay in the map and are
// skipped by OnDataUnit.
HRESULT CAVQosServer::PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) {
  AVQOS_LOG(kRelayLogLevel, "PauseReceiver[%p] type[%d] from[%d,%d] to[%d,%d] pause[%d]", static_cast<void*>(this),
            m_mediaType, m_sourceChannelId, m_sourceSessionId, toChannelId, toSessionId, pause ? 1 : 0);
  auto it = m_receivers.find(toChannelId);
  if (it == m_receivers.end()) return S_OK;
  // Stamped on the change from paused to running alone; resuming a receiver that is already
  // running leaves the earlier time.
  if (it->second->m_paused && !pause) it->second->m_resumeTime = WBASELIB::WGetTickCount();
  it->second->m_paused = pause;
  return S_OK;
}

void CAVQosServer::SetNackParam(bool enable, uint32_t rttThresholdMs) {
  m_nackEnabled = enable;
  // Values outside 1 to 1200 fall back to 250, so both 0 and 1500 give 250. The log line prints
  // the requested and the effective value.
  const uint32_t threshold = rttThresholdMs >= 1 && rttThresholdMs <= 1200 ? rttThresholdMs : 250;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_fecServer.SetNackParam(enable, m_mediaType == kRelayAudioMedia ? 1 : 5, threshold);
    m_localDecoder.SetNackEnabled(enable);
  }
  AVQOS_LOG(kRelayLogLevel,
            "SetNackParam NACK enable [%d],rttThreshold=%d, realRttThreshold=%d, media type %d,stmid[%d]",
            enable ? 1 : 0, rttThresholdMs, threshold, m_mediaType, m_sourceChannelId);
}

// Needs an observer to be set first. Once subscribed, the observer is called at the end of each
// StateStep.
HRESULT CAVQosServer::SubscribeSenderQosState() {
  AVQOS_LOG(kRelayLogLevel, "SubscribeSenderQosState m_pOutServerObserver=%p", static_cast<void*>(m_pObserver));
  if (m_pObserver == nullptr) return kRelayFail;
  m_senderStateSubscribed = true;
  return S_OK;
}

HRESULT CAVQosServer::UnSubscribeSenderQosState() {
  AVQOS_LOG(kRelayLogLevel, "UnSubscribeSenderQosState cur m_isSenderQosSubscribed=%d", m_senderStateSubscribed ? 1 : 0);
  m_senderStateSubscribed = false;
  return S_OK;
}

// Looks the receiver up by channel and ignores the session. The flag lives in the receiver item,
// so it is lost when the receiver is removed.
HRESULT CAVQosServer::SubscribeReceiverQosState(uint32_t toChannelId, uint32_t) {
  auto it = m_receivers.find(toChannelId);
  if (m_pObserver == nullptr || it == m_receivers.end()) return kRelayFail;
  it->second->m_stateSubscribed = true;
  AVQOS_LOG(kRelayLogLevel, "SubscribeReceiverQosState sucessed toid=%d", toChannelId);
  return S_OK;
}

HRESULT CAVQosServer::UnSubscribeReceiverQosState(uint32_t toChannelId, uint32_t) {
  auto it = m_receivers.find(toChannelId);
  if (m_pObserver == nullptr || it == m_receivers.end()) return kRelayFail;
  it->second->m_stateSubscribed = false;
  AVQOS_LOG(kRelayLogLevel, "UnSubscribeReceiverQosState sucessed toid=%d", toChannelId);
  return S_OK;
}

// Copies the State last built by StateStep, which can be a second or more old.
HRESULT CAVQosServer::GetSenderQosState(QosState* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_senderState;
  return S_OK;
}

// The copy's flags field holds the verdict computed in OnState, not the flags the receiver sent.
HRESULT CAVQosServer::GetReceiverQosState(QosState* state, uint32_t toChannelId) {
  auto it = m_receivers.find(toChannelId);
  if (state == nullptr || it == m_receivers.end()) return kRelayFail;
  *state = it->second->m_state;
  return S_OK;
}

// A wider window takes effect at once: it raises the maximum and marks it changed, so the next
// OnTimer of a video stream reports it. A narrower one is just recorded. With a maximum of 1280, a
// receiver going from 1280 to 640 leaves the maximum alone until StateStep recomputes it from the
// receivers. Width alone decides; the height travels with it.
void CAVQosServer::NoteWindow(ReceiverItem& receiver, uint16_t width, uint16_t height, uint32_t now) {
  receiver.m_windowWidth = width;
  receiver.m_windowHeight = height;
  receiver.m_windowTime = now;
  if (width > m_largestWidth) {
    m_largestWidth = width;
    m_largestHeight = height;
    m_windowChanged = true;
  }
}

HRESULT CAVQosServer::SetReceiverVideoWndSize(uint32_t toChannelId, uint32_t, uint16_t width, uint16_t height) {
  auto it = m_receivers.find(toChannelId);
  if (it == m_receivers.end()) return kRelayFail;
  NoteWindow(*it->second, width, height, WBASELIB::WGetTickCount());
  return S_OK;
}

void CAVQosServer::OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t) {
  auto it = m_receivers.find(channelId);
  if (it == m_receivers.end()) return;
  NoteWindow(*it->second, width, height, WBASELIB::WGetTickCount());
}

// Reached through the decoder's sink. The one decoded frame is passed to the callback once per
// local receiver, with that receiver's channel and session as the address.
void CAVQosServer::OnUnpackedFrame(bool keyFrame, const uint8_t* data, uint32_t length) {
  if (m_pMsgCallback == nullptr) return;
  for (const auto& [id, receiver] : m_receivers) {
    if (!receiver->m_local) continue;
    m_pMsgCallback->OnRelaySample(m_mediaType, data, length, keyFrame, static_cast<uint32_t>(receiver->m_channelId),
                                  static_cast<uint32_t>(receiver->m_sessionId));
  }
}

// Decides whether a packet may feed this stream. The first sender becomes the source. The same
// channel with a new session is accepted at once, as after a reconnect, while another channel has
// to wait until the source has been silent for m_sourceSilenceMs. Refused packets do not touch
// m_lastSourceData, so a rival sender cannot prolong or shorten the wait.
bool CAVQosServer::AcceptOrigin(uint32_t channelId, uint32_t sessionId, uint32_t now) {
  if (m_sourceKnown && channelId != m_sourceChannelId && now - m_lastSourceData < m_sourceSilenceMs) {
    // A second sender must not take over a stream whose source is still sending.
    AVQOS_LOG(kRelayLogLevel, "OnDataUnit from[%d,%d] ignored, source[%d,%d] is live", channelId, sessionId,
              m_sourceChannelId, m_sourceSessionId);
    return false;
  }
  if (!m_sourceKnown || channelId != m_sourceChannelId || sessionId != m_sourceSessionId) {
    if (m_sourceKnown) {
      AVQOS_LOG(kRelayLogLevel, "OnDataUnit source[%d,%d] replaced by[%d,%d]", m_sourceChannelId, m_sourceSessionId,
                channelId, sessionId);
    }
    m_sourceChannelId = channelId;
    m_sourceSessionId = sessionId;
    m_sourceKnown = true;
    WBASELIB::WAutoLock guard(&m_lock);
    // The FEC server must learn of the new source before the packet that caused the change is
    // written to it.
    m_fecServer.SetSource(channelId, sessionId);
  }
  m_lastSourceData = now;
  return true;
}

bool CAVQosServer::OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                              uint32_t itemLength, uint32_t channelId, uint32_t sessionId) {
  // The subtraction is unsigned, so lengths 0 and 1 wrap to huge values and are refused too; 2 to
  // 1002 pass. The two bytes taken off are the ones left out of the frame size given to
  // SetFECParam below.
  if (itemLength - 2 >= 1001) {
    AVQOS_LOG(kRelayLogLevel, "OnDataUnit Invalid FrameLen = %d,Frames = %d,FromID = %d,FromParam = %d", itemLength,
              itemCount, channelId, sessionId);
    return false;
  }
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!AcceptOrigin(channelId, sessionId, now)) return false;
  // Arrival and loss are recorded before the FEC parameters are checked, so a packet refused
  // further down still counts as received in the feedback and the statistics.
  m_feedbackProxy.OnPacketArrival(sequence, now);
  // Must be tested before the packet is recorded. It starts the first statistics interval with the
  // first packet, so idle time before the stream does not dilute the bitrate.
  if (!m_lostState.HasPacket()) m_stepTime = now;
  m_lostState.OnReceivePacket(sequence, itemCount * itemLength);

  int previousK = 0;
  uint8_t* const* frames = nullptr;
  const uint8_t* positions = nullptr;
  int frameLength = 0;
  int count = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    // Read before SetFECParam replaces it; the comparison below needs the old value.
    previousK = m_fecServer.K();
    if (!m_fecServer.SetFECParam(k, k, static_cast<int>(itemLength) - 2)) return false;
  }
  m_lastR = r;
  if (k != previousK) {
    // Each receiver's m_r is derived from k, and Forward uses k + m_r as the cut-off, so this has
    // to be finished before forwarding starts.
    for (auto& [id, receiver] : m_receivers) receiver->ComputeR(k);
  }
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_fecServer.Write(items, static_cast<int>(itemLength), static_cast<int>(itemCount), &frames, &frameLength,
                      &count, &positions, now);
    // The decoder is fed the items as they arrived, not the FEC server's output, which is why the
    // loop below passes over local receivers.
    m_localDecoder.WriteUnit(k, r, items, itemCount, itemLength, now);
  }
  for (auto& [id, receiver] : m_receivers) {
    if (receiver->m_paused || receiver->m_local || now - receiver->m_lastReportTime > kRelayQuietAfterMs) continue;
    Forward(*receiver, frames, positions, count, static_cast<uint32_t>(frameLength), k, now);
  }
  // Gaps revealed by this packet are requested right away instead of waiting for the next NACK
  // step of OnTimer.
  if (m_nackEnabled) SendNackList();
  return true;
}

// Packs one receiver's share of the frames back to back into m_relayBuffer and flushes whenever
// the next frame would not fit. The share is positions 0 to k + m_r - 1: with k = 8 and m_r = 2,
// positions 0 to 9 are sent, 10 and up are skipped, and position 9 carries the end bit. Receivers
// with different redundancy therefore get different cuts of the same group.
void CAVQosServer::Forward(ReceiverItem& receiver, uint8_t* const* frames, const uint8_t* positions, int count,
                           uint32_t frameLength, int k, uint32_t now) {
  uint32_t buffered = 0;
  uint32_t forwarded = 0;
  const int wanted = k + receiver.m_r;
  for (int i = 0; i < count; ++i) {
    // Checked before a frame is added, so the buffer never holds more than kMaxUnitFrames frames.
    if (buffered == kMaxUnitFrames || (buffered + 1) * frameLength > kRelayUnitBytes) {
      WriteUnit(receiver, m_relayBuffer, buffered, frameLength, k, now);
      buffered = 0;
    }
    if (positions[i] >= wanted) continue;
    uint8_t* out = m_relayBuffer + buffered * frameLength;
    // The end bit is changed in the copy because the source frames are shared with the other
    // receivers, whose share may end elsewhere.
    std::memcpy(out, frames[i], frameLength);
    // The receiver's group ends where its share of the group ends.
    if (positions[i] == wanted - 1) {
      out[1] = static_cast<uint8_t>(out[1] | 0x04);
    } else {
      // Clears an end bit set by the source's own grouping, which would otherwise close the group
      // too early for this receiver.
      out[1] = static_cast<uint8_t>(out[1] & ~0x04);
    }
    ++buffered;
    ++forwarded;
  }
  if (buffered != 0) WriteUnit(receiver, m_relayBuffer, buffered, frameLength, k, now);
  // Reports the bytes just forwarded to the object that OnNACK asks, through Take, before each
  // resend.
  receiver.m_resends.Forwarded(now, uint64_t(forwarded) * frameLength);
}

// The single exit for media to a receiver, used for fresh frames and resends alike. The sequence
// number is taken after the early return, so it advances once per packet written. It counts per
// receiver and skips nothing for frames lost upstream or filtered out, so gaps the receiver sees
// arose on its own leg. It wraps after 65535.
void CAVQosServer::WriteUnit(ReceiverItem& receiver, const uint8_t* frames, uint32_t count, uint32_t frameLength,
                             int k, uint32_t) {
  if (count == 0 || m_pParser == nullptr) return;
  const uint16_t sequence = receiver.m_dataSequence++;
  m_pParser->WriteDataUnit(m_mediaType, static_cast<uint32_t>(k), static_cast<uint32_t>(receiver.m_r), sequence,
                           frames, count, frameLength, static_cast<uint32_t>(receiver.m_channelId),
                           static_cast<uint32_t>(receiver.m_sessionId));
  if (receiver.m_feedbackInUse) {
    // The packet is registered under the sequence it was sent with, so that the receiver's
    // transport feedback can be matched to it. The -1 values say that it belongs to no probe
    // cluster.
    bitrate_controller::PacedPacketInfo probe;
    probe.probeClusterId = -1;
    probe.probeClusterMinProbes = -1;
    probe.probeClusterMinBytes = -1;
    receiver.FeedbackObserver()->AddPacket(static_cast<uint32_t>(receiver.m_channelId), sequence, frameLength, probe);
  }
}

// Fetches the due requests under m_lock and sends them after releasing it. Each 32-bit entry holds
// the group in its low half and the bitmap in its high half: 0x00050012 becomes group 18 with bits
// 0 and 2 set.
void CAVQosServer::SendNackList() {
  uint32_t entries[WFECServer::kNackListMax];
  int count = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (!m_fecServer.GetNackList(entries, &count) || count <= 0) return;
  }
  if (m_pParser == nullptr) return;
  QosNackEntry list[WFECServer::kNackListMax];
  for (int i = 0; i < count; ++i) {
    list[i].group = static_cast<uint16_t>(entries[i] & 0xFFFF);
    list[i].bitmap = static_cast<uint16_t>(entries[i] >> 16);
  }
  m_pParser->WriteNackRequest(list, static_cast<uint32_t>(count), m_sourceChannelId, m_sourceSessionId);
  ++m_nackPackets;
}

// Answers a receiver's request from the frames kept by the FEC server. m_lock is held throughout,
// because the pointer from GetFrame is still read while WriteUnit sends. Nothing is resent while
// NACK is off or OnState has found the receiver's RTT unstable. `entries` must hold 4 * count
// bytes.
void CAVQosServer::OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t) {
  if (entries == nullptr) return;
  auto found = m_receivers.find(channelId);
  if (found == m_receivers.end()) return;
  ReceiverItem& receiver = *found->second;
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_fecServer.NackEnabled() || receiver.m_rttTrendBad) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  for (uint32_t e = 0; e < count; ++e) {
    const uint8_t* entry = entries + 4 * static_cast<size_t>(e);
    // Entries are little-endian and may be unaligned, hence the bytewise read. Bytes 12 00 05 00
    // in hexadecimal give block 18 and mask 5.
    const uint16_t block = static_cast<uint16_t>(entry[0] | entry[1] << 8);
    const uint16_t mask = static_cast<uint16_t>(entry[2] | entry[3] << 8);
    uint16_t missing = 0;
    for (uint32_t i = 0; i < 16; ++i) {
      if ((mask & (1u << i)) == 0) continue;
      // Blocks are 32 frame numbers apart although a mask covers the first 16 of them. Block 18
      // with mask 5 asks for frames 576 and 578. The result wraps at 16 bits, so block 2048 starts
      // at frame 0 again.
      const auto frame = static_cast<uint16_t>(block * 32 + i);
      ++receiver.m_nackRequests;
      auto record = receiver.m_nackAnswers.find(frame);
      if (record == receiver.m_nackAnswers.end()) {
        receiver.m_nackAnswers.emplace(frame, ReceiverItem::NackAnswer{1, now});
      } else {
        // Limits repeats of one frame. Attempts less than 8 ms after the last one are dropped. The
        // count starts at 1 and may be raised while it is at most 10, so 11 attempts pass before
        // the frame is refused. A refused request leaves the time alone, so the record still ages
        // out 600 ms after the last attempt that passed. Attempts count even if the frame turns
        // out to be missing or over budget.
        if (record->second.count > kRelayNackAnswerMaxCount || now - record->second.time < kRelayNackAnswerMinGapMs) continue;
        ++record->second.count;
        record->second.time = now;
      }
      const uint8_t* data = nullptr;
      int length = 0;
      m_fecServer.GetFrame(frame, &data, &length);
      if (data == nullptr || length <= 0) {
        missing = static_cast<uint16_t>(missing | (1u << i));
        continue;
      }
      // Keeps resends within the receiver's allowance; a refused frame is counted and skipped, and
      // the next one in the mask is still tried.
      if (!receiver.m_resends.Take(now, uint32_t(length))) {
        ++receiver.m_resendsRefused;
        continue;
      }
      WriteUnit(receiver, data, 1, static_cast<uint32_t>(length), m_fecServer.K(), now);
      receiver.m_nackBytes += static_cast<uint32_t>(length);
      ++receiver.m_resentFrames;
    }
    // Frames the relay does not hold itself are gathered per block and handed to the FEC server as
    // one mask.
    if (missing != 0) m_fecServer.MakeGroupNack(block, now, missing);
  }
}

// Takes in one receiver report: stores it, adjusts the receiver's redundancy, forms a verdict on
// whether the receiver is doing badly, and adds the figures to the log sums. StateStep later folds
// the stored report into the State for the source. A report also renews m_lastReportTime, so a
// receiver that had gone quiet gets media again.
void CAVQosServer::OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
                           uint8_t) {
  auto found = m_receivers.find(channelId);
  if (found == m_receivers.end()) return;
  ReceiverItem& receiver = *found->second;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (receiver.m_feedbackInUse) receiver.m_controller->GetBitrateController()->OnQosState(&state);

  // The stored flags field is reserved for the relay's own verdict, so the value sent by the
  // receiver is not kept.
  const uint8_t previousVerdict = receiver.m_state.flags;
  receiver.m_state = state;
  receiver.m_state.flags = previousVerdict;
  // Can lower m_remb but not raise it; a report above the current value leaves it unchanged.
  receiver.m_remb.store(std::min(receiver.m_remb.load(), state.remb));

  bool verdict = false;
  // After a change of m_r, three reports must pass before the next adjustment, so that the figures
  // reflect the new redundancy. The signed 16-bit difference survives wrapping: a change at 65534
  // and a report numbered 1 give 3. A late, older report gives a negative value and is skipped
  // here.
  if (static_cast<int16_t>(reportSequence - receiver.m_sequenceAtRChange) >= 3) {
    // Judged with the ratio in force before the adjustment: loss that FEC failed to repair
    // although redundancy was already high marks the receiver as bad.
    verdict = state.fecLossRate > 2 && receiver.m_rscale >= (m_mediaType == kRelayAudioMedia ? 1.0 : 0.5);
    const double rscale = CFECAdjust::ComputeRatio(m_mediaType, &receiver.m_ratioCount, state.lossRate,
                                                   state.fecLossRate, receiver.m_rscale);
    if (rscale != receiver.m_rscale) {
      receiver.m_rscale = rscale;
      const int32_t previousR = receiver.m_r;
      receiver.ComputeR(m_fecServer.K());
      // A new ratio can still yield the same m_r; the waiting period then is not restarted, as
      // nothing changed on the wire.
      if (receiver.m_r != previousR) receiver.m_sequenceAtRChange = reportSequence;
    }
  }
  // Heavy remaining loss counts at once, without the three-report wait.
  if (state.fecLossRate > (m_mediaType == kRelayAudioMedia ? 100u : 50u)) verdict = true;
  // Zero means that no RTT was reported; the last trend finding then stays in force for OnNACK.
  if (state.rtt != 0) {
    receiver.m_rtt.AddSample(state.rtt, now);
    receiver.m_rttTrendBad = receiver.m_rtt.IsUnstable();
    verdict = verdict || receiver.m_rttTrendBad;
    if (receiver.m_feedbackInUse) receiver.m_controller->OnRttUpdate(receiver.m_rtt.GetSmoothed());
  }

  // StateStep compares this with m_aggregatedSequence to tell whether the report is new.
  receiver.m_lastStateSequence = reportSequence;
  receiver.m_state.flags = verdict ? 1 : 0;
  ReceiverStatistics& stats = receiver.m_stats;
  // These are sums, divided by the report count when logged; the loss burst keeps the maximum and
  // the flags are merged with OR.
  stats.recvBitrate += state.recvBitrate;
  stats.lossRate += state.lossRate;
  stats.fecLossRate += state.fecLossRate;
  stats.bc += state.bc;
  stats.bovr += state.bovr;
  stats.bplr += state.bplr;
  stats.bpld += state.bpld;
  stats.bfplr += state.bfplr;
  stats.lossBurst = std::max(stats.lossBurst, state.lossBurst);
  stats.flags = static_cast<uint8_t>(stats.flags | (verdict ? 1 : 0));
  ++receiver.m_stateCount;

  // The time since the previous report becomes a divisor in the record, so a report in the same
  // tick as the one before it postpones the record to the next one. A record can then cover more
  // than six reports.
  if (receiver.m_stateCount >= kRelayStatisticsSteps && now != receiver.m_lastStateTime) {
    LogReceiverRecord(receiver, now - receiver.m_lastStateTime, reportSequence);
    receiver.m_stats = ReceiverStatistics{};
    receiver.m_stateCount = 0;
    receiver.m_nackBytes = 0;
    receiver.m_nackRequests = 0;
  }
  receiver.m_lastStateTime = now;
  receiver.m_lastReportTime = now;
  (void)sessionId;
}

// Logs averages over m_stateCount reports; the caller makes sure that neither the count nor `span`
// is zero. The duration is estimated as the count times the latest gap, so 6 reports and a gap of
// 1000 ms give 6000.
void CAVQosServer::LogReceiverRecord(const ReceiverItem& receiver, uint32_t span, uint16_t sequence) {
  const uint32_t n = receiver.m_stateCount;
  const ReceiverStatistics& s = receiver.m_stats;
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "qosinfo");
  json.AddInt("st", RelayAsInt(n * span));
  json.AddInt("cid", receiver.m_channelId);
  json.AddInt("sid", receiver.m_sessionId);
  json.AddInt("scid", RelayAsInt(m_sourceChannelId));
  json.AddInt("ssid", RelayAsInt(m_sourceSessionId));
  json.AddString("mt", m_mediaType == kRelayAudioMedia ? "a" : "v");
  json.AddString("md", "s");
  json.AddInt("seq", sequence);
  json.AddInt("br", RelayAsInt(s.recvBitrate / n));
  // Loss figures are rounded up so that slight loss does not vanish: a sum of 1 over 6 reports
  // logs 1, not 0. Bitrates are rounded down.
  json.AddInt("plr", RelayAsInt((s.lossRate + n - 1) / n));
  json.AddInt("fplr", RelayAsInt((s.fecLossRate + n - 1) / n));
  json.AddInt("pld", RelayAsInt(s.lossBurst));
  json.AddInt("ov", s.flags);
  json.AddDouble("rscale", receiver.m_rscale);
  json.AddInt("r", receiver.m_r);
  json.AddInt("bc", RelayAsInt(s.bc / n));
  json.AddInt("bovr", RelayAsInt(s.bovr / n));
  json.AddInt("bplr", RelayAsInt((s.bplr + n - 1) / n));
  json.AddInt("bfplr", RelayAsInt((s.bfplr + n - 1) / n));
  json.AddInt("bpld", RelayAsInt(s.bpld / n));
  // Bytes times 8 over milliseconds gives kbit/s: 6000 bytes in 6 * 1000 ms log as 8. The products
  // are 64-bit to avoid overflow.
  json.AddInt("nackbr", RelayAsInt(static_cast<uint32_t>(uint64_t(receiver.m_nackBytes) * 8 / (uint64_t(n) * span))));
  json.AddInt("nackcnt", RelayAsInt(receiver.m_nackRequests));
  if (receiver.m_state.rtt != 0) json.AddInt("rtt", RelayAsInt(receiver.m_state.rtt));
  const uint32_t remb = receiver.m_remb.load();
  if (remb <= kRelayMaxRemb) json.AddInt("remb", RelayAsInt(remb));
  json.EndObject();
  AVQOS_LOG(kRelayLogLevel, "%s", json.ToString());
}

// Handles both halves of the RTT exchange. A request is answered with its own timestamp unchanged,
// so the asker measures entirely on its own clock and the two clocks need not agree. `record` must
// hold at least 5 bytes: the kind, then a little-endian timestamp.
void CAVQosServer::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) return;
  const uint32_t stamp =
      uint32_t(record[1]) | uint32_t(record[2]) << 8 | uint32_t(record[3]) << 16 | uint32_t(record[4]) << 24;
  if (record[0] == kRttKindReply) {
    const uint32_t now = WBASELIB::WGetTickCount();
    // A reply within the same tick counts as 1 ms, because 0 stands for no RTT elsewhere.
    const uint32_t rtt = now == stamp ? 1 : now - stamp;
    m_rtt.AddSample(rtt, now);
    m_lastRttSample = rtt;
    // From now on the State packets carry an RTT; StateStep and the log record test this bit.
    m_flags = static_cast<uint8_t>(m_flags | 1);
    WBASELIB::WAutoLock guard(&m_lock);
    // The smoothed value can be negative, so it is clamped before the conversion to unsigned.
    m_fecServer.SetRtt(static_cast<uint32_t>(std::max<int64_t>(m_rtt.GetSmoothed(), 0)));
    return;
  }
  if (record[0] == kRttKindRequest && m_pParser != nullptr) {
    QosRttMsg reply;
    reply.kind = kRttKindReply;
    reply.timestamp = stamp;
    m_pParser->WriteRttMsg(&reply, channelId, sessionId);
  }
}

// `cfg` must hold at least sizeof(m_config) bytes. StateStep uses byte 6 as the share of receivers
// that must be exceeded before their bandwidth estimate is passed on.
void CAVQosServer::OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t) {
  if (cfg == nullptr) return;
  // Only byte 6 (the bad-receiver percentage) is read; the rest is kept as it came.
  std::memcpy(m_config, cfg, sizeof(m_config));
  AVQOS_LOG(kRelayLogLevel, "Recv config message,stmid[%d],bBadBOVR[%d]", channelId, m_config[6]);
}

// Just marks the request. OnTimer sends it, so several requests within the 2000 ms spacing merge
// into one.
void CAVQosServer::OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) {
  AVQOS_LOG(kRelayLogLevel, "OnKeyframeMsg KEYFRAME_E2E_REPLY");
  m_keyframeRequestPending = true;
}

// The body is parsed before the receiver is looked up, so a malformed one is logged even for an
// unknown channel. A valid one goes to that receiver's observer, which knows the packets
// registered in WriteUnit.
void CAVQosServer::OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId,
                                       uint32_t sessionId) {
  auto feedback = bitrate_controller::TransportFeedback::ParseFrom(body, length);
  if (feedback == nullptr) {
    AVQOS_LOG(kRelayLogLevel, "ParseFrom failed.");
    return;
  }
  auto found = m_receivers.find(channelId);
  if (found == m_receivers.end()) return;
  ReceiverItem& receiver = *found->second;
  if (!receiver.m_feedbackSeen) {
    receiver.m_feedbackSeen = true;
    AVQOS_LOG(kRelayLogLevel, "recv first feedback %d, %d", channelId, sessionId);
  }
  receiver.FeedbackObserver()->OnTransportFeedback(*feedback);
}

// Turns feedback on as soon as it is wanted. Turning it off waits until the receiver's State
// sequence has passed 8 or 121 packets were sent, which gives a new receiver time to show what it
// wants. Until then the current setting stands, as it does in the moments after a sequence wraps.
void CAVQosServer::SwitchFeedback(ReceiverItem& receiver) {
  const bool late = receiver.m_lastStateSequence > 8 || receiver.m_dataSequence >= 121;
  bool on = receiver.m_feedbackInUse;
  if (receiver.m_feedbackWanted) {
    on = true;
  } else if (late) {
    on = false;
  }
  if (on == receiver.m_feedbackInUse) return;
  receiver.SetFeedbackInUse(on);
  AVQOS_LOG(kRelayLogLevel, on ? "[%d,%d] useFeedback set to true staetseq=%d, sendseq=%d"
                          : "[%d,%d] useFeedback set to false staetseq=%d, sendseq=%d",
            receiver.m_channelId, receiver.m_sessionId, receiver.m_lastStateSequence, receiver.m_dataSequence);
}

// Builds the periodic State for the source. The loss and bitrate fields describe the link from the
// source to the relay; the fields starting with b, and the two remb values, summarise the
// receivers. Receivers are also serviced on the way: window candidates, feedback switching,
// observer calls and ageing of NACK answers.
void CAVQosServer::StateStep(uint32_t now, uint32_t delta) {
  QosState a;
  a.mediaRemb = 0;
  a.remb = 0;
  m_lostState.GetStatistic(&a);
  uint32_t framesLost = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    a.fecLossRate = m_fecServer.GetLossRate(&framesLost);
    m_fecServer.SetLowRate(a.recvBitrate < kRelayLowRateBitrate);
  }

  uint64_t rembCount = 0, rembSum = 0, mediaRembSum = 0;
  const int k = m_fecServer.K();
  uint16_t candidateWidth = 0, candidateHeight = 0;
  for (auto& [id, item] : m_receivers) {
    ReceiverItem& receiver = *item;
    const QosState& s = receiver.m_state;
    const uint32_t remb = receiver.m_remb.load();
    // A report is merged once. A receiver that sent nothing new since the last step adds no
    // weight, so old figures are not counted again.
    if (receiver.m_lastStateSequence != receiver.m_aggregatedSequence) {
      a.bplr += s.lossRate;
      a.bpld += s.lossBurst;
      a.bfplr += s.fecLossRate;
      // The part of the bandwidth left for media once redundancy is taken off: remb 1000 with k =
      // 8 and m_r = 2 gives 800. The test avoids dividing by zero before k is known.
      const uint64_t media = k + receiver.m_r > 0 ? uint64_t(remb) * k / (k + receiver.m_r) : 0;
      // A nonzero bc means that the report is itself a summary, so it is weighted by bc. With bc 4
      // and bovr 50 it adds 4 to the total and 2 to the bad count, where a plain receiver adds 1
      // and its verdict.
      if (s.bc > 0) {
        const uint32_t u = s.bc;
        a.bc += u;
        a.bovr += u * s.bovr / 100;
        a.bplr += u * s.bplr;
        a.bpld += u * s.bpld;
        a.bfplr += u * s.bfplr;
        if (remb <= kRelayMaxRemb) {
          rembCount += u;
          rembSum += uint64_t(u) * remb;
          mediaRembSum += uint64_t(u) * media;
        }
      } else {
        a.bc += 1;
        if ((s.flags & 1) != 0) a.bovr += 1;
        if (remb <= kRelayMaxRemb) {
          rembCount += 1;
          rembSum += remb;
          mediaRembSum += media;
        }
      }
      receiver.m_aggregatedSequence = receiver.m_lastStateSequence;
    }
    // A local receiver sends no States; only a remote one falls quiet.
    const bool quiet = !receiver.m_local && now - receiver.m_lastReportTime > kRelayQuietAfterMs;
    // A window counts for 11 seconds after it was reported, so a receiver has to repeat it to keep
    // its claim. Entries with a height of zero are ignored.
    if (now - receiver.m_windowTime < kRelayWindowReportAgeMs && !quiet &&
        receiver.m_windowWidth > candidateWidth &&
        receiver.m_windowHeight != 0) {
      candidateWidth = receiver.m_windowWidth;
      candidateHeight = receiver.m_windowHeight;
    }
    SwitchFeedback(receiver);
    if (receiver.m_stateSubscribed && m_pObserver != nullptr) {
      m_pObserver->OnReceiverQosState(static_cast<uint32_t>(receiver.m_channelId),
                                      static_cast<uint32_t>(receiver.m_sessionId), &s);
    }
    RelayDropOldNackAnswers(receiver, now);
  }

  // Start from "no estimate", which stands unless enough receivers supplied one.
  a.mediaRemb = ReceiverItem::kNoRemb;
  a.remb = ReceiverItem::kNoRemb;
  if (a.bc > 0) {
    // Turns the count into a percentage: 3 bad receivers out of 5 give 60.
    a.bovr = a.bovr * 100 / a.bc;
    a.bplr /= a.bc;
    a.bpld /= a.bc;
    a.bfplr /= a.bc;
    // The share of receivers with a usable estimate must exceed the configured percentage. With 30
    // percent and a total of 10, three are too few and four suffice. The strict comparison also
    // guarantees a nonzero divisor below.
    if (rembCount * 100 > uint64_t(m_config[6]) * a.bc) {
      a.remb = static_cast<uint32_t>(rembSum / rembCount);
      a.mediaRemb = static_cast<uint32_t>(mediaRembSum / rembCount);
    }
  }
  // The State carries the latest raw sample, whereas the log record shows the smoothed value.
  if ((m_flags & 1) != 0) a.rtt = m_lastRttSample;

  m_stats.recvBitrate += a.recvBitrate;
  m_stats.lossRate += a.lossRate;
  m_stats.lossBurst = std::max(m_stats.lossBurst, a.lossBurst);
  m_stats.fecLossRate += a.fecLossRate;
  m_stats.bc += a.bc;
  m_stats.bovr += a.bovr;
  m_stats.bplr += a.bplr;
  m_stats.bpld += a.bpld;
  m_stats.bfplr += a.bfplr;
  m_stats.framesLost += framesLost;
  const uint16_t sequence = m_stateSequence++;
  // The record is written before the sums are cleared, and the increment ensures that its divisor
  // is not zero.
  if (++m_stats.steps >= kRelayStatisticsSteps) {
    LogRelayRecord(delta, sequence, a.remb);
    m_stats = RelayStatistics{};
    m_nackPackets = 0;
  }

  if (m_pParser != nullptr) m_pParser->WriteState(a, sequence, m_sourceChannelId, m_sourceSessionId, m_flags);
  m_senderState = a;
  if (m_mediaType == kRelayVideoMedia) {
    // Replaces the maximum outright, which is how narrower windows and departed receivers take
    // effect. With no eligible receiver, 0 by 0 is sent. The change mark is cleared because the
    // size goes out right here.
    m_largestWidth = candidateWidth;
    m_largestHeight = candidateHeight;
    m_windowChanged = false;
    WriteVideoWndWidth();
  }
  if (m_senderStateSubscribed && m_pObserver != nullptr) m_pObserver->OnSenderQosState(&m_senderState);
  m_stepTime = now;
}

// The relay's counterpart to LogReceiverRecord, with the same rounding. The lost frame count and
// the NACK packet count are totals over the record, not averages.
void CAVQosServer::LogRelayRecord(uint32_t delta, uint16_t sequence, uint32_t remb) {
  const uint32_t n = m_stats.steps;
  const RelayStatistics& s = m_stats;
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "qosinfo");
  json.AddInt("st", RelayAsInt(n * delta));
  json.AddInt("cid", RelayAsInt(m_sourceChannelId));
  json.AddInt("sid", RelayAsInt(m_sourceSessionId));
  json.AddString("mt", m_mediaType == kRelayAudioMedia ? "a" : "v");
  json.AddString("md", "r");
  json.AddInt("seq", sequence);
  json.AddInt("br", RelayAsInt(s.recvBitrate / n));
  json.AddInt("plr", RelayAsInt((s.lossRate + n - 1) / n));
  json.AddInt("fplr", RelayAsInt((s.fecLossRate + n - 1) / n));
  json.AddInt("fplc", RelayAsInt(s.framesLost));
  json.AddInt("pld", RelayAsInt(s.lossBurst));
  json.AddInt("bc", RelayAsInt(s.bc / n));
  json.AddInt("bovr", RelayAsInt(s.bovr / n));
  json.AddInt("bplr", RelayAsInt((s.bplr + n - 1) / n));
  json.AddInt("bfplr", RelayAsInt((s.bfplr + n - 1) / n));
  json.AddInt("bpld", RelayAsInt(s.bpld / n));
  json.AddInt("nackc", RelayAsInt(m_nackPackets));
  if ((m_flags & 1) != 0) json.AddInt("rtt", static_cast<int>(m_rtt.GetSmoothed()));
  if (remb <= kRelayMaxRemb) json.AddInt("remb", RelayAsInt(remb));
  json.EndObject();
  AVQOS_LOG(kRelayLogLevel, "%s", json.ToString());
}

void CAVQosServer::WriteVideoWndWidth() {
  if (m_pParser != nullptr) {
    m_pParser->WriteVideoWndWidth(m_largestWidth, m_largestHeight, m_sourceChannelId, m_sourceSessionId);
  }
}

// Runs whichever periodic jobs are due, each against its own timestamp. The intervals are
// minimums: how closely the 8 ms NACK step is kept depends on how often the owner calls this.
void CAVQosServer::OnTimer() {
  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t delta = now - m_stepTime;
  // Both conditions must hold, so a slow stream stretches the interval until 7 packets were
  // expected. StateStep sends the window size itself; the other branch reports a growth in
  // between.
  if (delta >= kRelayStateIntervalMs && m_lostState.Expected() >= kRelayMinExpectedForState) {
    StateStep(now, delta);
  } else if (m_mediaType == kRelayVideoMedia && m_windowChanged) {
    m_windowChanged = false;
    WriteVideoWndWidth();
  }

  if (now - m_lastProbe >= kRelayProbeIntervalMs) {
    if (m_pParser != nullptr) {
      QosRttMsg probe;
      probe.kind = kRttKindRequest;
      probe.timestamp = now;
      m_pParser->WriteRttMsg(&probe, m_sourceChannelId, m_sourceSessionId);
    }
    m_lastProbe = now;
  }

  if (m_fecServer.NackEnabled() && now - m_lastNackStep >= kRelayNackStepMs) {
    {
      WBASELIB::WAutoLock guard(&m_lock);
      const int64_t smoothed = m_rtt.GetSmoothed();
      // Uses 40 ms as the RTT until a smoothed value exists.
      m_fecServer.CheckNackRetry(smoothed < 0 ? 40 : static_cast<uint32_t>(smoothed), now);
    }
    // Called after the block above has ended, because SendNackList takes m_lock itself.
    SendNackList();
    m_lastNackStep = now;
  }

  if (now - m_lastFeedbackTime > kRelayFeedbackIntervalMs) {
    uint8_t feedback[kRelayFeedbackBytes];
    uint32_t position = 0;
    // The buffer size caps the body at 1024 bytes, below the parser's feedback limit of 1397.
    if (m_feedbackProxy.BuildFeedbackPacket(feedback, &position, kRelayFeedbackBytes) && m_pParser != nullptr) {
      m_pParser->WriteTransportFeedback(feedback, position, m_sourceChannelId, m_sourceSessionId);
    }
    m_lastFeedbackTime = now;
  }

  // A request made before the source is known waits for it rather than going nowhere.
  if (now - m_lastKeyframeRequestTime >= kRelayKeyframeRequestIntervalMs && m_keyframeRequestPending &&
      m_sourceKnown) {
    AVQOS_LOG(kRelayLogLevel, "CAVQosServer::OnTimer write keyrequest to:[%d,%d]", m_sourceChannelId, m_sourceSessionId);
    if (m_pParser != nullptr) {
      QosRttMsg request;
      request.kind = 0;
      request.timestamp = now;
      m_pParser->WriteKeyframeRequest(&request, m_sourceChannelId, m_sourceSessionId);
    }
    // The spacing runs from the last request sent. A keyframe wanted sooner stays pending and goes
    // out when the 2000 ms are over.
    m_lastKeyframeRequestTime = now;
    m_keyframeRequestPending = false;
  }
}

}  // namespace avqos_transfer
