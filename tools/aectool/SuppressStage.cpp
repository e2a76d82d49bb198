/*
 * Each call of Process takes one frame of echo-cancelled spectrum and attenuates what echo is left
 * in it. Noise estimates, the echo coupling and an adaptive threshold feed talk detection, whose
 * result becomes a talk state of 1, 2 or 3. That state then steers the echo envelope, the speech
 * detector and the post filter, in this order, since each uses results of the steps before it. All
 * estimates live in State and carry over between frames, so frames must arrive in order, once
 * each.
 */
#include "tools/aectool/SuppressStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/CouplingEstimate.h"
#include "media_processor/algorithm/audio/aec/common/EchoEnvelope.h"
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"
#include "media_processor/algorithm/audio/aec/common/NoiseStep.h"
#include "media_processor/algorithm/audio/aec/common/PostFilter.h"
#include "media_processor/algorithm/audio/aec/common/SpeechDetector.h"
#include "media_processor/algorithm/audio/aec/common/TalkDetect.h"

namespace aectool {
namespace {

// Bins are 25 Hz apart, so the envelope and the speech detector look up to 19.5 kHz, well beyond
// the 5 kHz that the post filter keeps.
constexpr int kDetectorBins = 780;
constexpr int kFilterBins = 200;  // below 5 kHz; the linear path passes no more
// The echo-return-loss enhancement: the best ratio of microphone to residual energy in
// bins 20..119 over windows of 150 frames.
constexpr int kErleFirstBin = 20;
constexpr int kErleEndBin = 120;
constexpr int kErleWindow = 150;
constexpr int kErleWindowsBelow = 60;
constexpr float kLowTalkThreshold = 32.0f;

}  // namespace

struct SuppressStage::State {
  AudioCoreTuning tuning;
  EchoEnvelope envelope;
  SpeechDetector detector;
  PostFilter filter;
  NoisePSDState noise;
  NoiseFloorState noiseFloor;
  MinTracker talkNoiseTrack;
  NoisePSDState talkNoise;
  NoiseFloorState talkNoiseFloor;
  CouplingEstimate coupling;
  TalkDetectState talk;
  FarEndEchoDetectState farEcho;
  float deemphasis[NUMBER_OF_BANDS];
  float ones[NUMBER_OF_BANDS];
  float errorPower[NUMBER_OF_BANDS];
  // 0.707 is both the start value and the floor of each window's maximum, about -1.5 dB, so the
  // logarithm never sees zero.
  float erleWindowMax = 0.707f;
  int erleWindowFrames = 0;
  bool lowThreshold = false;
  int windowsBelow = 0;
};

SuppressStage::SuppressStage() : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  AudioCoreTuning_Init(&s.tuning);
  EchoEnvelope_Init(&s.envelope);
  SpeechDetector_Init(&s.detector);
  PostFilter_Init(&s.filter);
  // Set after PostFilter_Init, so that the initialisation cannot overwrite it.
  s.filter.comfortNoise = 1;
  NoisePSD_Init(&s.noise);
  NoiseFloor_Init(&s.noiseFloor);
  NoiseStep_InitTracker(&s.talkNoiseTrack);
  NoisePSD_Init(&s.talkNoise);
  NoiseFloor_Init(&s.talkNoiseFloor);
  Coupling_Init(&s.coupling);
  TalkDetect_Init(&s.talk);
  FarEndEchoDetect_Init(48000, &s.farEcho);
  // 1 / |1 - 0.9 e^(-jw)|^2: undoes the filter bank's pre-emphasis in level sums.
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
    const double w = 2.0 * M_PI * 25.0 * k / 48000.0;
    // 1.81 is 1 + 0.9 squared and 1.8 is 2 * 0.9. The weight falls from 100 at bin 0 to 0.55 at 12
    // kHz, where the cosine is zero.
    s.deemphasis[k] = float(1.0 / (1.81 - 1.8 * std::cos(w)));
  }
  std::fill(std::begin(s.ones), std::end(s.ones), 1.0f);
}

// Defined here because the unique_ptr needs the complete State to delete it, and the header only
// declares it.
SuppressStage::~SuppressStage() = default;

