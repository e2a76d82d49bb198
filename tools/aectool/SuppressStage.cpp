#include "tools/aectool/SuppressStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"
#include "media_processor/algorithm/audio/aec/common/EchoEnvelope.h"
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"
#include "media_processor/algorithm/audio/aec/common/PostFilter.h"
#include "media_processor/algorithm/audio/aec/common/SpeechDetector.h"

namespace aectool {
namespace {

constexpr int kDetectorBins = 780;
constexpr int kFilterBins = 200;  // below 5 kHz; the linear path passes no more

}  // namespace

struct SuppressStage::State {
  EchoEnvelope envelope;
  SpeechDetector detector;
  PostFilter filter;
  NoisePSDState noise;
  NoiseFloorState noiseFloor;
  FarEndEchoDetectState farEcho;
  float deemphasis[NUMBER_OF_BANDS];
  float ones[NUMBER_OF_BANDS];
  float errorPower[NUMBER_OF_BANDS];
};

SuppressStage::SuppressStage() : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  AudioCoreTuning_Init(&g_AudioCoreTuning);
  EchoEnvelope_Init(&s.envelope);
  SpeechDetector_Init(&s.detector);
  PostFilter_Init(&s.filter);
  s.filter.comfortNoise = 1;
  NoisePSD_Init(&s.noise);
  NoiseFloor_Init(&s.noiseFloor);
  FarEndEchoDetect_Init(48000, &s.farEcho);
  // 1 / |1 - 0.9 e^(-jw)|^2: undoes the filter bank's pre-emphasis in level sums.
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) {
    const double w = 2.0 * M_PI * 25.0 * k / 48000.0;
    s.deemphasis[k] = float(1.0 / (1.81 - 1.8 * std::cos(w)));
  }
  std::fill(std::begin(s.ones), std::end(s.ones), 1.0f);
}

SuppressStage::~SuppressStage() = default;

void SuppressStage::Process(float* spectrum, const float* echoPower, const int16_t* mic, const int16_t* reference,
                            bool farActive) {
  State& s = *m_state;
  const bool aligned = FarEndEchoDetect(reference, mic, 2, &s.farEcho) & 1;
  const int talkState = farActive || aligned ? 2 : 1;

  for (int k = 0; k < NUMBER_OF_BANDS; ++k)
    s.errorPower[k] = spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
  NoisePSD(s.errorPower, 0, kFilterBins, &s.noise);
  NoiseFloor(s.noise.noise, kFilterBins, &s.noiseFloor);

  EchoEnvelope_Update(echoPower, s.deemphasis, talkState, kDetectorBins, &s.envelope);
  SpeechDetector_Update(s.errorPower, s.envelope.estimate, s.deemphasis, s.noiseFloor.inverseGain, talkState,
                        kDetectorBins, &s.detector);
  PostFilter_Apply(spectrum, &s.detector, &s.noiseFloor, s.ones, talkState, s.detector.gainHangover, 1.0f, 1.0f,
                   kFilterBins, &s.filter, 0);
  std::fill(spectrum + 2 * kFilterBins, spectrum + 2 * NUMBER_OF_BANDS, 0.0f);

  m_report = {talkState, s.detector.speechFlag, s.detector.nearEndTalk, s.detector.gainHangover};
}

}  // namespace aectool
