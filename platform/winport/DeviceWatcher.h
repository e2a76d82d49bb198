#pragma once
// Stands in for the registry's list of device-interface classes and the device arrival
// broadcasts: the classes (udev subsystems) present now, and a callback for every device
// added or removed with its class. The udev backend lists through udev_enumerate and
// watches a udev monitor on a thread of its own; the virtual backend holds what a test
// adds.
//
// Threads: Classes, Start and Stop on one thread; the callback runs on the backend's
// thread (the test's for the virtual one) and must not call Stop.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace winport {

class DeviceWatcher {
 public:
  using Callback = std::function<void(const std::string& deviceClass, bool added)>;

  virtual ~DeviceWatcher() = default;
  virtual std::set<std::string> Classes() = 0;
  // False (logged by the backend) when it cannot watch.
  virtual bool Start(Callback callback) = 0;
  virtual void Stop() = 0;
};

std::unique_ptr<DeviceWatcher> CreateUdevDeviceWatcher();

class VirtualDeviceWatcher final : public DeviceWatcher {
 public:
  std::set<std::string> Classes() override;
  bool Start(Callback callback) override;
  void Stop() override;
  // A device of this class arrives (its class is listed from now on) or goes.
  void Add(const std::string& deviceClass);
  void Remove(const std::string& deviceClass);

 private:
  std::mutex m_mutex;
  std::set<std::string> m_classes;  // m_mutex
  Callback m_callback;              // m_mutex
};

}  // namespace winport
