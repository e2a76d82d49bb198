/*
 * Takes in one media stream segment by segment and hands finished frames to the sample callback.
 * Sent, resent and probe segments arrive through separate entry points, FEC rebuilds missing ones,
 * and they all meet in the loss record, the NACK requester and the sample buffer. The sample
 * buffer calls back into DoTryPushSample, which decides whether a frame may go out yet. OnTimer
 * drives the return path: state reports, RTT requests, window size repeats, receive-info feedback
 * and NACK requests. Both directions share m_lastState and m_smoothedRtt, so a new RTT reply or
 * loss figure affects the reports and the NACK timing alike.
 */
#include "Sonvix/avqostransfer/v1clientr.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <tuple>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "base/ByteOrder.h"

namespace avqos_transfer {

namespace {

constexpr uint32_t kRecvAudioType = 1;
// Arrival kind given to m_lostState for probe packets, beside its own kAsSent, kRetransmitted and
// kRebuilt.
constexpr uint32_t kProbeKind = 3;
// Size of the reusable request table, and so the most rows one BuildRequests call can fill.
constexpr size_t kRequestRows = 256;

}  // namespace

CAVQosClientRV1::CAVQosClientRV1(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                 IAVQosMsgCallback* msgCallback)
    : CAVQosClientRBase(mediaType, channelId, sessionId, msgCallback), m_requestRows(kRequestRows) {
  m_sampleBuffer.SetListener(this);
  m_fecDecoder.SetListener(this);
  m_feedback.reserve(1024);
  // Starting from the current tick makes the first state step cover time since construction;
  // starting from zero would spread it over the whole tick count.
  const uint32_t now = WBASELIB::WGetTickCount();
  m_lastStatTime = now;
}

// Detaches from both helpers so that neither can call back into an object that is being destroyed.
CAVQosClientRV1::~CAVQosClientRV1() {
  m_sampleBuffer.SetListener(nullptr);
  m_fecDecoder.SetListener(nullptr);
}

HRESULT CAVQosClientRV1::SetCallback(IAVQosMsgCallback* msgCallback, IAVQosSampleCallback* sampleCallback) {
  m_pMsgCallback = msgCallback;
  m_pSampleCallback = sampleCallback;
  return S_OK;
}

// Copies the latest snapshot, which both StateStep and BuildFeedback refresh; between those calls
// the figures do not move.
HRESULT CAVQosClientRV1::GetQosState(QosState* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_lastState;
  return S_OK;
}

// Each output is optional: a null pointer just skips that value.
HRESULT CAVQosClientRV1::GetMediaInfo(int* mediaType, int* channelId, void*, int* sessionId) {
  if (mediaType != nullptr) *mediaType = m_mediaType;
  if (channelId != nullptr) *channelId = static_cast<int>(m_channelId);
  if (sessionId != nullptr) *sessionId = static_cast<int>(m_sessionId);
  return S_OK;
}

void CAVQosClientRV1::SetNackParam(bool enable) {
  m_nackReq.SetNackParam(enable ? 1 : 0, kNackRttThresholdMs);
  AVQOS_LOG(2, "SetNackParam NACK enable[%d] media type %d,stmid[%d]", enable ? 1 : 0, m_mediaType, m_stmid);
}

// Sends the size at once if SetSingle leaves it unacknowledged; OnTimer then repeats it until
// OnWndInfoV1Ack settles it. A call that leaves nothing unacknowledged sends nothing.
HRESULT CAVQosClientRV1::SetVideoWndSize(uint16_t width, uint16_t height) {
  m_wndInfo.SetSingle(width, height, static_cast<int>(m_maxRecvFrameRate));
  if (!m_wndInfo.IsUnacked()) return S_OK;
  AVQOS_LOG(2, "SetVideoWndSize changed stmid[%d] %s fromid[%d,%d]", m_stmid, m_wndInfo.GetText().c_str(),
            m_channelId, m_sessionId);
  if (m_pParser != nullptr) {
    uint8_t body[kVideoWndSizeV1BodyBytes];
    m_wndInfo.ToWire(body);
    m_pParser->WriteVideoWndSizeV1(body, m_channelId, m_sessionId);
  }
  // Stamped even without a parser, so the first repeat from OnTimer waits more than one smoothed
  // RTT from here.
  m_lastWndSendTime = WBASELIB::WGetTickCount();
  return S_OK;
}

void CAVQosClientRV1::ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text,
                                              uint8_t value) {
  QosDelayMsg delay;
  delay.hopCount = 0;
  delay.ts = timestamp;
  delay.bufferDelay = bufferDelay;
  // The latest raw RTT is used, not the smoothed one, and only its low 16 bits fit the hop entry.
  delay.hopRtts.push_back(static_cast<uint16_t>(m_lastRawRtt));
  delay.text = text != nullptr ? text : "";
  delay.lastValue = value;
  AVQOS_LOG(2, "ProcessReverseTimestamp, ts %u, rtt %u, bufferDelay %u", timestamp, m_lastRawRtt, bufferDelay);
  if (m_pParser != nullptr) m_pParser->WriteDelayMsg(delay, m_channelId, m_sessionId);
}

