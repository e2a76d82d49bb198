/*
 * Queues PCM blocks as they arrive and hands them out as output blocks of the requested length,
 * padded with silence when data runs short. SetInputFormat has to precede Init, which compares the
 * two formats to decide whether the converter is set up. Write stamps a block with the current
 * tick and queues it unconverted; conversion happens in ReadFrame, reached through Fill. Read
 * works on the staged bytes and does the stall accounting, volume and metering.
 */
#include "Sonvix/waudiofilter/RawAudioSource.h"

#include <cstring>

#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"

namespace audio_filter {

namespace {
constexpr uint32_t kQuietReportMs = 60000;
}  // namespace

RawAudioSource::RawAudioSource(uint32_t sourceId, bool offline) : AudioSource(sourceId, offline, false) {}

RawAudioSource::~RawAudioSource() {
  m_meter.reset();
  m_buffer->Clear();
}

bool RawAudioSource::AcceptsInputFormat(const WAVEFORMATEX& format) {
  return format.wFormatTag == 1 && format.wBitsPerSample == 16 && (format.nChannels == 1 || format.nChannels == 2) &&
         format.nSamplesPerSec > 0;
}

bool RawAudioSource::Init(AudioBufferPool* pool, const WAVEFORMATEX& outputFormat) {
  AudioSource::Init(pool, outputFormat);
  if (m_inFormat.nSamplesPerSec != outputFormat.nSamplesPerSec || m_inFormat.nChannels != outputFormat.nChannels)
    m_trans.Init(m_inFormat, outputFormat);
  return true;
}

void RawAudioSource::Stop() { AudioSource::Stop(); }

bool RawAudioSource::Write(const uint8_t* data, uint32_t len) {
  if (!data || !AcceptsInputFormat(m_inFormat)) return false;
  // The duration comes from the first block and is kept for later ones, so blocks should be of
  // equal length. 1280 bytes of 16 kHz stereo are 640 samples, and 640 * 1000 / 16000 / 2 = 20 ms.
  if (m_frameMs == 0) {
    const uint32_t samples = len * 8 / m_inFormat.wBitsPerSample;
    m_frameMs = (samples * 1000 / m_inFormat.nSamplesPerSec) / m_inFormat.nChannels;
  }
  return m_buffer->Write(data, len, WBASELIB::WGetTickCount(), m_frameMs);
}

uint32_t RawAudioSource::Read(uint8_t* out, uint32_t len) {
  if (!out) return 0;
  // Waiting for the buffer to fill is not an underrun: this path returns silence without counting
  // a stall or measuring a level.
  if (!m_buffer->IsReady()) {
    std::memset(out, 0, len);
    return len;
  }
  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t produced = FillFromStaging(out, len);
  if (produced == len) {
    uint32_t start = 0;
    uint32_t duration = 0;
    const bool ended = EndStall(now, &start, &duration);
    // The end of a stall is reported once kStallReportMs has passed since the last report;
    // otherwise a full read reports after a minute.
    if ((ended && now - m_lastStallReport >= kStallReportMs) || now - m_lastStallReport >= kQuietReportMs)
      ReportStalls("scid", m_sourceId, now);
  } else {
    // Makes a real-time buffer collect its start delay again before playing, rather than resume on
    // a single frame and run dry at once.
    m_buffer->ResetReady();
    std::memset(out + produced, 0, len - produced);
    CountUnderrun(now);
    if (!m_offline) WAUDIOFILTER_LOG("RawAudioSource::Read Play Stop sourceid=%d", int(m_sourceId));
  }
  if (produced > 0) ApplyVolume(out, len);
  MeasureLevel(out, len);
  return len;
}

bool RawAudioSource::ReadFrame(uint8_t* dest, uint32_t* room) {
  // On entry room is the space in dest, on return the bytes written. It is cleared first so that
  // an early return reports nothing written.
  const uint32_t capacity = *room;
  *room = 0;
  CAudioBuffer* frame = m_buffer->Read();
  if (!frame) return false;
  uint32_t produced = 0;
  if (m_trans.IsReady()) {
    uint32_t written = capacity;
    if (m_trans.Trans(frame->GetBuffer(), frame->GetDataLen(), dest, &written))
      produced = written;
    else
      WAUDIOFILTER_LOG("Buffer Trans Failed.\n");
  } else if (frame->GetDataLen() > capacity) {
    // An oversized frame is dropped whole, not cut.
    WAUDIOFILTER_LOG("Buffer size is too small.\n");
  } else {
    std::memcpy(dest, frame->GetBuffer(), frame->GetDataLen());
    produced = frame->GetDataLen();
  }
  // The frame has left the queue, so it is released here even when conversion or copying failed. A
  // false result can therefore mean a lost frame as well as an empty queue.
  m_buffer->FreeBuffer(frame);
  *room = produced;
  return produced > 0;
}

}  // namespace audio_filter
