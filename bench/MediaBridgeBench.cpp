// The bridges' hand-offs from engine threads to the main thread, beside GLib's
// g_main_context_invoke on the same load, in the same run:
//   media:    an engine thread calls OnMediaData with 640-byte blocks at 400 a second;
//             the time until the window's OnMediaData runs (the sink copies each block).
//             GLib's side copies the block too and invokes the window with it.
//   progress: a file-manager worker sends transfer messages at 1,000 a second through
//             FileTransferMsgCallBack; the time until the window's selector runs.
// Meanwhile a timer thread gives the main thread a 5 ms task every 10 ms, through the
// same loop. Prints p50 and p99 of each and the ratios GLib over bridge (above 1 means
// the bridge is quicker); a task that may be running when a delivery arrives bounds both
// near 5 ms at p99.
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "tests/support/FileManagerStubs.h"
#include "ui/bridges/adaptors/FileManagerAdaptor.h"
#include "ui/bridges/conversions/AudioDataSink.h"
#include "ui/bridges/conversions/SpeakerAudioDataCallBack.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBlockBytes = 640;
constexpr auto kTaskLength = std::chrono::milliseconds(5);
constexpr auto kTaskEvery = std::chrono::milliseconds(10);

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

void BusyFor(Clock::duration length) {
  const Clock::time_point until = Clock::now() + length;
  while (Clock::now() < until) {
  }
}

struct Latencies {
  std::vector<double> us;
  size_t expected = 0;
  void Note(int64_t sentNs) { us.push_back(double(NowNs() - sentNs) / 1000.0); }
  bool Done() const { return us.size() >= expected; }
  double Percentile(size_t percent) {
    if (us.empty()) return 0;
    const size_t at = std::min(us.size() - 1, us.size() * percent / 100);
    std::nth_element(us.begin(), us.begin() + long(at), us.end());
    return us[at];
  }
};

struct Result {
  double p50Us = 0, p99Us = 0;
  uint64_t dropped = 0;
};

// Runs send(n) `count` times at `rate` a second on a thread of its own, and post(task)
// of a 5 ms task every 10 ms on another, while the calling thread pumps until every
// delivery was noted.
Result Measure(Latencies* latencies, int count, int rate, const std::function<void(int)>& send,
               const std::function<void(void (*)())>& postTask, const std::function<void()>& pump,
               const std::function<void()>& drain) {
  latencies->us.clear();
  latencies->us.reserve(size_t(count));
  latencies->expected = size_t(count);
  std::atomic<bool> stop{false};
  std::thread load([&] {
    Clock::time_point next = Clock::now();
    while (!stop.load()) {
      postTask([] { BusyFor(kTaskLength); });
      next += kTaskEvery;
      std::this_thread::sleep_until(next);
    }
  });
  std::thread engine([&] {
    const auto interval = std::chrono::nanoseconds(1000000000LL / rate);
    Clock::time_point next = Clock::now() + std::chrono::milliseconds(20);
    for (int n = 0; n < count; ++n) {
      std::this_thread::sleep_until(next);
      next += interval;
      send(n);
    }
  });
  const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
  while (!latencies->Done() && Clock::now() < limit) pump();
  engine.join();
  stop = true;
  load.join();
  drain();  // the load's last tasks
  Result result;
  result.p50Us = latencies->Percentile(50);
  result.p99Us = latencies->Percentile(99);
  return result;
}

// ---- media data ----

class MediaWindow final : public IMediaDataSinkAdaptor {
 public:
  explicit MediaWindow(Latencies* latencies) : m_latencies(latencies) {}
  void OnMediaData(uint8_t, uint8_t, const uint8_t* data, uint32_t length, uint32_t, uint64_t) override {
    int64_t sent = 0;
    if (data && length >= sizeof sent) std::memcpy(&sent, data, sizeof sent);
    m_latencies->Note(sent);
  }
  wmultiavmp::IMediaDataSink* getMediaDataSink() override { return nullptr; }

 private:
  Latencies* m_latencies;
};

void StampBlock(std::vector<uint8_t>* block) {
  const int64_t now = NowNs();
  std::memcpy(block->data(), &now, sizeof now);
}

void PostToMain(void (*task)()) {
  platform::ProcessMainLoop().Post([task] { task(); });
}
void PumpMain() { platform::ProcessMainLoop().PumpFor(2); }
void DrainMain() { platform::ProcessMainLoop().RunUntilIdle(); }

Result MediaOnBridge(int count, int rate) {
  Latencies latencies;
  SpeakerAudioDataCallBack callback;
  auto window = std::make_shared<MediaWindow>(&latencies);
  callback.setObj_Ui(window);
  AudioDataSink* sink = callback.audioDataSink();
  std::vector<uint8_t> block(kBlockBytes, 0x5A);
  Result result = Measure(
      &latencies, count, rate,
      [&](int) {
        StampBlock(&block);
        sink->OnMediaData(1, 1, block.data(), uint32_t(block.size()), 42, 0);
      },
      PostToMain, PumpMain, DrainMain);
  result.dropped = callback.droppedCount();
  return result;
}

struct GlibContext {
  GMainContext* context = g_main_context_new();
  GlibContext() { g_main_context_acquire(context); }  // the engine is no owner: its invokes queue
  ~GlibContext() {
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_release(context);
    g_main_context_unref(context);
  }
};
GMainContext* g_glibContext = nullptr;
Latencies* g_glibLatencies = nullptr;