void CAVQosClientRV1::OnReverseForceEncodeVideoKeyframe() {
  if (m_pParser != nullptr) {
    QosRttMsg request;
    request.kind = 0;
    request.timestamp = WBASELIB::WGetTickCount();
    m_pParser->WriteKeyframeRequest(&request, m_channelId, m_sessionId);
  }
  AVQOS_LOG(2, "OnReverseForceEncodeVideoKeyframe [%d,%d]", m_channelId, m_sessionId);
}

// All five pointers are required: if one is null, none of the outputs is written.
void CAVQosClientRV1::GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) {
  if (!lossRate || !rtt || !rttJitter || !frameRate || !kbps) return;
  *lossRate = static_cast<int>(m_lossRate.load());
  *rtt = static_cast<int>(m_smoothedRtt);
  *rttJitter = static_cast<int>(m_rttJitter.load());
  *frameRate = static_cast<int>(m_frameRate.load());
  *kbps = static_cast<int>(m_deliveredKbps.load());
}

// Pausing only logs. The work happens on resume, where everything held from before the pause is
// dropped so that old segments cannot mix with the new ones.
void CAVQosClientRV1::SetRecvPaused(bool paused) {
  AVQOS_LOG(2, "SetRecvPaused [%d,%d], puaed:%d", m_channelId, m_sessionId, paused ? 1 : 0);
  if (paused) return;
  m_sampleBuffer.Clear();
  m_fecDecoder.Reset();
  m_nackReq.Clear();
  // BuildFeedback stays silent until NoteNewest sees a segment with the key flag.
  m_waitForKey = 1;
  m_highestSeq = 0;
}

bool CAVQosClientRV1::OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                 uint32_t) {
  AVQOS_LOG(2, "OnDataUnit v1receiver never here");
  return true;
}

// Returns null when V1MediaSegment::Make gives none, so callers must check before storing the
// result. The network number is set here because Make does not receive it.
std::shared_ptr<V1MediaSegment> CAVQosClientRV1::Segment(uint16_t seq, const uint8_t* payload, uint32_t length,
                                                         uint8_t keyFlag, uint8_t sid, uint8_t tid) {
  auto segment = V1MediaSegment::Make(payload, length, keyFlag, sid, tid);
  if (segment) segment->netSeq = seq;
  return segment;
}

// Books one arrival in three places: the estimator behind the state report's bitrate, the rate
// sent in feedback, and the list from which the next feedback takes its range, count and bytes.
void CAVQosClientRV1::CountReceived(uint32_t now, uint16_t seq, uint32_t length) {
  m_recvEstimator.Update(now, static_cast<int>(length));
  m_recvRate.AddBytes(now, length);
  m_feedback.push_back({seq, length, now});
}

