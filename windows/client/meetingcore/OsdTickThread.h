#pragma once
// The time overlay's thread: runs its body once and lets it wait on the platform
// clock, so that a test moves time instead of sleeping; a stop ends a wait at once.
#include <cstdint>
#include <functional>

#include "base/WThread.h"
#include "platform/clock.h"

namespace meetingcore {

class OsdTickThread final : public WBASELIB::WThread {
 public:
  explicit OsdTickThread(std::function<void()> body) : m_body(std::move(body)) {}
  ~OsdTickThread() override { StopThread(); }
  int ThreadProcEx() override {
    m_body();
    return 0;
  }
  // False once stop is signalled.
  bool Wait(uint32_t ms) {
    const uint64_t deadline = platform::MonotonicUs() + uint64_t(ms) * 1000u;
    for (;;) {
      const uint64_t now = platform::MonotonicUs();
      if (now >= deadline) return !IsStopSignalled();
      WBASE_MSG message;
      if (GetMessage(uint32_t((deadline - now + 999) / 1000), &message) == 0) return false;
    }
  }

 private:
  std::function<void()> m_body;
};

}  // namespace meetingcore
