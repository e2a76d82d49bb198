#pragma once
// Where the meeting-room adaptor gets its notify object
// until the user interface's own notify classes exist: one process-wide set of makers
// that tests and tools fill (with the recorders of tests/support). An empty maker gives
// no notify: the adaptor then hands its state nothing.
//
// Threads: main thread only.
#include <functional>
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"

struct StateNotifyFactory {
  std::function<std::shared_ptr<IConfMainNotify>()> meetingRoom;                      // state 6

  static StateNotifyFactory& Shared();
};
