#pragma once
// A console reporter that also keeps each benchmark's real time per iteration and its
// counters, so that a program can print its ratio against the peer measured in the
// same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      m_ns[run.benchmark_name()] = run.GetAdjustedRealTime();
      for (const auto& [counter, value] : run.counters) m_counters[run.run_name.function_name][counter] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Nanoseconds per iteration of the named benchmark; 0 when it did not run.
  double Ns(const std::string& name) const {
    auto it = m_ns.find(name);
    return it == m_ns.end() ? 0.0 : it->second;
  }
  // A counter (rates per second already divided out) of the benchmark registered under
  // `name`, whatever the reporter appends to it; 0 when it did not run.
  double Counter(const std::string& name, const std::string& counter) const {
    auto it = m_counters.find(name);
    if (it == m_counters.end()) return 0.0;
    auto value = it->second.find(counter);
    return value == it->second.end() ? 0.0 : double(value->second);
  }

 private:
  std::map<std::string, double> m_ns;
  std::map<std::string, std::map<std::string, double>> m_counters;
};

}  // namespace bench
