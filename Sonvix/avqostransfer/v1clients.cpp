/*
 * Sends one layered video stream. A frame enters through WriteVideoSampleV1, is cut by the packer
 * of its spatial layer and comes back segment by segment in OnFramePacket, which numbers, stores
 * and writes it and adds FEC repair packets. Messages from the receiver enter through
 * WriteQosData, and the parser calls the matching handler, which feeds the bandwidth estimator,
 * the resend buffer or the FEC adjuster. The estimator answers through the OnV1Bwe methods, which
 * lower or raise the number of layers sent. Nearly all state is shared between these paths under
 * m_lock, and the estimator runs with that lock held while its listener methods take it again, so
 * a synchronous callback needs a lock the same thread can re-enter.
 */
#include "Sonvix/avqostransfer/v1clients.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "base/ByteOrder.h"

namespace avqos_transfer {

namespace {

constexpr uint32_t kSendAudioType = 1;
constexpr int kV1FrameLen = 998;

uint32_t AverageOf(uint32_t sum) { return sum / CAVQosClientSV1::kStatisticsReports; }
// Rounds up so that a small loss does not vanish from the log: a sum of 1 still gives 1, where
// AverageOf would give 0 over several reports.
uint32_t AverageUpOf(uint32_t sum) {
  return (sum + CAVQosClientSV1::kStatisticsReports - 1) / CAVQosClientSV1::kStatisticsReports;
}
// A negative smoothed value becomes 0 here; cast directly to unsigned it would turn into a huge
// RTT for the FEC adjuster and the resend buffer.
uint32_t Smoothed(RttStatistics& rtt) {
  const int64_t value = rtt.GetSmoothed();
  return value < 0 ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

// The media type and the statistic sink passed in are ignored; the stream always starts as type 2.
// The object registers itself with its helpers here, so it must outlive their callbacks.
CAVQosClientSV1::CAVQosClientSV1(int32_t, uint32_t channelId, uint32_t sessionId, IAVQosSendStatistic*)
    : m_channelId(channelId), m_sessionId(sessionId), m_mediaType(2), m_bwe(channelId, sessionId) {
  std::srand(WBASELIB::WGetTickCount());
  m_parser.SetMsgProcessor(this);
  m_bwe.SetListener(this);
  m_nackBuffer.SetListener(this);
  for (auto& packer : m_packers) {
    packer.SetCallback(this);
    packer.SetFrameLen(kV1FrameLen);
  }
  WBASELIB::WAutoLock guard(&m_lock);
  m_fecAdjust.Init(this, 0);
}

CAVQosClientSV1::~CAVQosClientSV1() {
  // Detached before m_lock is taken, because a packer in the middle of a frame takes m_lock for
  // each segment; waiting for it with the lock held could deadlock.
  for (auto& packer : m_packers) packer.SetCallback(nullptr);
  WBASELIB::WAutoLock guard(&m_lock);
  m_nackBuffer.SetListener(nullptr);
  m_bwe.SetListener(nullptr);
  m_nackBuffer.Clear();
  m_fecEncoder.Reset();
}

HRESULT CAVQosClientSV1::SetCallback(IAVQosMsgCallback* msgCallback, IAVQosClientSCallback* clientCallback) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_pMsgCallback = msgCallback;
  m_pClientCallback = clientCallback;
  m_parser.m_pMsgCallback = msgCallback;
  // The FEC encoder has to leave room for the parser's packet header and is told its size here, so
  // call SetCallback before the first frame is written.
  m_fecEncoder.SetHeaderReserve(m_parser.GetFecPacketHeaderLen());
  return S_OK;
}

// Audio and unlayered video are refused with E_NOTIMPL; WriteVideoSampleV1 is the way in for
// frames.
HRESULT CAVQosClientSV1::WriteAudioSample(const uint8_t*, uint32_t, uint32_t) {
  AVQOS_LOG(2, "WriteAudioSample V1 Send Audio Fail");
  return E_NOTIMPL;
}

HRESULT CAVQosClientSV1::WriteVideoSample(const uint8_t*, uint32_t, bool) {
  AVQOS_LOG(2, "WriteAudioSample V1 Send Old Video Fail");
  return E_NOTIMPL;
}

HRESULT CAVQosClientSV1::WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  // Parsing runs without m_lock, and the handlers it reaches take the lock themselves where they
  // touch shared state. The result is S_OK whatever the data held.
  m_parser.Parse(data, length, channelId, sessionId);
  return S_OK;
}

HRESULT CAVQosClientSV1::GetQosState(QosState* state) {
  // A null pointer is accepted and nothing is written, yet the result is still S_OK.
  if (state == nullptr) return S_OK;
  WBASELIB::WAutoLock guard(&m_lock);
  *state = m_lastState;
  return S_OK;
}

// Only the on/off choice takes effect; k and r are just logged. The ratio in use comes from the
// FEC adjuster through OnFECParamChanged.
HRESULT CAVQosClientSV1::SetFEC(bool autoFec, int32_t k, int32_t r) {
  AVQOS_LOG(2, "SetFEC stmid[%d] type[%d] to[%d %d] autofec[%d] k[%d] r[%d]", m_stmid.load(), m_mediaType,
            m_channelId, m_sessionId, autoFec ? 1 : 0, k, r);
  WBASELIB::WAutoLock guard(&m_lock);
  m_fecAdjust.SetFecEnabled(autoFec ? 1 : 0);
  return S_OK;
}

void CAVQosClientSV1::SetStmId(uint32_t stmid) {
  m_stmid = stmid;
  for (auto& packer : m_packers) packer.SetStmId(stmid);
}

void CAVQosClientSV1::SetNackParam(bool enable) {
  AVQOS_LOG(2, "SetNackParam NACK enable[%d] media type %d", enable ? 1 : 0, m_mediaType);
  WBASELIB::WAutoLock guard(&m_lock);
  m_nackBuffer.SetNackParam(enable ? 1 : 0);
}

uint32_t CAVQosClientSV1::GetSendBitrate() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_bwe.SendBps() / 1000;
}

