#pragma once
// A console reporter that also keeps each benchmark's real time per iteration, so that
// a program can print its ratio against the peer measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) m_ns[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Nanoseconds per iteration of the named benchmark; 0 when it did not run.
  double Ns(const std::string& name) const {
    auto it = m_ns.find(name);
    return it == m_ns.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> m_ns;
};

}  // namespace bench
