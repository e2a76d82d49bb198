// The SDK's fixed-point resamplers beside libsoxr (quick and high quality) and
// libswresample on the same ratios: samples per second of 20 ms blocks of speech, and
// each one's SNR against libsoxr at very high quality. Ends with one line per ratio:
// ours over each peer in samples per second.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RecordingReporter.h"
#include "tests/aec_common/measure/AudioMeasure.h"
#include "tools/aectool/ResamplePath.h"

namespace {

struct Ratio {
  int from, to, top;  // top: the pass band the speech is limited to
};

// Each top lies below half of the lower of its two rates, so the speech fits on both sides of the
// conversion: 8000 to 48000 stops at 2000 Hz, where 4000 is the limit.
const Ratio kRatios[] = {
    {12000, 48000, 2400}, {24000, 48000, 6000}, {48000, 12000, 2400}, {48000, 24000, 6000},
    {8000, 48000, 2000},  {16000, 48000, 6000}, {32000, 48000, 12000}, {48000, 32000, 12000},
    {48000, 16000, 6000}, {48000, 8000, 2000},  {44100, 48000, 15000}, {48000, 44100, 15000},
};

// Gives "8000to48000" for that pair. The speech, the kept outputs and the benchmark names are all
// looked up by this text, so a change here has to reach all of them alike.
std::string Label(const Ratio& r) { return std::to_string(r.from) + "to" + std::to_string(r.to); }

// main fills this before any benchmark runs. Looking up a label that is not there would add an
// empty entry, and RunBlocks would then have no samples to convert.
std::map<std::string, std::vector<int16_t>>& Speech() {
  static std::map<std::string, std::vector<int16_t>> speech;
  return speech;
}

// 20 ms blocks, trimmed to the 44.1 kHz converters' 10 ms pieces where those run.
int BlockOf(const Ratio& r) { return r.from == 44100 ? 882 : r.from == 48000 && r.to == 44100 ? 960 : r.from / 50; }

// Output of each resampler, kept for the SNR lines.
std::map<std::string, std::vector<int16_t>>& Outputs() {
  // Keyed by resampler and label, as in "ours/8000to48000". Google Benchmark may call a benchmark
  // function several times while it settles on an iteration count; the last call's output replaces
  // the earlier ones.
  static std::map<std::string, std::vector<int16_t>> outputs;
  return outputs;
}

// Times one converter over the whole speech, block by block. convert takes the input, its sample
// count and the place to write, and returns how many samples it wrote; that count sets where the
// next block's output goes. The converter outlives the iterations, so its filter state runs on
// from the end of one pass into the start of the next, and the output kept is that of the last
// pass.
template <class Convert>
void RunBlocks(benchmark::State& state, const Ratio& r, const std::string& name, Convert convert) {
  const std::vector<int16_t>& in = Speech()[Label(r)];
  const int block = BlockOf(r);
  // Room for the exact ratio plus 4096 samples, because the peers are told they may write up to 64
  // samples more than a block's share, even at the last block.
  std::vector<int16_t> out(in.size() * r.to / r.from + 4096);
  size_t written = 0;
  for (auto _ : state) {
    written = 0;
    // A tail shorter than a block is not converted: with blocks of 160, 1,000 samples make 6
    // blocks and leave 40.
    for (size_t at = 0; at + block <= in.size(); at += block) written += convert(in.data() + at, block, out.data() + written);
    benchmark::DoNotOptimize(out.data());
  }
  // Input samples are counted, not output, so the rates of different resamplers compare directly
  // within one ratio.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
  out.resize(written);
  Outputs()[name] = out;
}

void Ours(benchmark::State& state, Ratio r) {
  std::string error;
  auto path = ResamplePath::Create(r.from, r.to, &error);
  RunBlocks(state, r, "ours/" + Label(r), [&](const int16_t* in, int n, int16_t* out) { return path->Run(in, n, out); });
}

void Soxr(benchmark::State& state, Ratio r, bool quick) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t q = soxr_quality_spec(quick ? SOXR_QQ : SOXR_HQ, 0);
  soxr_t soxr = soxr_create(r.from, r.to, 1, nullptr, &io, &q, nullptr);
  RunBlocks(state, r, (quick ? "soxr-quick/" : "soxr-high/") + Label(r), [&](const int16_t* in, int n, int16_t* out) {
    size_t done = 0;
    // The capacity is the block's exact share plus 64: 160 samples from 8000 to 48000 allow 960 +
    // 64 = 1024. done receives what was really written, which varies from call to call as the
    // filter holds samples back.
    soxr_process(soxr, in, n, nullptr, out, size_t(n) * r.to / r.from + 64, &done);
    return int(done);
  });
  soxr_delete(soxr);
}

