#pragma once
// What the video area asks of the meeting window that holds it: the window state in
// force, whether a state changes the layout mode, and the hand-over of a state the
// area's views already show. Main thread only.
#include <cstdint>
#include <memory>

class MeetingRoomStateAdaptor;
class RoomInfoObj;
class RoomWndStateObj;

class KQViewVideoAreaHost {
 public:
  virtual ~KQViewVideoAreaHost() = default;
  // The state in force (MainframeWndState); nil before the window has one.
  virtual std::shared_ptr<RoomWndStateObj> mainframeWndState() = 0;
  // YES when the state's layout mode differs from that of the state in force.
  virtual bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) = 0;
  virtual void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) = 0;

  // The strip, the single video and the tile menu.
  // A state the area changed: the window records, applies and spreads it.
  virtual void meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>&) {}
  // The window in system full screen, and the request to leave it.
  virtual bool isMainframeFullScreen() { return false; }
  virtual void exitFullScreen() {}
  // Where the broadcast commands go; nil sends nothing.
  virtual std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() { return nullptr; }
  virtual void showNoPermissionSheet() {}
  virtual int32_t productType() { return 0; }
  // The layout chooser takes the state a split-screen choice made.
  virtual void setLayoutSetWndState(const std::shared_ptr<RoomWndStateObj>&) {}
  // The meeting's seconds as the data area counts them; -1 without a data area.
  virtual int64_t enterMeetingTime() { return -1; }
  // The room information window, shown with the room's record.
  virtual void showRoomInfo(const RoomInfoObj&) {}
  virtual void showPreferences() {}
};
