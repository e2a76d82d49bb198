#pragma once
// What the screen-share adaptors need of the meeting window's data area: its item
// controllers (the screen-share ones answer their viewer adaptor) and the pending
// viewer-reset flag.
//
// Threads: dic_MeetingDataCtrls from any thread (a snapshot); setIsNeedResetVnc on the
// main thread.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/foundation/NSObject.h"

class VncViewMPAdaptor;

// The screen-share item controller of the data area.
class KQViewVNCCtrl {
 public:
  virtual VncViewMPAdaptor* vncViewMPAdaptor() const = 0;
  // The user whose desktop the tab shows; 0 before a share started.
  virtual uint64_t getVNCHostUserID() const { return 0; }

 protected:
  ~KQViewVNCCtrl() = default;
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
