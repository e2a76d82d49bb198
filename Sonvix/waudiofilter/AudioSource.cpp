/*
 * Holds what the mixing inputs share: the staging buffer between frame-sized fills and reads of
 * any length, plus volume, level and stall accounting. A derived class supplies Fill;
 * FillFromStaging and FillAhead append its frames to the staging buffer, and only FillFromStaging
 * takes bytes out. CountUnderrun and EndStall turn runs of short reads into stalls, which
 * ReportStalls logs and resets.
 */
#include "Sonvix/waudiofilter/AudioSource.h"

#include <cstdio>
#include <cstring>

#include "Sonvix/waudiofilter/OfflineAudioSourceBuffer.h"
#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"

namespace audio_filter {

AudioSource::AudioSource(uint32_t sourceId, bool offline, bool encoded)
    : m_sourceId(sourceId), m_offline(offline), m_staging(new uint8_t[kStagingBytes]()) {
  // Zeroed here, on the creating thread: the playout thread's first decode then finds
  // its pages mapped.
  if (offline)
    m_buffer = std::make_unique<OfflineAudioSourceBuffer>(encoded);
  else
    m_buffer = std::make_unique<RealTimeAudioSourceBuffer>(encoded, sourceId);
}

AudioSource::~AudioSource() = default;

// The first query creates the meter, so it answers before anything has been measured; MeasureLevel
// does nothing until a meter exists.
uint32_t AudioSource::GetEnergy() {
  if (!m_meter) EnableCalEnergy(true);
  return m_meter ? uint32_t(m_meter->GetEnergy()) : 0;
}

void AudioSource::EnableCalEnergy(bool enable) {
  if (enable == bool(m_meter)) return;
  if (!enable) {
    m_meter.reset();
    return;
  }
  m_meter = std::make_unique<CEnergyFilter>();
  m_meter->Init();
}

bool AudioSource::Init(AudioBufferPool* pool, const WAVEFORMATEX& outputFormat) {
  m_buffer->SetAllocator(pool);
  m_outFormat = outputFormat;
  m_lastStallReport = WBASELIB::WGetTickCount();
  return true;
}

void AudioSource::SetSyncTime(IPlaySyncTime* clock) { m_buffer->SetSyncTime(clock); }

void AudioSource::Stop() {
  m_meter.reset();
  m_buffer->Clear();
}

// After MarkSelected sets the hold to 80, the 80th call without a new mark clears the active flag.
void AudioSource::AgeSelection() {
  if (m_hold > 0) --m_hold;
  if (m_hold == 0) m_active = false;
}

uint32_t AudioSource::FillFromStaging(uint8_t* out, uint32_t len) {
  uint32_t produced = 0;
  while (produced < len) {
    if (m_stagedLen > 0) {
      const uint32_t n = m_stagedLen < len - produced ? m_stagedLen : len - produced;
      std::memcpy(out + produced, m_staging.get(), n);
      std::memmove(m_staging.get(), m_staging.get() + n, m_stagedLen - n);
      m_stagedLen -= n;
      produced += n;
      continue;
    }
    // Reached only with staging empty. Fill takes the capacity in room and returns the bytes
    // written there; it must return false when it has nothing, because success with zero bytes
    // would keep this loop running.
    uint32_t room = kStagingBytes - m_stagedLen;
    if (!Fill(m_staging.get() + m_stagedLen, &room)) break;
    m_stagedLen += room;
    ++m_fills;
  }
  return produced;
}

bool AudioSource::FillAhead(uint32_t len) {
  if (m_offline || m_stagedLen >= len || !m_buffer->IsReady()) return false;
  uint32_t room = kStagingBytes - m_stagedLen;
  if (!Fill(m_staging.get() + m_stagedLen, &room)) return false;
  m_stagedLen += room;
  // m_fills stays untouched, so TakeFillCount reports only the frames that reads had to fetch
  // themselves.
  ++m_filledAhead;
  return true;
}

void AudioSource::ApplyVolume(uint8_t* out, uint32_t len) const {
  if (m_volume == kUnityVolume) return;
  auto* samples = reinterpret_cast<int16_t*>(out);
  for (uint32_t i = 0; i < len / 2; ++i) {
    // At volume 40 a sample of 1000 becomes 500; at 120 a sample of 30000 becomes 45000 and is
    // held at 32767.
    double scaled = double(samples[i]) * double(m_volume) / 80.0;
    // Above unity a loud sample would wrap: it saturates instead.
    if (scaled > 32767.0) scaled = 32767.0;
    if (scaled < -32768.0) scaled = -32768.0;
    samples[i] = int16_t(scaled);
  }
}

void AudioSource::CountUnderrun(uint32_t now) {
  ++m_underruns;
  if (m_underruns >= kStallReads && m_stallStart.load() == 0) {
    const uint32_t start = now - 80;
    // Zero means no stall is running, so a start that works out to 0 (now = 80) is stored as 1.
    m_stallStart.store(start == 0 ? 1 : start);
  }
}

// One full read resets the run, so seven short reads followed by a full one never count as a
// stall. The exchange reads and clears the start in one step.
bool AudioSource::EndStall(uint32_t now, uint32_t* start, uint32_t* duration) {
  m_underruns = 0;
  const uint32_t began = m_stallStart.exchange(0);
  if (began == 0) return false;
  *start = began;
  *duration = now - began;
  ++m_stallCount;
  m_stallTime += *duration;
  return true;
}

void AudioSource::MeasureLevel(const uint8_t* out, uint32_t len) {
  if (m_meter) m_meter->CalcEnergy(out, len);
}

void AudioSource::LogReport(const char* title, std::initializer_list<ReportField> fields) {
  // The same compact object LogJson writes, in a stack buffer: reports come from the
  // playout thread, which must not allocate.
  char text[512];
  int at = std::snprintf(text, sizeof text, "{\"title\":\"%s\"", title);
  for (const ReportField& field : fields) {
    if (at < 0 || size_t(at) >= sizeof text) break;
    // snprintf returns the length it needed, so at can pass 512; the check above then ends the
    // loop before the remaining size would wrap.
    at += std::snprintf(text + at, sizeof text - size_t(at), ",\"%s\":%d", field.key, field.value);
  }
  // Room is needed for the closing brace and the terminator; a line that does not fit is dropped
  // whole rather than logged as broken JSON.
  if (at < 0 || size_t(at) + 2 > sizeof text) return;
  text[at] = '}';
  text[at + 1] = '\0';
  WAUDIOFILTER_LOG("%s", text);
}

// Totals cover finished stalls only, since EndStall adds them; one still running falls into a
// later report. The interval kStallReportMs is not checked here.
void AudioSource::ReportStalls(const char* idKey, uint32_t id, uint32_t now) {
  LogReport("audiostuck", {{idKey, int(id)},
                           {"stuckcount", int(m_stallCount)},
                           {"stucktime", int(m_stallTime)},
                           {"duration", int(now - m_lastStallReport)}});
  m_lastStallReport = now;
  m_stallCount = 0;
  m_stallTime = 0;
}

}  // namespace audio_filter