void CAVQosClientSV1::SendCfgMsg(const uint8_t* cfg) {
  if (cfg == nullptr) return;
  WBASELIB::WAutoLock guard(&m_lock);
  m_parser.WriteCfgMsg(cfg, m_channelId, m_sessionId);
}

// Call with m_lock held. The same message may go out many times, since it is repeated until the
// receiver acknowledges the version.
void CAVQosClientSV1::WriteEncInfo() {
  uint8_t body[kVideoEncInfoV1BodyBytes];
  m_encInfo.ToWire(body);
  m_parser.WriteVideoEncInfoV1(body, m_channelId, m_sessionId);
}

void CAVQosClientSV1::ChangeVideoEncParam(const VideoEncLayerParam* param, bool restricted) {
  if (param == nullptr) return;
  WBASELIB::WAutoLock guard(&m_lock);
  const bool changed = m_encInfo.CopyFrom(*param);
  // Tested apart from the changed flag, so calling again with the same parameters still resends
  // them while they are unacknowledged.
  if (m_encInfo.IsUnacked()) {
    WriteEncInfo();
    AVQOS_LOG(2, "ChangeVideoEncParam stmid:%d, change encparam %s, isrestricted:%d", m_stmid.load(),
              m_encInfo.GetText().c_str(), restricted ? 1 : 0);
  }
  if (changed) {
    // A restricted change keeps the estimator probing for more bandwidth. An unrestricted one
    // stops probing and lifts the resend limit that OnV1BweOverUseed set.
    if (restricted) {
      m_bwe.SetIsProbe(true);
    } else {
      m_bwe.SetIsProbe(false);
      m_nackBuffer.SetLimited(false);
    }
  }
  // From here on everything is reset even if the parameters did not change: all temporal layers
  // are sent again, the overuse latch opens so that another spatial layer can be given up, and the
  // key-frame intervals are measured afresh.
  m_fecAdjust.SetLayers(static_cast<int8_t>(m_encInfo.GetMaxSid()), static_cast<int8_t>(m_encInfo.GetMaxTid()));
  m_maxTemporalLayer = static_cast<uint32_t>(std::max(0, m_encInfo.GetMaxTid()));
  m_overuseLatch = 0;
  std::fill(std::begin(m_lastKeyTime), std::end(m_lastKeyTime), 0u);
  std::fill(std::begin(m_maxKeyInterval), std::end(m_maxKeyInterval), 0u);
}

