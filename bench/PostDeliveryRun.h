#pragma once
// Post-to-delivery measurement shared by the message bus and pump benchmarks: poster
// threads post stamped items through the queue under test while the calling thread
// pumps it, and the same items go through GLib's g_main_context_invoke as the peer.
#include <glib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/Percentile.h"

namespace bench {

using PostClock = std::chrono::steady_clock;

struct PostedItem {
  PostClock::time_point posted;
};

struct PostResult {
  double perSecond;
  double p50Us;
  double p99Us;
};

// Runs `posters` threads that each post `each` items through post(item), one every
// `interval` (zero: back to back; a refused post, post returning false, is retried),
// while the calling thread calls pump() until all were delivered through Deliver().
// Deliver runs on one thread at a time (the queue's); the count is read by the caller.
struct PostDeliveryRun {
  std::vector<PostedItem> items;
  std::vector<double> latenciesUs;
  std::atomic<size_t> delivered{0};

  void Deliver(PostedItem* item) {
    latenciesUs.push_back(std::chrono::duration<double, std::micro>(PostClock::now() - item->posted).count());
    delivered.fetch_add(1, std::memory_order_release);
  }
  bool Done() const { return delivered.load(std::memory_order_acquire) == items.size(); }

  template <typename Post, typename Pump>
  PostResult Measure(int posters, int each, PostClock::duration interval, Post post, Pump pump) {
    items.assign(size_t(posters) * size_t(each), PostedItem{});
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
        PostClock::time_point next = PostClock::now() + interval * t / posters;
        for (int n = 0; n < each; ++n) {
          if (interval.count() > 0) {
            std::this_thread::sleep_until(next);
            next += interval;
          }
          PostedItem* item = &items[size_t(t) * size_t(each) + size_t(n)];
          item->posted = PostClock::now();
          while (!post(item)) std::this_thread::yield();
        }
      });
    while (ready.load() < posters) std::this_thread::yield();
    const PostClock::time_point start = PostClock::now();
    go = true;
    while (!Done()) pump();
    const double seconds = std::chrono::duration<double>(PostClock::now() - start).count();
    for (auto& thread : threads) thread.join();
    const double p50 = Percentile(&latenciesUs, 500);
    return {double(items.size()) / seconds, p50, Percentile(&latenciesUs, 990)};
  }
};

inline PostDeliveryRun* g_glibRun = nullptr;

inline gboolean DeliverGlib(gpointer data) {
  g_glibRun->Deliver(static_cast<PostedItem*>(data));
  return G_SOURCE_REMOVE;
}

// The peer: g_main_context_invoke on one context the calling thread iterates.
inline PostResult MeasureGlib(int posters, int each, PostClock::duration interval) {
  GMainContext* context = g_main_context_new();
  g_main_context_acquire(context);  // posters are not its owner, so their invokes queue
  PostDeliveryRun run;
  g_glibRun = &run;
  const PostResult result = run.Measure(
      posters, each, interval,
      [&](PostedItem* item) {
        g_main_context_invoke(context, DeliverGlib, item);
        return true;
      },
      [&] { g_main_context_iteration(context, TRUE); });
  g_main_context_release(context);
  g_main_context_unref(context);
  g_glibRun = nullptr;
  return result;
}

}  // namespace bench
