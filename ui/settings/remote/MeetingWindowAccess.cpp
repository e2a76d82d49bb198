#include "ui/settings/remote/MeetingWindowAccess.h"

#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MeetingPanels.h"

namespace {
// The meeting window alive; asking never makes one.
std::shared_ptr<KQWndMainFrameCtrl> MeetingWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}
}  // namespace

MeetingWindowAccess MeetingWindowAccess::OfMeetingWindow() {
  MeetingWindowAccess access;
  access.actionAdaptor = []() -> std::shared_ptr<MeetingRoomStateAdaptor> {
    auto window = MeetingWindow();
    return window ? window->meetingRoomActionAdaptor() : nullptr;
  };
  access.productType = [] {
    auto window = MeetingWindow();
    return window ? window->productType() : 0;
  };
  access.videoArea = []() -> std::shared_ptr<IVideoAreaPanel> {
    auto window = MeetingWindow();
    return window ? window->viewCtrl_VideoArea : nullptr;
  };
  access.localVideoItem = []() -> std::shared_ptr<KQViewVideoItem> {
    auto window = MeetingWindow();
    auto area = window ? window->viewCtrl_VideoArea : nullptr;
    return area ? area->getLocalVideoItem() : nullptr;
  };
  return access;
}