void CAVQosClientSV1::GetFecParam(int* k, int* r) {
  if (k != nullptr) *k = 4;
  if (r != nullptr) *r = 1;
}

void CAVQosClientSV1::GetNetState(int* lossRate, int* rtt, int* rttJitter) {
  // One null pointer is enough for none of the three values to be written.
  if (lossRate == nullptr || rtt == nullptr || rttJitter == nullptr) return;
  *lossRate = static_cast<int>(m_loss.load());
  *rtt = static_cast<int>(Smoothed(m_rtt));
  *rttJitter = static_cast<int>(m_rttJitter.load());
}

HRESULT CAVQosClientSV1::WriteVideoSampleV1(const uint8_t* header, uint32_t headerLength, const uint8_t* data,
                                            uint32_t length, bool keyFrame, uint8_t spatialId, uint8_t temporalId) {
  // A spatial layer without a packer is dropped silently with S_OK; the check also protects the
  // per-layer arrays indexed below.
  if (spatialId >= kPackers) return S_OK;
  uint16_t frameNumber = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    const uint32_t now = WBASELIB::WGetTickCount();
    // Each frame repeats the encoder info until its acknowledgement arrives, so a lost message is
    // made good by the next frame.
    if (m_encInfo.IsUnacked()) WriteEncInfo();
    if (m_firstFrame != 0) {
      m_firstFrame = 0;
      m_startTime = now;
    }
    if (keyFrame) {
      // The first key frame of a layer measures against itself and gives interval 0. Key frames at
      // 1000, 3000 and 8000 ms give 0, 2000 and 5000, and the maximum is logged at the second and
      // third.
      if (m_lastKeyTime[spatialId] == 0) m_lastKeyTime[spatialId] = now;
      const uint32_t interval = now - m_lastKeyTime[spatialId];
      if (interval > m_maxKeyInterval[spatialId]) {
        m_maxKeyInterval[spatialId] = interval;
        AVQOS_LOG(2, "WriteVideoSampleV1 [%d,%d] maxGop: slayer:%d, gop:%d", m_channelId, m_sessionId, spatialId,
                  interval);
      }
      m_lastKeyTime[spatialId] = now;
    }
    // Lower spatial layers pass whole; only the topmost one is thinned by temporal layer. With a
    // top spatial layer of 2 and m_maxTemporalLayer 1, a frame of layers 1/2 (spatial/temporal) is
    // sent, 2/1 is sent and 2/2 is dropped.
    const bool send = static_cast<int>(spatialId) < m_encInfo.GetMaxSid() || temporalId <= m_maxTemporalLayer;
    // Leaves before a frame number is taken, so the numbers of the frames sent in a layer stay
    // consecutive and the receiver sees no gap for a frame dropped on purpose.
    if (!send) return S_OK;
    ++m_frames;
    frameNumber = m_frameNumber[spatialId]++;
  }
  // Cutting runs under the packer's own lock; each segment takes the client lock.
  m_packers[spatialId].WriteSample(header, headerLength, data, length, frameNumber, keyFrame ? 1 : 0,
                                   static_cast<int8_t>(spatialId), static_cast<int8_t>(temporalId));
  return S_OK;
}

HRESULT CAVQosClientSV1::SetBitrateRange(uint32_t minKbps, uint32_t maxKbps) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_bwe.SetBitrateRange(minKbps, maxKbps);
  return S_OK;
}

void CAVQosClientSV1::ProcessBwe() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_bwe.Process(WBASELIB::WGetTickCount());
}

uint32_t CAVQosClientSV1::GetSendRateKbps() {
  WBASELIB::WAutoLock guard(&m_lock);
  // In this class the estimate is fed by FEC packets and probe segments; first transmissions of
  // media and resends are not counted in it.
  return m_redundancy.BitrateEstimate() / 1000;
}

bool CAVQosClientSV1::OnPacketSent(uint32_t kind, uint32_t timeMs, uint32_t bytes, uint16_t sequence) {
  // Only media and probe segments reach the estimator. False tells the caller that the packet was
  // not taken into account.
  if (kind != MediaSenderPacketBuffer::kMediaSegment && kind != MediaSenderPacketBuffer::kProbe) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  m_bwe.OnPacketSent(timeMs, bytes, sequence);
  return true;
}

