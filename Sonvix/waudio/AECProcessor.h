#pragma once
// CAECProcessor: the engine-independent part of an echo processor. It queues 10 ms
// playout frames (far end), picks the far frame that goes with each microphone frame
// (near end), chooses the delay handed to the engine, runs the delay detector and a
// post noise suppressor, and can run the engine on a worker thread of its own.
//
// Threads: PutPlayData comes from the playout thread and ProcessCaptureData from the
// capture thread; they meet only in the far pool, whose lists have their own locks.
// Setters come from the manager under its lock; the delay detector reports on its own
// thread, so the delays and the detection state are guarded by m_delayLock. In thread
// mode the worker owns the engine calls and the caller only queues and collects frames.
//
// AlignedMalloc/AlignedFree serve the video engine: blocks aligned to 1..128 bytes.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "Sonvix/waudio/EchoDelayCalc.h"
#include "Sonvix/waudio/IAECProcessor.h"
#include "Sonvix/waudiofilter/webrtc_vad.h"
#include "base/WLock.h"
#include "base/WPoolTemplate.h"

void* AlignedMalloc(size_t size, size_t alignment);
void AlignedFree(void* pointer);

namespace waudio {

class CAECProcessor : public IAECProcessor {
 public:
  static constexpr uint32_t kPoolBuffers = 32;
  static constexpr uint32_t kPoolBufferBytes = 960;
  // Far frames waiting at a capture frame that mean the far end ran ahead: start over.
  static constexpr uint32_t kFarResetCount = 7;
  static constexpr uint32_t kNsBlock = 160;
  static constexpr uint32_t kNsBufferValues = 480;

  CAECProcessor();
  ~CAECProcessor() override;

  void Reset() override;
  int GetAEC() override { return m_nAEC; }
  int GetAGC() override { return m_nAGC; }
  int GetANS() override { return m_nANS; }
  int GetVAD() override { return m_nVAD; }
  int GetCapVolumeAutoAdjust() override { return 0; }
  void SetUpdateDelay(int baseDelayMs) override;
  void StartDelayDetect(void* user, AECDelayDetectCallback callback) override;
  int StopDelayDetect() override;
  void SetEchoDelayTime(int delayMs) override;
  void SetLoopbackRef(int mode) override;
  int64_t GetStatistic() override { return 0; }

  void ProcessCaptureData(const int16_t* nearSamples, uint32_t samples, int16_t* out, void* reserved) override;
  void PutPlayData(const int16_t* farSamples, uint32_t samples) override;
  int ThreadProcEx() override;

  virtual void ProcessAEC(const int16_t* nearSamples, const int16_t* farSamples, int16_t* out, uint32_t samples,
                          void* reserved, int delayMs) = 0;
  virtual void EnableDelayAgnostic(bool on) = 0;

  // What the tests and tools look at.
  int GetAecDelay() const { return m_nAecDelay.load(); }
  int GetAecDetectDelay() const { return m_nAecDetectDelay.load(); }
  bool IsFarStarted() const { return m_farStarted.load(); }
  uint32_t GetFrameSamples() const { return m_frameSamples; }
  bool IsRecording() const { return m_nearFile != nullptr; }

 protected:
  bool InitBase(bool useThread, const WAVEFORMATEX& nearFormat, const WAVEFORMATEX& farFormat,
                const WAVEFORMATEX& outFormat);
  void PostNoiseSuppress(int16_t* frame, uint32_t samples);
  // Ends both threads that call back into the engine: stops the near pool so a waiting
  // worker returns and joins it, then ends the delay detector. Each engine calls it in
  // its own destructor, before its engine goes.
  void StopThreads();
  // Thread mode: processed frames waiting for the capture caller.
  uint32_t QueuedOutFrames() { return m_outPool.GetDataCount(); }

  std::atomic<int> m_nAEC{0};
  std::atomic<int> m_nAGC{0};
  std::atomic<int> m_nANS{0};
  std::atomic<int> m_nVAD{0};
  std::atomic<int> m_nCapVolumeAutoAdjust{0};

 private:
  static int DelayDetectCallback(void* processor, int result, int delayMs);
  int HandleDelayDetectCallback(int result, int delayMs);
  void InnerProcessCaptureData(const int16_t* nearSamples, uint32_t samples, int16_t* out, void* reserved);
  void ProcessThreadedCapture(const int16_t* nearSamples, uint32_t samples, int16_t* out);
  // Steps shared by the direct and the threaded path: dumps, detector, engine, post NS.
  void ProcessFrame(const int16_t* nearSamples, const int16_t* farSamples, uint32_t samples, int16_t* out,
                    void* reserved);
  void CloseDumps();

  std::atomic<int> m_farMode{0};
  WAVEFORMATEX m_nearFormat{};
  WAVEFORMATEX m_farFormat{};
  WAVEFORMATEX m_outFormat{};
  uint32_t m_frameSamples = 0;
  std::unique_ptr<int16_t[]> m_silence;
  WBASELIB::WPoolTemplate<CAECBuffer> m_farPool{kPoolBuffers, kPoolBufferBytes};
  WBASELIB::WPoolTemplate<CAECBuffer> m_nearPool{kPoolBuffers, kPoolBufferBytes};
  WBASELIB::WPoolTemplate<CAECBuffer> m_outPool{kPoolBuffers, kPoolBufferBytes};
  std::atomic<bool> m_farStarted{false};
  bool m_useThread = false;

  WBASELIB::WLock m_delayLock;
  void* m_detectUser = nullptr;                 // guarded by m_delayLock
  AECDelayDetectCallback m_detectCallback = nullptr;  // guarded by m_delayLock
  std::atomic<int> m_nAecDetectDelay{-1};
  int m_echoDelayTime = -1;  // guarded by m_delayLock
  std::atomic<int> m_nAecDelay{0};
  std::atomic<bool> m_detectRunning{false};  // written under m_delayLock, read per frame
  std::unique_ptr<EchoDelayDetect> m_delayDetect;

  NsHandle* m_ns = nullptr;
  std::unique_ptr<float[]> m_nsIn[2];
  std::unique_ptr<float[]> m_nsOut[2];

  FILE* m_nearFile = nullptr;
  FILE* m_farFile = nullptr;
  FILE* m_outFile = nullptr;
};

}  // namespace waudio
