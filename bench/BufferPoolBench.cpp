// Allocate + release of pooled buffers (the base pool's WBuffer and the framework's
// zero-filled IWBuffer) beside glibc malloc/free of the same sizes, on 1 and 4 threads.
// Ends with one line per case: pool time per operation over malloc's (below 1: faster).
// IWBuffer hands out its whole capacity zero-filled, so it is also set beside calloc,
// the peer that owes its caller the same zeroes.
#include <benchmark/benchmark.h>

#include "bench/RecordingReporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/WMemoryAllocator.h"
#include "gantrel/framework/memoryallocator.h"

namespace {

WBASELIB::WMemoryAllocator& SocketPool() {
  static WBASELIB::WMemoryAllocator pool;
  static const bool ready = pool.Init(256, 131072, 10) == 1;
  (void)ready;
  return pool;
}

CMemoryAllocator& FrameworkPool() {
  static CMemoryAllocator pool(nullptr, nullptr);
  static const bool ready = pool.Init(128, 35389440, 2) == 1;
  (void)ready;
  return pool;
}

void PoolWBuffer(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  WBASELIB::WMemoryAllocator& pool = SocketPool();
  for (auto _ : state) {
    WBASELIB::WBuffer* b = pool.Alloc(size);
    b->GetBuffer()[0] = 1;
    benchmark::DoNotOptimize(b);
    b->Release();
  }
}

void PoolIWBuffer(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  CMemoryAllocator& pool = FrameworkPool();
  for (auto _ : state) {
    IWBuffer* b = nullptr;
    pool.Alloc(size, &b);
    b->Buffer()[0] = 1;
    benchmark::DoNotOptimize(b);
    b->Release();
  }
}

void Malloc(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    auto* p = static_cast<volatile char*>(std::malloc(size));
    p[0] = 1;
    benchmark::DoNotOptimize(p);
    std::free(const_cast<char*>(p));
  }
}

void Calloc(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    auto* p = static_cast<volatile char*>(std::calloc(1, size));
    p[0] = 1;
    benchmark::DoNotOptimize(p);
    std::free(const_cast<char*>(p));
  }
}

using bench::RecordingReporter;

const int kSizes[] = {1500, 65536};
const int kThreads[] = {1, 4};

std::string RunName(const char* what, int size, int threads) {
  return std::string(what) + "/" + std::to_string(size) + "/real_time/threads:" + std::to_string(threads);
}

}  // namespace

int main(int argc, char** argv) {
  for (int size : kSizes) {
    for (int threads : kThreads) {
      benchmark::RegisterBenchmark("pool_wbuffer", PoolWBuffer)->Arg(size)->Threads(threads)->UseRealTime();
      benchmark::RegisterBenchmark("pool_iwbuffer", PoolIWBuffer)->Arg(size)->Threads(threads)->UseRealTime();
      benchmark::RegisterBenchmark("malloc", Malloc)->Arg(size)->Threads(threads)->UseRealTime();
      benchmark::RegisterBenchmark("calloc", Calloc)->Arg(size)->Threads(threads)->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int size : kSizes) {
    for (int threads : kThreads) {
      const double peer = reporter.Ns(RunName("malloc", size, threads));
      if (peer <= 0) continue;
      for (const char* pool : {"pool_wbuffer", "pool_iwbuffer"}) {
        const double ns = reporter.Ns(RunName(pool, size, threads));
        if (ns <= 0) continue;
        std::printf("ratio %s/malloc size=%d threads=%d: %.2f (%.1f ns vs %.1f ns per op)\n", pool, size, threads,
                    ns / peer, ns, peer);
      }
      const double zeroed = reporter.Ns(RunName("calloc", size, threads));
      const double ns = reporter.Ns(RunName("pool_iwbuffer", size, threads));
      if (zeroed > 0 && ns > 0)
        std::printf("ratio pool_iwbuffer/calloc size=%d threads=%d: %.2f (%.1f ns vs %.1f ns per op)\n", size, threads,
                    ns / zeroed, ns, zeroed);
    }
  }
  benchmark::Shutdown();
  return 0;
}
