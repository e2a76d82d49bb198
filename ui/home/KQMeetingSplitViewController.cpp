/*
 * Makes the meeting page through makeMeetingVC on first read, keeps it, and shows it as master
 * once the split view has loaded; a subclass changes the page by overriding makeMeetingVC, whose
 * result is kept.
 */
#include "ui/home/KQMeetingSplitViewController.h"

#include "platform/appkit/NSColor.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLViewController.h"

std::shared_ptr<BLViewController> KQMeetingSplitViewController::makeMeetingVC() {
  return BLViewController::create<BLViewController>();
}

std::shared_ptr<BLViewController> KQMeetingSplitViewController::meetingVC() {
  if (!m_meetingVC) m_meetingVC = makeMeetingVC();
  return m_meetingVC;
}

void KQMeetingSplitViewController::viewDidLoad() {
  BLSplitViewController::viewDidLoad();
  // The system blue of the light appearance (0, 122, 255).
  setBl_backgroundColor(*view(), NSColor::colorWithRGBA(0, 122 / 255.0, 1, 1));
  showMasterVC(meetingVC());
}
