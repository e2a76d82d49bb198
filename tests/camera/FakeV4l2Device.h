#pragma once
// A scripted V4L2 device behind the V4l2Io seam: one node with the formats and sizes
// the test gives, mmap buffers in memory, and frames the test feeds. It records the
// ioctls it is asked. m_mutex guards everything; Poll waits on m_changed.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/camera/V4l2Io.h"

namespace cameratest {

class FakeV4l2Device final : public platform::camera::V4l2Io {
 public:
  struct Format {
    uint32_t pixelFormat;
    std::vector<std::pair<int, int>> sizes;
  };
  FakeV4l2Device(std::string card, std::string busInfo, std::vector<Format> formats, std::string byIdName = "");

  // Queues one frame's bytes for the next filled buffer.
  void Feed(std::vector<uint8_t> bytes);
  // From now on the device is gone: DQBUF fails with ENODEV.
  void Unplug();
  int Count(unsigned long request);
  uint32_t NegotiatedFormat();
  bool Streaming();

  std::vector<platform::camera::DeviceNode> ListNodes() override;
  int Open(const std::string& path) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* arg) override;
  void* Mmap(size_t length, int fd, off_t offset) override;
  int Munmap(void* address, size_t length) override;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;

 private:
  static constexpr int kFd = 1000;
  static constexpr size_t kBufferBytes = 4 << 20;
  int IoctlLocked(unsigned long request, void* arg);
  bool ReadyLocked() const;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_card, m_busInfo, m_byIdName;
  std::vector<Format> m_formats;
  std::vector<std::pair<unsigned long, int>> m_counts;
  uint32_t m_pixelFormat = 0;
  int m_width = 0, m_height = 0;
  std::vector<std::vector<uint8_t>> m_buffers;
  std::vector<uint32_t> m_bytesUsed;
  std::deque<uint32_t> m_queued;
  std::deque<std::vector<uint8_t>> m_pending;
  bool m_streaming = false;
  bool m_unplugged = false;
  int m_openCount = 0;
};

}  // namespace cameratest
