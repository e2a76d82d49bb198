#include "Sonvix/WVideo/Render/video_render_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/WVideo.h"

namespace wvideo {

namespace {

constexpr uint32_t kOverflowSpanMs = 4000;
constexpr uint32_t kSpeedUpSpanMs = 2000;
constexpr uint32_t kResyncIntervalMs = 2000;
constexpr uint32_t kAudioClockFreshMs = 3999;
constexpr int32_t kFarOffMs = 5000;
constexpr uint32_t kMinWaitMs = 10;
constexpr uint32_t kMaxWaitMs = 2000;
constexpr uint32_t kLateMs = 300;
constexpr uint32_t kReportWindowMs = 5000;
constexpr uint8_t kVideoMediaKind = 2;

uint32_t ClampWait(uint64_t wait) { return uint32_t(std::clamp<uint64_t>(wait, kMinWaitMs, kMaxWaitMs)); }

uint32_t TimestampOf(const jwutil::JwBytesObject* frame) {
  CodedFrameHeader header;
  ParseCodedFrameHeader(frame->GetData(), frame->GetDataLen(), &header);
  return header.timestamp;
}

uint32_t WaitFor(int64_t distance, double speed) {
  return distance > 0 ? ClampWait(uint64_t(double(distance) / speed)) : kMinWaitMs;
}

}  // namespace

bool ParseCodedFrameHeader(const uint8_t* frame, uint32_t length, CodedFrameHeader* out) {
  if (!frame || !out || length < kCodedFrameHeaderSize) return false;
  const ::CodedFrameHeader word = ::CodedFrameHeader::Read(frame);
  out->codecId = uint8_t(word.CodecId());
  out->keyFrame = word.Key();
  out->width8 = word.Width8();
  out->height8 = word.Height8();
  out->timestamp = word.Tick();
  out->extensionLength = uint8_t(word.ExtensionLength());
  return true;
}

CVideoRenderBuffer::CVideoRenderBuffer(jwutil::JwBytesObjectPool* pool, uint32_t stmid)
    : m_pPool(pool), m_videoClock(&RenderTickCount), m_nStmid(stmid), m_pJitter(std::make_unique<JitterBuffer>(this)) {}

CVideoRenderBuffer::~CVideoRenderBuffer() {
  SetBufferDelay(0);
  m_pJitter.reset();
}

void CVideoRenderBuffer::SetPool(jwutil::JwBytesObjectPool* pool) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_pPool = pool;
}

void CVideoRenderBuffer::SetStmid(uint32_t stmid) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_nStmid = stmid;
}

bool CVideoRenderBuffer::Write(const uint8_t* frame, uint32_t length) {
  CodedFrameHeader header;
  if (!ParseCodedFrameHeader(frame, length, &header)) {
    WVideo_Log(__FILE__, __LINE__, "ERR:Render buffer writedata fail len=%d", int(length));
    return false;
  }
  WBASELIB::WAutoLock guard(&m_lock);
  if (length > kMaxQueuedBytes) {
    WVideo_Log(__FILE__, __LINE__, "Render buffer frame too large, smtID:%d, len:%u", int(m_nStmid), length);
    return false;
  }
  if (header.keyFrame && m_nTailTs - m_nHeadTs >= kOverflowSpanMs) {
    // A key frame on a long queue: start again from it.
    WVideo_Log(__FILE__, __LINE__, "Write buffer overflow, smtID:%d, bufferTime:%d", int(m_nStmid),
               int(m_nTailTs - m_nHeadTs));
    ResetVideoClock();
    SetBufferDelay(0);
    m_pJitter->Reset();
  }
  jwutil::JwBytesObject* object = m_pPool ? m_pPool->Alloc(length) : nullptr;
  if (!object) {
    WVideo_Log(__FILE__, __LINE__, "ERR:Render buffer alloc fail, smtID:%d.\n", int(m_nStmid));
    return false;
  }
  if (object->GetCapacity() < length || !object->GetData()) {
    WVideo_Log(__FILE__, __LINE__, "ERR:Render buffer writedata fail len=%d", int(length));
    object->Release();
    return false;
  }
  std::memcpy(object->GetData(), frame, length);
  object->SetDataLen(length);
  if (m_frames.empty()) m_nHeadTs = header.timestamp;
  m_nTailTs = header.timestamp;
  m_frames.push_back(object);
  m_nQueuedBytes += object->GetCapacity();
  DropOverLimit();
  m_pJitter->OnFrame(header.timestamp);
  return true;
}

void CVideoRenderBuffer::DropOverLimit() {
  // A sender must not grow memory without limit: keep at most 10 s of timestamps and
  // 64 MiB, dropping the oldest (the newest frame always stays).
  while (m_frames.size() > 1 && (m_nTailTs - m_nHeadTs > kMaxQueuedSpanMs || m_nQueuedBytes > kMaxQueuedBytes)) {
    WVideo_Log(__FILE__, __LINE__, "Render buffer full, smtID:%d, drop frame ts:%u, bufferTime:%u, bytes:%llu",
               int(m_nStmid), m_nHeadTs, m_nTailTs - m_nHeadTs, (unsigned long long)m_nQueuedBytes);
    ReleaseObject(PopHead());
  }
}

