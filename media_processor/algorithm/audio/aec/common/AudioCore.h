#pragma once
// The echo canceller of the audio SDK: one AudioCore record per processed capture stream
// holds every block's state, and these plain functions create and free it, switch its
// stages by flag, set the output level and the number of microphones. The record is used
// by one thread at a time (the echo-canceller wrapper's).
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/AudioCorePipeline.h"
#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/BandRecords.h"
#include "media_processor/algorithm/audio/aec/common/BestMicSelector.h"
#include "media_processor/algorithm/audio/aec/common/CouplingEstimate.h"
#include "media_processor/algorithm/audio/aec/common/DetectEcho.h"
#include "media_processor/algorithm/audio/aec/common/EchoReturnCheck.h"
#include "media_processor/algorithm/audio/aec/common/EchoEnvelope.h"
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/LevelControl.h"
#include "media_processor/algorithm/audio/aec/common/LimiterLoss.h"
#include "media_processor/algorithm/audio/aec/common/MinTracker.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"
#include "media_processor/algorithm/audio/aec/common/OutputAgc.h"
#include "media_processor/algorithm/audio/aec/common/OutputBandGuard.h"
#include "media_processor/algorithm/audio/aec/common/PostFilter.h"
#include "media_processor/algorithm/audio/aec/common/ResidualCrest.h"
#include "media_processor/algorithm/audio/aec/common/SpeechDetector.h"
#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"
#include "media_processor/algorithm/audio/aec/common/TalkDetect.h"
#include "media_processor/algorithm/audio/aec/common/TimeDelayEstimator.h"

constexpr int AUDIO_CORE_ENABLE_FLAGS = 15;  // flags 1 << 0 .. 1 << 14
constexpr int32_t AUDIO_CORE_DEFAULT_FLAGS = 127;
constexpr int AUDIO_CORE_MICS = 3;

// The processing switches by flag.
enum AudioCoreFlag : int32_t {
  AUDIO_CORE_ECHO_CANCELLER = 1,
  AUDIO_CORE_COMFORT_NOISE = 2,
  AUDIO_CORE_MIC_SELECTION = 4,
  AUDIO_CORE_POST_FILTER_STAGE = 8,
  AUDIO_CORE_REDUCED_NOISE = 16,
  AUDIO_CORE_POST_FILTER_SWITCH = 32,  // also the post-filter stage switch
  AUDIO_CORE_LEVEL_CONTROL = 64,
  AUDIO_CORE_MUTE_FAR_END_ONLY = 256,
  AUDIO_CORE_MUTE_NO_SPEECH = 1024,
  AUDIO_CORE_EXCLUSIVE_A = 2048,  // the three exclusive switches, stored and not read
  AUDIO_CORE_EXCLUSIVE_B = 4096,
  AUDIO_CORE_EXCLUSIVE_C = 8192,
  AUDIO_CORE_MUTE_NOT_IDLE = 16384,
};

// Per-bin attenuation, allocated beside the record and released with it.
struct AudioCoreAttenuation {
  float zeros[NUMBER_OF_BANDS];
  float ones[NUMBER_OF_BANDS];
  int32_t counters[2];
};

struct AudioCore {
  // By bit of the flag; the bits of flags 2, 16 and 64 live in the post filters instead.
  int32_t enableFlags[AUDIO_CORE_ENABLE_FLAGS];
  int32_t numberOfMics;  // 0..3; also bestMic.micCount
  DetectEchoState detectEcho;
  FilterBankState analysis[6];  // 3 with FilterBankWindowB, the others with A
  FilterBankState synthesis[5];
  AdaptiveFilterState adaptiveFilter;
  MinTracker noiseTracks[AUDIO_CORE_MICS + 1];  // the noise steps' frame energies
  NoisePSDState noise[AUDIO_CORE_MICS + 1];  // the microphones, then the far end
  NoiseFloorState noiseFloor[AUDIO_CORE_MICS + 1];
  MinTracker energyTracks[2];  // frame energies; the first the far end's
  EchoEnvelope envelopes[AUDIO_CORE_MICS + 2];
  SpeechDetector detectors[4];
  PostFilter postFilters[4];  // flags 2, 16, 32 and 64 reach the first three
  LevelControl levelControls[2];
  OutputAgc outputAgc;
  LimiterLoss limiter;
  BestMicSelector bestMic;
  CouplingEstimate coupling;
  TalkDetectState talkDetect[3];  // talk detection, unused, microphone choice
  BandConfig bandConfig;
  BandRecord bandRecord;
  LevelRecord levelRecord;
  EchoReturnState echoReturn;
  TimeDelayEstimatorState estimators[AUDIO_CORE_MICS];
  FarEndEchoDetectState farEndEcho;  // this canceller's own
  ResidualCrestState residualCrest;
  SpeechGate speechGate;  // the output's strong-speech fader
  // This canceller's own: the pipeline moves the talk threshold while it runs, so a record
  // shared between cancellers would let one steer (and race with) another.
  AudioCoreTuning tuning;
  OutputBandGuardState bandGuard;
  AudioCorePipeline pipeline;  // what the frame pipeline carries between frames
  AudioCoreAttenuation* attenuation;
  int32_t frameCount;
  // 1 / |1 - 0.9 e^(-jw)|^2 at bin i (w = 2 pi 25 i / 48000), computed in single precision:
  // the inverse power response of the analysis pre-emphasis. Then 1.0 in every bin.
  float compensation[NUMBER_OF_BANDS];
  float unitGains[NUMBER_OF_BANDS];
};

// Sets up a freshly allocated record in place: the enable flags (127) first, then every
// block, the record's tuning values, and last the speech gate. False (logged) when the
// attenuation block cannot be allocated; the record must then be released with Uninit.
bool AudioCore_Init(AudioCore* core);
// Releases what the record's blocks hold (the limiter's delay lines, the attenuation block).
void AudioCore_Uninit(AudioCore* core);

int32_t AudioCore_GetSize();
// Null when the record's parts cannot be allocated.
AudioCore* AudioCore_Create();
void AudioCore_Free(AudioCore* hAudioCore);
// Returns value; a flag that is not one of the 15 changes nothing and answers flag - 16384.
// Turning on one of 2048, 4096 and 8192 turns the other two off.
int32_t AudioCore_SetEnableFlag(int32_t flag, int32_t value, AudioCore* This);
// Flag by flag in increasing order, so flag 32 decides the post-filter stage.
void AudioCore_SetEnableFlags(int32_t mask, AudioCore* This);
void AudioCore_SetVolume_dB(int32_t dB, AudioCore* This);
// Talk threshold back to 64.0 and the last value back to 0; the wrapper calls it when it
// resets its delay tracking. Returns 0.
int32_t AudioCore_ResetTuning(AudioCore* This);
// Stores the count clamped to 0..3.
void AudioCore_SetNumberOfMics(int64_t count, AudioCore* This);