// Callers run this before they enter the packet in the loss record and the NACK requester. The
// resets below would otherwise wipe out the very packet that caused them.
void CAVQosClientRV1::NoteNewest(uint16_t seq, uint8_t keyFlag, uint8_t sid) {
  if (m_waitForKey != 0 && keyFlag != 0) m_waitForKey = 0;
  // Late or repeated numbers stop here, after they have had their chance to end the wait for a key
  // segment.
  if (!V1SeqNewer(seq, m_highestSeq)) return;
  m_highestSeq = seq;
  // Only a newer key segment on a different spatial layer restarts the statistics. For example,
  // with m_keySid 0, a key segment with sid 1 resets them once; the following key segments with
  // sid 1 do not.
  if (keyFlag == 0 || sid == m_keySid) return;
  m_keySid = sid;
  AVQOS_LOG(2, "OnDataUnitV1MediaSeg, stmid[%d] resetStats", m_stmid);
  m_rtt.Reset();
  m_lostState.Reset();
  m_nackReq.Reset();
}

// Also run from OnTimer, so requests can still go out when no packets arrive to trigger them.
void CAVQosClientRV1::SendNackRequests(uint32_t now) {
  const int rows = m_nackReq.BuildRequests(now, std::span<QosNackReqV1Entry>(m_requestRows));
  if (rows > 0 && m_pParser != nullptr) {
    m_pParser->WritenackReqV1(m_requestRows.data(), static_cast<uint32_t>(rows), m_channelId, m_sessionId);
  }
}

void CAVQosClientRV1::OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                           uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId, uint32_t,
                                           uint32_t) {
  const uint32_t now = WBASELIB::WGetTickCount();
  auto segment = Segment(sequence, payload, length, keyFlag, spatialId, temporalId);
  if (!segment) return;
  NoteNewest(sequence, keyFlag, spatialId);
  m_lostState.InsertItem(now, sequence, length, V1PacketLostState::kAsSent);
  m_recvEstimator.Update(now, static_cast<int>(length));
  m_recvRate.AddBytes(now, length);
  // Booked under the newest number, not the packet's own. If 105 is the newest and 103 comes late,
  // the entry says 105, so a late packet does not pull down the low end of the reported range.
  m_feedback.push_back({m_highestSeq, length, now});
  m_sampleBuffer.RecvNewSeg(segment, false);
  m_fecDecoder.AddSeg(sequence, segment);
  m_nackReq.ReceivedPacket(now, sequence, keyFlag, false);
  SendNackRequests(now);
}

void CAVQosClientRV1::OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                             uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId, uint32_t,
                                             uint32_t) {
  const uint32_t now = WBASELIB::WGetTickCount();
  // InsertItem returning true means the segment is already held. The duplicate then reaches
  // neither the rates nor the feedback list, and only the NACK requester is told.
  if (m_lostState.InsertItem(now, sequence, length, V1PacketLostState::kRetransmitted)) {
    m_nackReq.HeldAgain(sequence);
    return;
  }
  auto segment = Segment(sequence, payload, length, keyFlag, spatialId, temporalId);
  if (!segment) return;
  CountReceived(now, sequence, length);
  m_nackReq.ReceivedPacket(now, sequence, keyFlag, true);
  m_sampleBuffer.RecvNewSeg(segment, true);
  m_fecDecoder.AddSeg(sequence, segment);
  SendNackRequests(now);
}

void CAVQosClientRV1::OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                              uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId, uint32_t,
                                              uint32_t) {
  const uint32_t now = WBASELIB::WGetTickCount();
  // Probes are measured before the duplicate check because they are copies of recent segments and
  // are mostly held already. A 1200-byte copy of a held segment still adds 1200 bytes to the
  // feedback, which is what the sender needs to judge the path.
  m_probeEstimator.Update(now, static_cast<int>(length));
  m_recvEstimator.Update(now, static_cast<int>(length));
  m_recvRate.AddBytes(now, length);
  NoteNewest(sequence, keyFlag, spatialId);
  m_feedback.push_back({m_highestSeq, length, now});
  // From here on only a probe that fills a gap matters: it is then stored like a resent segment.
  if (m_lostState.InsertItem(now, sequence, length, kProbeKind)) {
    m_nackReq.HeldAgain(sequence);
    return;
  }
  auto segment = Segment(sequence, payload, length, keyFlag, spatialId, temporalId);
  if (!segment) return;
  m_sampleBuffer.RecvNewSeg(segment, true);
  m_fecDecoder.AddSeg(sequence, segment);
  m_nackReq.ReceivedPacket(now, sequence, keyFlag, true);
}

