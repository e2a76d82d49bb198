#pragma once
// Grabs a rectangle of an X11 screen at a frame rate on a worker thread of its own and
// hands each picture (32-bit BGRA, rows `stride` bytes apart) to a callback on that
// thread. Reads go through MIT-SHM when the server offers it, XGetImage otherwise.
// Start and Stop are called from one controlling thread; the callback never runs after
// Stop returns.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace platform {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// data: the picture's first row; valid only during the call. Null (and the sizes 0) when
// the server refused the read, as after the screen shrank under the rectangle. lateMs: how long after its
// slot on the frame-rate grid the picture was read, so callers can stamp it with the slot.
using ScreenFrameCallback = void (*)(const uint8_t* data, int width, int height, int stride, uint32_t lateMs,
                                     void* user);

class ScreenGrab {
 public:
  ScreenGrab() = default;
  ~ScreenGrab();
  ScreenGrab(const ScreenGrab&) = delete;
  ScreenGrab& operator=(const ScreenGrab&) = delete;

  // display: an X display name, or null/empty for $DISPLAY. False when the display
  // cannot be opened, the rectangle is empty or leaves the screen, or fps is not
  // positive; nothing runs then.
  bool Start(const char* display, const ScreenRect& rect, int fps, ScreenFrameCallback callback, void* user);
  void Stop();

  bool Running() const { return m_thread.joinable(); }
  // Pictures handed to the callback, and slots given up because a grab ran past them.
  uint64_t FramesDelivered() const { return m_delivered.load(); }
  uint64_t FramesLate() const { return m_late.load(); }
  // Reads the server refused.
  uint64_t FramesFailed() const { return m_failed.load(); }

 private:
  struct Session;
  void Run(Session* session);

  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<uint64_t> m_delivered{0};
  std::atomic<uint64_t> m_late{0};
  std::atomic<uint64_t> m_failed{0};
  Session* m_session = nullptr;  // owned; touched by the worker between Start and Stop
};

}  // namespace platform
