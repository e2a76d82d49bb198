// Stream logging against spdlog, same work on both sides:
//  (a) a statement filtered out by its logger's level, 1 and 8 threads;
//  (b) lines per second that 4 threads get into a log file, counted in the file after
//      the logger has drained (spdlog: asynchronous logger over a basic file sink).
// Prints both figures for each and their ratio (above 1: this library is ahead).
#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/log/LogMessage.h"
#include "base/log/LogMgr.h"

namespace {

constexpr int kWriterThreads = 4;
constexpr int kLinesPerThread = 50000;

std::string g_dir;

size_t CountLines(const std::string& folder) {
  size_t n = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) ++n;
  }
  return n;
}

void FreshFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
}

// ---- (a) filtered statements

Corvalink::ILogMgr* g_mgr = nullptr;
uint64_t g_filteredHandle = 0;
std::shared_ptr<spdlog::logger> g_spdFiltered;

void BM_Filtered_Corva(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    CORVA_LOG(g_mgr, g_filteredHandle, Corvalink::LOG_LEVEL_INFO, "value %d of %s", i, "filtered");
    benchmark::DoNotOptimize(++i);
  }
}

void BM_Filtered_Spdlog(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    g_spdFiltered->info("value {} of {}", i, "filtered");
    benchmark::DoNotOptimize(++i);
  }
}

// ---- (b) lines into a file. Each logger lives across the iterations, as in the
// program; an iteration ends once every line it offered is in the file.

// spdlog's file sink (the same body as its basic_file_sink, which is final), counting
// the flushes its worker has done.
class CountingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CountingFileSink(const std::string& path) { m_file.open(path); }
  std::atomic<uint64_t> flushes{0};

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    m_file.write(formatted);
  }
  void flush_() override {
    m_file.flush();
    flushes.fetch_add(1);
  }

 private:
  spdlog::details::file_helper m_file;
};

template <typename Line>
void OfferLines(Line line) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriterThreads; ++t) {
    threads.emplace_back([&line, t] {
      for (int i = 0; i < kLinesPerThread; ++i) line(t, i);
    });
  }
  for (auto& th : threads) th.join();
}

void Report(benchmark::State& state, const std::string& folder) {
  const size_t offered = size_t(state.iterations()) * kWriterThreads * kLinesPerThread;
  const size_t lines = CountLines(folder);
  state.SetItemsProcessed(int64_t(lines));
  state.counters["dropped"] = double(offered > lines ? offered - lines : 0) / double(offered);
}

void BM_FileLines_Corva(benchmark::State& state) {
  const std::string folder = g_dir + "/corva";
  FreshFolder(folder);
  Corvalink::LoggerParam param;
  param.szFolder = folder + "/";
  strcpy(param.szName, "bench");
  const uint64_t h = g_mgr->CreateLogger(&param, Corvalink::LOG_LEVEL_INFO);
  for (auto _ : state) {
    OfferLines([h](int t, int i) {
      CORVA_LOG(g_mgr, h, Corvalink::LOG_LEVEL_TRACE, "thread %d wrote line %d of the benchmark", t, i);
    });
    // Returns once it and every line before it are in the file.
    CORVA_LOG(g_mgr, h, Corvalink::LOG_LEVEL_ERROR, "end of round");
  }
  g_mgr->DestroyLogger(h);
  Report(state, folder);
}

void BM_FileLines_Spdlog(benchmark::State& state) {
  const std::string folder = g_dir + "/spdlog";
  FreshFolder(folder);
  auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  auto sink = std::make_shared<CountingFileSink>(folder + "/bench.log");
  auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool, spdlog::async_overflow_policy::block);
  logger->set_pattern("%H:%M:%S.%f %L %t] %v");
  for (auto _ : state) {
    OfferLines([&logger](int t, int i) { logger->info("thread {} wrote line {} of the benchmark", t, i); });
    const uint64_t flushed = sink->flushes.load();
    logger->error("end of round");
    logger->flush();  // queued behind every line
    while (sink->flushes.load() == flushed) std::this_thread::yield();
  }
  logger.reset();
  pool.reset();
  Report(state, folder);
}

BENCHMARK(BM_Filtered_Corva)->Threads(1)->Threads(8);
BENCHMARK(BM_Filtered_Spdlog)->Threads(1)->Threads(8);
BENCHMARK(BM_FileLines_Corva)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FileLines_Spdlog)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Keeps the figures it prints so the ratios can follow.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      m_nsPerOp[name] = r.GetAdjustedRealTime();
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) m_rate[name] = it->second.value;
    }
  }
  void Ratios() const {
    printf("\n");
    for (const char* threads : {"threads:1", "threads:8"}) {
      const double corva = Find(m_nsPerOp, "BM_Filtered_Corva", threads);
      const double spd = Find(m_nsPerOp, "BM_Filtered_Spdlog", threads);
      printf("filtered statement (%s): corva %.2f ns, spdlog %.2f ns, ratio spdlog/corva %.2f\n", threads, corva, spd,
             corva > 0 ? spd / corva : 0.0);
    }
    const double corva = Find(m_rate, "BM_FileLines_Corva", "");  // lines that reached the file
    const double spd = Find(m_rate, "BM_FileLines_Spdlog", "");
    printf("file lines, %d threads: corva %.0f lines/s, spdlog %.0f lines/s, ratio corva/spdlog %.2f\n",
           kWriterThreads, corva, spd, spd > 0 ? corva / spd : 0.0);
  }

 private:
  static double Find(const std::map<std::string, double>& m, const std::string& prefix, const std::string& part) {
    for (const auto& [name, v] : m) {
      if (name.rfind(prefix, 0) == 0 && name.find(part) != std::string::npos) return v;
    }
    return 0;
  }
  std::map<std::string, double> m_nsPerOp;
  std::map<std::string, double> m_rate;
};

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/corva-logbench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_dir = tmpl;
  setenv("CORVALINK_HOME", g_dir.c_str(), 1);

  g_mgr = Corvalink::GetLogMgr();
  Corvalink::LoggerParam quiet;
  strcpy(quiet.szName, "filtered");
  quiet.szFolder = g_dir + "/filtered/";
  g_filteredHandle = g_mgr->CreateLogger(&quiet, Corvalink::LOG_LEVEL_ERROR);

  auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(g_dir + "/filtered/spdlog.log");
  g_spdFiltered = std::make_shared<spdlog::async_logger>("filtered", sink, pool, spdlog::async_overflow_policy::block);
  g_spdFiltered->set_level(spdlog::level::err);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();

  g_spdFiltered.reset();
  pool.reset();
  Corvalink::ReleaseLogMgr();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
