#include "ui/meeting/VideoAreaPanel.h"

#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

std::shared_ptr<KQWndMainFrameCtrl> meetingWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

}  // namespace

std::shared_ptr<VideoAreaPanel> VideoAreaPanel::make() {
  auto panel = std::make_shared<VideoAreaPanel>();
  panel->m_area->host = panel;
  return panel;
}

std::shared_ptr<RoomWndStateObj> VideoAreaPanel::mainframeWndState() {
  auto window = meetingWindow();
  return window ? window->MainframeWndState : nullptr;
}

bool VideoAreaPanel::wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  auto window = meetingWindow();
  return window && state && window->MainframeWndState && state->layoutMode != window->MainframeWndState->layoutMode;
}

void VideoAreaPanel::onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  if (auto window = meetingWindow()) window->onWndStateChanged(state);
}
