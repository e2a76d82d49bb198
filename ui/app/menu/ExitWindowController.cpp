/*
 * Builds the leave-or-end dialog in code and routes its two buttons to the owner's callbacks.
 * Loading makes the window, then the buttons, then applies the layout for the local user's right
 * and the titlebar text. After that, permission changes come back through updateUI, which moves
 * Leave and shows or hides End. A click arrives as an action string in performAction, which picks
 * the handler.
 */
#include "ui/app/menu/ExitWindowController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"

namespace {
constexpr char kLeaveAction[] = "leaveBtnAction";
constexpr char kCloseAction[] = "closeBtnAction";
constexpr uint8_t kChairRight = 3;

// Makes one big dialog button. The image argument is a base name: "btn_leave" also needs
// "btn_leave_press" and "btn_leave_hot". The action string must be one that performAction of the
// target knows.
std::shared_ptr<KQExitImageButton> ExitButton(const char* title, const char* detail, const std::string& image,
                                              const std::shared_ptr<NSResponder>& target, const char* action) {
  auto button = KQExitImageButton::make(title, detail, image);
  button->setImageNameWithPress(image + "_press", image + "_hot");
  button->setTextOffset(10);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

// Answers false when the container, its user manager or the local user cannot be had, so the
// dialog then falls back to the layout without End.
bool LocalUserIsChair() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (!container || !container->userMgr) return false;
  RoomUserInfoObj user;
  return container->userMgr->getLocalUser(&user) && user.bUserRight == kChairRight;
}
}  // namespace

void ExitWindowController::loadWindow() {
  auto made = KQWndDefualWindow::make(NSMakeRect(0, 0, kWidth, kHeight),
                                           NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // Keeps the window object valid after close(), since the controller still holds it.
  made->setReleasedWhenClosed(false);
  setWindow(made);
}

void ExitWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  // The buttons must exist before updateUI, which returns at once without them.
  setupUI();
  updateUI();
  languageChanged();
  // The observer holds a weak pointer, so its registration does not keep the controller alive; a
  // late notification finds nothing to lock and does nothing.
  std::weak_ptr<ExitWindowController> weak = std::static_pointer_cast<ExitWindowController>(shared_from_this());
  kq_addObserverWithPermissions(shared_from_this(), {}, [weak](const Id&, const NSNotification&) {
    if (auto me = weak.lock()) me->updateUI();
  });
  window()->center();
}

void ExitWindowController::setupUI() {
  auto content = window()->contentView();
  setBl_backgroundColor(*content, NSColor::whiteColor());
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_leaveBtn = ExitButton("LeaveMeeting", "OthersContinueMeeting", "btn_leave", self, kLeaveAction);
  m_closeBtn = ExitButton("EndMeeting", "EveryoneExits meeting", "btn_close", self, kCloseAction);
  content->addSubview(m_leaveBtn);
  content->addSubview(m_closeBtn);
  ConstraintMaker::make(m_leaveBtn, [&](ConstraintMaker& make) {
    make.centerX().equalTo(content);
    make.width().equalToConstant(220);
    make.height().equalToConstant(72);
    make.top().equalTo(content).offset(kChairLeaveTop);
  });
  // End hangs on Leave for position and size, so updateUI has to move Leave alone. For the chair
  // Leave spans 40 to 112 and End 122 to 194.
  ConstraintMaker::make(m_closeBtn, [&](ConstraintMaker& make) {
    make.centerX().equalTo(m_leaveBtn);
    make.width().equalTo(m_leaveBtn);
    make.height().equalTo(m_leaveBtn);
    make.top().equalTo(m_leaveBtn, NSLayoutAttribute::kBottom).offset(10);
  });
}

void ExitWindowController::updateUI() {
  if (!m_leaveBtn) return;
  const bool chair = LocalUserIsChair();
  auto content = window()->contentView();
  ConstraintMaker::update(m_leaveBtn, [&](ConstraintMaker& make) {
    // Just the top offset changes; the other constraints of setupUI stay. 89 is (250 - 72) / 2,
    // which centres a lone Leave button.
    make.top().equalTo(content).offset(chair ? kChairLeaveTop : kLeaveTop);
  });
  m_closeBtn->setHidden(!chair);
  window()->setViewsNeedDisplay();
}

void ExitWindowController::languageChanged() {
  KQWindowController::languageChanged();
  auto text = KQCommonString::getCommonStringByKey("mainframeWnd_btn_Quit");
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window()))
    titled->setTitlebarText(text ? text->utf8() : "mainframeWnd_btn_Quit");
}

void ExitWindowController::leaveBtnAction() {
  // The callback may drop the last outside owner of this controller; the local pointer keeps it
  // alive until the method returns.
  auto self = shared_from_this();
  close();
  if (leaveActionCallBack) leaveActionCallBack();
}

void ExitWindowController::closeBtnAction() {
  auto self = shared_from_this();
  close();
  if (closeActionCallBack) closeActionCallBack();
}

bool ExitWindowController::performAction(const std::string& action, const Id& sender) {
  if (action == kLeaveAction) leaveBtnAction();
  else if (action == kCloseAction) closeBtnAction();
  else return KQWindowController::performAction(action, sender);
  return true;
}
