#pragma once
// qostool fecsim: an audio stream (20 ms frames) through the FEC encoder, a seeded
// Gilbert-Elliott loss channel and the FEC decoder, with the adjuster fed the
// decoder's statistics once a second as a receiver's State report would carry them.
// Runs on the process clock frozen and stepped by hand (the clock hook), so the
// simulated seconds pass at once.
#include <cstdint>
#include <cstdio>

namespace qostool {

struct FecSimOptions {
  double lossPercent = 0;  // long-run share of packets lost
  double burst = 1;        // mean length of a loss run, in packets
  bool nack = false;
  uint32_t rttMs = 0;
  int seconds = 10;
  uint64_t seed = 1;
  int frameBytes = 160;
};

// Prints one line per simulated second; 0, or 1 for options out of range.
int RunFecSim(const FecSimOptions& options, FILE* out);

}  // namespace qostool
