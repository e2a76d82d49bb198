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
