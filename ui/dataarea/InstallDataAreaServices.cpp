#include "ui/dataarea/InstallDataAreaServices.h"

#include "ui/dataarea/KQRecordingToolItem.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/documents/KQDocumentsViewCtrl.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

namespace {

// The toolbar's record button; the window sizes the item to it after making it.
constexpr double kItemWidth = 70, kItemHeight = 58;

}  // namespace

void InstallDataAreaServices() {
  MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
  MutiWBCtrl::installMaker();
  KQDocumentsViewCtrl::install();
  MeetingServices::setLayoutSetWindowMaker([] { return KQWndLayoutSetCtrl::make(); });
  MeetingServices::setLayoutForLCRMaker([] { return KQViewMeetingLayoutForLCRCtrl::make(); });
  MeetingServices::setShareWindowMaker([] { return KQShareController::make(); });
  MeetingServices::setRecordingToolItemMaker([] { return KQRecordingToolItem::make(NSMakeRect(0, 0, kItemWidth, kItemHeight)); });
}
