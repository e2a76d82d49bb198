// Post-to-delivery throughput and latency of the core's message bus, beside GLib's
// g_main_context_invoke on one pumped context, in the same run, with 1 and 8 posters:
//   flooded: posters post as fast as they can (throughput; p99 then measures the queue);
//   paced:   posters post at a fixed total rate far below either's capacity (p50 and p99
//            of the hand-off itself).
// Prints the ratios (bus over GLib for throughput, GLib over bus for latency: above 1
// means the bus is better).
#include <chrono>
#include <cstdio>

#include "bench/PostDeliveryRun.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "platform/main_loop.h"

namespace {

using bench::MeasureGlib;
using bench::PostDeliveryRun;
using bench::PostResult;
using bench::PostedItem;
using Clock = bench::PostClock;

PostResult MeasureBus(int posters, int each, Clock::duration interval) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  MsgMgr bus(*loop);
  PostDeliveryRun run;
  struct Receiver : MsgHandler {
    PostDeliveryRun* run;
    bool HandleMsg(HandlerMsg* msg) override {
      run->Deliver(static_cast<PostedItem*>(msg->pointer));
      return true;
    }
  } receiver;
  receiver.run = &run;
  bus.RegisterHandler(&receiver);
  const PostResult result = run.Measure(
      posters, each, interval, [&](PostedItem* item) {
        bus.PostMsg(1125, 0, 0, item);
        return true;
      },
      [&] { loop->PumpUntil([&] { return run.Done(); }, 1000); });
  bus.UnregisterHandler(&receiver);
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
    const PostResult bus = MeasureBus(posters, each, Clock::duration::zero());
    const PostResult glib = MeasureGlib(posters, each, Clock::duration::zero());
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
    const PostResult bus = MeasureBus(posters, each, interval);
    const PostResult glib = MeasureGlib(posters, each, interval);
    std::printf("%-10d %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", posters, bus.p50Us, glib.p50Us, bus.p99Us,
                glib.p99Us, glib.p50Us / bus.p50Us, glib.p99Us / bus.p99Us);
  }
  return 0;
}