void CAVQosClientSV1::OnState(const QosState& state, uint16_t, uint32_t channelId, uint32_t sessionId,
                              uint8_t flags) {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = WBASELIB::WGetTickCount();
  QosState record = state;
  // The flags in the report are replaced by the ones kept here, so bit 0, once set for an unstable
  // RTT, carries over to later reports.
  record.flags = m_lastState.flags;
  // An RTT of 0 means the report has no measurement; adding it as a sample would pull the smoothed
  // value down.
  const bool hasRtt = record.rtt != 0;
  if (hasRtt) {
    m_rtt.AddSample(record.rtt, now);
    if (m_rtt.IsUnstable()) record.flags |= 1;
    const uint32_t smoothed = Smoothed(m_rtt);
    const uint32_t jitter = record.rtt > smoothed ? record.rtt - smoothed : smoothed - record.rtt;
    // Keeps the largest deviation seen, in either direction. A sample of 180 against a smoothed
    // 150 gives 30, and a later 10 leaves it at 30.
    if (jitter > m_rttJitter.load()) m_rttJitter.store(jitter);
  }
  m_lastState = record;
  const uint32_t smoothedRtt = Smoothed(m_rtt);
  QosState reported = m_lastState;
  reported.rtt = smoothedRtt;
  if (m_pClientCallback != nullptr) m_pClientCallback->OnQosState(&m_lastState, channelId, sessionId);
  m_fecAdjust.OnLossRtt(static_cast<uint16_t>(now), static_cast<int>(smoothedRtt),
                        static_cast<int>(record.lossRate));

  const uint32_t interval = now - m_lastReportTime;
  m_lastReportTime = now;
  // Frames accepted since the last report, scaled to a second: 60 frames in 2000 ms give 30. Two
  // reports in the same tick give 0 instead of a division by zero, and the unsigned difference
  // survives a wrap of the tick counter.
  const uint32_t frameRate = interval == 0 ? 0 : (m_frames - m_framesAtReport) * 1000 / interval;
  m_framesAtReport = m_frames;
  m_sumFrameRate += frameRate;
  m_sumRedundancy += m_redundancy.BitrateEstimate() / 1000;
  m_sumSend += m_bwe.SendKbps();
  m_sumRecv += record.recvBitrate;
  m_sumLoss += record.lossRate;
  m_sumFecLoss += record.fecLossRate;
  // Bursts are kept as a peak, not a sum, because an average would hide one long run of losses.
  m_maxLossBurst = std::max(m_maxLossBurst, record.lossBurst);
  m_sumBc += record.bc;
  m_sumBovr += record.bovr;
  m_sumBplr += record.bplr;
  m_sumBfplr += record.bfplr;
  m_sumBpld += record.bpld;
  m_loss.store(record.lossRate);

  m_nackBuffer.UpdateState(static_cast<int>(record.lossRate), static_cast<int>(record.fecLossRate),
                           static_cast<int>(smoothedRtt));
  // The resend buffer and m_loss are updated on every report; only the log line waits until
  // kStatisticsReports of them have been summed. The sums must be cleared afterwards or the next
  // averages would include old reports.
  if (++m_reports < kStatisticsReports) return;
  LogStatistics(interval, channelId, sessionId, reported, (flags & 1) != 0);
  m_reports = 0;
  m_sumFrameRate = m_sumRedundancy = m_sumSend = m_sumRecv = m_sumLoss = m_sumFecLoss = 0;
  m_maxLossBurst = 0;
  m_sumBc = m_sumBovr = m_sumBplr = m_sumBfplr = m_sumBpld = 0;
}