// Counts frames, so it must run exactly once per frame, and before the post filter changes the
// spectrum. Within a window it returns the standing decision; the window's best ratio is judged
// only on its 150th frame.
float SuppressStage::TalkThreshold(float micLowEnergy, const float* spectrum) {
  State& s = *m_state;
  float residual = 0;
  for (int k = kErleFirstBin; k < kErleEndBin; ++k)
    residual += spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
  // The added 1 keeps a silent residual from dividing by zero. A microphone energy of 2000000 over
  // a residual of 99999 gives a ratio of 20, or 13 dB, enough to lower the threshold.
  s.erleWindowMax = std::max(s.erleWindowMax, std::max(0.707f, micLowEnergy / (residual + 1.0f)));
  if (++s.erleWindowFrames < kErleWindow) return s.lowThreshold ? kLowTalkThreshold : s.tuning.talkThreshold;
  const float erleDb = 10.0f * std::log10(s.erleWindowMax);
  s.erleWindowMax = 0.707f;
  s.erleWindowFrames = 0;
  // Well-cancelled echo lets a weaker near end count as talk.
  if (erleDb > 10.0f) {
    s.lowThreshold = true;
    // A good window restarts the count, so the 60 poor windows must follow one another before the
    // threshold goes back up.
    s.windowsBelow = 0;
  } else if (s.lowThreshold && ++s.windowsBelow >= kErleWindowsBelow) {
    s.lowThreshold = false;
  }
  return s.lowThreshold ? kLowTalkThreshold : s.tuning.talkThreshold;
}

void SuppressStage::Process(float* spectrum, const AdaptiveFilterState& filter, float micLowEnergy,
                            const int16_t* mic, const int16_t* reference, bool farActive) {
  State& s = *m_state;
  // Runs on every frame, whatever farActive says, so the detector sees an unbroken signal. Only
  // the lowest bit of its result is used.
  const bool aligned = FarEndEchoDetect(reference, mic, 2, &s.farEcho) & 1;

  float energy = 0;
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
    // Bin k is stored as a real and imaginary pair at 2k and 2k + 1. The powers are taken before
    // the post filter, so every later step works from the unattenuated residual.
    s.errorPower[k] = spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
    energy += s.errorPower[k];
  }
  NoisePSD(s.errorPower, 0, kFilterBins, &s.noise);
  NoiseFloor(s.noise.noise, kFilterBins, &s.noiseFloor);
  // Talk detection's noise, held still after loud frames so that talk does not lift it.
  NoiseStep(s.errorPower, &s.talkNoiseTrack, &s.talkNoise, &s.talkNoiseFloor, energy);

  const int32_t mics[1] = {0};
  // While the far end is silent the coupling is not updated and keeps its last values.
  if (farActive) Coupling_Update(filter.bandFar, filter.bandEcho, 1, mics, filter.bandMic, filter.bandResidual,
                                 &s.coupling);
  const float* coupling = s.coupling.couplingSlow[0];
  s.talk.threshold = TalkThreshold(micLowEnergy, spectrum);
  s.talk.lowMix = s.tuning.lowMix;
  TalkDetect(s.errorPower, filter.farPower, s.talkNoise.noise, coupling, &s.tuning, &s.talk);
  int talkState = 1;
  // Either sign of the far end is enough to leave state 1. With farActive false but aligned true,
  // the state is 2, or 3 when talk is active.
  if (farActive || aligned) talkState = s.talk.active > 0 ? 3 : 2;
  const float* echoPower = filter.echoPower[0];

  EchoEnvelope_Update(echoPower, s.deemphasis, talkState, kDetectorBins, &s.envelope);
  SpeechDetector_Update(s.errorPower, s.envelope.estimate, s.deemphasis, s.noiseFloor.inverseGain, talkState,
                        kDetectorBins, &s.tuning, &s.detector);
  PostFilter_Apply(spectrum, &s.detector, &s.noiseFloor, s.ones, talkState, s.detector.gainHangover, 1.0f, 1.0f,
                   kFilterBins, &s.filter, 0);
  std::fill(spectrum + 2 * kFilterBins, spectrum + 2 * NUMBER_OF_BANDS, 0.0f);

  m_report = {talkState, s.detector.speechFlag, s.detector.nearEndTalk, s.detector.gainHangover};
}

}  // namespace aectool
