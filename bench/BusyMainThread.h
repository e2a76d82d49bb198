#pragma once
// Hand-offs from an engine thread to a busy main thread, measured beside GLib's
// g_main_context_invoke on the same load: an engine thread sends at a set rate while a
// timer thread gives the main thread a 5 ms task every 10 ms through the same loop, and
// the calling thread (the main thread) pumps until every delivery was noted. A task that
// may be running when a delivery arrives bounds both near 5 ms at p99.
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "bench/Percentile.h"
#include "platform/main_loop.h"

namespace bench {

using LoadClock = std::chrono::steady_clock;
inline constexpr auto kTaskLength = std::chrono::milliseconds(5);
inline constexpr auto kTaskEvery = std::chrono::milliseconds(10);

inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(LoadClock::now().time_since_epoch()).count();
}

inline void BusyFor(LoadClock::duration length) {
  const LoadClock::time_point until = LoadClock::now() + length;
  while (LoadClock::now() < until) {
  }
}

// Deliveries noted on the main thread.
struct Latencies {
  std::vector<double> us;
  size_t expected = 0;
  void Note(int64_t sentNs) { us.push_back(double(NowNs() - sentNs) / 1000.0); }
  bool Done() const { return us.size() >= expected; }
};

struct HandOffResult {
  double p50Us = 0, p99Us = 0;
  uint64_t dropped = 0;
};

// How the main thread is reached: post a task, pump a while, run what is left.
struct MainThread {
  std::function<void(void (*)())> postTask;
  std::function<void()> pump;
  std::function<void()> drain;
};

// Runs send(n) `count` times at `rate` a second on average on a thread of its own, and a 5 ms task
// every 10 ms on another, while the calling thread pumps until every delivery was noted
// (at most 60 s).
inline HandOffResult MeasureHandOff(Latencies* latencies, int count, int rate, const std::function<void(int)>& send,
                                    const MainThread& main) {
  latencies->us.clear();
  latencies->us.reserve(size_t(count));
  latencies->expected = size_t(count);
  std::atomic<bool> stop{false};
  std::thread load([&] {
    LoadClock::time_point next = LoadClock::now();
    while (!stop.load()) {
      main.postTask([] { BusyFor(kTaskLength); });
      next += kTaskEvery;
      std::this_thread::sleep_until(next);
    }
  });
  std::thread engine([&] {
    // Gaps spread evenly over half to one and a half of the mean (the same sequence every
    // run): a fixed gap that divides the load's period would meet the tasks at the same
    // few phases, and the median would tell the start's phase instead of the hand-off.
    std::mt19937 random(151);
    const int64_t mean = 1000000000LL / rate;
    std::uniform_int_distribution<int64_t> gap(mean / 2, mean * 3 / 2);
    LoadClock::time_point next = LoadClock::now() + std::chrono::milliseconds(20);
    for (int n = 0; n < count; ++n) {
      std::this_thread::sleep_until(next);
      next += std::chrono::nanoseconds(gap(random));
      send(n);
    }
  });
  const LoadClock::time_point limit = LoadClock::now() + std::chrono::seconds(60);
  while (!latencies->Done() && LoadClock::now() < limit) main.pump();
  engine.join();
  stop = true;
  load.join();
  main.drain();  // the load's last tasks
  HandOffResult result;
  result.p50Us = Percentile(&latencies->us, 500);
  result.p99Us = Percentile(&latencies->us, 990);
  return result;
}

// The process's main loop (platform/main_loop.h), which the bridges post to.
inline MainThread ProcessMainThread() {
  return {[](void (*task)()) { platform::ProcessMainLoop().Post([task] { task(); }); },
          [] { platform::ProcessMainLoop().PumpFor(2); }, [] { platform::ProcessMainLoop().RunUntilIdle(); }};
}

// The peer's main thread: a GLib context the calling thread iterates; the engine and the
// load are not its owner, so their invokes queue.
class GlibMainThread {
 public:
  GlibMainThread() {
    g_main_context_acquire(m_context);
    s_current = m_context;
  }
  ~GlibMainThread() {
    Drain();
    s_current = nullptr;
    g_main_context_release(m_context);
    g_main_context_unref(m_context);
  }
  GlibMainThread(const GlibMainThread&) = delete;
  GlibMainThread& operator=(const GlibMainThread&) = delete;

  GMainContext* context() const { return m_context; }
  MainThread main() const {
    return {[](void (*task)()) { g_main_context_invoke(s_current, RunTask, reinterpret_cast<gpointer>(task)); },
            [] { g_main_context_iteration(s_current, TRUE); }, [] { Drain(); }};
  }

 private:
  static gboolean RunTask(gpointer task) {
    reinterpret_cast<void (*)()>(task)();
    return G_SOURCE_REMOVE;
  }
  static void Drain() {
    while (g_main_context_iteration(s_current, FALSE)) {
    }
  }

  GMainContext* m_context = g_main_context_new();
  static inline GMainContext* s_current = nullptr;
};

// One row: ours beside GLib's, and GLib's over ours (above 1: ours is quicker).
inline void PrintHandOffHeader() {
  std::printf("main thread: a %lld ms task every %lld ms\n", static_cast<long long>(kTaskLength.count()),
              static_cast<long long>(kTaskEvery.count()));
  std::printf("%-10s %12s %12s %12s %12s %8s %8s %8s\n", "path", "bridge p50", "glib p50", "bridge p99", "glib p99",
              "p50 x", "p99 x", "dropped");
}
inline void PrintHandOff(const char* name, const HandOffResult& ours, const HandOffResult& glib) {
  std::printf("%-10s %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f %8llu\n", name, ours.p50Us, glib.p50Us, ours.p99Us,
              glib.p99Us, glib.p50Us / ours.p50Us, glib.p99Us / ours.p99Us,
              static_cast<unsigned long long>(ours.dropped));
}

}  // namespace bench
