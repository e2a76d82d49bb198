/*
 * Joins the video area's controller and the meeting window. What the area asks of the window goes
 * through meetingWindow(), which looks the window up anew for each call; without a window the
 * answer is null, false, 0 or -1, and a request does nothing. The remaining methods read the
 * controller's own fields for the window's side.
 */
#include "ui/meeting/VideoAreaPanel.h"

#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/services/DataAreaServices.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// Asking bExistInstance first keeps a mere query away from instance() while no window exists. The
// shared pointer handed back holds the window for the length of the caller's work.
std::shared_ptr<KQWndMainFrameCtrl> meetingWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

}  // namespace

std::shared_ptr<VideoAreaPanel> VideoAreaPanel::make() {
  auto panel = std::make_shared<VideoAreaPanel>();
  // No shared pointer to the panel exists before make_shared returns, so the link back can only be
  // set here, not in the constructor.
  panel->m_area->host = panel;
  return panel;
}

std::shared_ptr<RoomWndStateObj> VideoAreaPanel::mainframeWndState() {
  auto window = meetingWindow();
  return window ? window->MainframeWndState : nullptr;
}

// Compares the layout mode alone: a state that differs in other fields counts as unchanged, and so
// does a missing window or a null state on either side.
bool VideoAreaPanel::wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  auto window = meetingWindow();
  return window && state && window->MainframeWndState && state->layoutMode != window->MainframeWndState->layoutMode;
}

void VideoAreaPanel::onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  if (auto window = meetingWindow()) window->onWndStateChanged(state);
}

void VideoAreaPanel::meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  if (auto window = meetingWindow()) window->meetingRoomWndStateChanged(state);
}

bool VideoAreaPanel::isMainframeFullScreen() {
  auto window = meetingWindow();
  return window && window->isMainframeFullScreen();
}

void VideoAreaPanel::exitFullScreen() {
  auto window = meetingWindow();
  // A window that is not full screen gets no exit call.
  if (window && window->isMainframeFullScreen()) window->exitFullScreen();
}

std::shared_ptr<MeetingRoomStateAdaptor> VideoAreaPanel::meetingRoomActionAdaptor() {
  auto window = meetingWindow();
  return window ? window->meetingRoomActionAdaptor() : nullptr;
}

void VideoAreaPanel::showNoPermissionSheet() {
  if (auto window = meetingWindow()) window->showNoPermissionSheet();
}

int32_t VideoAreaPanel::productType() {
  auto window = meetingWindow();
  return window ? window->productType() : 0;
}

void VideoAreaPanel::setLayoutSetWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  auto window = meetingWindow();
  if (window && window->wndCtrl_LayoutSet) window->wndCtrl_LayoutSet->setWndState(state);
}

int64_t VideoAreaPanel::enterMeetingTime() {
  auto window = meetingWindow();
  auto* tabs = window && window->viewCtrl_MeetingDataArea ? window->viewCtrl_MeetingDataArea->viewCtrl_TabBar() : nullptr;
  // -1 means that the window, its data area or the tab bar is missing, which keeps that case apart
  // from a time of 0.
  return tabs ? tabs->enterMeetingTime() : -1;
}

void VideoAreaPanel::showRoomInfo(const RoomInfoObj&) {
  // The status bar reads the room itself when it shows its room information.
  auto window = meetingWindow();
  if (window && window->viewCtrl_StatusBar) window->viewCtrl_StatusBar->onShowRoomInfo();
}

void VideoAreaPanel::showPreferences() {
  if (auto window = meetingWindow()) window->showPreferences();
}

int64_t VideoAreaPanel::maxVideoSplitCount() const { return m_area->maxVideoSplitCount; }

int32_t VideoAreaPanel::splitType() const {
  // 0 also stands for an area that has no split-screen model.
  return m_area->data_SplitScreenModel ? m_area->data_SplitScreenModel->splitType : 0;
}

std::shared_ptr<NSView> VideoAreaPanel::videoWidgetArea() {
  // The controller's view is requested before the field is read, so the caller gets the widget
  // area as it stands after that call; keep this order.
  m_area->view();
  return m_area->view_VideoWidgetArea;
}

IVideoAreaPanel::TileVideo VideoAreaPanel::tileAt(int64_t position) const {
  const auto& tiles = m_area->viewContainer_VideoItems;
  // With four tiles, positions -1 and 4 both give an empty TileVideo. The sign test has to stay
  // ahead of the size_t cast below, which would turn -1 into a huge index.
  if (position < 0 || position >= static_cast<int64_t>(tiles.size())) return {};
  const auto& tile = *tiles[static_cast<size_t>(position)];
  return {static_cast<uint64_t>(tile.userID), static_cast<uint64_t>(tile.mediaID),
          static_cast<uint64_t>(tile.pollStateID)};
}
