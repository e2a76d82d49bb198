#pragma once
// Routes a render manager's events to the user interface: the render manager reports
// through this object's own notify record (a pump callback), the pump hands the event
// to Process, which finds the UI notify record of the render id and posts it to a
// window (mode 3) or calls it (mode 5). Records of other modes are kept, never acted on.
// Held shared by the AV share component, one per render manager.
//
// Threads: any. m_lock guards the map; Process acts on a copy outside the lock, so a UI
// callback may create or destroy views.
#include <cstdint>
#include <map>
#include <mutex>

#include "base/WBaseNotify.h"

namespace meetingcore {

inline constexpr uint32_t kNotifyModeWindowMessage = 3;

class RenderNotifyUtil {
 public:
  // The record handed to the render manager's AddRender.
  WBASE_NOTIFY* Notify() { return &m_notify; }
  // Render id 0 does nothing; a null record removes the render id.
  void SetNotify(uint32_t renderId, const WBASE_NOTIFY* notify);
  void Process(uint32_t renderId, int32_t event);
  bool Has(uint32_t renderId);

 private:
  WBASE_NOTIFY m_notify;  // set before the first render is added, then read only
  std::mutex m_lock;
  std::map<uint32_t, WBASE_NOTIFY> m_notifies;  // guarded by m_lock
};

}  // namespace meetingcore
