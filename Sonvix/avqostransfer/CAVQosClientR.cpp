/*
 * Receives one first-generation stream. OnDataUnit feeds packets to the FEC decoder, which hands
 * frames back through OnFecFrame; audio goes from there to the sample callback, while video passes
 * the unpacker and comes back through OnUnpackedFrame. OnTimer drives the periodic work: the state
 * step, RTT probes, NACK retries and transport feedback. Replies to the probes reach OnRttMsg and
 * set the RTT that the decoder and the NACK retries use. Messages to the sender go out through
 * m_pParser and are skipped while it is null.
 */
#include "Sonvix/avqostransfer/CAVQosClientR.h"

#include <algorithm>
#include <cstdlib>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

namespace avqos_transfer {

namespace {

constexpr int kAudioMedia = 1;
constexpr int kVideoMedia = 2;
constexpr uint32_t kFeedbackIntervalMs = 100;
constexpr uint32_t kFeedbackBytes = 1024;
// The limit itself still passes: a smoothed RTT of 249 allows timer retries, 250 does not.
constexpr uint32_t kNackRttLimit = 249;
constexpr uint32_t kNackStepMs = 8;

}  // namespace

CAVQosClientR::CAVQosClientR(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                             IAVQosMsgCallback* msgCallback)
    : CAVQosClientRBase(mediaType, channelId, sessionId, msgCallback), m_unpacker(this) {
  m_decoder.SetCallback(this);
  // Sound is played as it comes: a wait for the first group's repairs (600 ms for a
  // member who joined inside a group that never completes) would stay as delay.
  m_decoder.SetFirstGroupWaits(mediaType != kAudioMedia);
  // Both schedules count from construction, so the first probe is due after 500 ms and the first
  // NACK retry after 8 ms.
  const uint32_t now = WBASELIB::WGetTickCount();
  m_lastNackStep = now;
  m_lastProbe = now;
}

// The body runs before any member is destroyed, so the decoder is reset while the unpacker and the
// callback target still exist.
CAVQosClientR::~CAVQosClientR() { m_decoder.Reset(); }

HRESULT CAVQosClientR::SetCallback(IAVQosMsgCallback*, IAVQosSampleCallback* sampleCallback) {
  m_pSampleCallback = sampleCallback;
  return S_OK;
}

// Copies the result of the last StateStep; until one has run, that is a default-made QosState.
HRESULT CAVQosClientR::GetQosState(QosState* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_lastState;
  return S_OK;
}

HRESULT CAVQosClientR::GetMediaInfo(int* mediaType, int* channelId, void*, int* sessionId) {
  if (mediaType != nullptr) *mediaType = m_mediaType;
  if (channelId != nullptr) *channelId = static_cast<int>(m_channelId);
  if (sessionId != nullptr) *sessionId = static_cast<int>(m_sessionId);
  return S_OK;
}

HRESULT CAVQosClientR::SetVideoWndSize(uint16_t width, uint16_t height) {
  if (m_pParser != nullptr) m_pParser->WriteVideoWndWidth(width, height, m_channelId, m_sessionId);
  return S_OK;
}

void CAVQosClientR::SetStmId(uint32_t stmid) {
  m_stmid = stmid;
  m_unpacker.SetStmId(stmid);
  m_decoder.SetStmId(stmid);
  m_lostState.SetStmId(stmid);
}

void CAVQosClientR::SetNackParam(bool enable) {
  m_nackEnabled = enable;
  m_decoder.SetNackParam(enable, m_mediaType == kAudioMedia ? 1 : 5);
  AVQOS_LOG(2, "SetNackParam NACK enable[%d] media type %d,stmid[%d]", enable ? 1 : 0, m_mediaType, m_stmid);
}

// Starts a delay message at hop 0 with this client's last RTT as the first entry.
// CAVQosServerBase::OnDelayMsg adds one hop and one RTT at each relay.
void CAVQosClientR::ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text,
                                            uint8_t value) {
  if (m_pParser == nullptr) return;
  QosDelayMsg delay;
  delay.hopCount = 0;
  delay.ts = timestamp;
  delay.bufferDelay = bufferDelay;
  delay.lastValue = value;
  // A std::string cannot be built from a null pointer, so null is sent as an empty text.
  delay.text = text != nullptr ? text : "";
  delay.hopRtts.push_back(static_cast<uint16_t>(m_rtt.GetLast() & 0xFFFF));
  m_pParser->WriteDelayMsg(delay, m_channelId, m_sessionId);
}

