#include "platform/camera/V4l2Io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace platform::camera {
namespace {

class SystemIo final : public V4l2Io {
 public:
  std::vector<DeviceNode> ListNodes() override {
    namespace fs = std::filesystem;
    std::vector<DeviceNode> nodes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev", error)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("video", 0) == 0) nodes.push_back({entry.path().string(), ""});
    }
    std::sort(nodes.begin(), nodes.end(), [](const DeviceNode& a, const DeviceNode& b) {
      return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/v4l/by-id", error)) {
      fs::path target = fs::canonical(entry.path(), error);
      if (error) continue;
      for (DeviceNode& node : nodes) {
        if (node.path == target.string() && node.byIdName.empty()) node.byIdName = entry.path().filename().string();
      }
    }
    return nodes;
  }
  int Open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }
  int Close(int fd) override { return ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int result;
    do {
      result = ::ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
  }
  void* Mmap(size_t length, int fd, off_t offset) override {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  }
  int Munmap(void* address, size_t length) override { return ::munmap(address, length); }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }
};

}  // namespace

V4l2Io& SystemV4l2Io() {
  static SystemIo io;
  return io;
}

}  // namespace platform::camera
