#pragma once
// Figures the echo canceller reports to the engine. AecGetStats tolerates a null echo
// canceller: the record then keeps what the caller put in it.
#include <cstdint>

class CAEC;

struct AecStats {
  int32_t convergeCount;
  double scale;  // drift-compensation scale
  float erle;    // echo-return-loss enhancement, dB
  float band;
};

void AecGetStats(CAEC* aec, AecStats* stats);
