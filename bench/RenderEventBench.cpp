// A render event's way from the render manager's thread to its target on a busy main
// thread, through the render adaptor, beside GLib's g_main_context_invoke doing the same
// hand-off on the same load, in the same run. Each coded frame written to the real
// "VideoRenderManager" raises one render event (a proxy that announces every frame, as a
// format change does), 500 a second; the time runs from the event on the writer's thread
// to the target's action on the main thread. The adaptor's side finds its adaptor under
// the registry lock, builds the event's dictionary and posts it; GLib's side is a
// notify whose callback copies the event's four values and invokes the target with them.
// The main thread runs a 5 ms task every 10 ms meanwhile (bench/BusyMainThread.h).
// Prints p50 and p99 of both and GLib's over the adaptor's (above 1: the adaptor is
// quicker).
#include <glib.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "bench/BusyMainThread.h"
#include "platform/main_loop.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"

namespace {

using bench::HandOffResult;
using bench::Latencies;

constexpr int kRate = 500;
void* const kView = reinterpret_cast<void*>(0x2000);  // a window the null render takes

// When each event was raised, in order: the writer is one thread and both queues keep
// the order, so the n-th delivery is the n-th event.
std::vector<int64_t> g_raised;
std::atomic<size_t> g_raisedCount{0};
size_t g_deliveredCount = 0;  // main thread

void NoteDelivery(Latencies* latencies) { latencies->Note(g_raised[g_deliveredCount++]); }

// Raises a render event for every frame, stamped just before.
class AnnouncingProxy final : public wvideo::RenderProxyRawVideo {
 public:
  using RenderProxyRawVideo::RenderProxyRawVideo;
  void WriteFrame(const VideoSampleInfo*) override {
    g_raised[g_raisedCount.fetch_add(1)] = bench::NowNs();
    RaiseRenderEvent();
  }
};

class RenderManager {
 public:
  RenderManager() {
    wvideo::SetCodedProxyFactory([](uint32_t id, void* window, const WBASE_NOTIFY* notify,
                                    uint32_t stmid) -> wvideo::RenderProxyBase* {
      return new AnnouncingProxy(id, window, notify, stmid);
    });
    HRESULT hr = 0;
    m_manager = new av_device::CVideoRenderManager(nullptr, nullptr, &hr);
    m_manager->NonDelegatingAddRef();
  }
  ~RenderManager() {
    m_manager->NonDelegatingRelease();
    wvideo::SetCodedProxyFactory(nullptr);
  }
  IVideoRenderManager* get() const { return m_manager; }
  // A coded frame's header word: H.264, key frame, 320 x 240.
  void Write(uint32_t renderId) const {
    const uint8_t frame[64] = {0x33, 0x28, 0xE0, 0x01};
    m_manager->WriteData(renderId, frame, sizeof frame, nullptr);
  }

 private:
  av_device::CVideoRenderManager* m_manager;
};

void Reset(int count) {
  g_raised.assign(size_t(count), 0);
  g_raisedCount = 0;
  g_deliveredCount = 0;
}

class Target final : public NSObject {
 public:
  explicit Target(Latencies* noted) : latencies(noted) {}
  Latencies* latencies;
};

HandOffResult OnAdaptor(const RenderManager& manager, int count) {
  Reset(count);
  Latencies latencies;
  VideoRenderManagerAdaptor::Managers managers;
  managers.remote = [&manager] { return manager.get(); };
  auto adaptor = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  auto target = std::make_shared<Target>(&latencies);
  uint32_t id = 0;
  adaptor->addRender(kView, &id, target, [](NSObject& object, const NSDictionary&) {
    NoteDelivery(static_cast<Target&>(object).latencies);
  });
  const HandOffResult result =
      bench::MeasureHandOff(&latencies, count, kRate, [&](int) { manager.Write(id); }, bench::ProcessMainThread());
  adaptor->removeRender(id);
  adaptor->destroy();
  return result;
}

struct GlibEvent {
  uint32_t message;
  uint64_t wParam, lParam;
  uint32_t reserved;
  Latencies* latencies;
};

GMainContext* g_glibContext = nullptr;
Latencies* g_glibLatencies = nullptr;

gboolean DeliverGlibEvent(gpointer data) {
  auto* event = static_cast<GlibEvent*>(data);
  NoteDelivery(event->latencies);
  delete event;
  return G_SOURCE_REMOVE;
}

int GlibRenderCallback(uint32_t message, uint64_t wParam, uint64_t lParam, uint32_t reserved, uint64_t,
                       const WBASE_NOTIFY*) {
  g_main_context_invoke(g_glibContext, DeliverGlibEvent,
                        new GlibEvent{message, wParam, lParam, reserved, g_glibLatencies});
  return 1;
}

HandOffResult OnGlib(const RenderManager& manager, int count) {
  Reset(count);
  Latencies latencies;
  bench::GlibMainThread glib;
  g_glibContext = glib.context();
  g_glibLatencies = &latencies;
  WBASE_NOTIFY notify{};
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &GlibRenderCallback;
  notify.nMessage = 200;
  uint32_t id = 0;
  manager.get()->AddRender(kView, &notify, &id);
  const HandOffResult result =
      bench::MeasureHandOff(&latencies, count, kRate, [&](int) { manager.Write(id); }, glib.main());
  manager.get()->RemoveRender(id);
  g_glibContext = nullptr;
  g_glibLatencies = nullptr;
  return result;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
  RenderManager manager;
  constexpr int kCount = 3 * kRate;  // 3 s
  OnAdaptor(manager, 100);  // warm-up
  OnGlib(manager, 100);
  std::printf("render events at %d a second\n", kRate);
  bench::PrintHandOffHeader();
  for (int round = 1; round <= 3; ++round) {
    const HandOffResult ours = OnAdaptor(manager, kCount);
    const HandOffResult glib = OnGlib(manager, kCount);
    bench::PrintHandOff("render", ours, glib);
  }
  std::printf("(microseconds; x = glib over the adaptor, above 1: the adaptor is quicker)\n");
  return 0;
}
