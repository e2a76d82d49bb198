#pragma once
// A byte budget for sending at a target rate: time adds bytes, sending spends them, and
// at most 500 ms of the rate is held either way (a negative budget is a debt). Unless
// built up, what one interval left unspent is lost at the next. No lock: its owner
// serialises the calls.
#include <cstdint>

namespace bitrate_controller {

class IntervalBudget {
 public:
  explicit IntervalBudget(int targetRateKbps, bool canBuildUpUnderuse = false);

  void SetTargetRateKbps(int targetRateKbps);
  void IncreaseBudget(int64_t elapsedMs);
  void UseBudget(int64_t bytes);
  int32_t BytesRemaining() const;
  int TargetRateKbps() const { return m_targetRateKbps; }

 private:
  static constexpr int64_t kWindowMs = 500;

  int32_t m_targetRateKbps = 0;
  int32_t m_maxBytesInBudget = 0;
  int32_t m_bytesRemaining = 0;
  bool m_canBuildUpUnderuse = false;
};

}  // namespace bitrate_controller
