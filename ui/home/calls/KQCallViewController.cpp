#include "ui/home/calls/KQCallViewController.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/calls/KQCallViewManager.h"
#include "ui/home/lists/KQListPageSupport.h"

namespace {

// A round picture button with its title below, as the call window shows both answers.
std::shared_ptr<BLButton> MakeAnswerButton(const char* titleKey, const char* image, const std::string& action,
                                           const std::shared_ptr<NSResponder>& target) {
  auto button = BLButton::initWithTile(NSString::from(titleKey), NSImage::imageNamed(image), BLButtonTypeImageTop,
                                       target, action);
  button->setTopMargin(1);
  button->setTextColor(NSColor::whiteColor());
  return button;
}

std::shared_ptr<BLLabel> WhiteLabel(double size) {
  auto label = BLLabel::make();
  label->setTextColor(NSColor::whiteColor());
  label->setFont(NSFont::systemFontOfSize(size));
  return label;
}

// The inviter's name as this client knows it: the contact's nickname for the presence
// server's inviter id; else the payload's own name, but only when the payload names
// that same id; else nothing (the label keeps its single space). A peer cannot show
// another user's name this way.
std::string InviterName(const BLInviteModel& model) {
  for (const auto& contact : KQDBManager::shared().allContacts()) {
    if (!contact || contact->userID != int64_t(model.inviterUserId)) continue;
    const std::string known = contact->contactNickname();
    if (!known.empty()) return known;
    break;
  }
  const auto& inviter = model.inviteData ? model.inviteData->inviter : nullptr;
  if (inviter && inviter->userID == model.inviterUserId && inviter->userName && inviter->userName->length() > 0)
    return BLTools::secureString(inviter->userName)->utf8();
  return {};
}

std::string CallText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace

std::shared_ptr<KQCallViewController> KQCallViewController::showCallViewWitnFame(
    NSRect frame, const std::shared_ptr<BLInviteModel>& inviteModel) {
  auto controller = BLViewController::create<KQCallViewController>();
  bl_attachNewWindow(controller, frame);
  controller->setInviteModel(inviteModel);
  if (auto window = controller->window()) window->setFrame(frame);
  controller->observeSteps();
  controller->observeWithdrawal();
  controller->showCallView();
  return controller;
}

void KQCallViewController::showCallView() {
  if (auto window = this->window()) {
    window->setLevel(kWindowLevel);
    window->makeKeyAndOrderFront();
  }
  startTimer();
}

KQCallViewController::~KQCallViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
  if (m_timer) m_timer->invalidate();
}

std::shared_ptr<BLWindow> KQCallViewController::window() const { return bl_window(*this); }

// The answer buttons sit this far in from the sides, clear of the centred name and prompt
// (100 points in would cover a name in a 400-point window).
constexpr double kButtonInset = 20;
// and this far above the bottom: the 140-point window keeps 110 below its title bar, so
// 30 would push the 90-point buttons under it.
constexpr double kButtonBottom = 10;

void KQCallViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  bkgdView()->setImage(NSImage::imageNamed("contacts_call_bg"));
  if (auto window = this->window()) window->setOnlyCloseBtn(true);
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_nameLab = WhiteLabel(24);
  m_nameLab->setStringValue(" ");
  m_tipsLab = WhiteLabel(14);
  m_tipsLab->setText(NSString::from("call_tips"));
  m_acceptBtn = MakeAnswerButton("call_accept", "contacts_call_agree", "acceptBtnAction", self);
  m_refuseBtn = MakeAnswerButton("call_refuse", "contacts_call_refuse", "refuseBtnAction", self);
  for (const auto& view : std::initializer_list<std::shared_ptr<NSView>>{m_nameLab, m_tipsLab, m_acceptBtn, m_refuseBtn})
    root->addSubview(view);
  ConstraintMaker::make(m_nameLab, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(30);
    make.centerX().equalTo(root);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  ConstraintMaker::make(m_tipsLab, [&](ConstraintMaker& make) {
    make.top().equalTo(m_nameLab, NSLayoutAttribute::kBottom).offset(14);
    make.centerX().equalTo(root);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  ConstraintMaker::make(m_acceptBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(root).offset(kButtonInset);
    make.bottom().equalTo(root).offset(-kButtonBottom);
    make.width().equalToConstant(90);
    make.height().equalToConstant(90);
  });
  ConstraintMaker::make(m_refuseBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(root).offset(-kButtonInset);
    make.width().equalTo(m_acceptBtn);
    make.height().equalTo(m_acceptBtn);
    make.top().equalTo(m_acceptBtn);
    make.bottom().equalTo(m_acceptBtn);
  });
}

void KQCallViewController::setInviteModel(const std::shared_ptr<BLInviteModel>& model) {
  m_inviteModel = model;
  view();  // the labels exist from here on
  // Shown as written (a name that is also a text key stays the name); none leaves the space.
  const std::string name = model ? InviterName(*model) : std::string();
  if (!name.empty()) m_nameLab->setStringValue(name);
}

