/*
 * Returns the hook's tick while one is set, else the process tick; the value wraps, so compare
 * unsigned differences.
 */
#include "Sonvix/WVideo/Render/render_clock.h"

#include <atomic>

#include "base/WClock.h"

namespace wvideo {

namespace {
std::atomic<RenderClockHook> g_clock{nullptr};
}  // namespace

uint32_t RenderTickCount() {
  if (RenderClockHook hook = g_clock.load()) return hook();
  return WBASELIB::WGetTickCount();
}

void SetRenderClockHook(RenderClockHook hook) { g_clock.store(hook); }

}  // namespace wvideo
