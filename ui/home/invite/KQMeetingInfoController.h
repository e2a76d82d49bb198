#pragma once
// The page of the running meeting's information ("roomInfo"): "initPage" is answered
// with the account token and the current room's real room id (0 outside a meeting);
// "startMeeting" joins the room the page names, as the schedule detail page does: in
// the meeting this page belongs to, that answers result 1 and starts nothing.
// Main thread only.
#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

class KQMeetingInfoController final : public KQWebViewController {
 public:
  std::string pageIdentifier() const override { return "roomInfo"; }
  void initPage(const KQH5ToAppModel& message);
  void startMeeting(const KQH5ToAppModel& message);

 protected:
  void addPageHandlers() override;
};
