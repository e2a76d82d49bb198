#pragma once
// Thins frames that arrive at an uncontrolled rate down to a target rate, one decision
// per frame over a counting window of about a second. No lock of its own: each owner
// calls it from one thread at a time.
#include <cstdint>

namespace WVideo {

class CFrameRateControl {
 public:
  CFrameRateControl() = default;
  virtual ~CFrameRateControl() = default;

  // True when the frame at hand may pass. The first frame offered only opens the window.
  bool AcceptFrame();
  // Below 1 is ignored; above 60 sets 60. The window goes on.
  void SetFrameRate(int rate);
  int GetFrameRate() const { return m_targetRate; }

 private:
  uint32_t m_windowStart = 0;  // tick the window began; 0: none yet
  uint32_t m_accepted = 0;     // frames accepted in the window
  int32_t m_targetRate = 15;
};

}  // namespace WVideo
