/*
 * Turns audio and video samples into FEC-protected data units and adapts the protection to what
 * the receiver reports. WriteSample informs m_fecAdjust first; audio then goes straight to
 * OnPacket, while video passes through m_packer, which hands its units to OnPacket, and SendFrame
 * puts the encoded frames on the wire. WriteQosData feeds m_parser, whose handlers on this object
 * answer NACKs and RTT probes or, in OnState, update the adjuster. The adjuster's choice arrives
 * in OnFECParam, which sets packer and encoder to one frame length. Encoder output and resends are
 * copied under m_fecLock and sent after it is released.
 */
#include "Sonvix/avqostransfer/CAVQosClientS.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

namespace avqos_transfer {

namespace {

constexpr int kAudioType = 1;
constexpr int kVideoType = 2;
// The constructor doubles this, so m_output holds 2004 bytes. Encode is given no buffer size, so
// all that one call writes has to fit in there.
constexpr uint32_t kOutputWords = 1002;

uint32_t Average(uint32_t sum, uint32_t n) { return sum / n; }
// Rounds up so that a small loss stays visible in the log: a sum of 1 over 6 reports gives 1 here,
// where Average gives 0.
uint32_t AverageUp(uint32_t sum, uint32_t n) { return (sum + n - 1) / n; }

}  // namespace

CAVQosClientS::CAVQosClientS(int32_t mediaType, uint32_t channelId, uint32_t sessionId)
    : m_channelId(channelId), m_sessionId(sessionId), m_mediaType(mediaType), m_output(kOutputWords * 2) {
  std::srand(WBASELIB::WGetTickCount());
  m_parser.SetMsgProcessor(this);
  m_fecAdjust.Init(this, mediaType == kAudioType ? CFECAdjust::kAudio : CFECAdjust::kVideo);
  m_packer.SetCallback(this);
  // One level with one layer until ChangeVideoEncParam supplies the real layout, so
  // TotalEncoderBitrate reads a single entry.
  m_encParam.snum = 1;
  m_encParam.tlnum[0] = 1;
}

// Takes the parts down in the order data flows: the packer first, then the adjuster, which loses
// its pointer to this object and so can't call OnFECParam on it any more, and the encoder last.
// The sample lock is released before the FEC lock is taken.
CAVQosClientS::~CAVQosClientS() {
  m_packer.Reset();
  {
    WBASELIB::WAutoLock sampleGuard(&m_sampleLock);
    m_fecAdjust.Init(nullptr, m_mediaType == kAudioType ? CFECAdjust::kAudio : CFECAdjust::kVideo);
  }
  WBASELIB::WAutoLock fecGuard(&m_fecLock);
  m_encoder.Reset();
}

// The callbacks, the parser's included, are stored before the loop because the three units already
// leave through the parser. Each further call sends three more units and uses up three more
// sequence numbers.
HRESULT CAVQosClientS::SetCallback(IAVQosMsgCallback* msgCallback, IAVQosClientSCallback* clientCallback) {
  m_pMsgCallback = msgCallback;
  m_pClientCallback = clientCallback;
  m_parser.m_pMsgCallback = msgCallback;
  // Three small units ahead of any media let the receiver set up its decoder.
  for (uint8_t index = 0; index < 3; ++index) {
    // The header word goes out low byte first, followed by a single zero byte as payload.
    const uint16_t word = FecHeaderWord(0, false, index);
    const uint8_t frame[3] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), 0};
    SendFrame(frame, sizeof(frame), 4, 1);
  }
  return S_OK;
}

// The atomic increment gives writer and session threads distinct sequence numbers, which wrap from
// 65535 to 0. A resent frame takes a new number as well, so the sequence counts sends, not frames.
// Bytes count as sent only when there is a message callback to take them.
void CAVQosClientS::SendFrame(const uint8_t* frame, uint32_t length, int k, int r) {
  m_parser.WriteDataUnit(m_mediaType, static_cast<uint32_t>(k), static_cast<uint32_t>(r), m_sequence.fetch_add(1),
                         frame, 1, length, m_channelId, m_sessionId);
  if (m_pMsgCallback != nullptr) m_sentBytes.fetch_add(length);
}

