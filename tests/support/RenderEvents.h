#pragma once
// What a fake render manager keeps of its renders' notify records, so a test can play
// the render's events as the real manager reports them: through the record given at
// AddRender, with the event as the first value and the render id as the second. Any
// thread.
#include <cstdint>
#include <map>
#include <mutex>

#include "base/WBaseNotify.h"

namespace testsupport {

class RenderEvents {
 public:
  void Keep(uint32_t renderId, const WBASE_NOTIFY* notify) {
    if (!notify) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_notifies[renderId] = *notify;
  }
  void Forget(uint32_t renderId) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_notifies.erase(renderId);
  }
  // False for a render without a record.
  bool FireRenderEvent(uint32_t renderId, int32_t event) { return FireAs(0, renderId, event); }
  // The same through the render's record with another message type (0: its own).
  bool FireAs(uint32_t message, uint32_t renderId, int32_t event) {
    WBASE_NOTIFY notify;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      const auto found = m_notifies.find(renderId);
      if (found == m_notifies.end()) return false;
      notify = found->second;
    }
    if (message != 0) notify.nMessage = message;
    return WBASELIB::WBaseNotifyDeliver(&notify, uint64_t(int64_t(event)), renderId, 0);
  }

 private:
  std::mutex m_lock;
  std::map<uint32_t, WBASE_NOTIFY> m_notifies;  // guarded by m_lock
};

}  // namespace testsupport

// The operations of a render's view (placing, showing, pausing, drawing), traced.
#define FAKE_RENDER_MANAGER_VIEW_OPERATIONS()                                                                   \
  HRESULT SetRenderPos(uint32_t renderId, const VideoRenderRect* rect) override {                              \
    if (!rect) return Note("SetRenderPos", std::to_string(renderId) + ",0");                                   \
    return Note("SetRenderPos", std::to_string(renderId) + "," + std::to_string(rect->left) + "," +            \
                                    std::to_string(rect->top) + "," + std::to_string(rect->right) + "," +      \
                                    std::to_string(rect->bottom));                                             \
  }                                                                                                            \
  HRESULT Show(uint32_t renderId, bool show) override {                                                        \
    return Note("Show", std::to_string(renderId) + "," + std::to_string(int(show)));                           \
  }                                                                                                            \
  HRESULT PauseRender(uint32_t renderId, bool pause) override {                                                \
    return Note("PauseRender", std::to_string(renderId) + "," + std::to_string(int(pause)));                   \
  }                                                                                                            \
  HRESULT SetRenderWnd(uint32_t renderId, void*) override { return Note("SetRenderWnd", std::to_string(renderId)); } \
  HRESULT OnDraw(uint32_t renderId) override { return Note("OnDraw", std::to_string(renderId)); }