void CAVQosClientRV1::OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence,
                                            uint32_t memberMask, uint8_t repairIndex, uint32_t, uint32_t) {
  m_fecDecoder.AddFec(payload, length, firstSequence, memberMask, repairIndex);
}

// Called by the FEC decoder with a segment it rebuilt. The segment follows the path of a resent
// one, except that it is not added to the decoder it came from.
void CAVQosClientRV1::OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t keyFlag, uint8_t sid,
                                   uint8_t tid) {
  const uint32_t now = WBASELIB::WGetTickCount();
  // The segment may have arrived in the meantime by another way; the copy already held wins.
  if (m_lostState.InsertItem(now, seq, length, V1PacketLostState::kRebuilt)) {
    m_nackReq.HeldAgain(seq);
    return;
  }
  auto segment = Segment(seq, data, length, keyFlag, sid, tid);
  if (!segment) return;
  CountReceived(now, seq, length);
  m_sampleBuffer.RecvNewSeg(segment, true);
  m_nackReq.ReceivedPacket(now, seq, keyFlag, true);
}

void CAVQosClientRV1::OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) {
  m_nackReq.OnFecGroupLoss(seqs, missing);
}

// Tries to deliver as soon as a segment completes its sample; an incomplete sample gives false
// without an attempt.
bool CAVQosClientRV1::OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment&) {
  return sample->IsComplete() && DoTryPushSample(sample);
}

bool CAVQosClientRV1::OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) { return DoTryPushSample(sample); }

// Returns false when the frame may not go out now, either because a newer one has already gone or
// because something it builds on has not. True means the frame is finished with.
bool CAVQosClientRV1::DoTryPushSample(const std::shared_ptr<V1MediaSample>& sample) {
  const uint16_t number = sample->frameNumber;
  if (m_sampleBuffer.HasNewerDelivered(number)) {
    AVQOS_LOG(2, "DoTryPushSample stmid:%d, [%d,%d] skip old sample:%d", m_stmid, m_channelId, m_sessionId, number);
    return false;
  }
  // Key frames skip both checks below, so they can restart delivery after a gap.
  if (sample->keyFlag == 0) {
    if (!m_sampleBuffer.IsFrameDelivered(sample->refFrameNumber)) return false;
    // Holds the newest frame back while the frame three before it is undelivered. With frame 10
    // newest and 7 missing, 10 waits even though its reference went out; once frame 11 is known,
    // 10 is no longer the newest and may go. A layer change also lifts the wait. The cast keeps
    // the subtraction right across the 16-bit wrap: frame 1 looks at 65534.
    if (!m_sampleBuffer.IsFrameDelivered(static_cast<uint16_t>(number - 3)) && m_sampleBuffer.IsNewestFrame(number) &&
        sample->sid == m_curSid) {
      return false;
    }
  }
  if (sample->sid != m_curSid) {
    AVQOS_LOG(2, "DoTryPushSample stmid:%d, [%d,%d] change slayerid %d to %d, iskeyframe:%d", m_stmid, m_channelId,
              m_sessionId, m_curSid, sample->sid, sample->keyFlag);
    m_curSid = sample->sid;
  }
  // The buffer is reused for each frame, so the pointer given to the callback holds this frame
  // only until the next delivery.
  m_assembly.resize(sample->frameLength);
  const bool copied = sample->CopyOut(m_assembly.data(), static_cast<uint32_t>(m_assembly.size()));
  // A failed copy or a missing callback still returns true, but the frame is left out of the
  // delivered counters.
  if (!copied || m_pSampleCallback == nullptr) {
    AVQOS_LOG(2, "DoTryPushSample stmid:%d, [%d,%d] packSample fail: %d", m_stmid, m_channelId, m_sessionId, number);
    return true;
  }
  // Running totals: StateStep takes differences from them and does not reset them.
  ++m_framesDelivered;
  m_bytesDelivered += sample->frameLength;
  m_pSampleCallback->OnVideoSample(m_assembly.data(), sample->frameLength, m_channelId, m_sessionId);
  uint16_t base = 0;
  // Prefers the first network number of the frame three back and falls back to the reference
  // frame. If neither is known, the NACK base stays where it was.
  if (m_sampleBuffer.GetDeliveredFirstNetSeq(static_cast<uint16_t>(number - 3), &base) ||
      m_sampleBuffer.GetDeliveredFirstNetSeq(sample->refFrameNumber, &base)) {
    m_nackReq.SetBase(base);
  }
  return true;
}