HRESULT CAVQosClientS::WriteAudioSample(const uint8_t* data, uint32_t length, uint32_t frameDurationMs) {
  if (m_mediaType != kAudioType) {
    AVQOS_LOG(2, "WriteAudioSample stmid[%d] media type is not audio[%d %d %d]", m_stmid.load(), m_mediaType,
              m_channelId, m_sessionId);
    return E_INVALIDARG;
  }
  m_samples.fetch_add(1);
  m_bytesSinceStep.fetch_add(length);
  WriteSample(data, length, true, frameDurationMs);
  return S_OK;
}

HRESULT CAVQosClientS::WriteVideoSample(const uint8_t* data, uint32_t length, bool keyFrame) {
  if (m_mediaType != kVideoType) {
    AVQOS_LOG(2, "WriteVideoSample stmid[%d] media type is not video[%d %d %d]", m_stmid.load(), m_mediaType,
              m_channelId, m_sessionId);
    return E_INVALIDARG;
  }
  m_samples.fetch_add(1);
  m_bytesSinceStep.fetch_add(length);
  WriteSample(data, length, keyFrame, 0);
  return S_OK;
}

// Joins header and data into one ordinary video sample; the two layer ids are ignored. m_joined is
// reused to save allocations and has no lock, so calls on one client must not overlap.
HRESULT CAVQosClientS::WriteVideoSampleV1(const uint8_t* header, uint32_t headerLength, const uint8_t* data,
                                          uint32_t length, bool keyFrame, uint8_t, uint8_t) {
  m_joined.assign(header, header + headerLength);
  m_joined.insert(m_joined.end(), data, data + length);
  return WriteVideoSample(m_joined.data(), static_cast<uint32_t>(m_joined.size()), keyFrame);
}

void CAVQosClientS::WriteSample(const uint8_t* data, uint32_t length, bool keyFrame, uint32_t durationMs) {
  bool first = true;
  // Only the first sample stamps the time, so that the first report after it measures its rates
  // from the start of media and not from tick 0.
  if (m_firstSample.compare_exchange_strong(first, false)) m_stepTime.store(WBASELIB::WGetTickCount());
  {
    // The lock covers the adjuster alone and is gone before packing and sending, so a slow send
    // doesn't block SetFEC or OnState.
    WBASELIB::WAutoLock guard(&m_sampleLock);
    m_fecAdjust.OnSample(static_cast<int>(length), static_cast<int>(durationMs));
  }
  if (m_mediaType == kAudioType) {
    OnPacket(data, static_cast<int>(length));
  } else {
    m_packer.WriteSample(keyFrame ? 1 : 0, data, static_cast<int>(length));
  }
}

void CAVQosClientS::OnTimer() {
  // Audio never enters the packer, so it has no held-back end to flush.
  if (m_mediaType != kAudioType) m_packer.FlushIfIdle(WBASELIB::WGetTickCount(), kLastSampleFlushMs);
}

// Encodes one unit and sends the resulting frames, at most two as lengths has two slots. K and R
// are read under the same lock as Encode, so a concurrent OnFECParam can't change them in between.
void CAVQosClientS::OnPacket(const uint8_t* unit, int length) {
  int count = 0;
  int lengths[2] = {};
  int k = 0, r = 0;
  std::vector<uint8_t> frames;
  {
    WBASELIB::WAutoLock guard(&m_fecLock);
    m_encoder.Encode(unit, length, m_output.data(), &count, lengths);
    k = m_encoder.K();
    r = m_encoder.R();
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += static_cast<size_t>(lengths[i]);
    // m_output is shared by all callers, so the frames are copied out before the lock is released;
    // the next Encode may overwrite it.
    frames.assign(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(total));
  }
  const uint8_t* at = frames.data();
  for (int i = 0; i < count; ++i) {
    SendFrame(at, static_cast<uint32_t>(lengths[i]), k, r);
    at += lengths[i];
  }
}