void KQCallViewController::startTimer() {
  std::weak_ptr<KQCallViewController> weak = std::static_pointer_cast<KQCallViewController>(shared_from_this());
  // Unanswered, the invitation is refused when the time is up, as the close button does.
  m_timer = NSTimer::scheduledTimer(kAutoCloseMs, false, [weak](NSTimer&) {
    if (auto self = weak.lock()) self->windowCloseAction();
  });
}

void KQCallViewController::observeSteps() {
  std::weak_ptr<KQCallViewController> weak = std::static_pointer_cast<KQCallViewController>(shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [weak](NSObject&, const NSNotification& note) {
        auto self = weak.lock();
        auto step = ns_cast<NSNumber>(note.object());
        if (!self || !step) return;
        const long long value = step->integerValue();
        if (value == 1 || value == 3 || value == 4) self->closeWindow();
      },
      kNotificationAppStepTypeChange, nullptr);
}

void KQCallViewController::observeWithdrawal() {
  std::weak_ptr<KQCallViewController> weak = std::static_pointer_cast<KQCallViewController>(shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [weak](NSObject&, const NSNotification& note) {
        auto self = weak.lock();
        auto withdrawn = ns_cast<BLInviteModel>(note.object());
        if (!self || !withdrawn || !self->m_inviteModel) return;
        // Only the inviter can withdraw an invitation: another user naming its id closes nothing.
        if (withdrawn->inviteId != self->m_inviteModel->inviteId ||
            withdrawn->inviterUserId != self->m_inviteModel->inviterUserId)
          return;
        UiLogLine("call window: invitation %u withdrawn by its inviter", withdrawn->inviteId);
        self->closeWindow();
      },
      kNotificationPassUserInviteAbandoned, nullptr);
}

bool KQCallViewController::answer(bool accept) {
  auto* presence = BLNetDataRequest::presenceAdaptor();
  if (!presence || !m_inviteModel) {
    UiLogLine("call window: no presence service to answer the invitation");
    return false;
  }
  return presence->acceptInvite(m_inviteModel->inviterUserId, m_inviteModel->inviteId, accept);
}

void KQCallViewController::refuseInvite() { answer(false); }

void KQCallViewController::acceptBtnAction() {
  // Kept alive while the other windows and this one close.
  auto self = std::static_pointer_cast<KQCallViewController>(shared_from_this());
  const auto& data = m_inviteModel ? m_inviteModel->inviteData : nullptr;
  const int64_t room = data ? int64_t(data->inviteCode) : 0;
  // The inviter hears "accepted" and the others "refused" only when the room can be
  // entered now.
  if (const auto refusal = KQTools::roomEntryRefusal(room); refusal != KQTools::RoomEntryRefusal::kNone) {
    refuseAcceptance(refusal);
    return;
  }
  answer(true);
  closeWindow();
  auto& manager = KQCallViewManager::shared();
  for (const auto& other : std::vector<std::shared_ptr<KQCallViewController>>(manager.callViews())) {
    other->refuseInvite();
    other->closeWindow();
  }
  manager.callViews().clear();
  KQTools::startMeetingWithRoomID(room, 1);
}

void KQCallViewController::refuseAcceptance(KQTools::RoomEntryRefusal refusal) {
  UiLogLine("call window: invitation %u not accepted, its room cannot be entered now (%d)",
            m_inviteModel ? m_inviteModel->inviteId : 0u, static_cast<int>(refusal));
  switch (refusal) {
    case KQTools::RoomEntryRefusal::kNetworkDown:
      KQTools::disconnectNetAlert(false);
      return;  // the window stays: accept again once the network is back
    case KQTools::RoomEntryRefusal::kNoRoom:
      // No room to enter, ever: the inviter hears a refusal. The alert comes after the
      // window closes, so that it is not a sheet of the closed window.
      refuseBtnAction();
      NSAlertBLAdd::showAlertWithMessage(CallText("CallNoMeetingToJoin"));
      return;
    default:
      NSAlertBLAdd::showAlertWithMessage(CallText("CallCannotJoinNow"));
      return;  // the window stays until refused, closed or timed out
  }
}

void KQCallViewController::windowCloseAction() { refuseBtnAction(); }

void KQCallViewController::refuseBtnAction() {
  refuseInvite();
  closeWindow();
}

void KQCallViewController::closeWindow() {
  if (m_closed) return;
  m_closed = true;
  auto self = std::static_pointer_cast<KQCallViewController>(shared_from_this());
  if (m_timer) m_timer->invalidate();
  NSNotificationCenter::defaultCenter().removeObserver(this);
  KQCallViewManager::shared().remove(this);
  if (auto window = this->window()) window->close();
}

bool KQCallViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "acceptBtnAction") acceptBtnAction();
  else if (action == "refuseBtnAction") refuseBtnAction();
  else return BLViewController::performAction(action, sender);
  return true;
}
