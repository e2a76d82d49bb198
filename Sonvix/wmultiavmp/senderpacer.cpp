#include "Sonvix/wmultiavmp/senderpacer.h"

#include <algorithm>
#include <cstring>

namespace wmultiavmp {

CSenderPacer::CSenderPacer(IPacedPacketSink* sink, uint32_t now)
    : m_sink(sink), m_pool(kPoolBuffers, kPoolBufferBytes), m_nWindowStart(now) {}

void CSenderPacer::SetV1Pacing(bool on) {
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_bV1Pacing = on;
}

bool CSenderPacer::V1Pacing() { return m_bV1Pacing.load(); }

bool CSenderPacer::V0PacingOn() { return m_bV0PacingOn.load(); }

void CSenderPacer::UpdatePacingRate(uint32_t kbps, uint32_t now) {
  const uint32_t rate = kbps + 32;
  uint32_t wait = 0;
  {
    WBASELIB::WAutoLock guard(&m_pacingLock);
    if (rate == m_nRateKbps) return;
    m_nRateKbps = rate;
    m_nWindowStart = now;
    m_nBytesInWindow = 0;
    m_bV0PacingOn = rate < kV0PacingLimitKbps;
    wait = m_bV0PacingOn.load() ? kPacingWaitMs : kIdleWaitMs;
    m_nWindowMs = std::min<uint32_t>(rate <= 2380 ? 50000 / rate : 20, 200);
  }
  m_sink->OnPacingWaitChanged(wait);
}

uint32_t CSenderPacer::V0WindowBudget(uint32_t elapsedMs, uint32_t queued, uint32_t rateKbps) {
  if (rateKbps == 0) return 0;
  const double factor = std::max(1.0, double(queued) * 16.0 / double(rateKbps));
  return uint32_t(double(elapsedMs) * factor * double(rateKbps) / 8.0);
}

void CSenderPacer::PacingPass(uint32_t now) {
  if (V1Pacing()) {
    V1Pass(now);
  } else {
    V0Pass(now);
  }
  PollSendRate(now);
}

void CSenderPacer::V1Pass(uint32_t now) {
  int64_t budget = 0;
  {
    WBASELIB::WAutoLock guard(&m_pacingLock);
    m_budget.IncreaseBudget(int64_t(uint32_t(now - m_nWindowStart)));
    m_nWindowStart = now;
    budget = m_budget.BytesRemaining();
  }
  int64_t sent = 0;
  while (sent <= budget) {
    MediaSenderPacketBuffer* buffer = m_pool.GetDataBuffer(0);
    if (buffer == nullptr) break;
    const bool qos = buffer->kind == MediaSenderPacketBuffer::kQosData;
    {
      // One lock a packet: the retarget countdown, and the rate and budget it spends.
      WBASELIB::WAutoLock guard(&m_pacingLock);
      if (m_nCountdown > 0 && --m_nCountdown == 0) RetargetLocked();
      if (!qos) {
        if (buffer->kind == MediaSenderPacketBuffer::kMediaSegment || buffer->kind == MediaSenderPacketBuffer::kProbe)
          m_sentRate.Update(now, int(buffer->payloadLength));
        m_budget.UseBudget(buffer->payloadLength);
      }
    }
    if (qos) {
      m_sink->SendPacedQos(buffer->GetBuffer(), buffer->GetDataLen());
    } else {
      m_sink->SendPacedPacket(buffer->GetBuffer(), buffer->GetDataLen());
      m_sink->OnPacedPacketSent(buffer->kind, now, buffer->payloadLength, buffer->sequence);
      sent += buffer->GetDataLen();
    }
    m_pool.PutFreeBuffer(buffer);
  }
}

void CSenderPacer::V0Pass(uint32_t now) {
  uint32_t elapsed = 0;
  uint32_t budget = 0;
  uint32_t bytes = 0;
  {
    WBASELIB::WAutoLock guard(&m_pacingLock);
    elapsed = now - m_nWindowStart;
    budget = V0WindowBudget(elapsed, m_pool.GetDataCount(), m_nRateKbps);
    bytes = m_nBytesInWindow;
  }
  while (bytes < budget) {
    MediaSenderPacketBuffer* buffer = m_pool.GetDataBuffer(0);
    if (buffer == nullptr) break;
    const uint32_t length = buffer->GetDataLen();
    m_sink->SendPacedPacket(buffer->GetBuffer(), length);
    bytes += length;
    m_pool.PutFreeBuffer(buffer);
    WBASELIB::WAutoLock guard(&m_pacingLock);
    m_nBytesInWindow += length;
  }
  WBASELIB::WAutoLock guard(&m_pacingLock);
  if (elapsed >= m_nWindowMs) {
    m_nBytesInWindow = 0;
    m_nWindowStart = now;
  }
}

void CSenderPacer::PollSendRate(uint32_t now) {
  {
    WBASELIB::WAutoLock guard(&m_pacingLock);
    if (uint32_t(now - m_nLastPoll) < kPollIntervalMs) return;
  }
  uint32_t measured = 0;
  if (!m_sink->PollSendRate(&measured)) return;
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_nLastPoll = now;
  if (measured > m_nProbeRateKbps) {
    m_nProbeRateKbps = measured;
    RetargetLocked();
  }
}

void CSenderPacer::ParameterStep(uint32_t totalBitrate, uint32_t now) {
  const uint32_t queued = m_pool.GetDataCount();
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_nWindowStart = now;
  if (queued > 0 && totalBitrate < m_nEncoderBitrate) {
    // The budget follows once the packets made at the old rate are out.
    m_nCountdown = int32_t(queued);
  } else {
    m_nCountdown = 0;
    m_nEncoderBitrate = totalBitrate;
    RetargetLocked();
  }
  m_nEncoderBitrate = totalBitrate;
}

void CSenderPacer::SetEncoderBitrate(uint32_t bitrate) {
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_nEncoderBitrate = bitrate;
}

void CSenderPacer::ClearEncoderState() {
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_nEncoderBitrate = 0;
  m_nCountdown = 0;
}

void CSenderPacer::ResetProbeRate() {
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_nProbeRateKbps = 10;
}

void CSenderPacer::Reset() {
  {
    WBASELIB::WAutoLock guard(&m_pacingLock);
    m_bV0PacingOn = false;
    m_nWindowMs = kInitialWindowMs;
    m_nRateKbps = kInitialRateKbps;
    m_nLastPoll = 0;
  }
  m_pool.FlushDataBuffers(0, false);
}

uint32_t CSenderPacer::GetSendByteRate(uint32_t now) {
  WBASELIB::WAutoLock guard(&m_pacingLock);
  m_sentRate.Update(now, 0);
  return m_sentRate.BitrateEstimate() / 8;
}

void CSenderPacer::Submit(MediaSenderPacketBuffer* buffer) {
  if (buffer->kind != MediaSenderPacketBuffer::kRetransmission) {
    m_pool.PutDataBuffer(buffer);
    return;
  }
  m_sink->SendPacedPacket(buffer->GetBuffer(), buffer->GetDataLen());
  m_pool.PutFreeBuffer(buffer);
}

bool CSenderPacer::QueueCopy(const uint8_t* data, uint32_t length, uint32_t kind) {
  MediaSenderPacketBuffer* buffer = m_pool.GetFreeBuffer(0);
  if (buffer == nullptr) return false;
  uint8_t* area = buffer->GetBuffer(length);
  if (area == nullptr) {
    m_pool.PutFreeBuffer(buffer);
    return false;
  }
  if (length > 0) std::memcpy(area, data, length);
  buffer->SetDataLen(length);
  buffer->kind = kind;
  buffer->payloadLength = length;
  buffer->sequence = 0;
  m_pool.PutDataBuffer(buffer);
  return true;
}

CSenderPacer::State CSenderPacer::GetState() {
  WBASELIB::WAutoLock guard(&m_pacingLock);
  return State{m_bV0PacingOn.load(), m_nRateKbps,       m_nWindowStart,   m_nWindowMs,
               m_nBytesInWindow,     m_nEncoderBitrate, m_nProbeRateKbps, m_nCountdown,
               m_budget.TargetRateKbps(), m_budget.BytesRemaining()};
}

void CSenderPacer::RetargetLocked() {
  const double target = (double(m_nProbeRateKbps) * 1.3 + double(m_nEncoderBitrate / 1000)) * 1.35;
  m_budget.SetTargetRateKbps(int(target));
  m_budget.IncreaseBudget(10);
}

}  // namespace wmultiavmp