void CAVQosClientSV1::LogStatistics(uint32_t interval, uint32_t channelId, uint32_t sessionId,
                                    const QosState& latest, bool hasRtt) {
  const bool audio = m_mediaType == kSendAudioType;
  auto asInt = [](uint32_t value) { return static_cast<int>(value); };
  m_avgFrameRate = AverageOf(m_sumFrameRate);
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", audio ? "cliaudsnd" : "clividsnd");
  json.AddInt("stmid", asInt(m_stmid.load()));
  json.AddInt("channelId", asInt(channelId));
  json.AddInt("sessionId", asInt(sessionId));
  json.AddString("mediaDir", "S");
  json.AddInt("FPS", asInt(m_avgFrameRate));
  // An approximation: the last interval multiplied by the number of reports, not the time really
  // elapsed.
  json.AddInt("staTime", asInt(interval * kStatisticsReports));
  json.AddString("mediaType", audio ? "audio" : "video");
  json.AddInt("bitRate", asInt(AverageOf(m_sumRedundancy)));
  json.AddInt("mBitRate", asInt(AverageOf(m_sumSend)));
  json.AddInt("rBitRate", asInt(AverageOf(m_sumRecv)));
  json.AddInt("plr", asInt(AverageUpOf(m_sumLoss)));
  json.AddInt("fplr", asInt(AverageUpOf(m_sumFecLoss)));
  json.AddInt("qosplr", asInt(AverageUpOf(m_sumFecLoss)));
  json.AddInt("pld", asInt(m_maxLossBurst));
  json.AddInt("bc", asInt(AverageOf(m_sumBc)));
  json.AddInt("bovr", asInt(AverageOf(m_sumBovr)));
  json.AddInt("bplr", asInt(AverageUpOf(m_sumBplr)));
  json.AddInt("bfplr", asInt(AverageUpOf(m_sumBfplr)));
  json.AddInt("bqosplr", asInt(AverageUpOf(m_sumBfplr)));
  json.AddInt("bpld", asInt(AverageOf(m_sumBpld)));
  // The smoothed RTT is written only if bit 0 of the flags that came with the latest report is
  // set.
  if (hasRtt) json.AddInt("rtt", asInt(latest.rtt));
  if (latest.remb != 0xFF00) json.AddInt("remb", asInt(latest.remb));
  json.EndObject();
  AVQOS_LOG(2, "%s", json.ToString());
}

// This older window message and the older OnNACK are only logged; the layered protocol uses
// OnVideoWndSizeV1 and OnNackReqV1 instead.
void CAVQosClientSV1::OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) {
  AVQOS_LOG(2, "OnVideoWndWidth v1protocol cann't recv this");
}

void CAVQosClientSV1::OnNACK(const uint8_t*, uint32_t count, uint32_t, uint32_t) {
  if (count > 0) AVQOS_LOG(2, "OnNACK V1 Sender error");
}

void CAVQosClientSV1::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) return;
  if (record[0] == kRttKindRequest) {
    QosRttMsg answer;
    answer.kind = kRttKindReply;
    // The requester's timestamp is echoed unchanged, so it can work out the round trip on its own
    // clock and the two clocks need not agree. It starts at byte 1, after the kind, and is copied
    // because it may be unaligned.
    std::memcpy(&answer.timestamp, record + 1, sizeof(answer.timestamp));
    WBASELIB::WAutoLock guard(&m_lock);
    m_parser.WriteRttMsg(&answer, channelId, sessionId);
  } else if (record[0] == kRttKindReply) {
    AVQOS_LOG(2, "OnRttMsg warn");
  }
}

void CAVQosClientSV1::OnDelayMsg(const QosDelayMsg& delay, uint32_t, uint32_t) {
  if (m_pMsgCallback == nullptr) return;
  QosDelayMsg record = delay;
  ++record.hopCount;
  // The difference is kept modulo 65536, so delays from about 65 seconds up come out too short: a
  // stamp of 65500 met at tick 131100 gives 64, not 65600.
  const uint16_t elapsed = static_cast<uint16_t>(WBASELIB::WGetTickCount() - record.ts);
  m_pMsgCallback->OnP2pRttMsg(m_streamId.c_str(), elapsed, record.bufferDelay, record.hopCount,
                              record.hopRtts.data(), static_cast<uint32_t>(record.hopRtts.size()),
                              record.text.c_str(), record.lastValue);
}

void CAVQosClientSV1::OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t, uint32_t) {
  if (m_pClientCallback != nullptr) m_pClientCallback->OnTransportFeedback(body, length);
}

void CAVQosClientSV1::OnVideoEncInfoV1(const uint8_t*, uint32_t, uint32_t) {
  AVQOS_LOG(2, "Recv OnEncoderInfoMsg message");
}

