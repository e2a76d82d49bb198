// The Pulse backend of DefaultAudioWatcher: a threaded main loop of libpulse, a context
// subscribed to server events, and a server-information query after each one. The names
// seen last live on the Pulse thread only.
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <cstdio>
#include <string>

#include "platform/winport/DefaultAudioWatcher.h"

namespace winport {

namespace {

class PulseDefaultAudioWatcher final : public DefaultAudioWatcher {
 public:
  ~PulseDefaultAudioWatcher() override { Stop(); }

  bool Start(Callback callback) override {
    if (m_loop) return false;
    m_callback = std::move(callback);
    // A start that timed out before leaves its mark; this one gets its own time.
    m_startTimedOut = false;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return Fail("no Pulse main loop");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Corvalink device watcher");
    if (!m_context) return Fail("no Pulse context");
    pa_context_set_state_callback(m_context, &PulseDefaultAudioWatcher::OnState, this);
    pa_context_set_subscribe_callback(m_context, &PulseDefaultAudioWatcher::OnEvent, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return Fail(pa_strerror(pa_context_errno(m_context)));
    if (pa_threaded_mainloop_start(m_loop) < 0) return Fail("the Pulse thread does not start");
    // The context's outcome, so that a server that is not there fails the start, and one
    // that takes the connection but never answers fails it after kStartLimitUs.
    pa_threaded_mainloop_lock(m_loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    pa_time_event* timer =
        pa_context_rttime_new(m_context, pa_rtclock_now() + kStartLimitUs, &PulseDefaultAudioWatcher::OnStartLimit, this);
    pa_context_state_t state;
    while ((state = pa_context_get_state(m_context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !m_startTimedOut)
      pa_threaded_mainloop_wait(m_loop);
    if (timer) api->time_free(timer);
    pa_threaded_mainloop_unlock(m_loop);
    if (m_startTimedOut) return Fail("the sound server does not answer");
    if (state != PA_CONTEXT_READY) return Fail(pa_strerror(pa_context_errno(m_context)));
    return true;
  }

  void Stop() override {
    if (m_loop) pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
      pa_context_disconnect(m_context);
      pa_context_unref(m_context);
      m_context = nullptr;
    }
    if (m_loop) {
      pa_threaded_mainloop_free(m_loop);
      m_loop = nullptr;
    }
  }

 private:
  bool Fail(const char* why) {
    std::fprintf(stderr, "DefaultAudioWatcher: %s\n", why);
    Stop();
    return false;
  }

  static void OnStartLimit(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* watcher = static_cast<PulseDefaultAudioWatcher*>(self);
    watcher->m_startTimedOut = true;
    pa_threaded_mainloop_signal(watcher->m_loop, 0);
  }

  static void OnState(pa_context* context, void* self) {
    auto* watcher = static_cast<PulseDefaultAudioWatcher*>(self);
    if (pa_context_get_state(context) == PA_CONTEXT_READY) {
      pa_operation_unref(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
      pa_operation_unref(pa_context_get_server_info(context, &PulseDefaultAudioWatcher::OnFirstInfo, self));
    }
    pa_threaded_mainloop_signal(watcher->m_loop, 0);
  }

  static void OnEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t, void* self) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
    pa_operation_unref(pa_context_get_server_info(context, &PulseDefaultAudioWatcher::OnInfo, self));
  }

  static void OnFirstInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* watcher = static_cast<PulseDefaultAudioWatcher*>(self);
    if (!info) return;
    watcher->m_sink = info->default_sink_name ? info->default_sink_name : "";
    watcher->m_source = info->default_source_name ? info->default_source_name : "";
  }

  static void OnInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* watcher = static_cast<PulseDefaultAudioWatcher*>(self);
    if (!info) return;
    const std::string sink = info->default_sink_name ? info->default_sink_name : "";
    const std::string source = info->default_source_name ? info->default_source_name : "";
    const bool render = sink != watcher->m_sink;
    const bool capture = source != watcher->m_source;
    watcher->m_sink = sink;
    watcher->m_source = source;
    if (!render && !capture) return;
    if (watcher->m_callback) watcher->m_callback(render && capture ? kAll : render ? kRender : kCapture);
  }

  static constexpr pa_usec_t kStartLimitUs = 5 * PA_USEC_PER_SEC;

  Callback m_callback;
  bool m_startTimedOut = false;  // under the Pulse loop's lock
  pa_threaded_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  std::string m_sink;    // the Pulse thread
  std::string m_source;  // the Pulse thread
};

}  // namespace

std::unique_ptr<DefaultAudioWatcher> CreatePulseDefaultAudioWatcher() {
  return std::make_unique<PulseDefaultAudioWatcher>();
}

}  // namespace winport
