#include "platform/screen/DisplaySizeWatch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/screen/ScreenDamage.h"

namespace platform {

namespace {

// How often the notice is read; a size change is rare and a restart may come late.
constexpr auto kPollEvery = std::chrono::milliseconds(100);

struct Watcher {
  std::mutex mutex;
  std::condition_variable wake;
  int count = 0;       // guarded by mutex
  bool stop = false;   // guarded by mutex
  bool reading = false;  // guarded by mutex
  std::thread thread;  // started and joined under start
  std::mutex start;    // orders the thread's start and join
};

Watcher& TheWatcher() {
  static Watcher* watcher = new Watcher();
  return *watcher;
}

void Poll(Watcher* watcher) {
  ScreenDamage damage;
  // Without a display there is nothing to watch; the thread waits for its stop.
  const bool open = damage.Open(nullptr);
  ScreenRect rects[ScreenDamage::kMaxRects];
  std::unique_lock<std::mutex> hold(watcher->mutex);
  watcher->reading = open;
  while (!watcher->stop) {
    if (open) {
      hold.unlock();
      bool changed = false;
      int width = 0, height = 0;
      damage.Poll(rects, &changed, &width, &height);
      hold.lock();
    }
    watcher->wake.wait_for(hold, kPollEvery, [watcher] { return watcher->stop; });
  }
  watcher->reading = false;
}

}  // namespace

DisplaySizeWatch::DisplaySizeWatch() {
  Watcher& watcher = TheWatcher();
  std::lock_guard<std::mutex> starting(watcher.start);
  std::lock_guard<std::mutex> hold(watcher.mutex);
  if (watcher.count++ > 0) return;
  watcher.stop = false;
  watcher.thread = std::thread(Poll, &watcher);
}

DisplaySizeWatch::~DisplaySizeWatch() {
  Watcher& watcher = TheWatcher();
  std::lock_guard<std::mutex> starting(watcher.start);
  std::thread thread;
  {
    std::lock_guard<std::mutex> hold(watcher.mutex);
    if (--watcher.count > 0) return;
    watcher.stop = true;
    thread = std::move(watcher.thread);
  }
  watcher.wake.notify_all();
  if (thread.joinable()) thread.join();
}

bool DisplaySizeWatch::IsReading() {
  Watcher& watcher = TheWatcher();
  std::lock_guard<std::mutex> hold(watcher.mutex);
  return watcher.reading;
}

int DisplaySizeWatch::Count() {
  Watcher& watcher = TheWatcher();
  std::lock_guard<std::mutex> hold(watcher.mutex);
  return watcher.count;
}

}  // namespace platform
