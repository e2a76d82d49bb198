// Post-to-delivery throughput and latency of the Windows client's application message
// pump (commonutil::AppMsgPump over the stand-in pumps): a kind-2 pump delivering on its
// own thread, and a kind-0 pump delivering on the main loop that the calling thread
// pumps; beside GLib's g_main_context_invoke on one pumped context, in the same run,
// with 1 and 8 posters:
//   flooded: posters post as fast as they can (a refused post, queue full, is retried);
//   paced:   posters post at a fixed total rate far below any capacity.
// Prints the ratios (pump over GLib for throughput, GLib over pump for latency: above 1
// means the pump is better).
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/standins/MsgPumpFactory.h"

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

// Deliver runs on one thread at a time (the pump's); the count is read by the caller.
struct Run {
  std::vector<Item> items;
  std::vector<double> latenciesUs;
  std::atomic<size_t> delivered{0};

  void Deliver(Item* item) {
    latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - item->posted).count());
    delivered.fetch_add(1, std::memory_order_release);
  }
  bool Done() const { return delivered.load(std::memory_order_acquire) == items.size(); }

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
        Clock::time_point next = Clock::now() + interval * t / posters;
        for (int n = 0; n < each; ++n) {
          if (interval.count() > 0) {
            std::this_thread::sleep_until(next);
            next += interval;
          }
          Item* item = &items[size_t(t) * size_t(each) + size_t(n)];
          item->posted = Clock::now();
          while (!post(item)) std::this_thread::yield();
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

struct Receiver : commonutil::IMsgHandler {
  Run* run = nullptr;
  bool HandleProcess(commonutil::Message* message) override {
    run->Deliver(static_cast<Item*>(message->payload));
    commonutil::ReleaseMessage(message);
    return true;
  }
};

Result MeasurePump(int kind, int posters, int each, Clock::duration interval) {
  standins::MsgPumpFactory factory(nullptr, nullptr);
  void* pumpObject = nullptr;
  void* host = nullptr;
  factory.Create(kind, &pumpObject);
  if (kind == kMsgPumpMain) factory.Create(kMsgPumpHost, &host);
  auto* pump = static_cast<commonutil::IMsgPump*>(pumpObject);
  commonutil::AppMsgPump app;
  app.Attach(pump, host);
  Run run;
  Receiver receiver;
  receiver.run = &run;
  app.MapHandler(1003, &receiver);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  const Result result = run.Measure(
      posters, each, interval, [&](Item* item) { return app.PostMsg(1003, 1003, 0, 0, item); },
      [&] {
        if (kind == kMsgPumpMain)
          loop.PumpUntil([&] { return run.Done(); }, 1000);
        else
          std::this_thread::sleep_for(std::chrono::microseconds(200));
      });
  app.Release();
  factory.Destroy(&pumpObject);
  if (host) factory.Destroy(&host);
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
      posters, each, interval,
      [&](Item* item) {
        g_main_context_invoke(context, DeliverGlib, item);
        return true;
      },
      [&] { g_main_context_iteration(context, TRUE); });
  g_main_context_release(context);
  g_main_context_unref(context);
  g_glibRun = nullptr;
  return result;
}

const char* KindName(int kind) { return kind == kMsgPumpMain ? "kind 0" : "kind 2"; }

}  // namespace

int main() {
  constexpr int kFloodTotal = 400000;
  std::printf("flooded\n%-8s %-8s %14s %14s %12s %12s %10s %10s\n", "pump", "posters", "pump msg/s", "glib msg/s",
              "pump p99 us", "glib p99 us", "rate x", "p99 x");
  for (int kind : {kMsgPumpThread, kMsgPumpMain}) {
    for (int posters : {1, 8}) {
      const int each = kFloodTotal / posters;
      MeasurePump(kind, posters, each / 10, Clock::duration::zero());  // warm-up
      MeasureGlib(posters, each / 10, Clock::duration::zero());
      const Result pump = MeasurePump(kind, posters, each, Clock::duration::zero());
      const Result glib = MeasureGlib(posters, each, Clock::duration::zero());
      std::printf("%-8s %-8d %14.0f %14.0f %12.1f %12.1f %10.2f %10.2f\n", KindName(kind), posters, pump.perSecond,
                  glib.perSecond, pump.p99Us, glib.p99Us, pump.perSecond / glib.perSecond, glib.p99Us / pump.p99Us);
    }
  }

  // 10,000 posts a second in all, for 1.5 s: a small fraction of what any delivers.
  constexpr int kPacedRate = 10000, kPacedTotal = 15000;
  std::printf("\npaced at %d msg/s\n%-8s %-8s %12s %12s %12s %12s %10s %10s\n", kPacedRate, "pump", "posters",
              "pump p50 us", "glib p50 us", "pump p99 us", "glib p99 us", "p50 x", "p99 x");
  for (int kind : {kMsgPumpThread, kMsgPumpMain}) {
    for (int posters : {1, 8}) {
      const int each = kPacedTotal / posters;
      const Clock::duration interval = std::chrono::microseconds(1000000LL * posters / kPacedRate);
      const Result pump = MeasurePump(kind, posters, each, interval);
      const Result glib = MeasureGlib(posters, each, interval);
      std::printf("%-8s %-8d %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", KindName(kind), posters, pump.p50Us,
                  glib.p50Us, pump.p99Us, glib.p99Us, glib.p50Us / pump.p50Us, glib.p99Us / pump.p99Us);
    }
  }
  return 0;
}
