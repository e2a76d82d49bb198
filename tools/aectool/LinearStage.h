#pragma once
// The linear echo path run frame by frame outside the echo canceller's pipeline, for
// aectool and its benchmark: analysis of the microphone, the delay probes, the far-end
// delay line, analysis of the delayed reference, the delay estimator, the noise tracking
// that gates adaptation, the drift measurement, the snapshot rotation, the adaptive
// filter and synthesis. The coupling is fixed, and the talk state is far-end single talk
// while the reference is active. With suppression on, the residual-echo stage
// (SuppressStage.h) runs on the spectrum before synthesis. One thread at a time.
#include <cstdint>
#include <memory>

#include "tools/aectool/SuppressStage.h"

namespace aectool {

class LinearStage {
 public:
  static constexpr int kFrame = 960;     // samples of 48 kHz per frame
  static constexpr int kBankDelay = 2880;  // output lags the input by this much

  LinearStage();
  ~LinearStage();
  LinearStage(const LinearStage&) = delete;
  LinearStage& operator=(const LinearStage&) = delete;

  // One frame of microphone and loudspeaker reference in, the echo-cancelled frame out.
  void Process(const int16_t* mic, const int16_t* reference, int16_t* out);

  void EnableSuppression();
  // The residual-echo stage's decisions on the last frame; null without suppression.
  const SuppressReport* Suppression() const;

  int Delay() const;  // the reference's delay, units of 240 samples
  double ClockScale() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
  std::unique_ptr<SuppressStage> m_suppress;
};

}  // namespace aectool