// Sums the bitrates of all configured layers, with both indexes capped at 4. With two levels of
// {100000, 50000} and {300000} the result is 450000. It takes no lock itself; OnState holds the
// sample lock around it because m_encParam may change.
uint32_t CAVQosClientS::TotalEncoderBitrate() const {
  uint64_t total = 0;
  for (int level = 0; level < m_encParam.snum && level < 4; ++level) {
    for (int layer = 0; layer < m_encParam.tlnum[level] && layer < 4; ++layer) {
      total += static_cast<uint32_t>(m_encParam.br[level][layer]);
    }
  }
  return static_cast<uint32_t>(total);
}

// Takes the FEC lock, and the adjuster may call it while the sample lock is held. Code that holds
// the FEC lock must therefore never go on to take the sample lock, or two threads could deadlock.
void CAVQosClientS::OnFECParam(int8_t type, int k, int r, int framelen) {
  AVQOS_LOG(2, "OnFECParam stmid[%d] type[%d] to[%d %d] k[%d] r[%d] framelen[%d]", m_stmid.load(), type, m_channelId,
            m_sessionId, k, r, framelen);
  m_packer.SetFrameLen(framelen);
  if (m_mediaType != kAudioType && m_pClientCallback != nullptr) {
    // Small groups at low rates: a large group would wait too long to fill.
    const uint32_t total = TotalEncoderBitrate();
    // r shrinks in proportion, rounded down, and is computed before k is overwritten. At 150000, k
    // 20 and r 5 become 8 and 2; at 300000 they become 12 and 3; from 400000 on they stay as they
    // are.
    if (k > 8 && total <= 199999) {
      r = r * 8 / k;
      k = 8;
    } else if (k > 12 && total <= 399999) {
      r = r * 12 / k;
      k = 12;
    }
  }
  WBASELIB::WAutoLock guard(&m_fecLock);
  m_encoder.AdjustFECParam(k, r, framelen, k);
}

HRESULT CAVQosClientS::WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  m_parser.Parse(data, length, channelId, sessionId);
  return S_OK;
}

HRESULT CAVQosClientS::GetQosState(QosState* state) {
  // A null pointer counts as success and nothing is written.
  if (state == nullptr) return S_OK;
  WBASELIB::WAutoLock guard(&m_stateLock);
  *state = m_state;
  return S_OK;
}

HRESULT CAVQosClientS::SetFEC(bool autoFec, int32_t k, int32_t r) {
  AVQOS_LOG(2, "SetFEC stmid[%d] type[%d] to[%d %d] autofec[%d] k[%d] r[%d]", m_stmid.load(), m_mediaType, m_channelId,
            m_sessionId, autoFec ? 1 : 0, k, r);
  WBASELIB::WAutoLock guard(&m_sampleLock);
  m_fecAdjust.SetFecParam(autoFec, k, r);
  return S_OK;
}

void CAVQosClientS::SetStmId(uint32_t stmid) {
  m_stmid = stmid;
  m_packer.SetStmId(static_cast<int>(stmid));
  WBASELIB::WAutoLock guard(&m_fecLock);
  m_encoder.SetStmId(stmid);
}

// The two locks are taken one after the other, not nested: the first guards the flag OnNACK
// checks, the second the adjuster.
void CAVQosClientS::SetNackParam(bool enable) {
  {
    WBASELIB::WAutoLock guard(&m_fecLock);
    m_nackEnabled = enable;
  }
  {
    WBASELIB::WAutoLock guard(&m_sampleLock);
    m_fecAdjust.SetNackMode(enable);
  }
  AVQOS_LOG(2, "SetNackParam NACK enable[%d] media type %d", enable ? 1 : 0, m_mediaType);
}

void CAVQosClientS::SendCfgMsg(const uint8_t* cfg) { m_parser.WriteCfgMsg(cfg, m_channelId, m_sessionId); }