void CAVQosClientR::WriteKeyframeRequest(uint32_t now) {
  if (m_pParser == nullptr) return;
  QosRttMsg request;
  request.kind = 0;
  request.timestamp = now;
  m_pParser->WriteKeyframeRequest(&request, m_channelId, m_sessionId);
}

// A forced request skips the two-second spacing that StateStep keeps, and does not restart it.
void CAVQosClientR::OnReverseForceEncodeVideoKeyframe() {
  WriteKeyframeRequest(WBASELIB::WGetTickCount());
  AVQOS_LOG(2, "OnReverseForceEncodeVideoKeyframe [%d,%d]", m_channelId, m_sessionId);
}

// Any out pointer may be null. Loss, frame rate and bitrate date from the last StateStep and are 0
// before it; the jitter figure is the largest deviation seen so far, not an average.
void CAVQosClientR::GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) {
  if (lossRate != nullptr) *lossRate = static_cast<int>(m_lossRate.load());
  if (rtt != nullptr) *rtt = static_cast<int>(m_rtt.GetMean());
  if (rttJitter != nullptr) *rttJitter = static_cast<int>(m_rttDeviation.load());
  if (frameRate != nullptr) *frameRate = static_cast<int>(m_frameRate.load());
  if (kbps != nullptr) *kbps = static_cast<int>(m_bitrate.load());
}

void CAVQosClientR::OnUnpackedFrame(bool, const uint8_t* data, uint32_t length) {
  if (m_mediaType != kVideoMedia) return;
  // Counted even without a sample callback, so the rates tell what was reassembled, not what was
  // consumed.
  ++m_framesDelivered;
  m_bytesDelivered += length;
  if (m_pSampleCallback != nullptr) m_pSampleCallback->OnVideoSample(data, length, m_channelId, m_sessionId);
}

void CAVQosClientR::OnFecFrame(const uint8_t* data, int framelen, int, int) {
  // For video this is a piece for the unpacker. It is not counted here, because OnUnpackedFrame
  // counts the whole frame.
  if (m_mediaType != kAudioMedia) {
    m_unpacker.WriteFrame(data, static_cast<uint32_t>(framelen));
    return;
  }
  ++m_framesDelivered;
  m_bytesDelivered += static_cast<uint32_t>(framelen);
  // A long audio frame is only logged; it is still counted and delivered.
  if (framelen >= 1000) AVQOS_LOG(2, "OnFrameCallback invalid AudioData len:%d", framelen);
  if (m_pSampleCallback != nullptr) {
    m_pSampleCallback->OnAudioSample(data, static_cast<uint32_t>(framelen), m_channelId, m_sessionId);
  }
}

void CAVQosClientR::SendNackList() {
  uint32_t entries[WFecDecoder::kNackListMax];
  int count = 0;
  if (!m_decoder.GetNackList(entries, &count) || count <= 0 || m_pParser == nullptr) return;
  QosNackEntry list[WFecDecoder::kNackListMax];
  for (int i = 0; i < count; ++i) {
    // Each entry packs the group in its low half and the bitmap in its high half: 0x00050012 gives
    // group 18 and bitmap 5.
    list[i].group = static_cast<uint16_t>(entries[i] & 0xFFFF);
    list[i].bitmap = static_cast<uint16_t>(entries[i] >> 16);
  }
  m_pParser->WriteNackRequest(list, static_cast<uint32_t>(count), m_channelId, m_sessionId);
}

bool CAVQosClientR::OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                               uint32_t itemLength, uint32_t channelId, uint32_t sessionId) {
  // The subtraction is unsigned, so lengths 0 and 1 wrap to huge values and fail together with
  // 1003 and above. Lengths 2 to 1002 pass.
  if (itemLength - 2 >= 1001) {
    AVQOS_LOG(2, "OnDataUnit stmid[%d] Recieved Invalid FrameLen = %d, Frames = %d, from[%d, %d]", m_stmid,
              itemLength, itemCount, channelId, sessionId);
    return false;
  }
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_mediaType == kVideoMedia) m_feedbackProxy.OnPacketArrival(sequence, now);
  // The first packet starts the state interval, so the idle time before it does not lower the
  // first rates. The question must come before this packet is recorded.
  if (!m_lostState.HasPacket()) m_stepTime = now;
  m_lostState.OnReceivePacket(sequence, itemCount * itemLength);
  ++m_packetCount;
  m_byteCount += uint64_t(itemCount) * itemLength;
  // A refusal here comes after the packet was recorded, so it stays in the packet and byte counts.
  if (!m_decoder.SetFECParam(k, r, k, static_cast<int>(itemLength) - 2)) return false;
  for (uint32_t i = 0; i < itemCount; ++i) {
    m_decoder.Write(items + uint64_t(i) * itemLength, static_cast<int>(itemLength), now);
    // Asked after each item, so a gap that shows up now is requested without waiting for the
    // timer.
    if (m_nackEnabled) SendNackList();
  }
  return true;
}

