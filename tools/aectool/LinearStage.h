#pragma once
// The linear echo path run frame by frame outside the echo canceller's pipeline, for
// aectool and its benchmark: analysis of the microphone, the delay probes, the far-end
// delay line, analysis of the delayed reference, the delay estimator, the noise tracking
// that gates adaptation, the drift measurement, the snapshot rotation, the adaptive
// filter and synthesis. The coupling is fixed, and the talk state is far-end single talk
// while the reference is active. One thread at a time.
#include <cstdint>
#include <memory>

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

  int Delay() const;  // the reference's delay, units of 240 samples
  double ClockScale() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace aectool
