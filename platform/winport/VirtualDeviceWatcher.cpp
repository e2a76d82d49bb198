#include "platform/winport/DeviceWatcher.h"

namespace winport {

std::set<std::string> VirtualDeviceWatcher::Classes() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_classes;
}

bool VirtualDeviceWatcher::Start(Callback callback) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_callback = std::move(callback);
  return true;
}

void VirtualDeviceWatcher::Stop() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_callback = nullptr;
}

void VirtualDeviceWatcher::Add(const std::string& deviceClass) {
  Callback callback;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_classes.insert(deviceClass);
    callback = m_callback;
  }
  if (callback) callback(deviceClass, true);
}

void VirtualDeviceWatcher::Remove(const std::string& deviceClass) {
  Callback callback;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    callback = m_callback;
  }
  if (callback) callback(deviceClass, false);
}

}  // namespace winport
