#pragma once
// The page of one scheduled meeting or room ("meetingDetail"): "initPage" is answered
// with the room, the own user id, the join options and the account token;
// "startMeeting" joins the room the page names (a number, or a text of digits) with join
// type 0, answers result 0 and reloads the page; without such a room, or while a meeting
// or its start-up is open, it answers result 1 and starts nothing. Closing it while signed in asks the schedule lists to reload.
// Main thread only.
#include <cstdint>
#include <optional>

#include "ui/home/web/KQWebViewController.h"

class KQScheduleMeetingDetailViewController : public KQWebViewController {
 public:
  static constexpr int64_t kResultStarted = 0;
  static constexpr int64_t kResultNoRoom = 1;
  static constexpr int64_t kResultMeetingOpen = 1;

  int64_t roomId = 0;  // set by the opener before the page loads

  std::string pageIdentifier() const override { return "meetingDetail"; }
  void initPage(const KQH5ToAppModel& message);
  void startMeeting(const KQH5ToAppModel& message);
  void viewWillDisappear() override;
  // The positive room id of a message's "room"; nothing for another value.
  static std::optional<int64_t> roomOfMessage(const KQH5ToAppModel& message);
  // "startMeeting" of a page that starts meetings: this page's and the meeting
  // information page's.
  static void startMeetingOfPage(KQWebViewController& page, const KQH5ToAppModel& message);

 protected:
  void addPageHandlers() override;
};
