#include "ui/settings/remote/MeetingWindowAccess.h"

#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MeetingPanels.h"

MeetingWindowAccess MeetingWindowAccess::OfMeetingWindow() {
  MeetingWindowAccess access;
  access.actionAdaptor = [] { return KQWndMainFrameCtrl::instance()->meetingRoomActionAdaptor(); };
  access.productType = [] { return KQWndMainFrameCtrl::instance()->productType(); };
  access.localVideoItem = []() -> std::shared_ptr<KQViewVideoItem> {
    auto area = KQWndMainFrameCtrl::instance()->viewCtrl_VideoArea;
    return area ? area->getLocalVideoItem() : nullptr;
  };
  return access;
}