gboolean RunGlibTask(gpointer task) {
  reinterpret_cast<void (*)()>(task)();
  return G_SOURCE_REMOVE;
}
void PostToGlib(void (*task)()) { g_main_context_invoke(g_glibContext, RunGlibTask, reinterpret_cast<gpointer>(task)); }
void PumpGlib() { g_main_context_iteration(g_glibContext, TRUE); }
void DrainGlib() {
  while (g_main_context_iteration(g_glibContext, FALSE)) {
  }
}

gboolean DeliverGlibBlock(gpointer data) {
  auto* copy = static_cast<std::vector<uint8_t>*>(data);
  int64_t sent = 0;
  std::memcpy(&sent, copy->data(), sizeof sent);
  g_glibLatencies->Note(sent);
  delete copy;
  return G_SOURCE_REMOVE;
}

Result MediaOnGlib(int count, int rate) {
  Latencies latencies;
  GlibContext glib;
  g_glibContext = glib.context;
  g_glibLatencies = &latencies;
  std::vector<uint8_t> block(kBlockBytes, 0x5A);
  const Result result = Measure(
      &latencies, count, rate,
      [&](int) {
        StampBlock(&block);
        g_main_context_invoke(g_glibContext, DeliverGlibBlock, new std::vector<uint8_t>(block));
      },
      PostToGlib, PumpGlib, DrainGlib);
  g_glibContext = nullptr;
  g_glibLatencies = nullptr;
  return result;
}

// ---- file-transfer progress ----

// Hands back the notify record of the transfer the adaptor starts.
class NotifyKeeper final : public testsupport::FileManagerStubs {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Initialize(ISessionManager2*, const wchar_t*, const wchar_t*) override { return 0; }
  HRESULT Login(uint16_t, const char*, const char*, int32_t, uint32_t, int32_t, const char*, const wchar_t*,
                const char*, const char*, const char*, IFileListNotify*) override {
    return 0;
  }
  HRESULT Logout() override { return 0; }
  uint32_t StartSendFile(const GUID*, const wchar_t*, const wchar_t*, const WBASE_NOTIFY* given) override {
    notify = *given;
    return 1;
  }
  WBASE_NOTIFY notify;
};

class ProgressWindow final : public FileTransferTarget {
 public:
  explicit ProgressWindow(Latencies* latencies) : m_latencies(latencies) {}
  void OnMessage(const std::shared_ptr<NSArray>& message) {
    m_latencies->Note(static_cast<const NSNumber&>(*message->objectAtIndex(1)).integerValue());
  }

 private:
  Latencies* m_latencies;
};

Result ProgressOnBridge(int count, int rate) {
  Latencies latencies;
  NotifyKeeper manager;
  FileManagerAdaptor adaptor(&manager);
  auto window = std::make_shared<ProgressWindow>(&latencies);
  adaptor.StartSendFile(NSString::from("0000000a,000b,000c,01,02,03,04,05,06,07,08").get(), NSString::from("/a").get(),
                        nullptr, window, static_cast<FileTransferTarget::Selector>(&ProgressWindow::OnMessage));
  const WBASE_NOTIFY notify = manager.notify;
  return Measure(
      &latencies, count, rate,
      [&](int n) {
        notify.pCallback(notify.nMessage, uint64_t(NowNs()), (uint64_t(n) << 16) | 1, 0, notify.nUserData, &notify);
      },
      PostToMain, PumpMain, DrainMain);
}

struct GlibProgress {
  uint32_t message;
  uint64_t param1, param2;
};

gboolean DeliverGlibProgress(gpointer data) {
  auto* progress = static_cast<GlibProgress*>(data);
  g_glibLatencies->Note(int64_t(progress->param1));
  delete progress;
  return G_SOURCE_REMOVE;
}

Result ProgressOnGlib(int count, int rate) {
  Latencies latencies;
  GlibContext glib;
  g_glibContext = glib.context;
  g_glibLatencies = &latencies;
  const Result result = Measure(
      &latencies, count, rate,
      [&](int n) {
        g_main_context_invoke(g_glibContext, DeliverGlibProgress,
                              new GlibProgress{200, uint64_t(NowNs()), (uint64_t(n) << 16) | 1});
      },
      PostToGlib, PumpGlib, DrainGlib);
  g_glibContext = nullptr;
  g_glibLatencies = nullptr;
  return result;
}

void Print(const char* name, const Result& bridge, const Result& glib) {
  std::printf("%-10s %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f %8llu\n", name, bridge.p50Us, glib.p50Us, bridge.p99Us,
              glib.p99Us, glib.p50Us / bridge.p50Us, glib.p99Us / bridge.p99Us,
              static_cast<unsigned long long>(bridge.dropped));
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
  constexpr int kMediaRate = 400, kMediaCount = 1200;           // 3 s
  constexpr int kProgressRate = 1000, kProgressCount = 3000;    // 3 s
  MediaOnBridge(100, kMediaRate);  // warm-up: slots grow to the block size
  MediaOnGlib(100, kMediaRate);
  std::printf("main thread: a %lld ms task every %lld ms\n", static_cast<long long>(kTaskLength.count()),
              static_cast<long long>(kTaskEvery.count()));
  std::printf("%-10s %12s %12s %12s %12s %8s %8s %8s\n", "path", "bridge p50", "glib p50", "bridge p99", "glib p99",
              "p50 x", "p99 x", "dropped");
  const Result media = MediaOnBridge(kMediaCount, kMediaRate);
  const Result mediaGlib = MediaOnGlib(kMediaCount, kMediaRate);
  Print("media", media, mediaGlib);
  const Result progress = ProgressOnBridge(kProgressCount, kProgressRate);
  const Result progressGlib = ProgressOnGlib(kProgressCount, kProgressRate);
  Print("progress", progress, progressGlib);
  std::printf("(microseconds; x = glib over bridge, above 1: the bridge is quicker)\n");
  return 0;
}
