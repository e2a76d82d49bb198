/*
 * Cancels echo one 960-sample frame at a time. Process analyses the microphone, delays the
 * reference by the current estimate and analyses it too, updates the delay and noise estimates,
 * then runs the adaptive filter in two steps and synthesizes the output. The microphone spectrum
 * in State is the working buffer from analysis to synthesis. Nearly all of State carries over
 * between frames, so frames must arrive in order and without gaps.
 */
#include "tools/aectool/LinearStage.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/FarEndDelayLine.h"
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"
#include "media_processor/algorithm/audio/aec/common/TimeDelayEstimator.h"

namespace aectool {
namespace {

constexpr int kLimit = 200;         // bins passed on: below 5 kHz
constexpr int kNoiseBins = REGION2_END;  // where the filter leaves a residual
constexpr int kConvergeCount = 300;
constexpr float kCoupling = 0.1f;  // expected echo-to-far-end power ratio
// Counted in 20 ms frames and including the loud one: the counter is set to 17, and the 17th quiet
// frame after it brings it to 0.
constexpr int kFarHangover = 17;
constexpr int kNoiseHold = 10;

double Energy(const int16_t* samples) {
  double sum = 0;
  for (int n = 0; n < LinearStage::kFrame; ++n) sum += double(samples[n]) * samples[n];
  return sum;
}

}  // namespace

struct LinearStage::State {
  // Smallest of the last `window` values, never below `floor`.
  class MinimumTracker {
   public:
    MinimumTracker(size_t window, double floor) : m_window(window), m_floor(floor) {}
    double Add(double value) {
      // The new value goes in first, so the queue is not empty when searched. With a window of 3
      // and a floor of 4, adding 5, 2, 7, 9, 8 returns 5, 4, 4, 4, 7.
      m_values.push_back(value);
      if (m_values.size() > m_window) m_values.pop_front();
      return std::max(m_floor, *std::min_element(m_values.begin(), m_values.end()));
    }

   private:
    size_t m_window;
    double m_floor;
    std::deque<double> m_values;
  };

  FilterBankState micAnalysis, farAnalysis, synthesis;
  AdaptiveFilterState filter;
  TimeDelayEstimatorState estimator;
  FarEndDelayLineState delayLine;
  NoisePSDState noise;
  NoiseFloorState noiseFloor;
  float mic[2 * NUMBER_OF_BANDS];
  float far[2 * NUMBER_OF_BANDS];
  float coupling[ADAPTIVE_FILTER_BANDS];
  int16_t delayed[kFrame];
  MinimumTracker farFloor{100, 96000.0};
  MinimumTracker residualFloor{100, 1000.0};
  int farHangover = 0;
  int noiseHold = 0;
};

LinearStage::LinearStage() : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  FilterBank_AnalysisInit(FilterBankWindowA, &s.micAnalysis);
  FilterBank_AnalysisInit(FilterBankWindowA, &s.farAnalysis);
  FilterBank_SynthesisInit(FilterBankWindowA, &s.synthesis);
  AdaptiveFilter_Mono_Init(&s.filter);
  TimeDelay_Estimator_Init(&s.estimator);
  FarEndDelayLine_Init(&s.delayLine);
  NoisePSD_Init(&s.noise);
  NoiseFloor_Init(&s.noiseFloor);
  std::fill(std::begin(s.coupling), std::end(s.coupling), kCoupling);
}

// Defined here because the unique_ptr needs the complete State to destroy it.
LinearStage::~LinearStage() = default;

void LinearStage::EnableSuppression() {
  // A second call keeps the existing stage and its history.
  if (!m_suppress) m_suppress = std::make_unique<SuppressStage>();
}

const SuppressReport* LinearStage::Suppression() const { return m_suppress ? &m_suppress->Report() : nullptr; }

int LinearStage::Delay() const { return m_state->estimator.delay; }
double LinearStage::ClockScale() const { return m_state->filter.clockScale; }

void LinearStage::Process(const int16_t* mic, const int16_t* reference, int16_t* out) {
  State& s = *m_state;
  const double farEnergy = Energy(reference);
  const double farFloor = s.farFloor.Add(farEnergy);
  // The floor is at least 96000, so a frame must exceed 1,920,000, an RMS of about 45, to count as
  // loud. A steady signal becomes its own floor once quieter frames have left the window, and then
  // no longer renews the hangover.
  if (farEnergy > 20.0 * farFloor && farEnergy > 96000.0) s.farHangover = kFarHangover;
  else if (s.farHangover > 0) --s.farHangover;
  const int mode = s.farHangover > 0 ? 2 : 1;

  FilterBank_Analysis(mic, s.mic, &s.micAnalysis);
  SpectrumBin probes[TIME_DELAY_PROBES];
  // Read once, so that the probes and the delay line use the same delay. What the update below
  // finds takes effect with the next frame.
  const int delay = s.estimator.delay;
  TimeDelay_Estimator_DelayProbes(s.mic, probes, &s.estimator, delay);
  // The delay line works in place and the caller's reference is const, hence the copy.
  std::copy(reference, reference + kFrame, s.delayed);
  FarEndDelayLine_Process(s.delayed, s.delayed, 0, delay, &s.delayLine);
  FilterBank_Analysis(s.delayed, s.far, &s.farAnalysis);
  TimeDelay_Estimator_Update(probes, s.far, s.far, 1, &s.estimator);

  // The noise under the residual of the last frame, frozen for a while after loud ones.
  const float* residual = s.filter.residualPower[0];
  double residualEnergy = 0;
  for (int k = LOW_BIN; k < kNoiseBins; ++k) residualEnergy += residual[k];
  const double residualFloor = s.residualFloor.Add(residualEnergy);
  if (residualEnergy > 10.0 * residualFloor) s.noiseHold = kNoiseHold;
  else if (s.noiseHold > 0) --s.noiseHold;
  NoisePSD(residual, s.noiseHold, kNoiseBins, &s.noise);
  NoiseFloor(s.noise.noise, kNoiseBins, &s.noiseFloor);

  float* spectra[1] = {s.mic};
  AdaptiveFilter_Mono_First(spectra, s.far, 0, 0, 1, s.coupling, &s.noise, mode, kConvergeCount, 300, &s.filter);
  // Snapshots for the drift measurement: slot 2 moves to slot 1, the live slot 0 to 2.
  AdaptiveFilterState& f = s.filter;
  auto rotate = [](auto& filter) {
    // Slot 2 has to be saved first; the other order would put the live filter into both slots.
    std::memcpy(filter[1], filter[2], sizeof(filter[1]));
    std::memcpy(filter[2], filter[0], sizeof(filter[2]));
  };
  rotate(f.adaptive1);
  rotate(f.held1);
  rotate(f.adaptive2);
  rotate(f.held2);
  // Energy of bins 20 to 119, 500 Hz to just under 3 kHz at 25 Hz per bin. It is taken before the
  // second filter step, which works on the same spectrum.
  float micLowEnergy = 0;
  for (int k = 20; k < 120; ++k) micLowEnergy += s.mic[2 * k] * s.mic[2 * k] + s.mic[2 * k + 1] * s.mic[2 * k + 1];
  AdaptiveFilter_Mono_Second(spectra, s.far, 0, 0, 1, s.coupling, &s.noise, mode, kLimit, &s.filter);
  if (m_suppress) m_suppress->Process(s.mic, s.filter, micLowEnergy, mic, s.delayed, mode == 2);
  FilterBank_Synthesis(s.mic, out, &s.synthesis);
}

}  // namespace aectool
