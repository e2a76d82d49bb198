/*
 * Builds, configures and releases the single record that holds the canceller's state. Create
 * allocates zeroed memory and runs Init, which sets up each block in place; Free runs Uninit and
 * then releases the memory. The flag setters write either to the record's own array or to the
 * first three post filters, and the frame pipeline reads the switches from there.
 */
#include "media_processor/algorithm/audio/aec/common/AudioCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/NoiseStep.h"
#include "media_processor/audio_device/AecDebugLog.h"

namespace {

// The three post filters the enable flags reach.
constexpr int kSwitchedPostFilters = 3;

// Maps a single-bit flag to its array index: 8 gives 3, while 0, 3 and 32768 give -1.
int FlagBit(int32_t flag) {
  for (int i = 0; i < AUDIO_CORE_ENABLE_FLAGS; ++i)
    if (flag == (int32_t(1) << i)) return i;
  return -1;
}

}  // namespace

bool AudioCore_Init(AudioCore* core) {
  AEC_ASSERT(core != NULL);
  // Before the post filters: their init leaves the comfort-noise switch as set here.
  AudioCore_SetEnableFlags(AUDIO_CORE_DEFAULT_FLAGS, core);
  DetectEcho_Init(&core->detectEcho);
  for (int i = 0; i < 6; ++i) FilterBank_AnalysisInit(i == 3 ? FilterBankWindowB : FilterBankWindowA, &core->analysis[i]);
  for (FilterBankState& state : core->synthesis) FilterBank_SynthesisInit(FilterBankWindowA, &state);
  AdaptiveFilter_Mono_Init(&core->adaptiveFilter);
  // The bound is inclusive because the far end's noise records follow the three microphones', at
  // index 3.
  for (int i = 0; i <= AUDIO_CORE_MICS; ++i) {
    NoiseStep_InitTracker(&core->noiseTracks[i]);
    NoisePSD_Init(&core->noise[i]);
    NoiseFloor_Init(&core->noiseFloor[i]);
  }
  for (MinTracker& tracker : core->energyTracks) MinTracker_Init(100, 9.6e7f, 96000.0f, 0.25f, &tracker);
  for (EchoEnvelope& envelope : core->envelopes) EchoEnvelope_Init(&envelope);
  for (SpeechDetector& detector : core->detectors) SpeechDetector_Init(&detector);
  for (PostFilter& filter : core->postFilters) PostFilter_Init(&filter);
  for (LevelControl& control : core->levelControls) LevelControl_Init(&control);
  OutputAgc_Init(&core->outputAgc);
  LimiterLoss_Init(48000, &core->limiter);
  // A failure here returns with the blocks below not yet set up. Uninit can still run, since it
  // touches only the limiter, initialised just above, and this pointer, which delete accepts as
  // null.
  core->attenuation = new (std::nothrow) AudioCoreAttenuation;
  if (core->attenuation == nullptr) {
    AecLog("AudioCore_Init: no memory for the attenuation block\n");
    return false;
  }
  std::fill(std::begin(core->attenuation->zeros), std::end(core->attenuation->zeros), 0.0f);
  std::fill(std::begin(core->attenuation->ones), std::end(core->attenuation->ones), 1.0f);
  core->attenuation->counters[0] = core->attenuation->counters[1] = 0;
  BestMicSelector_Init(&core->bestMic);
  Coupling_Init(&core->coupling);
  for (TalkDetectState& detect : core->talkDetect) TalkDetect_Init(&detect);
  BandConfig_Init(&core->bandConfig);
  BandRecord_Init(&core->bandRecord);
  LevelRecord_Init(&core->levelRecord);
  EchoReturnCheck_Init(&core->echoReturn);
  for (TimeDelayEstimatorState& estimator : core->estimators) TimeDelay_Estimator_Init(&estimator);
  core->frameCount = 0;
  for (int i = 0; i < NUMBER_OF_BANDS; ++i) {
    const float w = 6.2832f * 25.0f * float(i) / 48000.0f;
    const float re = 1.0f - 0.9f * std::cos(w);
    const float im = std::sin(w);
    core->compensation[i] = 1.0f / (re * re + im * im);
    core->unitGains[i] = 1.0f;
  }
  FarEndEchoDetect_Init(48000, &core->farEndEcho);
  AudioCoreTuning_Init(&core->tuning);
  ResidualCrest_Init(&core->residualCrest);
  SpeechGate_Init(&core->speechGate);
  OutputBandGuard_Init(&core->bandGuard);
  AudioCorePipeline_Init(&core->pipeline);
  return true;
}

