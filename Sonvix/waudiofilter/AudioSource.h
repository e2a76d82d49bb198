#pragma once
// One input of a receive-side mixing group: the network thread writes packets or PCM,
// the playout thread reads exactly the PCM bytes it needs in the group's format, with
// silence where nothing is due. Created, owned and deleted by its group, whose lock is
// held around every call; the counters other threads read are atomic.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "Sonvix/waudiofilter/AVPlayInterfaces.h"
#include "Sonvix/waudiofilter/AudioSourceBuffer.h"
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/EnergyFilter.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WFlexBuffer.h"

namespace audio_filter {

class AudioSource {
 public:
  static constexpr uint32_t kUnityVolume = 80;
  static constexpr uint32_t kStagingBytes = 192000;
  // Reads of the selective mix a selected source stays mixed.
  static constexpr uint32_t kSelectionHold = 80;

  // The buffer is real time or offline by the group's mode; encoded frames carry the
  // packet header.
  AudioSource(uint32_t sourceId, bool offline, bool encoded);
  virtual ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  virtual uint32_t GetEnergy();
  virtual void EnableCalEnergy(bool enable);
  virtual uint32_t GetVolume() { return m_volume; }
  virtual void SetVolume(uint32_t volume) { m_volume = volume; }
  virtual uint32_t Read(uint8_t* out, uint32_t len) = 0;
  virtual bool Write(const uint8_t* data, uint32_t len) = 0;
  virtual bool Init(AudioBufferPool* pool, const WAVEFORMATEX& outputFormat);
  virtual void SetInputFormat(const WAVEFORMATEX& /*format*/) {}
  virtual void SetSyncTime(IPlaySyncTime* clock);
  virtual void SetReversedDataCallback(IReversedDataCb* /*callback*/) {}
  virtual void GetCodecInfo(uint32_t* /*rate*/, uint32_t* /*channels*/) {}
  virtual void Stop();
  virtual int32_t StartStatistic() { return kFail; }
  virtual int32_t StopStatistic() { return kFail; }
  virtual int32_t GetStatistic(uint32_t* /*rate*/, uint32_t* /*delay*/, uint32_t* /*decodeMs*/,
                               uint32_t* /*reserved*/) {
    return kFail;
  }
  virtual int32_t SetReportInterval(int32_t /*ms*/) { return kFail; }
  virtual int32_t ClearReportInterval() { return kFail; }
  virtual int32_t StartTrace() { return kFail; }
  virtual int32_t StopTrace() { return kFail; }
  virtual int32_t GetTrace(const char* /*key*/, ICartonStatsSink* /*sink*/) { return kFail; }

  uint32_t SourceId() const { return m_sourceId; }
  WBASELIB::WFlexBuffer& MixScratch() { return m_mixScratch; }
  void MarkSelected() {
    m_active = true;
    m_hold = kSelectionHold;
  }
  void AgeSelection();
  bool IsActive() const { return m_active; }
  bool IsForceMix() const { return m_forceMix; }
  void SetForceMix(bool force) { m_forceMix = force; }
  AudioSourceBuffer* Buffer() { return m_buffer.get(); }
  // Frames decoded or copied by reads since the last call.
  uint32_t TakeFillCount() {
    const uint32_t fills = m_fills;
    m_fills = 0;
    return fills;
  }
  // Stages the next frame now when the next read of len bytes would have to, so a group
  // can move that work to a read with less of it; false when nothing was staged. Only a
  // playing real-time source fills ahead: the frames and their order stay the same.
  bool FillAhead(uint32_t len);
  // Frames FillAhead has staged since the source was made.
  uint32_t FilledAheadCount() const { return m_filledAhead; }

 protected:
  static constexpr int32_t kFail = int32_t(0x80004005);
  static constexpr uint32_t kStallReads = 8;
  // A stall report waits this long after the previous one.
  static constexpr uint32_t kStallReportMs = 5000;

  // Hands out staged bytes and refills the staging buffer through Fill until len bytes
  // are produced or Fill fails; the bytes produced.
  uint32_t FillFromStaging(uint8_t* out, uint32_t len);
  // Decodes or copies the next frame into dest (room bytes at most); false when none.
  virtual bool Fill(uint8_t* dest, uint32_t* room) = 0;
  // Scales by the volume (80 = unity), saturating to 16 bits.
  void ApplyVolume(uint8_t* out, uint32_t len) const;
  // A short read: counts it and starts a stall dated 80 ms back at the 8th in a row.
  void CountUnderrun(uint32_t now);
  // A full read: ends a running stall; true when one ended (its start and duration out).
  bool EndStall(uint32_t now, uint32_t* start, uint32_t* duration);
  void MeasureLevel(const uint8_t* out, uint32_t len);
  struct ReportField {
    const char* key;
    int value;
  };
  // One report line: a compact JSON object with the title, then the fields in order.
  static void LogReport(const char* title, std::initializer_list<ReportField> fields);
  // The "audiostuck" line with the id under idKey, then the report window restarts.
  void ReportStalls(const char* idKey, uint32_t id, uint32_t now);

  uint32_t m_sourceId;
  bool m_offline;
  std::unique_ptr<AudioSourceBuffer> m_buffer;
  WAVEFORMATEX m_outFormat{};
  AudioWaveFormatTrans m_trans;
  std::unique_ptr<uint8_t[]> m_staging;
  uint32_t m_stagedLen = 0;
  uint32_t m_volume = kUnityVolume;
  std::unique_ptr<CEnergyFilter> m_meter;
  uint32_t m_underruns = 0;
  std::atomic<uint32_t> m_stallStart{0};
  uint32_t m_stallCount = 0;
  uint32_t m_stallTime = 0;
  uint32_t m_lastStallReport = 0;
  uint32_t m_fills = 0;
  uint32_t m_filledAhead = 0;

 private:
  WBASELIB::WFlexBuffer m_mixScratch;
  bool m_active = false;
  uint32_t m_hold = 0;
  bool m_forceMix = false;
};

}  // namespace audio_filter
