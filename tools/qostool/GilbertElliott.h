#pragma once
// A seeded two-state loss channel: the good state loses nothing, the bad state
// everything; the chain stays `loss` of the time in the bad state, in runs of `burst`
// packets on average. The same seed gives the same losses on every machine.
#include <cstdint>

namespace qostool {

class GilbertElliott {
 public:
  GilbertElliott(double loss, double burst, uint64_t seed) : m_state(seed * 2 + 1) {
    m_leaveBad = 1.0 / burst;
    m_enterBad = loss >= 1 ? 1 : loss * m_leaveBad / (1 - loss);
  }
  bool Lost() {
    m_bad = m_bad ? Uniform() >= m_leaveBad : Uniform() < m_enterBad;
    return m_bad;
  }

 private:
  double Uniform() {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(m_state >> 11) / 9007199254740992.0;
  }
  uint64_t m_state;
  double m_enterBad = 0;
  double m_leaveBad = 1;
  bool m_bad = false;
};

}  // namespace qostool