void AudioCore_Uninit(AudioCore* core) {
  AEC_ASSERT(core != NULL);
  LimiterLoss_Free(&core->limiter);
  delete core->attenuation;
  core->attenuation = nullptr;
}

int32_t AudioCore_GetSize() { return int32_t(sizeof(AudioCore)); }

AudioCore* AudioCore_Create() {
  // Zeroed, so that members no block sets up read as 0 rather than as stale memory.
  auto* hAudioCore = static_cast<AudioCore*>(std::calloc(1, size_t(AudioCore_GetSize())));
  // No constructor runs on this memory, so a value that must start non-zero has to be set by Init.
  AEC_ASSERT(hAudioCore != NULL);
  if (!AudioCore_Init(hAudioCore)) {
    AudioCore_Free(hAudioCore);
    return nullptr;
  }
  return hAudioCore;
}

void AudioCore_Free(AudioCore* hAudioCore) {
  if (hAudioCore == nullptr) return;
  // Uninit must come first: it reads the pointers stored inside the record that is about to be
  // freed.
  AudioCore_Uninit(hAudioCore);
  std::free(hAudioCore);
}

int32_t AudioCore_SetEnableFlag(int32_t flag, int32_t value, AudioCore* This) {
  AEC_ASSERT(This != NULL);
  const int bit = FlagBit(flag);
  if (bit < 0) return flag - AUDIO_CORE_MUTE_NOT_IDLE;
  PostFilter* filters = This->postFilters;
  switch (flag) {
    case AUDIO_CORE_COMFORT_NOISE:
      for (int i = 0; i < kSwitchedPostFilters; ++i) filters[i].comfortNoise = value;
      break;
    case AUDIO_CORE_REDUCED_NOISE:
      for (int i = 0; i < kSwitchedPostFilters; ++i) filters[i].reducedNoise = value;
      break;
    case AUDIO_CORE_POST_FILTER_SWITCH:
      for (int i = 0; i < kSwitchedPostFilters; ++i) filters[i].stageSwitch = value;
      // This overwrites the slot of flag 8. A mask of 8 alone therefore sets the stage and, two
      // flags later, clears it again, because bit 5 is 0.
      This->enableFlags[FlagBit(AUDIO_CORE_POST_FILTER_STAGE)] = value;
      break;
    case AUDIO_CORE_EXCLUSIVE_A:
    case AUDIO_CORE_EXCLUSIVE_B:
    case AUDIO_CORE_EXCLUSIVE_C:
      // Turning a switch off leaves the other two alone. Turning one on clears all three, and the
      // line after the loop then sets the chosen one.
      if (value != 0)
        for (int32_t other : {AUDIO_CORE_EXCLUSIVE_A, AUDIO_CORE_EXCLUSIVE_B, AUDIO_CORE_EXCLUSIVE_C})
          This->enableFlags[FlagBit(other)] = 0;
      This->enableFlags[bit] = value;
      break;
    case AUDIO_CORE_LEVEL_CONTROL:
      for (int i = 0; i < kSwitchedPostFilters; ++i) filters[i].levelControl = value;
      break;
    default:
      This->enableFlags[bit] = value;
  }
  return value;
}

void AudioCore_SetEnableFlags(int32_t mask, AudioCore* This) {
  // Clear bits are written too, so a mask replaces the whole set: 127 turns on flags 1 to 64 and
  // turns off 128 to 16384.
  for (int i = 0; i < AUDIO_CORE_ENABLE_FLAGS; ++i) AudioCore_SetEnableFlag(int32_t(1) << i, (mask >> i) & 1, This);
}

int32_t AudioCore_ResetTuning(AudioCore* This) {
  AEC_ASSERT(This != NULL);
  This->tuning.talkThreshold = 64.0f;
  // The mono pipeline keeps its largest echo reduction ratio here, so 0 restarts that measurement.
  This->tuning.lastValue = 0;
  return 0;
}

void AudioCore_SetVolume_dB(int32_t dB, AudioCore* This) {
  AEC_ASSERT(This != NULL);
  LimiterLoss_SetVolume_dB(dB, &This->limiter);
}

void AudioCore_SetNumberOfMics(int64_t count, AudioCore* This) {
  AEC_ASSERT(This != NULL);
  // Clamped while still 64 bits wide: 4294967297 becomes 3, where narrowing first would have made
  // it 1.
  const int32_t stored = int32_t(std::clamp<int64_t>(count, 0, AUDIO_CORE_MICS));
  This->numberOfMics = stored;
  This->bestMic.micCount = stored;
}
