#pragma once
// The order statistics the benchmarks print (p50, p99, p99.9 of latencies and times).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace bench {

// The value below which `perMille` thousandths of values lie (500: the median, 990: p99);
// reorders values; 0 for none.
inline double Percentile(std::vector<double>* values, size_t perMille) {
  if (values->empty()) return 0;
  const size_t at = std::min(values->size() - 1, values->size() * perMille / 1000);
  std::nth_element(values->begin(), values->begin() + std::ptrdiff_t(at), values->end());
  return (*values)[at];
}

// The median wall time of `runs` calls of work, in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return Percentile(&times, 500);
}

}  // namespace bench
