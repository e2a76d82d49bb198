#pragma once
// What the screen-share adaptors need of the meeting window's data area: its item
// controllers (the screen-share ones answer their viewer adaptor) and the pending
// viewer-reset flag.
//
// Threads: dic_MeetingDataCtrls from any thread (a snapshot taken under the area's lock);
// setIsNeedResetVnc on the main thread.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/foundation/NSObject.h"

class VncViewMPAdaptor;

// What the viewer bridge sees of the data area's desktop-share tab: its viewer adaptor,
// fixed for the tab's life, so any thread may ask for it.
class VncShareItem {
 public:
  virtual VncViewMPAdaptor* vncViewMPAdaptor() const = 0;

 protected:
  ~VncShareItem() = default;
};

class IMeetingDataArea {
 public:
  // The item controllers by item id.
  virtual std::map<int64_t, std::shared_ptr<NSObject>> dic_MeetingDataCtrls() const = 0;
  // Sets the pending viewer-reset flag (and starts the area's retry of the reset).
  virtual void setIsNeedResetVnc(bool reset) = 0;

 protected:
  ~IMeetingDataArea() = default;
};