void CAVQosClientRV1::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) return;
  if (record[0] == kRttKindRequest) {
    if (m_pParser == nullptr) return;
    QosRttMsg answer;
    answer.kind = kRttKindReply;
    // The asker's timestamp goes back unchanged, so the round trip is measured on the asker's
    // clock alone. It starts at an odd offset in the record, hence memcpy.
    std::memcpy(&answer.timestamp, record + 1, sizeof(answer.timestamp));
    m_pParser->WriteRttMsg(&answer, channelId, sessionId);
    return;
  }
  if (record[0] != kRttKindReply) return;
  uint32_t stamp = 0;
  std::memcpy(&stamp, record + 1, sizeof(stamp));
  const uint32_t now = WBASELIB::WGetTickCount();
  // A reply within the same tick counts as 1 ms, so a measured RTT is never zero. The unsigned
  // subtraction survives tick wrap: stamp 0xFFFFFFFB and now 5 give 10.
  const uint32_t rtt = now == stamp ? 1 : now - stamp;
  m_lastRawRtt = rtt;
  m_rtt.AddSample(rtt, now);
  const int64_t smoothed = m_rtt.GetSmoothed();
  // A negative result from GetSmoothed is stored as zero.
  m_smoothedRtt = smoothed < 0 ? 0 : static_cast<uint32_t>(smoothed);
  m_hasRtt = true;
  // The larger value comes first to avoid unsigned underflow. Only the largest deviation is kept:
  // smoothed 80 and raw 95 give 15, which replaces a stored 12 but not a stored 20.
  const uint32_t jitter = m_smoothedRtt > rtt ? m_smoothedRtt - rtt : rtt - m_smoothedRtt;
  if (jitter > m_rttJitter.load()) m_rttJitter.store(jitter);
}

void CAVQosClientRV1::OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  if (body == nullptr) return;
  V1EncInfo info;
  // A body that does not fit the record was refused and logged: nothing to acknowledge.
  if (!info.FromWire(body)) return;
  AVQOS_LOG(2, "OnVideoEncInfoV1 stmid:%d, [%d,%d] %s", m_stmid, channelId, sessionId, info.GetText().c_str());
  // Needs both the parser and the callback: without either one, the information is neither
  // acknowledged nor passed on.
  if (m_pParser == nullptr || m_pMsgCallback == nullptr) return;
  m_pParser->WriteVideoEncInfoV1Ack(info.version, channelId, sessionId);
  // Temporal layering counts as on when the highest temporal id is at least 1.
  m_pMsgCallback->OnTemporalSvcChanged(info.GetMaxTid() >= 1 ? 1 : 0);
}

void CAVQosClientRV1::OnWndInfoV1Ack(uint32_t version, uint32_t, uint32_t) { m_wndInfo.SetAckVersion(version); }

