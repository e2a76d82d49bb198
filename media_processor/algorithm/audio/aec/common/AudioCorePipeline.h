#pragma once
// The values the echo canceller's frame pipeline (AudioCoreMono.h) carries from one
// frame to the next, kept in the AudioCore record so that two cancellers never share
// them. Only the pipeline's thread touches them, apart from the fields the wrapper sets
// between frames (marked).
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FarEndDelayLine.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/MinTracker.h"

constexpr int AUDIO_CORE_FRAME = 960;
constexpr int AUDIO_CORE_SPECTRUM = 2 * NUMBER_OF_BANDS;  // interleaved re, im
constexpr int AUDIO_CORE_CHANNEL_SLOTS = 3;
constexpr int AUDIO_CORE_EXTRA_RING = 8;
constexpr int AUDIO_CORE_GROUPS = 4;
constexpr int AUDIO_CORE_GROUP_TRACKERS = 6;
constexpr int AUDIO_CORE_LEVEL_HISTORY = 16;

// Talk state of a frame.
enum AudioCoreTalkState : int32_t {
  AUDIO_CORE_FAR_END_SILENT = 1,
  AUDIO_CORE_FAR_END_SINGLE_TALK = 2,
  AUDIO_CORE_DOUBLE_TALK = 3,
};

struct AudioCorePipeline {
  // Read and written by the wrapper between frames as well.
  int32_t ConvergeCount;
  float ErleDb;
  double ClockRatio;
  float ErleSmooth;
  int32_t NoEchoCount;  // 0..50: frames that looked like a far end without echo path
  float EchoDelay;
  float ClipGain;
  float GateLevel;

  int32_t TalkState;       // AudioCoreTalkState
  int32_t FarEndHangover;  // frames left of far-end activity; 17 after a loud reference frame
  int32_t FarEndActive;    // copy of the hangover
  int32_t NumberOfMics;    // 1 after every frame
  uint8_t NoiseCheck;
  uint8_t NoiseTonal;
  float ToneSmooth;
  float AppliedGain;  // where the output gain ramp stands
  float OutputGainTarget;
  float NoiseLevel;
  int32_t EchoGate;
  int32_t LoudNoise;
  int32_t OnsetClass;  // of the last far-end onset update
  int32_t EchoDetectCountdown;
  int32_t PeakHold;
  int32_t SwapArmed;  // a kind-5 descriptor asked for the spectrum sets to alternate
  int32_t LowErleCount;
  int32_t ErleFrames;  // frames since the last ERLE measurement
  float VoicePeak;
  float RefPeak;
  float RefLastIn, RefLastOut;  // the reference pre-emphasis memories
  float MicLevelMin, ExtraLevelMin;
  float LevelHistory[AUDIO_CORE_LEVEL_HISTORY];  // newest first
  int32_t ClipLineFrames;  // since the last clip line printed

  // The extra echo-path stream.
  int32_t ExtraFrames, ExtraMaxBlocks;
  int32_t ExtraWrite, ExtraRead, ExtraLastRead;
  float ExtraRing[2][AUDIO_CORE_EXTRA_RING][AUDIO_CORE_SPECTRUM];

  // Per channel slot, two spectrum sets (see the swap of AudioCoreMono.h).
  float Spectra[2][AUDIO_CORE_CHANNEL_SLOTS][AUDIO_CORE_SPECTRUM];
  float FarSpectrum[AUDIO_CORE_SPECTRUM];
  float Cancelled[AUDIO_CORE_SPECTRUM];
  float Comfort[AUDIO_CORE_SPECTRUM];
  float Power[NUMBER_OF_BANDS];
  int16_t Frame[AUDIO_CORE_FRAME];
  int16_t ComfortFrame[AUDIO_CORE_FRAME];
  int16_t AltFrame[AUDIO_CORE_FRAME];
  int16_t DelayedReference[AUDIO_CORE_FRAME];

  FarEndDelayLineState delayLine;
  // Band-gain trackers of the channel groups (kinds 2, 3 and 6), reset on their request.
  MinTracker groupTrackers[AUDIO_CORE_GROUPS][AUDIO_CORE_GROUP_TRACKERS];
};

void AudioCorePipeline_Init(AudioCorePipeline* pipeline);
