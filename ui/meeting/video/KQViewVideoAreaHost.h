#pragma once
// What the video area asks of the meeting window that holds it: the window state in
// force, whether a state changes the layout mode, and the hand-over of a state the
// area's views already show. Main thread only.
#include <memory>

class RoomWndStateObj;

class KQViewVideoAreaHost {
 public:
  virtual ~KQViewVideoAreaHost() = default;
  // The state in force (MainframeWndState); nil before the window has one.
  virtual std::shared_ptr<RoomWndStateObj> mainframeWndState() = 0;
  // YES when the state's layout mode differs from that of the state in force.
  virtual bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) = 0;
  virtual void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) = 0;
};