bool CAVQosClientRV1::BuildFeedback(uint32_t now, uint8_t* record) {
  // While waiting for a key segment no report number is used up and the entries stay queued, so
  // the first report after the wait covers them.
  if (m_waitForKey != 0) return false;
  // With no arrivals the range, count, bytes and rates stay zero, but loss, RTT and the report
  // number are still filled in.
  std::memset(record, 0, kV1RecvInfoFeedbackBytes);
  if (!m_feedback.empty()) {
    // Finds the lowest and highest number, optionally lifting small numbers by 65536 so that they
    // sort after those just before the wrap.
    auto range = [&](bool lifted) {
      uint32_t low = UINT32_MAX, high = 0;
      for (const auto& entry : m_feedback) {
        const uint32_t seq = lifted && entry.seq < 0x7FFF ? entry.seq + 0x10000u : entry.seq;
        low = std::min(low, seq);
        high = std::max(high, seq);
      }
      return std::pair<uint32_t, uint32_t>(low, high);
    };
    auto [low, high] = range(false);
    // A span above half the number space means the list crosses the wrap. For 65534, 65535, 0 and
    // 1 the plain range is 0 to 65535; the lifted one is 65534 to 65537, written in 16 bits as
    // 65534 and 1.
    if (high - low > 0x7FFF) std::tie(low, high) = range(true);
    uint32_t bytes = 0;
    for (const auto& entry : m_feedback) bytes += entry.bytes;
    WBASELIB::PutLe16(record + 0, low);
    WBASELIB::PutLe16(record + 2, high);
    WBASELIB::PutLe16(record + 4, static_cast<uint32_t>(m_feedback.size()));
    WBASELIB::PutLe32(record + 6, bytes);
    // Bits per second become bytes per second, the unit the sender's estimator reads; the probe
    // rate below is shifted by 3 for the same reason.
    WBASELIB::PutLe32(record + 10, m_recvRate.GetBitrate() / 8);
    WBASELIB::PutLe32(record + 14, m_probeEstimator.BitrateEstimate() >> 3);
  }
  m_lostState.GetLossStatistic(now, &m_lastState, m_smoothedRtt);
  // Capped so that a larger value cannot wrap in its single byte.
  record[22] = static_cast<uint8_t>(std::min<uint32_t>(m_lastState.lossRate, 255));
  record[23] = static_cast<uint8_t>(std::min<uint32_t>(m_lastState.fecLossRate, 255));
  WBASELIB::PutLe16(record + 24, m_smoothedRtt);
  WBASELIB::PutLe16(record + 26, m_lastState.reserved[0]);
  // Rises by one for each report built, which lets the sender see gaps as lost feedback.
  WBASELIB::PutLe16(record + 28, m_feedbackSeq++);
  m_feedback.clear();
  return true;
}

// Each job keeps its own last-run tick. The differences are unsigned, so the intervals stay right
// when the tick counter wraps.
void CAVQosClientRV1::OnTimer() {
  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t delta = now - m_lastStatTime;
  if (delta >= kStateIntervalMs) StateStep(now, delta);
  if (now - m_lastRttRequest >= kRttRequestIntervalMs) {
    if (m_pParser != nullptr) {
      QosRttMsg request;
      request.kind = kRttKindRequest;
      request.timestamp = now;
      m_pParser->WriteRttMsg(&request, m_channelId, m_sessionId);
    }
    m_lastRttRequest = now;
  }
  // Repeats only after more than one smoothed RTT, which leaves time for an acknowledgement of the
  // previous copy.
  if (m_wndInfo.IsUnacked() && now - m_lastWndSendTime > m_smoothedRtt) {
    if (m_pParser != nullptr) {
      uint8_t body[kVideoWndSizeV1BodyBytes];
      m_wndInfo.ToWire(body);
      m_pParser->WriteVideoWndSizeV1(body, m_channelId, m_sessionId);
    }
    m_lastWndSendTime = now;
  }
  if (now - m_lastFeedbackTime >= kFeedbackIntervalMs) {
    uint8_t record[kV1RecvInfoFeedbackBytes];
    if (m_pParser != nullptr && BuildFeedback(now, record)) {
      m_pParser->WriteV1RecvInfoFeedback(record, m_channelId, m_sessionId);
    }
    // Advances even when nothing was sent, so a refused report is tried again one interval later
    // and not on the next timer call.
    m_lastFeedbackTime = now;
  }
  // Comes before SendNackRequests so that the requests are built with the current RTT and loss.
  m_nackReq.UpdateRtt(m_smoothedRtt, m_lastState.lossRate);
  SendNackRequests(now);
  // A zero-byte update carries the current time to the probe estimator even when no probe has
  // arrived.
  m_probeEstimator.Update(now, 0);
}