// Only stores the layout. The adjuster learns the new rates at the next State report, while
// OnFECParam uses them from its next call on.
void CAVQosClientS::ChangeVideoEncParam(const VideoEncLayerParam* param, bool) {
  if (param == nullptr) return;
  WBASELIB::WAutoLock guard(&m_sampleLock);
  m_encParam = *param;
}

void CAVQosClientS::GetFecParam(int* k, int* r) {
  WBASELIB::WAutoLock guard(&m_fecLock);
  if (k != nullptr) *k = m_encoder.K();
  if (r != nullptr) *r = m_encoder.R();
}

void CAVQosClientS::GetNetState(int* lossRate, int* rtt, int* rttJitter) {
  if (lossRate != nullptr) *lossRate = static_cast<int>(m_lossRate.load());
  if (rtt != nullptr) *rtt = static_cast<int>(m_rtt.GetSmoothed());
  if (rttJitter != nullptr) *rttJitter = static_cast<int>(m_rttDeviation.load());
}

// Decides whether a frame may be resent now and records the resend if so. The caller holds
// m_fecLock. Ages are unsigned differences, so they stay right when the tick count wraps.
bool CAVQosClientS::MayResend(uint16_t key, uint32_t now) {
  // Past the encoder's retention the key names another frame. One sweep a millisecond: a
  // NACK packet names up to 640 keys, and records added since have this `now`.
  if (!m_resendsSwept || now != m_resendsSweptAt) {
    // Age runs from the first resend, not the last, so repeated requests can't keep an old record
    // alive. Erasing keeps the order that the binary search below relies on.
    std::erase_if(m_resends, [now](const Resend& r) { return now - r.first > WFecEncoder::kRetentionMs; });
    m_resendsSwept = true;
    m_resendsSweptAt = now;
  }
  auto it = std::lower_bound(m_resends.begin(), m_resends.end(), key,
                             [](const Resend& r, uint16_t k) { return r.key < k; });
  const bool added = it == m_resends.end() || it->key != key;
  if (added) it = m_resends.insert(it, Resend{key, 0, now, now});
  Resend& resend = *it;
  // A new record skips this test, since its last time equals now and the spacing would refuse it.
  // For a known key resent at 1000, a request at 1007 is refused and one at 1008 granted, up to
  // ten resends in all.
  if (!added && (resend.count >= kMaxResendsPerFrame || now - resend.last < kResendSpacingMs)) return false;
  ++resend.count;
  resend.last = now;
  return true;
}

void CAVQosClientS::OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) {
  if (entries == nullptr || count == 0) return;
  // The frames are copied out under the lock and sent after it: a send that waits for
  // room must not hold up the encoder and the writer threads behind it. The copy goes
  // into the client's buffers, held out while they are sent (a call meanwhile makes
  // its own) and given back after, so that they keep their room.
  std::vector<uint8_t> frames;
  std::vector<uint32_t> lengths;
  int k = 0, r = 0;
  {
    WBASELIB::WAutoLock guard(&m_fecLock);
    // Returns before the buffers are swapped out, so they stay with the client. Once OnState has
    // set m_rttTrendBad, no NACK is answered any more.
    if (!m_nackEnabled || m_rttTrendBad.load()) return;
    frames.swap(m_resendFrames);
    lengths.swap(m_resendLengths);
    if (count > kMaxNackEntriesServed) {
      AVQOS_LOG(2, "OnNACK stmid[%d] entries[%u] over %u from[%u, %u]", m_stmid.load(), count, kMaxNackEntriesServed,
                channelId, sessionId);
      count = kMaxNackEntriesServed;
    }
    const uint32_t now = WBASELIB::WGetTickCount();
    for (uint32_t e = 0; e < count; ++e) {
      const uint8_t* entry = entries + 4 * e;
      const uint32_t block = entry[0] | entry[1] << 8;
      const uint32_t mask = entry[2] | entry[3] << 8;
      for (uint32_t i = 0; i < 16; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        // Each block spans 32 keys, of which the mask can name the first 16. Block 3 with mask
        // 0x0005 asks for keys 96 and 98.
        const auto key = static_cast<uint16_t>(block * 32 + i);
        const uint8_t* frame = nullptr;
        int length = 0;
        m_encoder.GetFrame(key, &frame, &length);
        // MayResend comes last because it records the resend; a frame the encoder no longer has
        // must not use up an allowance.
        if (frame == nullptr || length <= 0 || !MayResend(key, now)) continue;
        frames.insert(frames.end(), frame, frame + length);
        lengths.push_back(static_cast<uint32_t>(length));
      }
    }
    k = m_encoder.K();
    r = m_encoder.R();
  }
  const uint8_t* at = frames.data();
  for (const uint32_t length : lengths) {
    SendFrame(at, length, k, r);
    m_nackBytes.fetch_add(length);
    at += length;
  }
  // Emptied but not freed: OnNACK appends to whatever it swaps out, so the buffers must go back
  // empty. An overlapping call may have returned its own meanwhile, and the larger one is kept.
  frames.clear();
  lengths.clear();
  WBASELIB::WAutoLock guard(&m_fecLock);
  if (frames.capacity() > m_resendFrames.capacity()) m_resendFrames.swap(frames);
  if (lengths.capacity() > m_resendLengths.capacity()) m_resendLengths.swap(lengths);
}

