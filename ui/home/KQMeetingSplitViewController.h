#pragma once
// The split view behind the home window's meeting tab: blue behind its panes, the meeting
// view as master and that view's own detail as detail. The meeting view is made on first
// read. Main thread only.
#include <memory>

#include "ui/foundation/windows/BLSplitViewController.h"

class BLViewController;

class KQMeetingSplitViewController : public BLSplitViewController {
 public:
  std::shared_ptr<BLViewController> meetingVC();

 protected:
  void viewDidLoad() override;
  // The meeting view; a plain page until the meeting tab's own view exists.
  virtual std::shared_ptr<BLViewController> makeMeetingVC();

 private:
  std::shared_ptr<BLViewController> m_meetingVC;
};