void Swr(benchmark::State& state, Ratio r) {
  SwrContext* swr = nullptr;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  // The output's layout, format and rate come before the input's in this call.
  swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, r.to, &mono, AV_SAMPLE_FMT_S16, r.from, 0, nullptr);
  swr_init(swr);
  RunBlocks(state, r, "swresample/" + Label(r), [&](const int16_t* in, int n, int16_t* out) {
    const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in)};
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out)};
    // Both counts are per channel, which for mono is simply samples.
    return swr_convert(swr, outPlanes, n * r.to / r.from + 64, inPlanes, n);
  });
  swr_free(&swr);
}

std::vector<int16_t> Rounded(const std::vector<double>& in) {
  std::vector<int16_t> out;
  // Clamped before the cast, since a resampler can overshoot full scale: 32900.0 becomes 32767
  // instead of wrapping to a negative sample.
  for (double v : in) out.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))));
  return out;
}

const char* const kPeers[] = {"soxr-quick", "soxr-high", "swresample"};

}  // namespace

int main(int argc, char** argv) {
  for (const Ratio& r : kRatios) {
    Speech()[Label(r)] = aecmeasure::SpeechAt(r.from, r.top);
    if (Speech()[Label(r)].empty()) {
      std::fprintf(stderr, "ResamplerBench: espeak-ng or sox failed\n");
      return 1;
    }
    // Registered without UseRealTime, so the reporter finds these results under the plain name,
    // with no suffix.
    benchmark::RegisterBenchmark(("ours/" + Label(r)).c_str(), Ours, r);
    benchmark::RegisterBenchmark(("soxr-quick/" + Label(r)).c_str(), Soxr, r, true);
    benchmark::RegisterBenchmark(("soxr-high/" + Label(r)).c_str(), Soxr, r, false);
    benchmark::RegisterBenchmark(("swresample/" + Label(r)).c_str(), Swr, r);
  }
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nSNR against libsoxr very high quality (dB), speech limited to the pass band\n");
  for (const Ratio& r : kRatios) {
    const std::vector<double> reference = aecmeasure::SoxrConvert(Speech()[Label(r)], r.from, r.to);
    std::printf("%-12s", Label(r).c_str());
    // libsoxr's streaming output lags by its filter; its one-shot conversion is aligned.
    Outputs()["soxr-quick/" + Label(r)] = Rounded(
        aecmeasure::SoxrConvert(Speech()[Label(r)], r.from, r.to, aecmeasure::SoxrQuality::Quick));
    Outputs()["soxr-high/" + Label(r)] = Rounded(
        aecmeasure::SoxrConvert(Speech()[Label(r)], r.from, r.to, aecmeasure::SoxrQuality::High));
    for (const char* name : {"ours", "soxr-quick", "soxr-high", "swresample"}) {
      const auto it = Outputs().find(std::string(name) + "/" + Label(r));
      // A benchmark left out by --benchmark_filter has kept no output. The two libsoxr entries
      // were just set above, so this concerns ours and swresample.
      if (it == Outputs().end()) continue;
      std::printf("  %s %5.1f", name, aecmeasure::CompareAligned(it->second, reference, 96, r.to / 20).snrDb);
    }
    std::printf("\n");
  }
  std::printf("\nratio ours / peer (samples per second)\n");
  for (const Ratio& r : kRatios) {
    const double ours = reporter.Ns("ours/" + Label(r));
    // Without a time of ours there is nothing to divide by, so the ratio gets no line.
    if (ours == 0) continue;
    std::printf("ratio %-12s", Label(r).c_str());
    for (const char* peer : kPeers) {
      const double theirs = reporter.Ns(std::string(peer) + "/" + Label(r));
      // Both convert the same input, so the inverse ratio of their times is the ratio of their
      // speeds: 3 ms for the peer against 2 ms for ours prints 1.50, and above 1 ours is faster.
      if (theirs > 0) std::printf("  %s %.2f", peer, theirs / ours);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
