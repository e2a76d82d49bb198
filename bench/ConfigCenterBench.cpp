// Typed reads of the configuration centre (GetInt64, GetDouble: lookup, form test,
// conversion) beside the same lookup tested with a once-built std::regex, the form the
// reads would otherwise take. Ends with one line per read: our time over the regex peer's
// (below 1: faster).
#include <benchmark/benchmark.h>

#include "bench/RecordingReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>

#include "gantrel/framework/configcenter.h"

namespace {

CConfigCenter& Centre() {
  static CConfigCenter centre(nullptr, nullptr, "");
  static const bool ready = centre.Set("video.bitrate", "1500000") && centre.Set("video.scale", "0.75");
  (void)ready;
  return centre;
}

void CentreInt64(benchmark::State& state) {
  CConfigCenter& c = Centre();
  for (auto _ : state) {
    int64_t value = 0;
    benchmark::DoNotOptimize(c.GetInt64("video.bitrate", &value));
    benchmark::DoNotOptimize(value);
  }
}

void CentreDouble(benchmark::State& state) {
  CConfigCenter& c = Centre();
  for (auto _ : state) {
    double value = 0;
    benchmark::DoNotOptimize(c.GetDouble("video.scale", &value));
    benchmark::DoNotOptimize(value);
  }
}

// The peer: the same lookup, then a whole-text match of the documented expression.
template <bool kDecimal>
void RegexRead(benchmark::State& state) {
  static const std::regex integer("^-?([1-9]\\d*|0)$");
  static const std::regex decimal("^-?([1-9]\\d*\\.\\d+|0\\.\\d+|[1-9]\\d*|0)$");
  CConfigCenter& c = Centre();
  const char* key = kDecimal ? "video.scale" : "video.bitrate";
  for (auto _ : state) {
    char buffer[64];
    uint32_t length = sizeof buffer;
    c.Get(key, buffer, &length);
    const bool ok = std::regex_match(buffer, kDecimal ? decimal : integer);
    benchmark::DoNotOptimize(ok ? std::strtod(buffer, nullptr) : 0.0);
  }
}

using bench::RecordingReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("centre_int64", CentreInt64)->UseRealTime();
  benchmark::RegisterBenchmark("regex_int64", RegexRead<false>)->UseRealTime();
  benchmark::RegisterBenchmark("centre_double", CentreDouble)->UseRealTime();
  benchmark::RegisterBenchmark("regex_double", RegexRead<true>)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* kind : {"int64", "double"}) {
    const double ours = reporter.Ns(std::string("centre_") + kind + "/real_time");
    const double peer = reporter.Ns(std::string("regex_") + kind + "/real_time");
    if (ours <= 0 || peer <= 0) continue;
    std::printf("ratio centre/regex %s read: %.2f (%.1f ns vs %.1f ns per read)\n", kind, ours / peer, ours, peer);
  }
  benchmark::Shutdown();
  return 0;
}
