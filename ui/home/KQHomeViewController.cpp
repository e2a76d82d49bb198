/*
 * Offers the three meeting buttons and opens what they lead to in the surrounding split view.
 * Loading the view starts a query for the user's functions; the answer is stored in KQDataManager,
 * refreshUserFunction enables the buttons from there, and a notification tells the rest of the
 * program. Buttons and detail page are made on first read and then kept, and presses come back
 * through performAction.
 */
#include "ui/home/KQHomeViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/join/KQJoinMeetingViewController.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/KQHomeDetailViewController.h"
#include "ui/home/web/KQScheduleMeetingViewController.h"

namespace {

// The other pictures' names are derived from the normal one: "homeBtn_join" gives
// "homeBtn_join_press", "homeBtn_join_hot" and "homeBtn_join_disable". A new button needs pictures
// under all four names.
std::shared_ptr<KQHomeButton> MakeButton(const char* title, const std::string& image, const std::string& action,
                                         const std::shared_ptr<NSResponder>& target) {
  auto button = KQHomeButton::initWithTitle(title, image);
  button->setImageNameWithPress(image + "_press", image + "_hot");
  button->setImageNameWithDisable(image + "_disable");
  button->setTarget(target);
  button->setAction(action);
  return button;
}

}  // namespace

std::shared_ptr<KQHomeButton> KQHomeViewController::joinMeetingBtn() {
  if (!m_join) m_join = MakeButton("joinMeeting", "homeBtn_join", "joinMeetingBtnAction", std::static_pointer_cast<NSResponder>(shared_from_this()));
  return m_join;
}

std::shared_ptr<KQHomeButton> KQHomeViewController::meetingNowBtn() {
  // The early return matters: the lines below disable the button, and running them on a later read
  // would take back what refreshUserFunction has granted.
  if (m_now) return m_now;
  m_now = MakeButton("NewMeeting", "homeBtn_meeting", "meetingNowBtnAction", std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_now->setDisable(true);
  m_now->setToolTipKey("NotAuthorizedStartMeeting");
  return m_now;
}

std::shared_ptr<KQHomeButton> KQHomeViewController::appointmentBtn() {
  if (m_appointment) return m_appointment;
  m_appointment = MakeButton("ScheduleMeeting", "homeBtn_appointment", "appointmentBtnAction", std::static_pointer_cast<NSResponder>(shared_from_this()));
  // Disabled, with a tip giving the reason, until refreshUserFunction lifts both.
  m_appointment->setDisable(true);
  m_appointment->setToolTipKey("NotAuthorizedScheduleMeeting");
  return m_appointment;
}

std::shared_ptr<KQHomeDetailViewController> KQHomeViewController::homeDetailVC() {
  if (!m_detail) m_detail = BLViewController::create<KQHomeDetailViewController>();
  return m_detail;
}

void KQHomeViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  queryUserFunction();
}

void KQHomeViewController::setupUI() {
  auto root = view();
  setBl_backgroundColor(*root, NSColor::whiteColor());
  // These reads create the buttons, so m_join, m_now and m_appointment are set for the constraints
  // below.
  for (const auto& button : {joinMeetingBtn(), meetingNowBtn(), appointmentBtn()}) root->addSubview(button);
  // The join button anchors the other two: the second stands beside it, 60 away across the centre
  // line, the third below it. Join runs from 128 to 258, so the schedule button runs from 298 to
  // 428.
  ConstraintMaker::make(m_join, [&](ConstraintMaker& make) {
    make.right().equalTo(root, NSLayoutAttribute::kCenterX).offset(-30);
    make.top().equalTo(root).offset(128);
    make.width().equalToConstant(96);
    make.height().equalToConstant(130);
  });
  ConstraintMaker::make(m_now, [&](ConstraintMaker& make) {
    make.left().equalTo(root, NSLayoutAttribute::kCenterX).offset(30);
    make.top().equalTo(m_join, NSLayoutAttribute::kTop);
    make.width().equalToConstant(96);
    make.height().equalToConstant(130);
  });
  ConstraintMaker::make(m_appointment, [&](ConstraintMaker& make) {
    make.left().equalTo(m_join, NSLayoutAttribute::kLeft);
    make.top().equalTo(m_join, NSLayoutAttribute::kBottom).offset(40);
    make.width().equalToConstant(96);
    make.height().equalToConstant(130);
  });
}

void KQHomeViewController::viewWillAppear() {
  BLViewController::viewWillAppear();
  // The detail is put in place on the first appearance only; later ones leave the detail pane as
  // it is.
  if (willAppearCount() != 1) return;
  if (auto split = splitVC()) split->showDetailVC(homeDetailVC());
}

void KQHomeViewController::queryUserFunction() {
  auto front = MeetingFrontManager::instance();
  if (!front) return;
  // The answer may arrive after this page is gone. A weak pointer lets the page go meanwhile; the
  // late answer is then dropped, neither stored nor announced.
  std::weak_ptr<KQHomeViewController> weak = std::static_pointer_cast<KQHomeViewController>(shared_from_this());
  front->queryUserFunction([weak](NSInteger, const std::shared_ptr<TagUserFunctionObj>& functions) {
    auto self = weak.lock();
    if (!self) return;
    // Stored first, because refreshUserFunction reads it back from KQDataManager. The notification
    // comes last, so its observers find the stored functions and the buttons up to date.
    KQDataManager::shared().setMyUserFunctionObj(functions);
    self->refreshUserFunction();
    NSNotificationCenter::defaultCenter().postNotification(kNotificationUserFunctionUpdate);
  });
}

// It only lifts the disabled state: a function not granted leaves its button as it stands, and
// with nothing stored yet nothing changes. The two functions are checked separately, so one button
// can be enabled without the other.
void KQHomeViewController::refreshUserFunction() {
  auto functions = KQDataManager::shared().myUserFunctionObj();
  if (!functions) return;
  if (functions->isScheduleMeeting()) {
    appointmentBtn()->setDisable(false);
    appointmentBtn()->setToolTipKey("");
  }
  if (functions->isMeetingNow()) {
    meetingNowBtn()->setDisable(false);
    meetingNowBtn()->setToolTipKey("");
  }
}

// Outside a split view there is nowhere to push the page, and the press does nothing.
void KQHomeViewController::joinMeetingBtnAction() {
  auto split = splitVC();
  if (split) pushViewController(*split, KQJoinMeetingViewController::make());
}

// Sends the request with an empty user array. Nothing on this page waits for a result; the
// callback only sets the request's attributes, among them that errors show a tip.
void KQHomeViewController::meetingNowBtnAction() {
  BLNetDataRequest::inviteUsers(NSMutableArray::make(), 2, 1,
                                [](BLNetAttribute& attribute) {
                                  attribute.showLoadingString = NSString::from("");
                                  attribute.isShowErrTips = true;
                                },
                                nullptr, nullptr);
}

void KQHomeViewController::appointmentBtnAction() {
  auto split = splitVC();
  if (split) pushViewController(*split, std::make_shared<KQScheduleMeetingViewController>());
}

// Compares with the action names given to MakeButton, so a renamed action has to change in both
// places.
bool KQHomeViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "joinMeetingBtnAction") joinMeetingBtnAction();
  else if (action == "meetingNowBtnAction") meetingNowBtnAction();
  else if (action == "appointmentBtnAction") appointmentBtnAction();
  else return BLViewController::performAction(action, sender);
  return true;
}