void CAVQosClientS::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) return;
  if (record[0] != kRttKindRequest) {
    AVQOS_LOG(2, "OnRttMsg warn kind[%d] from[%u, %u]", record[0], channelId, sessionId);
    return;
  }
  QosRttMsg reply;
  reply.kind = kRttKindReply;
  // The timestamp is echoed unchanged, low byte first, so the requester can take the round trip on
  // its own clock.
  reply.timestamp = uint32_t(record[1]) | uint32_t(record[2]) << 8 | uint32_t(record[3]) << 16 |
                    uint32_t(record[4]) << 24;
  m_parser.WriteRttMsg(&reply, channelId, sessionId);
}

void CAVQosClientS::OnCfgMsg(const uint8_t*, uint32_t, uint32_t) { AVQOS_LOG(2, "Recv config message!!!!!"); }

void CAVQosClientS::OnDelayMsg(const QosDelayMsg& delay, uint32_t, uint32_t) {
  if (m_pMsgCallback == nullptr) return;
  const uint32_t elapsed = uint32_t(WBASELIB::WGetTickCount() & 0xFFFF) - delay.ts;
  m_pMsgCallback->OnP2pRttMsg(m_streamId.c_str(), elapsed, delay.bufferDelay, static_cast<uint8_t>(delay.hopCount + 1),
                              delay.hopRtts.data(), static_cast<uint32_t>(delay.hopRtts.size()), delay.text.c_str(),
                              delay.lastValue);
}

void CAVQosClientS::OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t, uint32_t) {
  if (m_pClientCallback != nullptr) m_pClientCallback->OnVideoWndSize(width, height);
}

void CAVQosClientS::OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t, uint32_t) {
  if (m_pClientCallback != nullptr) m_pClientCallback->OnTransportFeedback(body, length);
}

void CAVQosClientS::OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (m_pClientCallback != nullptr) m_pClientCallback->OnKeyframeRequest(record, 8, channelId, sessionId);
}

