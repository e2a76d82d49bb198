// Window states, layouts and full screen. The state is recorded here; applying it to the
// panels, the transition queue and full screen come with the window-state feature.
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state) return;
  auto recorded = std::make_shared<RoomWndStateObj>();
  recorded->copy(*state);
  MainframeWndState = recorded;
}

void KQWndMainFrameCtrl::onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  meetingRoomWndStateChanged(state);
}

void KQWndMainFrameCtrl::syncWndState() {}
void KQWndMainFrameCtrl::willEnterOrExitFullScreen() {}
void KQWndMainFrameCtrl::vncHostWindowDeminiaturize() {}

bool KQWndMainFrameCtrl::isMainframeFullScreen() const {
  auto shown = isWindowLoaded() ? window() : nullptr;
  return shown && (shown->styleMask() & NSWindowStyleMaskFullScreen) != 0;
}

// The room's layout and its requests for the local one come with the window-state feature.
void KQWndMainFrameCtrl::OnWndState(Obj<RoomWndStateObj>, bool, bool) {}
void KQWndMainFrameCtrl::OnGetWndStateReq(UInt, UInt) {}
