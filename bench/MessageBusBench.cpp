// Post-to-delivery throughput and p99 latency of the core's message bus, beside GLib's
// g_main_context_invoke on one pumped context, in the same run, with 1 and 8 posters.
// Prints the ratios (bus over GLib for throughput, GLib over bus for p99 latency: above
// 1 means the bus is better).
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
  double p99Us;
};

// Runs posters threads that each post `each` items through post(item), while the
// calling thread pumps with pump() until all were delivered through Deliver().
struct Run {
  std::vector<Item> items;
  std::vector<double> latenciesUs;
  size_t delivered = 0;

  void Deliver(Item* item) {
    latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - item->posted).count());
    ++delivered;
  }

  template <typename Post, typename Pump>
  Result Measure(int posters, int each, Post post, Pump pump) {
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
        for (int n = 0; n < each; ++n) {
          Item* item = &items[size_t(t) * size_t(each) + size_t(n)];
          item->posted = Clock::now();
          post(item);
        }
      });
    while (ready.load() < posters) std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go = true;
    while (delivered < items.size()) pump();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& thread : threads) thread.join();
    std::nth_element(latenciesUs.begin(), latenciesUs.begin() + long(latenciesUs.size() * 99 / 100),
                     latenciesUs.end());
    return {double(items.size()) / seconds, latenciesUs[latenciesUs.size() * 99 / 100]};
  }
};

Result MeasureBus(int posters, int each) {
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
      posters, each, [&](Item* item) { bus.PostMsg(1125, 0, 0, item); }, [&] { loop->PumpFor(100); });
  bus.UnregisterHandler(&receiver);
  return result;
}

Run* g_glibRun = nullptr;

gboolean DeliverGlib(gpointer data) {
  g_glibRun->Deliver(static_cast<Item*>(data));
  return G_SOURCE_REMOVE;
}

Result MeasureGlib(int posters, int each) {
  GMainContext* context = g_main_context_new();
  g_main_context_acquire(context);  // posters are not its owner, so their invokes queue
  Run run;
  g_glibRun = &run;
  const Result result = run.Measure(
      posters, each, [&](Item* item) { g_main_context_invoke(context, DeliverGlib, item); },
      [&] { g_main_context_iteration(context, TRUE); });
  g_main_context_release(context);
  g_main_context_unref(context);
  g_glibRun = nullptr;
  return result;
}

}  // namespace

int main() {
  constexpr int kTotal = 400000;
  std::printf("%-10s %14s %14s %12s %12s %10s %10s\n", "posters", "bus msg/s", "glib msg/s", "bus p99 us",
              "glib p99 us", "rate x", "p99 x");
  for (int posters : {1, 8}) {
    const int each = kTotal / posters;
    MeasureBus(posters, each / 10);  // warm-up
    MeasureGlib(posters, each / 10);
    const Result bus = MeasureBus(posters, each);
    const Result glib = MeasureGlib(posters, each);
    std::printf("%-10d %14.0f %14.0f %12.1f %12.1f %10.2f %10.2f\n", posters, bus.perSecond, glib.perSecond,
                bus.p99Us, glib.p99Us, bus.perSecond / glib.perSecond, glib.p99Us / bus.p99Us);
  }
  return 0;
}
