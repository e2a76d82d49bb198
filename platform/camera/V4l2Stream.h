#pragma once
// One open V4L2 camera streaming through mmap buffers. Start negotiates the format and
// size, queues the buffers, turns streaming on and starts the worker thread, which waits
// with poll, dequeues, converts to packed BGRA, calls the callback and queues the buffer
// again. Stop (from any thread but the worker) ends the thread, then STREAMOFF.
// The worker alone touches the buffers and m_bgra while it runs.
#include <atomic>
#include <thread>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/camera/V4l2Io.h"

namespace platform::camera {

class V4l2Stream final : public CameraStream {
 public:
  V4l2Stream(V4l2Io& io, int fd, std::string uniqueId);
  ~V4l2Stream() override;
  bool Start(int width, int height, FrameCallback callback) override;
  void Stop() override;
  bool Lost() const override { return m_lost.load(); }

 private:
  struct Buffer {
    void* address = nullptr;
    size_t length = 0;
  };
  bool Negotiate(int width, int height);
  bool MapBuffers();
  void UnmapBuffers();
  void Run();
  // False when the frame is too short for its format.
  bool Convert(const uint8_t* data, size_t bytes);

  V4l2Io& m_io;
  int m_fd;
  std::string m_uniqueId;
  uint32_t m_pixelFormat = 0;
  int m_width = 0, m_height = 0, m_bytesPerLine = 0;
  std::vector<Buffer> m_buffers;
  std::vector<uint8_t> m_bgra, m_packed;
  FrameCallback m_callback;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_lost{false};
  bool m_streaming = false;
  std::thread m_thread;
};

}  // namespace platform::camera
