#pragma once
// The render layer's clock in a test: while a TestRenderClock lives, RenderTickCount reads
// it, and it moves only when the test moves it. One at a time (the layer has one hook);
// any thread may read or move it.
#include <atomic>
#include <cstdint>

#include "Sonvix/WVideo/Render/render_clock.h"

namespace rendertest {

class TestRenderClock {
 public:
  explicit TestRenderClock(uint32_t start) {
    s_now.store(start);
    wvideo::SetRenderClockHook([] { return s_now.load(); });
  }
  ~TestRenderClock() { wvideo::SetRenderClockHook(nullptr); }
  TestRenderClock(const TestRenderClock&) = delete;
  TestRenderClock& operator=(const TestRenderClock&) = delete;

  uint32_t Now() const { return s_now.load(); }
  void Set(uint32_t now) { s_now.store(now); }
  // Returns the new time.
  uint32_t Advance(uint32_t ms) { return s_now += ms; }

 private:
  static inline std::atomic<uint32_t> s_now{0};
};

}  // namespace rendertest
