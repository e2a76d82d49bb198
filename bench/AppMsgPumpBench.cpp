// Post-to-delivery throughput and latency of the Windows client's application message
// pump (commonutil::AppMsgPump over the stand-in pumps): a kind-2 pump delivering on its
// own thread, and a kind-0 pump delivering on the main loop that the calling thread
// pumps; beside GLib's g_main_context_invoke on one pumped context, in the same run,
// with 1 and 8 posters:
//   flooded: posters post as fast as they can (a refused post, queue full, is retried);
//   paced:   posters post at a fixed total rate far below any capacity.
// Prints the ratios (pump over GLib for throughput, GLib over pump for latency: above 1
// means the pump is better).
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/PostDeliveryRun.h"
#include "platform/main_loop.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/standins/MsgPumpFactory.h"

namespace {

using bench::MeasureGlib;
using bench::PostDeliveryRun;
using bench::PostResult;
using bench::PostedItem;
using Clock = bench::PostClock;

struct Receiver : commonutil::IMsgHandler {
  PostDeliveryRun* run = nullptr;
  bool HandleProcess(commonutil::Message* message) override {
    run->Deliver(static_cast<PostedItem*>(message->payload));
    commonutil::ReleaseMessage(message);
    return true;
  }
};

PostResult MeasurePump(int kind, int posters, int each, Clock::duration interval) {
  standins::MsgPumpFactory factory(nullptr, nullptr);
  void* pumpObject = nullptr;
  void* host = nullptr;
  factory.Create(kind, &pumpObject);
  if (kind == kMsgPumpMain) factory.Create(kMsgPumpHost, &host);
  auto* pump = static_cast<commonutil::IMsgPump*>(pumpObject);
  commonutil::AppMsgPump app;
  app.Attach(pump, host);
  PostDeliveryRun run;
  Receiver receiver;
  receiver.run = &run;
  app.MapHandler(1003, &receiver);
  platform::MainLoop& loop = platform::ProcessMainLoop();
  const PostResult result = run.Measure(
      posters, each, interval, [&](PostedItem* item) { return app.PostMsg(1003, 1003, 0, 0, item); },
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
      const PostResult pump = MeasurePump(kind, posters, each, Clock::duration::zero());
      const PostResult glib = MeasureGlib(posters, each, Clock::duration::zero());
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
      const PostResult pump = MeasurePump(kind, posters, each, interval);
      const PostResult glib = MeasureGlib(posters, each, interval);
      std::printf("%-8s %-8d %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", KindName(kind), posters, pump.p50Us,
                  glib.p50Us, pump.p99Us, glib.p99Us, glib.p50Us / pump.p50Us, glib.p99Us / pump.p99Us);
    }
  }
  return 0;
}
