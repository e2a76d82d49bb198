#include "ui/dataarea/InstallDataAreaServices.h"

#include "ui/dataarea/KQRecordingToolItem.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/documents/KQDocumentsViewCtrl.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"
#include "ui/whiteboard/toolbars/KQDocumentToolView.h"

namespace {

// The toolbar's record button; the window sizes the item to it after making it.
constexpr double kItemWidth = 70, kItemHeight = 58;

}  // namespace

void InstallDataAreaServices() {
  MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
  MutiWBCtrl::installMaker();
  KQDocumentsViewCtrl::install();
  KQDocumentToolView::registerWithToolBar();
  // A program that set a mark tool of its own (the gallery, a test's fake) keeps it.
  if (!MeetingServices::markToolWhiteBoard())
    MeetingServices::setMarkToolWhiteBoard(KQMarkToolWhiteBoardCtrl::shareInstance().get());
  MeetingServices::setLayoutSetWindowMaker([] { return KQWndLayoutSetCtrl::make(); });
  MeetingServices::setLayoutForLCRMaker([] { return KQViewMeetingLayoutForLCRCtrl::make(); });
  MeetingServices::setShareWindowMaker([] { return KQShareController::make(); });
  MeetingServices::setRecordingToolItemMaker([] { return KQRecordingToolItem::make(NSMakeRect(0, 0, kItemWidth, kItemHeight)); });
}
