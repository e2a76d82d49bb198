#pragma once
// How the video engine raises an event through a notify record: in mode 5 it calls
// target(message value, event code, value, 0, user value). Other modes are not used by
// the engine and deliver nothing.
#include <cstdint>

#include "base/WBaseNotify.h"

namespace WVideo {

// True when the callback ran and took the event.
inline bool NotifyEvent(const WBASE_NOTIFY& notify, uint32_t event, uint64_t value) {
  if (notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK) return false;
  return WBASELIB::WBaseNotifyDeliver(&notify, event, value, 0);
}

}  // namespace WVideo
