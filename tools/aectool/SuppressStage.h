#pragma once
// The residual-echo stage after the linear echo path, for aectool and its tests: the noise
// step on the residual, the echo coupling while the far end talks and talk detection
// decide the talk state (1 far end silent, 2 far-end single talk, 3 near-end activity
// while the far end talks), then the echo envelope, the near-end speech detector and the
// post filter on the bins below 200 (the rest cleared). The talk threshold follows the
// echo-return-loss enhancement as in the echo canceller's pipeline. One thread at a time.
#include <cstdint>
#include <memory>

struct AdaptiveFilterState;

namespace aectool {

struct SuppressReport {
  int talkState = 1;
  int speechFlag = 0;
  int nearEndTalk = 0;
  int gainHangover = 0;
};

class SuppressStage {
 public:
  SuppressStage();
  ~SuppressStage();
  SuppressStage(const SuppressStage&) = delete;
  SuppressStage& operator=(const SuppressStage&) = delete;

  // spectrum: the echo-cancelled 960 bins, changed in place; filter: the linear echo
  // path after this frame (its echo estimate, far-end power and region sums);
  // micLowEnergy: the microphone spectrum's energy in bins 20..119 before cancellation;
  // mic and reference: the frame's samples (reference as delayed for the filter);
  // farActive: the far end spoke within 17 frames.
  void Process(float* spectrum, const AdaptiveFilterState& filter, float micLowEnergy, const int16_t* mic,
               const int16_t* reference, bool farActive);
  const SuppressReport& Report() const { return m_report; }

 private:
  // The talk threshold: 32 once the echo-return-loss enhancement of a 150-frame window
  // passes 10 dB, back to the tuning record's after 60 windows without.
  float TalkThreshold(float micLowEnergy, const float* spectrum);

  struct State;
  std::unique_ptr<State> m_state;
  SuppressReport m_report;
};

}  // namespace aectool