jwutil::JwBytesObject* CVideoRenderBuffer::PopHead() {
  jwutil::JwBytesObject* frame = m_frames.front();
  m_frames.pop_front();
  m_nQueuedBytes -= frame->GetCapacity();
  if (m_frames.empty()) {
    m_nHeadTs = m_nTailTs = 0;
  } else {
    m_nHeadTs = TimestampOf(m_frames.front());
  }
  return frame;
}

void CVideoRenderBuffer::ReleaseObject(jwutil::JwBytesObject* frame) {
  if (frame && m_pPool) frame->Release();
}

void CVideoRenderBuffer::ReleaseFrame(jwutil::JwBytesObject* frame) {
  WBASELIB::WAutoLock guard(&m_lock);
  ReleaseObject(frame);
}

void CVideoRenderBuffer::ResetVideoClock() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_videoClock.Reset();
}

bool CVideoRenderBuffer::SyncClock(uint32_t now) {
  uint32_t candidate = 0;
  bool fromAudio = false;
  if (m_pAudioClock) {
    const uint32_t baseTick = m_pAudioClock->GetBaseTick();
    const bool fresh = int32_t(baseTick - now) >= 0 || now - baseTick <= kAudioClockFreshMs;
    if (fresh) {
      candidate = m_pAudioClock->GetTime();
      fromAudio = candidate != 0;
    }
  }
  if (!fromAudio) candidate = m_videoClock.GetBaseTick() != 0 ? m_videoClock.GetTime() : m_nHeadTs;
  if (candidate == 0) return false;
  m_videoClock.SetBase(candidate, now);
  const uint32_t span = m_nTailTs - m_nHeadTs;
  const double speed = span >= kSpeedUpSpanMs ? double(span) * 2 / 4000.0 : 1.0;
  m_videoClock.SetSpeed(speed);
  m_nLastSyncTick = now;
  return true;
}

jwutil::JwBytesObject* CVideoRenderBuffer::GetFrame(uint32_t* wait) {
  uint32_t dummy = 0;
  if (!wait) wait = &dummy;
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = RenderTickCount();
  if (now - m_nLastSyncTick > kResyncIntervalMs && !SyncClock(now)) {
    *wait = kMinWaitMs;
    return nullptr;
  }
  uint32_t clock = m_videoClock.GetTime();
  if (m_frames.empty()) {
    *wait = ClampWait(*wait);
    return nullptr;
  }
  const uint32_t ts = TimestampOf(m_frames.front());
  // Distances are signed: a frame may lie on either side of the clock.
  if (std::abs(int64_t(int32_t(ts - clock))) >= kFarOffMs) {
    m_videoClock.Reset();
    if (!SyncClock(now)) {
      *wait = kMinWaitMs;
      return nullptr;
    }
    clock = m_videoClock.GetTime();
  }
  const int32_t ahead = int32_t(ts - clock);
  if (ahead > 0) {
    if (ahead <= 1999 && m_nTailTs - m_nHeadTs < kSpeedUpSpanMs) {
      *wait = WaitFor(ahead, m_videoClock.GetSpeed());
      return nullptr;
    }
    // Too far ahead or too much queued: catch up at the frame rate.
    *wait = ClampWait(1000 / m_nFrameRate);
    return PopHead();
  }
  const uint32_t lateness = clock - ts;
  if (m_nUnsyncWindowStart == 0) m_nUnsyncWindowStart = now;
  if (lateness >= kLateMs) {
    if (m_nUnsyncStart == 0) m_nUnsyncStart = now;
  } else if (m_nUnsyncStart != 0) {
    RecordUnsync(now - m_nUnsyncStart, now);
    m_nUnsyncStart = 0;
  }
  if (now - m_nLastOutputTick >= kLateMs) {
    uint32_t expected = 0;
    m_nStallStart.compare_exchange_strong(expected, m_nLastOutputTick);
  } else {
    RecordStuck(now);
  }
  m_nLastOutputTick = now;
  jwutil::JwBytesObject* frame = PopHead();
  if (m_frames.empty()) {
    *wait = kMinWaitMs;
  } else {
    const int32_t next = int32_t(m_nHeadTs - clock);
    *wait = next > 0 ? WaitFor(next, m_videoClock.GetSpeed()) : kMinWaitMs;
  }
  return frame;
}