// Handles one State report: updates the RTT statistics, stores the state, informs pipeline and
// adjuster, then computes the rates since the previous report. The accumulators have no lock, so
// all calls must come from one thread.
void CAVQosClientS::OnState(const QosState& incoming, uint16_t reportSequence, uint32_t channelId,
                            uint32_t sessionId, uint8_t flags) {
  QosState record = incoming;
  {
    WBASELIB::WAutoLock guard(&m_stateLock);
    // The stored flags replace the incoming ones, so bit 0, once set for an unstable RTT, carries
    // over into every later state.
    record.flags = m_state.flags;
  }
  // An rtt of 0 is not taken as a measurement and leaves the RTT statistics alone.
  if (record.rtt != 0) {
    const uint32_t now = WBASELIB::WGetTickCount();
    m_rtt.AddSample(record.rtt, now);
    const bool bad = m_rtt.IsUnstable();
    if (bad) m_rttTrendBad.store(true);
    record.flags |= bad ? 1 : 0;
    const int64_t smoothed = m_rtt.GetSmoothed();
    const uint32_t deviation = static_cast<uint32_t>(std::llabs(int64_t(record.rtt) - smoothed));
    uint32_t known = m_rttDeviation.load();
    // Raises the stored value to the maximum without a lock; a failed exchange reloads known.
    // Deviations of 12, 30 and 8 leave 30, which GetNetState reports as jitter.
    while (deviation > known && !m_rttDeviation.compare_exchange_weak(known, deviation)) {
    }
  }
  QosState current;
  {
    WBASELIB::WAutoLock guard(&m_stateLock);
    m_state = record;
    current = m_state;
  }
  const int64_t smoothed = m_rtt.GetSmoothed();
  // From here on record carries the smoothed RTT for the adjuster, while current keeps the
  // reported one for the pipeline. A negative value becomes 0, as the cast would make it huge.
  record.rtt = smoothed < 0 ? 0 : static_cast<uint32_t>(smoothed);

  if (m_pClientCallback != nullptr) {
    m_pClientCallback->OnQosState(&current, channelId, sessionId);
    if (m_mediaType != kAudioType) {
      WBASELIB::WAutoLock guard(&m_sampleLock);
      // Read after the pipeline's callback, so a layout it changes there through
      // ChangeVideoEncParam already counts for this report.
      m_fecAdjust.SetRate(TotalEncoderBitrate());
      m_fecAdjust.SetFrameRate(static_cast<uint32_t>(m_encParam.fr[0]));
    }
  }
  {
    WBASELIB::WAutoLock guard(&m_sampleLock);
    m_fecAdjust.OnQosState(&record, reportSequence);
  }

  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t delta = now - m_stepTime.exchange(now);
  const uint32_t samples = m_samples.load();
  const uint32_t sent = m_sentBytes.load();
  // Taking and clearing in one atomic step loses no bytes that a writer adds meanwhile; they fall
  // into the next interval. m_samples and m_sentBytes keep running instead, and their differences
  // are used.
  const uint32_t bytes = m_bytesSinceStep.exchange(0);
  const uint32_t nackBytes = m_nackBytes.exchange(0);
  uint32_t sampleRate = 0, mediaBitrate = 0, sentRate = 0, nackRate = 0;
  // Two reports within the same millisecond would divide by zero; the rates then stay 0.
  if (delta != 0) {
    sampleRate = static_cast<uint32_t>(uint64_t(samples - m_samplesAtStep) * 1000 / delta);
    // This rate is in bits per second, the two below in kilobits per second: 25000 bytes in 2000
    // ms give 100000 here and 100 there.
    mediaBitrate = static_cast<uint32_t>(uint64_t(bytes) * 8000 / delta);
    sentRate = static_cast<uint32_t>(uint64_t(sent - m_sentBytesAtStep) * 8 / delta);
    nackRate = static_cast<uint32_t>(uint64_t(nackBytes) * 8 / delta);
  }
  m_samplesAtStep = samples;
  m_sentBytesAtStep = sent;
  // Moving average with one eighth weight for the new value: from 0, two reports of 800000 give
  // 100000 and then 187500. GetSendBitrate returns it.
  m_smoothedMediaBitrate.store((mediaBitrate + 7 * m_smoothedMediaBitrate.load()) >> 3);

  bool nackEnabled = false;
  {
    WBASELIB::WAutoLock guard(&m_fecLock);
    nackEnabled = m_nackEnabled;
  }
  m_sumSampleRate += sampleRate;
  m_sumSentRate += sentRate;
  m_sumMediaBitrate += mediaBitrate;
  m_sumRecvBitrate += record.recvBitrate;
  m_sumLossRate += record.lossRate;
  m_sumFecLossRate += record.fecLossRate;
  m_maxLossBurst = std::max(m_maxLossBurst, record.lossBurst);
  m_sumBc += record.bc;
  m_sumBovr += record.bovr;
  m_sumBplr += record.bplr;
  m_sumBfplr += record.bfplr;
  m_sumBpld += record.bpld;
  if (nackEnabled) m_sumNackRate += nackRate;
  m_lossRate.store(record.lossRate);

  // The sums are logged before they are cleared, and LogStatistics divides by the same step count.
  if (++m_steps < kStatisticsSteps) return;
  LogStatistics(delta, channelId, sessionId, flags);
  m_steps = 0;
  m_sumSampleRate = m_sumSentRate = m_sumMediaBitrate = m_sumRecvBitrate = m_sumLossRate = m_sumFecLossRate = 0;
  m_maxLossBurst = m_sumBc = m_sumBovr = m_sumBplr = m_sumBfplr = m_sumBpld = m_sumNackRate = 0;
}