void CAVQosClientSV1::OnVideoEncInfoV1Ack(uint32_t version, uint32_t, uint32_t) {
  WBASELIB::WAutoLock guard(&m_lock);
  AVQOS_LOG(2, "OnVideoEncInfoV1Ack ver:%d, ackver:%d", m_encInfo.version, version);
  // The receiver now knows the new layers, so thresholds built up under the old ones are
  // discarded. Restarting m_lastLayerChange also holds back the next spatial drop in
  // OnV1BweOverUseed for its waiting time.
  m_bwe.ResetThresholds();
  m_lastLayerChange = WBASELIB::WGetTickCount();
  m_encInfo.SetAckVersion(version);
}

void CAVQosClientSV1::OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (m_pClientCallback != nullptr && record != nullptr) {
    // The client is handed a fixed length of 8, so the record must hold at least that many bytes.
    m_pClientCallback->OnKeyframeRequest(record, 8, channelId, sessionId);
  }
}

void CAVQosClientSV1::OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  if (body == nullptr) return;
  WBASELIB::WAutoLock guard(&m_lock);
  m_wndInfo.FromWire(body);
  if (m_pClientCallback != nullptr) {
    m_pClientCallback->OnVideoWndSizeV1(m_wndInfo.entries, static_cast<uint32_t>(m_wndInfo.GetCount()));
  }
  // The first four bytes of the body are the version, which is sent back as the acknowledgement.
  // This happens for repeated reports too, and without a client callback, so that a lost
  // acknowledgement is replaced.
  m_parser.WriteWndInfoV1Ack(WBASELIB::GetLe32(body), channelId, sessionId);
}

void CAVQosClientSV1::OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t, uint32_t) {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = WBASELIB::WGetTickCount();
  m_nackBuffer.OnNackReq(now, sequences);
  // Missing packets are resent first; the number requested then goes to the FEC adjuster as a sign
  // of loss.
  m_fecAdjust.OnNackEvent(now, static_cast<uint32_t>(sequences.size()));
}

// Reads a fixed little-endian layout whose last field ends at byte 30. No length is passed in, so
// the caller must guarantee 30 bytes. Bytes 18 to 21 are not read.
void CAVQosClientSV1::OnV1RecvInfoFeedback(const uint8_t* body, uint32_t, uint32_t) {
  if (body == nullptr) return;
  V1RecvInfo info;
  info.lowSeq = WBASELIB::GetLe16(body + 0);
  info.highSeq = WBASELIB::GetLe16(body + 2);
  info.count = WBASELIB::GetLe16(body + 4);
  info.bytes = WBASELIB::GetLe32(body + 6);
  info.recvRate = WBASELIB::GetLe32(body + 10);
  info.probeRecvRate = WBASELIB::GetLe32(body + 14);
  info.loss = body[22];
  info.qosLoss = body[23];
  info.rtt = WBASELIB::GetLe16(body + 24);
  info.lostCount = WBASELIB::GetLe16(body + 26);
  info.fbSeq = WBASELIB::GetLe16(body + 28);
  // The estimator is also driven by the encoder path and the pacer.
  WBASELIB::WAutoLock guard(&m_lock);
  m_bwe.OnRecvInfoFeedback(info);
}

