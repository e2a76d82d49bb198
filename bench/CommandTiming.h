#pragma once
// The best wall time, over a few runs, of a shell command that stands as a benchmark's
// peer; -1 when it does not exit with 0.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

inline double BestCommandSeconds(const std::string& command, int rounds) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}