// The record needs at least five bytes: the kind, then the timestamp with its low byte first. Each
// byte is widened before the shift so that a high top byte cannot overflow an int.
void CAVQosClientR::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) return;
  const uint32_t stamp =
      uint32_t(record[1]) | uint32_t(record[2]) << 8 | uint32_t(record[3]) << 16 | uint32_t(record[4]) << 24;
  if (record[0] == kRttKindRequest) {
    if (m_pParser == nullptr) return;
    // The reply returns the asker's own timestamp, so the asker measures with one clock and the
    // two ends need not agree on the time.
    QosRttMsg reply;
    reply.kind = kRttKindReply;
    reply.timestamp = stamp;
    m_pParser->WriteRttMsg(&reply, channelId, sessionId);
    return;
  }
  if (record[0] != kRttKindReply) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  // A reply within the same tick counts as 1 ms. Unsigned subtraction survives a wrap of the tick
  // counter: now 5 and stamp 4294967290 give 11.
  const uint32_t rtt = now == stamp ? 1 : now - stamp;
  m_rtt.AddSample(rtt, now);
  m_flags |= 1;
  const int64_t smoothed = m_rtt.GetSmoothed();
  m_decoder.SetRtt(static_cast<uint32_t>(smoothed));
  // Signed 64-bit arithmetic keeps a sample above the average from wrapping: smoothed 40 and
  // sample 70 give 30. Only a new maximum is stored.
  const auto deviation = static_cast<uint32_t>(std::llabs(smoothed - int64_t(rtt)));
  if (deviation > m_rttDeviation.load()) m_rttDeviation.store(deviation);
}

void CAVQosClientR::OnTimer() {
  const uint32_t now = WBASELIB::WGetTickCount();
  const int64_t smoothed = m_rtt.GetSmoothed();
  // A negative value becomes UINT32_MAX, which is above kNackRttLimit and so keeps the retries
  // below switched off.
  const uint32_t rtt = smoothed < 0 ? UINT32_MAX : static_cast<uint32_t>(smoothed);

  // On a thin stream the step waits until 7 packets are expected, so an interval can last much
  // longer than a second.
  if (now - m_stepTime >= kStateIntervalMs && m_lostState.Expected() >= kMinExpectedForState) StateStep(now);

  if (now - m_lastProbe >= kProbeIntervalMs) {
    if (m_pParser != nullptr) {
      QosRttMsg probe;
      probe.kind = kRttKindRequest;
      probe.timestamp = now;
      m_pParser->WriteRttMsg(&probe, m_channelId, m_sessionId);
    }
    m_lastProbe = now;
  }

  // These are the repeats; the requests sent from OnDataUnit are not bound by the RTT limit.
  if (rtt <= kNackRttLimit && m_nackEnabled && now - m_lastNackStep >= kNackStepMs) {
    m_decoder.CheckNackRetry(rtt);
    SendNackList();
    m_lastNackStep = now;
  }

  if (now - m_lastFeedbackTime > kFeedbackIntervalMs) {
    uint8_t feedback[kFeedbackBytes];
    uint32_t position = 0;
    if (m_feedbackProxy.BuildFeedbackPacket(feedback, &position, kFeedbackBytes) && m_pParser != nullptr) {
      m_pParser->WriteTransportFeedback(feedback, position, m_channelId, m_sessionId);
    }
    // Moved even when nothing was built or sent, so the next attempt also waits out the interval.
    m_lastFeedbackTime = now;
  }
}