void CAVQosClientSV1::OnFramePacket(const uint8_t* segment, uint32_t length, uint8_t keyFlag, int8_t sid,
                                    int8_t tid) {
  auto record = V1MediaSegment::Make(segment, length, keyFlag, static_cast<uint8_t>(sid), static_cast<uint8_t>(tid));
  if (!record) return;
  // Held until the segment and its repair packets are written, so segments from different packers
  // go out in the order of their sequence numbers.
  WBASELIB::WAutoLock guard(&m_lock);
  // Taken only after Make has succeeded, so a failed segment leaves no hole that the receiver
  // would count as loss. The number is shared by all spatial layers and wraps from 65535 to 0.
  const uint16_t seq = m_netSeq++;
  const uint32_t now = WBASELIB::WGetTickCount();
  record->netSeq = seq;
  // Stored before it is written, so that a NACK for this number can find the segment.
  m_nackBuffer.Add(now, record, seq);
  m_parser.WriteDataUnitV1MediaSeg(record->Data(), record->Length(), static_cast<int32_t>(m_mediaType), keyFlag,
                                   static_cast<uint8_t>(sid), static_cast<uint8_t>(tid), seq, m_channelId,
                                   m_sessionId);
  // Usually several segments pass before a FEC group is full; the return value says how many
  // entries of m_fecResults are valid now. Each entry can hold several repair packets, told apart
  // by the index j, with firstSeq and memberMask naming the segments they cover.
  const int filled = m_fecEncoder.AddSegment(record, seq, m_fecResults);
  for (int i = 0; i < filled; ++i) {
    V1FecPacketSet& result = m_fecResults[i];
    for (int j = 0; j < result.repairCount; ++j) {
      m_parser.WriteDataUnitV1FecPacket(result.buffers[j], result.length, static_cast<int32_t>(m_mediaType),
                                        result.firstSeq, result.memberMask, static_cast<uint8_t>(j), m_channelId,
                                        m_sessionId);
      m_redundancy.Update(now, static_cast<int>(result.length));
    }
  }
  m_bwe.Process(now);
}

// Keeps the sequence number it is given, so the receiver can fill the gap it asked about. It takes
// no lock because the resend buffer is called with m_lock held; the same holds for OnProbeSegment.
void CAVQosClientSV1::OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) {
  m_parser.WriteDataUnitV1NackRes(segment->Data(), segment->Length(), static_cast<int32_t>(m_mediaType),
                                  segment->keyFlag, segment->sid, segment->tid, seq, m_channelId, m_sessionId);
}

void CAVQosClientSV1::OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) {
  m_parser.WriteDataUnitV1ProbeMedia(segment->Data(), segment->Length(), static_cast<int32_t>(m_mediaType),
                                     segment->keyFlag, segment->sid, segment->tid, seq, m_channelId, m_sessionId);
  m_redundancy.Update(WBASELIB::WGetTickCount(), static_cast<int>(segment->FecUnitLength()));
}

void CAVQosClientSV1::OnV1BweOverUseed() {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = WBASELIB::WGetTickCount();
  m_nackBuffer.SetLimited(true);
  m_fecAdjust.SetStartTime(now);
  const int maxSid = m_encInfo.GetMaxSid();
  const uint32_t maxTid = static_cast<uint32_t>(std::max(0, m_encInfo.GetMaxTid()));
  // First step: give up one temporal layer, and only while nothing has been dropped yet. With a
  // highest layer of 3, the first call goes from 3 to 2; on the next, 2 >= 3 fails and the spatial
  // step below is tried. A stream whose highest layer is 1 skips this step.
  if (m_maxTemporalLayer >= 2 && m_maxTemporalLayer >= maxTid) {
    const uint32_t old = m_maxTemporalLayer--;
    AVQOS_LOG(2, "OnV1BweOverUseed [%d,%d] stmid:%d drop high level sid:%u[tid:%u->%u]", m_channelId, m_sessionId,
              m_stmid.load(), static_cast<unsigned>(maxSid), old, m_maxTemporalLayer);
    m_lastLayerChange = now;
    m_bwe.ResetThresholds();
    // Probing goes on so that OnV1BweProbeBrChange can learn when there is room for the dropped
    // layer again.
    m_bwe.SetIsProbe(true);
    return;
  }
  const int64_t mean = m_rtt.GetMean();
  // Gives the last layer change time to show in the feedback: the mean RTT plus 100 ms, at most
  // 400. A mean of 150 waits 250, one of 500 waits 400, and a negative mean counts as 0 and waits
  // 100.
  const uint32_t wait = std::min<uint32_t>(static_cast<uint32_t>(std::max<int64_t>(mean, 0)) + 100, 400);
  if (maxSid >= 1 && m_overuseLatch == 0 && m_pClientCallback != nullptr && now - m_lastLayerChange > wait) {
    AVQOS_LOG(2, "OnV1BweOverUseed [%d,%d] stmid:%d drop one slayer, cursid:%d", m_channelId, m_sessionId,
              m_stmid.load(), maxSid);
    m_pClientCallback->OnV1BWOveruse();
    // Until the encoder is reconfigured, only temporal layer 0 of the topmost spatial layer is
    // sent, which relieves the link at once. The latch keeps the client from being asked again;
    // ChangeVideoEncParam clears both.
    m_maxTemporalLayer = 0;
    m_overuseLatch = 1;
  }
}

