// Post-to-delivery throughput and latency of the core's message bus, beside GLib's
// g_main_context_invoke on one pumped context, in the same run, with 1 and 8 posters:
//   flooded: posters post as fast as they can (throughput; p99 then measures the queue);
//   paced:   posters post at a fixed total rate far below either's capacity (p50 and p99
//            of the hand-off itself).
// Prints the ratios (bus over GLib for throughput, GLib over bus for latency: above 1
// means the bus is better).
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/MsgMgr.h"
#include "platform/main_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Item {
  Clock::time_point posted;
};

struct Result {
  double perSecond;
  double p50Us;
  double p99Us;
};

double Percentile(std::vector<double>* values, size_t percent) {
  const size_t at = values->size() * percent / 100;
  std::nth_element(values->begin(), values->begin() + long(at), values->end());
  return (*values)[at];
}

// Runs posters threads that each post `each` items through post(item), one every
// `interval` (zero: back to back), while the calling thread pumps with pump() until all
// were delivered through Deliver().
struct Run {
  std::vector<Item> items;
  std::vector<double> latenciesUs;
  size_t delivered = 0;

  void Deliver(Item* item) {
    latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - item->posted).count());
    ++delivered;
  }
  bool Done() const { return delivered == items.size(); }

  template <typename Post, typename Pump>
  Result Measure(int posters, int each, Clock::duration interval, Post post, Pump pump) {
    items.assign(size_t(posters) * size_t(each), Item{});
    latenciesUs.clear();
    latenciesUs.reserve(items.size());
    delivered = 0;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < posters; ++t)
      threads.emplace_back([&, t] {
        ++ready;
        while (!go.load()) std::this_thread::yield();
        // Posters start spread over one interval, so a paced run does not post in bursts.
        Clock::time_point next = Clock::now() + interval * t / posters;
        for (int n = 0; n < each; ++n) {
          if (interval.count() > 0) {
            std::this_thread::sleep_until(next);
            next += interval;
          }
          Item* item = &items[size_t(t) * size_t(each) + size_t(n)];
          item->posted = Clock::now();
          post(item);
        }
      });
    while (ready.load() < posters) std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go = true;
    while (!Done()) pump();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& thread : threads) thread.join();
    const double p50 = Percentile(&latenciesUs, 50);
    return {double(items.size()) / seconds, p50, Percentile(&latenciesUs, 99)};
  }
};

Result MeasureBus(int posters, int each, Clock::duration interval) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  MsgMgr bus(*loop);
  Run run;
  struct Receiver : MsgHandler {
    Run* run;
    bool HandleMsg(HandlerMsg* msg) override {
      run->Deliver(static_cast<Item*>(msg->pointer));
      return true;
    }
  } receiver;
  receiver.run = &run;
  bus.RegisterHandler(&receiver);
  const Result result = run.Measure(
      posters, each, interval, [&](Item* item) { bus.PostMsg(1125, 0, 0, item); },
      [&] { loop->PumpUntil([&] { return run.Done(); }, 1000); });
  bus.UnregisterHandler(&receiver);
  return result;
}

Run* g_glibRun = nullptr;

gboolean DeliverGlib(gpointer data) {
  g_glibRun->Deliver(static_cast<Item*>(data));
  return G_SOURCE_REMOVE;
}

Result MeasureGlib(int posters, int each, Clock::duration interval) {
  GMainContext* context = g_main_context_new();
  g_main_context_acquire(context);  // posters are not its owner, so their invokes queue
  Run run;
  g_glibRun = &run;
  const Result result = run.Measure(
      posters, each, interval, [&](Item* item) { g_main_context_invoke(context, DeliverGlib, item); },
      [&] { g_main_context_iteration(context, TRUE); });
  g_main_context_release(context);
  g_main_context_unref(context);
  g_glibRun = nullptr;
  return result;
}

}  // namespace

int main() {
  constexpr int kFloodTotal = 400000;
  std::printf("flooded\n%-10s %14s %14s %12s %12s %10s %10s\n", "posters", "bus msg/s", "glib msg/s", "bus p99 us",
              "glib p99 us", "rate x", "p99 x");
  for (int posters : {1, 8}) {
    const int each = kFloodTotal / posters;
    MeasureBus(posters, each / 10, Clock::duration::zero());  // warm-up
    MeasureGlib(posters, each / 10, Clock::duration::zero());
    const Result bus = MeasureBus(posters, each, Clock::duration::zero());
    const Result glib = MeasureGlib(posters, each, Clock::duration::zero());
    std::printf("%-10d %14.0f %14.0f %12.1f %12.1f %10.2f %10.2f\n", posters, bus.perSecond, glib.perSecond,
                bus.p99Us, glib.p99Us, bus.perSecond / glib.perSecond, glib.p99Us / bus.p99Us);
  }

  // 10,000 posts a second in all, for 1.5 s: a small fraction of what either delivers.
  constexpr int kPacedRate = 10000, kPacedTotal = 15000;
  std::printf("\npaced at %d msg/s\n%-10s %12s %12s %12s %12s %10s %10s\n", kPacedRate, "posters", "bus p50 us",
              "glib p50 us", "bus p99 us", "glib p99 us", "p50 x", "p99 x");
  for (int posters : {1, 8}) {
    const int each = kPacedTotal / posters;
    const Clock::duration interval = std::chrono::microseconds(1000000LL * posters / kPacedRate);
    const Result bus = MeasureBus(posters, each, interval);
    const Result glib = MeasureGlib(posters, each, interval);
    std::printf("%-10d %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", posters, bus.p50Us, glib.p50Us, bus.p99Us,
                glib.p99Us, glib.p50Us / bus.p50Us, glib.p99Us / bus.p99Us);
  }
  return 0;
}
