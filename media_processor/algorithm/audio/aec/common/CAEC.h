#pragma once
// The echo-canceller wrapper of the capture engine: one AudioCore with what it needs
// around it on the capture side. Played frames pass through a reference delay line that
// hands the core a reference delayed and resampled to the microphone clock; two far-end
// echo detectors measure the echo delay and move the line when it holds the wrong one;
// the converged filter state of each microphone and speaker pair is kept in the AEC data
// file, so that a known pair starts converged.
//
// Threads: PutFarEnd comes from the render thread and only queues its frame (bounded,
// without a lock); Process drains the queue into the delay line on the processing thread.
// Every other method takes the instance lock, which Process only tries: a frame that
// finds it held (a reset, load or save running on a control thread) passes the microphone
// through unprocessed rather than wait. Process allocates nothing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "media_processor/algorithm/audio/aec/common/AudioCoreMono.h"
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"
#include "media_processor/algorithm/audio/aec/common/ReferenceDelayLine.h"
#include "media_processor/audio_device/AecStats.h"

constexpr int AEC_FRAME = 960;
constexpr int32_t AEC_FRAME_BYTES = AEC_FRAME * 2;
constexpr uint8_t AEC_BAD_FRAME = 255;
constexpr int AEC_NAME_MAX = 256;
constexpr int AEC_PATH_MAX = 127;  // characters of the data file's path
constexpr int AEC_FAR_QUEUE_FRAMES = 32;

struct AECFrame {
  int16_t* mic;  // 960 samples
  int32_t micBytes;  // must be 1920
  int16_t* ref;  // the core's extra echo-path stream; null for none
  int32_t refBytes;
  float clockRatio;  // measured microphone/speaker clock ratio, 0 when unknown
  uint8_t speech;  // near-end speech flag
  uint8_t flag1, flag2, flag3;
  float maxERLE;  // largest ERLE so far, dB
  int16_t* out;   // 960 samples
  int16_t* aux;   // the cancelled copy before comfort noise and gain; may be null
  int32_t* micLevelOut;
  int32_t* refLevelOut;
  uint8_t* flagOut;
  uint8_t secondPath;  // run the strong-speech fader on the output
};

// Far-end frames handed to PutFarEnd, dropped because the queue was full, and written
// into the delay line.
struct AecFarEndCounts {
  uint64_t queued;
  uint64_t dropped;
  uint64_t read;
};

class CAEC {
 public:
  // dataFolder ends with '/': where the marker "audio.debug" and the dumps live; empty
  // means the client's data folder.
  explicit CAEC(std::string dataFolder = {});
  ~CAEC();
  CAEC(const CAEC&) = delete;
  CAEC& operator=(const CAEC&) = delete;

  // False when the core or the delay line could not be allocated; nothing else works then.
  bool ok() const { return core != nullptr && delayLine != nullptr; }

  // 1 when the core reports double talk, else 0; 255 (nothing done) for a frame that is
  // not 1920 bytes.
  uint8_t Process(const AECFrame& frame);
  void PutFarEnd(const int16_t* samples);

  void ResetDelayTracking();
  void Restart(bool full);
  int32_t ResetFrameCount();
  int32_t ResetGain();
  float GetGain();
  int32_t GetStats(AecStats* stats);
  int32_t SetStats(const AecStats* stats);
  void SetDataFilePath(const char* path);
  void SaveState(const char* micName, const char* spkName, bool truncate, bool toFile);
  bool LoadState(const char* micName, const char* spkName);

  AecFarEndCounts FarEndCounts() const;
  // Frames that found the instance busy and went out unprocessed.
  uint64_t PassedThroughFrames() const { return passedThrough.load(std::memory_order_relaxed); }
  // What TrackDelay works with, for tools and tests; call between frames.
  int32_t DelayLineFill();
  double ClockScale();
  float ErleDb();
  // Steady-clock source for the once-a-second marker check; null restores the real one.
  void SetClockForTesting(std::chrono::steady_clock::time_point (*now)());

  // Exposed for the delay-tracking checks; the lock must be held (or the instance idle).
  void TrackDelay(const AECFrame& frame);
  bool DetectFarEndActivity(const int16_t* x);
  ReferenceDelayLine* DelayLineForTesting() { return delayLine; }
  AudioCore* CoreForTesting() { return core; }
  void SetWindowForTesting(float fillFrames, float micFrames, float refFrames, int32_t count);
  void SetCheckCountsForTesting(int32_t echo, int32_t farActive) {
    echoFrames = echo;
    farActiveFrames = farActive;
  }
  int32_t CheckPeriodForTesting() const { return checkPeriod; }
  // Holds the instance lock as a control call does.
  std::unique_lock<std::mutex> HoldForTesting() { return std::unique_lock<std::mutex>(lock); }

 private:
  void DrainFarEnd();
  void ResetDelayTrackingLocked();
  void ResetWindow();
  void HoldScaleNearRatio(float measured);
  void CheckMarker();
  void OpenDump(FILE** file, const char* name);
  void CloseDumps();

  int32_t echoFrames = 0;
  int32_t farActiveFrames = 0;
  float activityFloor = 10000.0f;
  float activityLevel = 10000.0f;
  float activityBuffer[AEC_FRAME] = {};
  int32_t checkPeriod = 500;
  bool stateLoaded = false;
  MicDescriptor* descriptors[4] = {};
  AudioCore* core = nullptr;
  ReferenceDelayLine* delayLine = nullptr;
  FarEndEchoDetectState* micDetector = nullptr;
  FarEndEchoDetectState* refDetector = nullptr;
  int64_t frameCount = 0;
  float fillSum = 0, refDelaySum = 0, micDelaySum = 0;
  int32_t fillCount = 0, refDelayCount = 0, micDelayCount = 0, scaleUpdates = 0;
  int16_t farFrame[AEC_FRAME] = {};
  int16_t refFrame[AEC_FRAME] = {};
  FILE* micDump = nullptr;
  FILE* refDump = nullptr;
  FILE* outDump = nullptr;
  int32_t micHistoryIndex = 0;
  int16_t micHistory[2][AEC_FRAME] = {};
  char dataFilePath[AEC_PATH_MAX + 1] = {};

  std::mutex lock;  // everything above but the dump handles' writes from Process
  const std::string folder;
  const std::filesystem::path markerPath;  // built once: a lookup allocates nothing
  bool markerPresent = false;
  std::chrono::steady_clock::time_point nextMarkerCheck{};
  std::chrono::steady_clock::time_point (*clock)() = nullptr;

  // The render thread's frames, single producer (PutFarEnd) and single consumer (the
  // holder of the lock).
  int16_t farQueue[AEC_FAR_QUEUE_FRAMES][AEC_FRAME] = {};
  std::atomic<uint64_t> farHead{0};  // frames queued
  std::atomic<uint64_t> farTail{0};  // frames taken
  std::atomic<uint64_t> farDropped{0};
  std::atomic<uint64_t> passedThrough{0};
  uint64_t passedReadPast = 0;  // passed-through frames whose reference was read past
};
