#pragma once
// The residual-echo stage after the linear echo path, for aectool and its tests: the far
// end's activity and far-end echo detection decide the talk state (1 far end silent, 2
// far-end single talk; near-end talk detection is not part of it, so the far end wins
// double talk), then the echo envelope, the near-end speech detector and the post filter
// on the bins below 200 (the rest cleared). One thread at a time.
#include <cstdint>
#include <memory>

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

  // spectrum: the echo-cancelled 960 bins, changed in place; echoPower: the linear
  // filter's echo estimate per bin; mic and reference: the frame's samples (reference
  // as delayed for the filter); farActive: the far end spoke within 17 frames.
  void Process(float* spectrum, const float* echoPower, const int16_t* mic, const int16_t* reference,
               bool farActive);
  const SuppressReport& Report() const { return m_report; }

 private:
  struct State;
  std::unique_ptr<State> m_state;
  SuppressReport m_report;
};

}  // namespace aectool