int32_t CAVQosClientSV1::OnV1BweSendProbe(uint32_t bytes) {
  WBASELIB::WAutoLock guard(&m_lock);
  return static_cast<int32_t>(m_nackBuffer.ProbeSend(0, bytes));
}

bool CAVQosClientSV1::OnV1BweProbeBrChange(uint32_t kbps, uint32_t probeSuccTimes) {
  WBASELIB::WAutoLock guard(&m_lock);
  // While a spatial drop is pending, no increase is accepted, as it would work against the request
  // just made.
  if (m_overuseLatch != 0) return false;
  const int maxTid = std::max(0, m_encInfo.GetMaxTid());
  if (static_cast<int>(m_maxTemporalLayer) < maxTid) {
    uint32_t target = 0;
    // Temporal layers come back only if the probed rate carries all spatial layers together. With
    // layers of 200, 500 and 1200 kbps the target is 1900: a probe of 1800 returns false, one of
    // 1900 restores every temporal layer at once.
    for (int sid = 0; sid <= m_encInfo.GetMaxSid(); ++sid) target += m_encInfo.GetSingleSLayerBrKbps(sid);
    AVQOS_LOG(2, "OnV1BweProbeBrChange, Increase TLayer nBrKbps:%d, nTargetSumKbps:%d", kbps, target);
    if (kbps < target) return false;
    m_maxTemporalLayer = static_cast<uint32_t>(maxTid);
    m_bwe.ResetThresholds();
    if (m_encInfo.GetMaxSid() >= 2) m_bwe.SetIsProbe(false);
    return true;
  }
  if (m_pClientCallback == nullptr) return false;
  // With all temporal layers already sent, the next gain is another spatial layer, and the client
  // decides on that; its answer goes back to the estimator.
  const bool result = m_pClientCallback->OnV1NetBitrate(static_cast<int32_t>(kbps), static_cast<int32_t>(probeSuccTimes));
  AVQOS_LOG(2, "OnV1BweProbeBrChange, Increase SLayer nBrKbps:%d", kbps);
  return result;
}

void CAVQosClientSV1::OnV1BweFbLoss(uint32_t percent) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_nackBuffer.SetExtraFactor(static_cast<int>(percent));
}

void CAVQosClientSV1::OnFECParamChanged(int k, int r, int maxTemporalLayer, int frameLength) {
  const int8_t k8 = static_cast<int8_t>(k), r8 = static_cast<int8_t>(r), layer8 = static_cast<int8_t>(maxTemporalLayer);
  // A requested length of 1000 is replaced by the 998 set in the constructor; other lengths pass
  // unchanged.
  if (frameLength == 1000) frameLength = kV1FrameLen;
  AVQOS_LOG(2, "OnFECParamChanged stmid[%d] type[%d] to[%d %d] k[%d] r[%d] maxFecTlayer[%d] framelen[%d], currtt:%d",
            m_stmid.load(), m_mediaType, m_channelId, m_sessionId, k8, r8, layer8, frameLength,
            static_cast<int>(Smoothed(m_rtt)));
  // Packers and encoder are changed together so that segment size and FEC ratio match. No lock is
  // taken here, since the FEC adjuster is called with m_lock held.
  for (auto& packer : m_packers) packer.SetFrameLen(frameLength);
  m_fecEncoder.AdjustFecParam(static_cast<int>(m_stmid.load()), k8, r8, layer8);
}

uint32_t CAVQosClientSV1::MaxTemporalLayer() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_maxTemporalLayer;
}

size_t CAVQosClientSV1::NackStoreSize() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_nackBuffer.Size();
}

uint32_t CAVQosClientSV1::FramesWritten() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_frames;
}

}  // namespace avqos_transfer

namespace avqos_transfer {

bool CAVQosClientSV1::EncInfoAcknowledged() {
  WBASELIB::WAutoLock guard(&m_lock);
  // Version 0 counts as not acknowledged, whatever IsUnacked says.
  return m_encInfo.version != 0 && !m_encInfo.IsUnacked();
}

}  // namespace avqos_transfer