void CVideoRenderBuffer::OnJitterUpdate(int jitter) {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = RenderTickCount();
  if (m_pAudioClock && now - m_pAudioClock->GetBaseTick() <= kAudioClockFreshMs && m_pAudioClock->GetTime() != 0) {
    m_nLastJitter = jitter;
    return;
  }
  // Free-running: a delay that grows by n ms holds the clock back by n ms.
  const uint32_t clock = m_videoClock.GetBaseTick() != 0 ? m_videoClock.GetTime() : m_nHeadTs;
  m_videoClock.SetBase(clock - uint32_t(jitter) + uint32_t(m_nLastJitter), now);
  m_nLastJitter = jitter;
}

void CVideoRenderBuffer::Clear() {
  WBASELIB::WAutoLock guard(&m_lock);
  while (!m_frames.empty()) ReleaseObject(PopHead());
}

uint32_t CVideoRenderBuffer::Count() {
  WBASELIB::WAutoLock guard(&m_lock);
  return uint32_t(m_frames.size());
}

uint32_t CVideoRenderBuffer::GetBufferTime() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_nTailTs - m_nHeadTs;
}

void CVideoRenderBuffer::SetSyncTime(IPlaySyncTime* clock) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_pAudioClock = clock;
}

void CVideoRenderBuffer::SetFrameRate(uint32_t fps) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_nFrameRate = fps >= 1 && fps <= 60 ? fps : 15;
}

void CVideoRenderBuffer::SetBufferDelay(uint32_t span) {
  WBASELIB::WAutoLock guard(&m_lock);
  while (!m_frames.empty()) {
    m_nHeadTs = TimestampOf(m_frames.front());
    if (m_nTailTs - m_nHeadTs < span) break;
    WVideo_Log(__FILE__, __LINE__, "SetBufferDelay stmid:%d, drop frame", int(m_nStmid));
    ReleaseObject(PopHead());
  }
  if (m_frames.empty()) m_nHeadTs = m_nTailTs = 0;
}

void CVideoRenderBuffer::ResetStatistics() {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = RenderTickCount();
  m_nUnsyncWindowStart = now;
  m_nUnsyncStart = m_nUnsyncTime = m_nUnsyncCount = 0;
  m_nLastOutputTick = now;
  m_nStallWindowStart = now;
  m_nStallStart = 0;
  m_nStallTime = m_nStallCount = 0;
}

void CVideoRenderBuffer::StartStuckStatistic() {
  m_bStallRecord = true;
  WBASELIB::WAutoLock guard(&m_stallLock);
  m_stalls.clear();
}

void CVideoRenderBuffer::StopStuckStatistic() { m_bStallRecord = false; }

void CVideoRenderBuffer::RecordUnsync(uint32_t duration, uint32_t now) {
  ++m_nUnsyncCount;
  m_nUnsyncTime += duration;
  if (now - m_nUnsyncWindowStart < kReportWindowMs) return;
  char line[160];
  std::snprintf(line, sizeof line, "{\"stmid\":%u,\"usyccount\":%u,\"usyctime\":%u}", m_nStmid, m_nUnsyncCount,
                m_nUnsyncTime);
  WVideo_Log(__FILE__, __LINE__, "%s", line);
  m_nUnsyncWindowStart = now;
  m_nUnsyncCount = m_nUnsyncTime = 0;
}

void CVideoRenderBuffer::RecordStuck(uint32_t now) {
  const uint32_t start = m_nStallStart.exchange(0);
  if (start == 0) return;
  const uint32_t duration = now - start;
  if (m_bStallRecord) {
    WBASELIB::WAutoLock guard(&m_stallLock);
    m_stalls.push_back({start, duration, 0});
  }
  ++m_nStallCount;
  m_nStallTime += duration;
  if (now - m_nStallWindowStart < kReportWindowMs) return;
  char line[200];
  std::snprintf(line, sizeof line,
                "{\"title\":\"videostuck\",\"stmid\":%u,\"stuckcount\":%u,\"stucktime\":%u,\"duration\":%u}", m_nStmid,
                m_nStallCount, m_nStallTime, now - m_nStallWindowStart);
  WVideo_Log(__FILE__, __LINE__, "%s", line);
  m_nStallWindowStart = now;
  m_nStallCount = m_nStallTime = 0;
}

HRESULT CVideoRenderBuffer::ReportStuck(const char* key, ICartonStatsSink* sink) {
  if (!key || !sink) return E_FAIL;
  const uint32_t now = RenderTickCount();
  std::list<StallRecord> records;
  {
    WBASELIB::WAutoLock guard(&m_stallLock);
    // A stall still running is cut here and a new one starts now.
    uint32_t start = m_nStallStart.load();
    while (start != 0 && !m_nStallStart.compare_exchange_weak(start, now)) {
    }
    if (start != 0) m_stalls.push_back({start, now - start, 0});
    records.swap(m_stalls);
  }
  // The sink is called without the stall lock.
  for (const StallRecord& record : records)
    sink->OnCartonStats(key, kVideoMediaKind, record.startTick, record.durationMs, record.flag);
  return S_OK;
}

}  // namespace wvideo
