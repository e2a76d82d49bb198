#pragma once
// EchoDelayDetect measures once how long the echo path is: it collects 10000 samples
// (625 ms) of microphone (near) and playout (far) signal, both converted to 16 kHz mono,
// finds the lag of the most negative correlation and reports it in milliseconds.
//
// Threads: PutData runs on the audio thread and only try-locks, so it never waits for
// the worker; the worker computes under m_lock and calls the callback outside it.
// Start, Reset and destruction come from the controlling thread. m_lock (re-entrant)
// guards everything below it.
#include <cstdint>
#include <memory>

#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WLock.h"
#include "base/WThread.h"

namespace waudio {

// (user value, 1 and the delay in ms / 0 and -1) -> the caller's answer.
typedef int (*EchoDelayCallback)(void* user, int result, int delayMs);

// Final: its worker starts in the constructor, so no subclass may still be under
// construction while the thread runs.
class EchoDelayDetect final : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kRate = 16000;
  static constexpr uint32_t kBufferSamples = 10000;
  static constexpr uint32_t kMinSamples = 8000;
  static constexpr uint32_t kMsgFull = 200;

  EchoDelayDetect();
  ~EchoDelayDetect() override;

  // Ends any measurement (reporting it when long enough), then starts a new one.
  bool Start(void* user, int nearRate, int nearChannels, int farRate, int farChannels, EchoDelayCallback callback);
  // One frame of each side, samples per channel; skipped while the worker computes.
  void PutData(const int16_t* nearSamples, const int16_t* farSamples, uint32_t samples);
  // Ends the measurement, reporting it first when 8000 or more samples were collected.
  bool Reset();

  int ThreadProcEx() override;

  // The delay in ms of the collected samples, or -1 with too few.
  int CalcDelay();
  // |Pearson correlation| at the last delay found, for the log and the tools.
  float LastCorrelation();
  uint32_t CollectedSamples();
  // The lock PutData only tries: held by the worker while it computes.
  WBASELIB::WLock& DataLock() { return m_lock; }

 private:
  void ReportLocked(EchoDelayCallback* callback, void** user, int* delay);
  // Frees the buffers and the converters; the measurement is over.
  void ReleaseLocked();

  WBASELIB::WLock m_lock;
  WAVEFORMATEX m_nearFormat{};
  WAVEFORMATEX m_farFormat{};
  audio_filter::AudioWaveFormatTrans m_nearTrans;
  audio_filter::AudioWaveFormatTrans m_farTrans;
  uint32_t m_rate = kRate;
  uint32_t m_count = 0;
  std::unique_ptr<int16_t[]> m_near;
  std::unique_ptr<int16_t[]> m_far;
  std::unique_ptr<double[]> m_corr;
  EchoDelayCallback m_callback = nullptr;
  void* m_user = nullptr;
  float m_rho = 0.0f;
};

}  // namespace waudio
