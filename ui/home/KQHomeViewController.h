#pragma once
// The home page's master: join a meeting, start one now, schedule one. The two that
// create meetings stay disabled until the front server grants the user that function.
// Main thread only.
#include <memory>

#include "ui/foundation/windows/BLViewController.h"
#include "ui/home/KQHomeButton.h"

class KQHomeDetailViewController;

class KQHomeViewController : public BLViewController {
 public:
  std::shared_ptr<KQHomeButton> joinMeetingBtn();
  std::shared_ptr<KQHomeButton> meetingNowBtn();
  std::shared_ptr<KQHomeButton> appointmentBtn();
  std::shared_ptr<KQHomeDetailViewController> homeDetailVC();

  void refreshUserFunction();
  void joinMeetingBtnAction();
  void meetingNowBtnAction();
  void appointmentBtnAction();

  void setupUI() override;
  void viewWillAppear() override;
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void viewDidLoad() override;

 private:
  void queryUserFunction();
  std::shared_ptr<KQHomeButton> m_join, m_now, m_appointment;
  std::shared_ptr<KQHomeDetailViewController> m_detail;
};
