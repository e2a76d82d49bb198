#pragma once
// The page in which the user schedules a meeting ("createMeeting"): its "initPage" is
// answered with the own display name, user id and account token. Closing it while
// signed in asks the schedule lists to reload. Main thread only.
#include "ui/home/web/KQWebViewController.h"

class KQScheduleMeetingViewController : public KQWebViewController {
 public:
  std::string pageIdentifier() const override { return "createMeeting"; }
  void initPage(const KQH5ToAppModel& message);
  void viewWillDisappear() override;

 protected:
  void addPageHandlers() override;
};
