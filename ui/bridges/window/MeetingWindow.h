#pragma once
// What the bridges and the windows below the meeting window need of it: the one open
// meeting window registers itself here while it is open (the meeting window of the
// application, or a fake in tests). The login window and the web data layer reach it
// through here too; nothing else declares a way to the meeting window.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

class MeetingRoomStateAdaptor;
class RoomInfoObj;
class IMeetingDataArea;
class NSWindow;

class IMeetingWindow {
 public:
  // The in-meeting adaptor the window's requests go out through; null when it has none.
  virtual std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() const = 0;
  // The data area (screen shares, documents); null when the window has none.
  virtual IMeetingDataArea* meetingDataArea() const { return nullptr; }
  // The window sheets of the meeting are attached to; null when it has none.
  virtual std::shared_ptr<NSWindow> window() const { return nullptr; }
  // The running meeting's invite code; 0 when it has none.
  virtual int64_t inviteCode() const { return 0; }
  // The running room (real room id and company id among its fields); null when none.
  virtual std::shared_ptr<RoomInfoObj> currentRoomInfo() const { return nullptr; }
  // The product type (0, 1 or 2) the window set when it was shown; the main menu keeps
  // its Layout menu only for 0.
  virtual int32_t productType() const { return 0; }

  // The open meeting window, null when none is open.
  static IMeetingWindow* instance();
  // The window sets itself when it opens and null when it closes.
  static void setInstance(IMeetingWindow* window);

 protected:
  ~IMeetingWindow() = default;
};