// delta is a divisor and must not be zero; OnTimer ensures this by calling only after a full
// interval.
void CAVQosClientRV1::StateStep(uint32_t now, uint32_t delta) {
  m_lostState.GetLossStatistic(now, &m_lastState, m_smoothedRtt);
  // This is the network rate, with resent, rebuilt and probe bytes included; the delivered rate
  // below counts only frames handed to the callback.
  m_lastState.recvBitrate = m_recvEstimator.BitrateEstimate() / 1000;
  m_lastState.rtt = m_smoothedRtt;
  const uint32_t frameRate = (m_framesDelivered - m_framesAtStep) * 1000 / delta;
  // Bits per millisecond equal kbit/s: 125000 bytes in 1000 ms give 1000.
  const uint32_t kbps = (m_bytesDelivered - m_bytesAtStep) * 8 / delta;
  m_framesAtStep = m_framesDelivered;
  m_bytesAtStep = m_bytesDelivered;
  m_sumFrameRate += frameRate;
  m_sumRecvBitrate += m_lastState.recvBitrate;
  m_sumDelivered += kbps;
  m_sumLoss += m_lastState.lossRate;
  m_sumFecLoss += m_lastState.fecLossRate;
  m_sumLost += m_lastState.reserved[0];
  m_sumFecRepaired += m_lastState.reserved[1];
  m_sumNackRepaired += m_lastState.reserved[2];
  m_sumDuplicates += m_lastState.reserved[3];
  m_maxLossBurst = std::max(m_maxLossBurst, m_lastState.lossBurst);
  m_frameRate.store(frameRate);
  m_deliveredKbps.store(kbps);
  m_lossRate.store(m_lastState.lossRate);
  m_fecLossRate.store(m_lastState.fecLossRate);
  if (m_pParser != nullptr) {
    m_pParser->WriteState(m_lastState, m_stateSeq++, m_channelId, m_sessionId, m_hasRtt ? 1 : 0);
  }
  m_lastStatTime = now;
  // The sums build up over kStatisticsSteps steps, then are logged once and cleared for the next
  // round.
  if (++m_steps < kStatisticsSteps) return;
  LogStatistics(delta);
  m_steps = 0;
  m_sumFrameRate = m_sumRecvBitrate = m_sumDelivered = m_sumLoss = m_sumFecLoss = 0;
  m_sumLost = m_sumFecRepaired = m_sumNackRepaired = m_sumDuplicates = m_maxLossBurst = 0;
}

void CAVQosClientRV1::LogStatistics(uint32_t delta) {
  const uint32_t n = kStatisticsSteps;
  const bool audio = static_cast<uint32_t>(m_mediaType) == kRecvAudioType;
  auto asInt = [](uint32_t value) { return static_cast<int>(value); };
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", audio ? "cliaudrcv" : "clividrcv");
  json.AddInt("stmid", asInt(m_stmid));
  json.AddInt("cId", asInt(m_channelId));
  json.AddInt("sId", asInt(m_sessionId));
  // Shown as a signed 16-bit value, so a count of 40000 appears as -25536.
  json.AddInt("seqnum", static_cast<int16_t>(m_stateSeq));
  // Derived from the last step's length times the number of steps, not from a measured total.
  json.AddInt("staTime", asInt(delta * n));
  json.AddString("mt", audio ? "audio" : "video");
  json.AddInt("FPS", asInt(m_sumFrameRate / n));
  json.AddInt("BR", asInt(m_sumRecvBitrate / n));
  json.AddInt("mBR", asInt(m_sumDelivered / n));
  // Loss averages round up so that a small loss does not vanish: over four steps, a sum of 1 would
  // log 1, not 0.
  json.AddInt("plr", asInt((m_sumLoss + n - 1) / n));
  json.AddInt("qosplr", asInt((m_sumFecLoss + n - 1) / n));
  // Losses that neither FEC nor retransmission repaired in this round. If repairs exceed losses,
  // say 5 against 3, the conversion to int shows -2.
  json.AddInt("fplc", asInt(m_sumLost - m_sumFecRepaired - m_sumNackRepaired));
  json.AddInt("fecc", asInt(m_sumFecRepaired));
  json.AddInt("nackcc", asInt(m_sumNackRepaired));
  json.AddInt("repeatcc", asInt(m_sumDuplicates));
  json.AddInt("pld", asInt(m_maxLossBurst));
  // Left out until the first RTT reply, so that an unmeasured zero is not logged as a real value.
  if (m_hasRtt) json.AddInt("rtt", static_cast<int>(m_smoothedRtt));
  json.EndObject();
  AVQOS_LOG(2, "%s", json.ToString());
}

}  // namespace avqos_transfer