void CAVQosClientS::LogStatistics(uint32_t delta, uint32_t channelId, uint32_t sessionId, uint8_t flags) {
  const uint32_t n = kStatisticsSteps;
  const bool audio = m_mediaType == kAudioType;
  bool nackEnabled = false;
  {
    WBASELIB::WAutoLock guard(&m_fecLock);
    nackEnabled = m_nackEnabled;
  }
  QosState last;
  GetQosState(&last);
  double scale = 0;
  {
    WBASELIB::WAutoLock guard(&m_sampleLock);
    scale = m_fecAdjust.Ratio();
  }
  char scaleText[32];
  std::snprintf(scaleText, sizeof(scaleText), "%.3f", scale);
  auto asInt = [](uint32_t value) { return static_cast<int>(value); };
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", audio ? "cliaudsnd" : "clividsnd");
  json.AddInt("stmid", asInt(m_stmid.load()));
  json.AddInt("channelId", asInt(channelId));
  json.AddInt("sessionId", asInt(sessionId));
  json.AddString("mediaDir", "S");
  json.AddInt("FPS", asInt(Average(m_sumSampleRate, n)));
  json.AddInt("staTime", asInt(delta * n));
  json.AddString("mediaType", audio ? "audio" : "video");
  json.AddInt("bitRate", asInt(Average(m_sumSentRate, n)));
  // The sum is in bits per second, so the extra 1000 brings the average to the kilobits of the
  // other rates: 3000000 over six reports is logged as 500.
  json.AddInt("mBitRate", asInt(m_sumMediaBitrate / (n * 1000)));
  json.AddInt("rBitRate", asInt(Average(m_sumRecvBitrate, n)));
  json.AddInt("plr", asInt(AverageUp(m_sumLossRate, n)));
  json.AddInt("fplr", asInt(AverageUp(m_sumFecLossRate, n)));
  json.AddInt("qosplr", asInt(AverageUp(m_sumFecLossRate, n)));
  json.AddInt("pld", asInt(m_maxLossBurst));
  json.AddInt("bc", asInt(Average(m_sumBc, n)));
  json.AddInt("bovr", asInt(Average(m_sumBovr, n)));
  json.AddInt("bplr", asInt(AverageUp(m_sumBplr, n)));
  json.AddInt("bfplr", asInt(AverageUp(m_sumBfplr, n)));
  json.AddInt("bqosplr", asInt(AverageUp(m_sumBfplr, n)));
  json.AddInt("bpld", asInt(Average(m_sumBpld, n)));
  if ((flags & 1) != 0) json.AddInt("rtt", static_cast<int>(m_rtt.GetSmoothed()));
  if (nackEnabled) json.AddInt("nackBitRate", asInt(Average(m_sumNackRate, n)));
  if (last.remb != 0xFF00) json.AddInt("remb", asInt(last.remb));
  json.AddString("RScale", scaleText);
  json.EndObject();
  AVQOS_LOG(2, "%s", json.ToString());
}

}  // namespace avqos_transfer
