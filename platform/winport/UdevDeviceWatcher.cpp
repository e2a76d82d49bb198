// The udev backend of DeviceWatcher: subsystems of the devices udev lists, and a monitor
// of udev's own events on a thread that an eventfd wakes to stop.
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/winport/DeviceWatcher.h"

namespace winport {

namespace {

class UdevDeviceWatcher final : public DeviceWatcher {
 public:
  UdevDeviceWatcher() : m_udev(udev_new()) {}
  ~UdevDeviceWatcher() override {
    Stop();
    if (m_udev) udev_unref(m_udev);
  }

  std::set<std::string> Classes() override {
    std::set<std::string> classes;
    if (!m_udev) return classes;
    udev_enumerate* list = udev_enumerate_new(m_udev);
    if (!list) return classes;
    udev_enumerate_scan_subsystems(list);
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(list); entry; entry = udev_list_entry_get_next(entry)) {
      // Entries are syspaths of /sys/class/<name>, /sys/bus/<name> or /sys/module/<name>.
      const char* path = udev_list_entry_get_name(entry);
      const char* slash = path ? std::strrchr(path, '/') : nullptr;
      if (slash && std::strstr(path, "/module/") == nullptr) classes.insert(slash + 1);
    }
    udev_enumerate_unref(list);
    return classes;
  }

  bool Start(Callback callback) override {
    if (m_thread.joinable()) return false;
    if (!m_udev) return Fail("no udev context");
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor) return Fail("no udev monitor");
    if (udev_monitor_enable_receiving(m_monitor) < 0) return Fail("the udev monitor does not receive");
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) return Fail("no eventfd");
    m_callback = std::move(callback);
    m_thread = std::thread([this] { Watch(); });
    return true;
  }

  void Stop() override {
    if (m_thread.joinable()) {
      const uint64_t one = 1;
      if (write(m_wake, &one, sizeof one) < 0) std::perror("DeviceWatcher wake");
      m_thread.join();
    }
    if (m_wake >= 0) close(m_wake);
    m_wake = -1;
    if (m_monitor) udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
  }

 private:
  bool Fail(const char* why) {
    std::fprintf(stderr, "DeviceWatcher: %s\n", why);
    Stop();
    return false;
  }

  void Watch() {
    pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      udev_device* device = udev_monitor_receive_device(m_monitor);
      if (!device) continue;
      const char* action = udev_device_get_action(device);
      const char* subsystem = udev_device_get_subsystem(device);
      if (action && subsystem) {
        if (std::strcmp(action, "add") == 0) m_callback(subsystem, true);
        else if (std::strcmp(action, "remove") == 0) m_callback(subsystem, false);
      }
      udev_device_unref(device);
    }
  }

  udev* m_udev;
  udev_monitor* m_monitor = nullptr;
  int m_wake = -1;
  Callback m_callback;
  std::thread m_thread;
};

}  // namespace

std::unique_ptr<DeviceWatcher> CreateUdevDeviceWatcher() { return std::make_unique<UdevDeviceWatcher>(); }

}  // namespace winport
