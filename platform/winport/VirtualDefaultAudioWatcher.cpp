#include "platform/winport/DefaultAudioWatcher.h"

namespace winport {

bool VirtualDefaultAudioWatcher::Start(Callback callback) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_callback = std::move(callback);
  return true;
}

void VirtualDefaultAudioWatcher::Stop() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_callback = nullptr;
}

void VirtualDefaultAudioWatcher::Change(int flow) {
  Callback callback;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    callback = m_callback;
  }
  if (callback) callback(flow);
}

}  // namespace winport