void CAVQosClientR::StateStep(uint32_t now) {
  QosState state;
  m_lostState.GetStatistic(&state);
  uint32_t lostAfterFec = 0, beforeFec = 0;
  m_decoder.GetStatistic(&lostAfterFec, &beforeFec, &state.fecLossRate);
  state.rtt = static_cast<uint32_t>(m_rtt.GetLast());
  m_decoder.SetNackGroupDelay(state.recvBitrate < 200001 ? 1 : 2);

  // The unpacker's error count is a running total, so video takes its growth since the last step.
  // Audio does not pass the unpacker and uses the decoder's count.
  uint32_t badFrames = lostAfterFec;
  if (m_mediaType != kAudioMedia) {
    badFrames = static_cast<uint32_t>(m_unpacker.ErrorCount() - m_errorsAtStep);
    m_errorsAtStep = m_unpacker.ErrorCount();
  }
  // OnTimer calls this only after kStateIntervalMs, so the divisions below never see zero.
  const uint32_t delta = now - m_stepTime;
  // Frames per second: 30 frames in 1200 ms give 25. The 32-bit difference stays right when the
  // total wraps.
  const auto frameRate = static_cast<uint32_t>(uint64_t(m_framesDelivered - m_framesAtStep) * 1000 / delta);
  // Bits per millisecond equal kilobits per second: 150000 bytes in 1200 ms give 1000.
  const auto delivered = static_cast<uint32_t>(uint64_t(m_bytesDelivered - m_bytesAtStep) * 8 / delta);
  m_framesAtStep = m_framesDelivered;
  m_bytesAtStep = m_bytesDelivered;

  m_sumFrameRate += frameRate;
  m_sumRecvBitrate += state.recvBitrate;
  m_sumDelivered += delivered;
  m_sumLossRate += state.lossRate;
  m_sumBeforeFec += beforeFec;
  m_sumFecLossRate += state.fecLossRate;
  m_sumLostAfterFec += lostAfterFec;
  // The one figure kept as a maximum over the window; the others are sums.
  m_maxLossBurst = std::max(m_maxLossBurst, state.lossBurst);
  m_sumBadFrames += badFrames;
  m_frameRate.store(frameRate);
  m_bitrate.store(delivered);
  m_lossRate.store(state.lossRate);

  // Bad frames seen within two seconds of the last request from here do not trigger another one.
  if (m_mediaType == kVideoMedia && now - m_lastKeyframeRequestTime >= kKeyframeRequestIntervalMs &&
      badFrames != 0) {
    WriteKeyframeRequest(now);
    m_lastKeyframeRequestTime = now;
    AVQOS_LOG(2, "WriteKeyframeRequest write frame request [%d,%d]", m_channelId, m_sessionId);
  }

  // The log record and the State report carry the same number, so they can be matched. It wraps
  // from 65535 to 0.
  const uint16_t sequence = m_stateSequence++;
  if (++m_steps >= kStatisticsSteps) {
    // Must come before the sums are cleared, since the record is computed from them.
    LogStatistics(delta, sequence);
    m_steps = 0;
    m_sumFrameRate = m_sumRecvBitrate = m_sumDelivered = m_sumLossRate = m_sumBeforeFec = m_sumFecLossRate = 0;
    m_sumLostAfterFec = m_maxLossBurst = m_sumBadFrames = 0;
  }
  if (m_pParser != nullptr) m_pParser->WriteState(state, sequence, m_channelId, m_sessionId, m_flags);
  m_lastState = state;
  m_stepTime = now;
}

void CAVQosClientR::LogStatistics(uint32_t delta, uint16_t sequence) {
  const uint32_t n = kStatisticsSteps;
  const bool audio = m_mediaType == kAudioMedia;
  auto asInt = [](uint32_t value) { return static_cast<int>(value); };
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", audio ? "cliaudrcv" : "clividrcv");
  json.AddInt("stmid", asInt(m_stmid));
  json.AddInt("channelId", asInt(m_channelId));
  json.AddInt("sessionId", asInt(m_sessionId));
  json.AddInt("seqnum", sequence);
  // Scales the last step to the whole window: 1010 ms is logged as 6060.
  json.AddInt("staTime", asInt(delta * n));
  json.AddString("mt", audio ? "audio" : "video");
  json.AddInt("FPS", asInt(m_sumFrameRate / n));
  json.AddInt("BR", asInt(m_sumRecvBitrate / n));
  json.AddInt("mBR", asInt(m_sumDelivered / n));
  // Rounded up so that a small loss does not vanish: a sum of 1 over six steps gives (1 + 5) / 6 =
  // 1.
  json.AddInt("plr", asInt((m_sumLossRate + n - 1) / n));
  if (m_nackEnabled) json.AddInt("nackplr", asInt((m_sumBeforeFec + n - 1) / n));
  json.AddInt("qosplr", asInt((m_sumFecLossRate + n - 1) / n));
  json.AddInt("fplc", asInt(m_sumLostAfterFec));
  json.AddInt("pld", asInt(m_maxLossBurst));
  json.AddInt("badfr", asInt(m_sumBadFrames));
  // Left out until OnRttMsg has seen a reply and set bit 0.
  if ((m_flags & 1) != 0) json.AddInt("rtt", static_cast<int>(m_rtt.GetSmoothed()));
  json.EndObject();
  AVQOS_LOG(2, "%s", json.ToString());
}

}  // namespace avqos_transfer
