#pragma once
// The one seam every V4L2 call goes through (device listing, open, ioctl, mmap, poll),
// so the negotiation and streaming code runs unchanged against a scripted device.
// Implementations must be safe to call from several threads at once.
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform::camera {

struct DeviceNode {
  std::string path;     // "/dev/video0"
  std::string byIdName; // its name under /dev/v4l/by-id, empty when none
};

class V4l2Io {
 public:
  virtual ~V4l2Io() = default;
  virtual std::vector<DeviceNode> ListNodes() = 0;
  // As the system calls: -1 with errno set on failure.
  virtual int Open(const std::string& path) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* Mmap(size_t length, int fd, off_t offset) = 0;  // MAP_FAILED on failure
  virtual int Munmap(void* address, size_t length) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
};

// The real devices.
V4l2Io& SystemV4l2Io();

}  // namespace platform::camera
