#pragma once
// The echo-control interfaces an audio manager offers or borrows: IAECControl (set-up,
// switches, delay and delay detection) and IAECDataProc (10 ms far and near frames).
// IAECProcessor is an echo processor with both and an optional worker thread.
#include <cstdint>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WFlexBuffer.h"
#include "base/WThread.h"

namespace waudio {

// (user value, 1 and the delay in ms / 0 and -1) -> the caller's answer.
typedef int (*AECDelayDetectCallback)(void* user, int result, int delayMs);

class IAECControl {
 public:
  virtual ~IAECControl() = default;
  // May rewrite the three formats to those the processor runs at.
  virtual bool Init(WAVEFORMATEX* nearFormat, WAVEFORMATEX* farFormat, WAVEFORMATEX* outFormat) = 0;
  virtual void Reset() = 0;
  virtual int GetAEC() = 0;
  virtual void SetAEC(int on) = 0;
  virtual int GetAGC() = 0;
  virtual void SetAGC(int on) = 0;
  virtual int GetANS() = 0;
  virtual void SetANS(int on) = 0;
  virtual int GetVAD() = 0;
  virtual void SetVAD(int on) = 0;
  virtual int GetCapVolumeAutoAdjust() = 0;
  virtual void SetCapVolumeAutoAdjust(int on) = 0;
  virtual void SetUpdateDelay(int baseDelayMs) = 0;
  virtual void StartDelayDetect(void* user, AECDelayDetectCallback callback) = 0;
  virtual int StopDelayDetect() = 0;
  virtual void SetEchoDelayTime(int delayMs) = 0;
  virtual void SetLoopbackRef(int mode) = 0;
  // Nothing is counted here: always 0.
  virtual int64_t GetStatistic() = 0;
};

class IAECDataProc {
 public:
  virtual ~IAECDataProc() = default;
  // near and out hold samples per channel x channels of the near format.
  virtual void ProcessCaptureData(const int16_t* nearSamples, uint32_t samples, int16_t* out, void* reserved) = 0;
  virtual void PutPlayData(const int16_t* farSamples, uint32_t samples) = 0;
};

class IAECProcessor : public IAECControl, public IAECDataProc, public WBASELIB::WThread {};

// A pooled frame: bytes and the time stamp (ms) it was queued at.
class CAECBuffer : public WBASELIB::WFlexBuffer {
 public:
  explicit CAECBuffer(uint32_t size) : WBASELIB::WFlexBuffer(size) {}
  uint32_t m_timeStamp = 0;
};

}  // namespace waudio
