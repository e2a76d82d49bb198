#include "ui/foundation/windows/AlertWindowControllers.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/AlertWindowParts.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

constexpr char kAlertOkAction[] = "okBtnAction:";
constexpr char kAlertCancelAction[] = "cancelBtnAction:";
constexpr char kAlertCloseAction[] = "alertWindowShouldClose:";

std::string AlertWindowText(const char* key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

std::weak_ptr<KQAlertWindowController>& RunningQuestion() {
  static std::weak_ptr<KQAlertWindowController> running;
  return running;
}

}  // namespace

// --- InfoAlertWindowController ---

std::shared_ptr<NSImageView> InfoAlertWindowController::icon() {
  if (!m_icon) {
    m_icon = NSImageView::make();
    m_icon->setImage(NSImage::imageNamed("icon_info_2"));
  }
  return m_icon;
}

std::shared_ptr<KQLabel> InfoAlertWindowController::messageLab() {
  if (!m_messageLab) m_messageLab = AlertWindowMessageLabel();
  return m_messageLab;
}

std::shared_ptr<BLButton> InfoAlertWindowController::okBtn() {
  if (!m_okBtn) {
    m_okBtn = BLButton::make();
    m_okBtn->setTitle(NSString::from("Common_String_Ok"), nullptr);
    StyleAlertWindowButton(*m_okBtn, true);
    m_okBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
    m_okBtn->setAction(kAlertOkAction);
  }
  return m_okBtn;
}

void InfoAlertWindowController::loadWindow() {
  auto made = KQWndColorTitlebarBase::make(NSMakeRect(0, 0, kWidth, kHeight),
                                           NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  made->setReleasedWhenClosed(false);
  setWindow(made);
}

void InfoAlertWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  setupUI();
  languageChanged();
  window()->center();
}

void InfoAlertWindowController::setupUI() {
  auto content = window()->contentView();
  setBl_backgroundColor(*content, NSColor::whiteColor());
  PlaceAlertWindowParts(content, icon(), 44, 40, 36, messageLab(), okBtn());
}

void InfoAlertWindowController::languageChanged() {
  KQWindowController::languageChanged();
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window()))
    titled->setTitlebarText(AlertWindowText("MainTitle"));
}

void InfoAlertWindowController::okBtnAction() {
  close();
  if (actionCallBack) actionCallBack();
}

void InfoAlertWindowController::close() {
  if (auto w = window()) NSApplication::shared()->stopModalForWindow(*w, NSApplication::kModalResponseStop);
  NSWindowController::close();
}

void InfoAlertWindowController::runModal() {
  auto self = shared_from_this();
  NSApplication::shared()->runModalForWindow(window());
}

bool InfoAlertWindowController::performAction(const std::string& action, const Id& sender) {
  if (action != kAlertOkAction) return KQWindowController::performAction(action, sender);
  okBtnAction();
  return true;
}

// --- KQAlertWindowController ---

void KQAlertWindowController::modalAlertWindowWithMessage(const std::string& message,
                                                          const std::string& cancelBtnTitle,
                                                          const std::string& okBtnTitle,
                                                          std::function<void()> cancelCallback,
                                                          std::function<void()> okCallback) {
  auto controller = make();
  controller->cancelBtn()->setTitle(NSString::from(cancelBtnTitle), nullptr);
  controller->okBtn()->setTitle(NSString::from(okBtnTitle), nullptr);
  controller->cancelCallBack = std::move(cancelCallback);
  controller->okCallBack = std::move(okCallback);
  controller->messageLab()->setText(NSString::from(message));
  auto previous = RunningQuestion();
  RunningQuestion() = controller;
  controller->runModal();
  RunningQuestion() = previous;
}

std::shared_ptr<KQAlertWindowController> KQAlertWindowController::running() { return RunningQuestion().lock(); }

std::shared_ptr<NSImageView> KQAlertWindowController::icon() {
  if (!m_icon) {
    m_icon = NSImageView::make();
    m_icon->setImage(NSImage::imageNamed("icon_info"));
  }
  return m_icon;
}

std::shared_ptr<KQLabel> KQAlertWindowController::messageLab() {
  if (!m_messageLab) m_messageLab = AlertWindowMessageLabel();
  return m_messageLab;
}

std::shared_ptr<BLButton> KQAlertWindowController::okBtn() {
  if (!m_okBtn) {
    m_okBtn = BLButton::make();
    StyleAlertWindowButton(*m_okBtn, true);
    m_okBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
    m_okBtn->setAction(kAlertOkAction);
  }
  return m_okBtn;
}

std::shared_ptr<BLButton> KQAlertWindowController::cancelBtn() {
  if (!m_cancelBtn) {
    m_cancelBtn = BLButton::make();
    StyleAlertWindowButton(*m_cancelBtn, false);
    m_cancelBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
    m_cancelBtn->setAction(kAlertCancelAction);
  }
  return m_cancelBtn;
}

void KQAlertWindowController::loadWindow() {
  auto made = NSWindow::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  made->setReleasedWhenClosed(false);
  setWindow(made);
}

void KQAlertWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  setupUI();
  window()->center();
}

void KQAlertWindowController::setupUI() {
  auto w = window();
  // The close button asks this controller first (windowShouldClose).
  w->setDelegate(windowDelegate());
  hookCloseAction(*w, kAlertCloseAction, std::static_pointer_cast<NSResponder>(shared_from_this()));
  w->setTitlebarAppearsTransparent(true);
  w->setBackgroundColor(hexStringToColor("2D71D7"));
  auto content = w->contentView();
  setBl_backgroundColor(*content, NSColor::whiteColor());
  w->setTitle(AlertWindowText("MainTitle"));
  PlaceAlertWindowParts(content, icon(), 40, 40, 32, messageLab(), okBtn());
  auto cancel = cancelBtn();
  auto ok = okBtn();
  content->addSubview(cancel);
  ConstraintMaker::make(cancel, [&](ConstraintMaker& make) {
    make.width().equalTo(ok);
    make.height().equalTo(ok);
    make.top().equalTo(ok);
    make.right().equalTo(ok, NSLayoutAttribute::kLeft).offset(-10);
  });
}

void KQAlertWindowController::languageChanged() {
  KQWindowController::languageChanged();
  if (auto w = window()) w->setTitle(AlertWindowText("MainTitle"));
}

void KQAlertWindowController::okBtnAction() {
  if (okCallBack) okCallBack();
  close();
}

void KQAlertWindowController::cancelBtnAction() {
  if (cancelCallBack) cancelCallBack();
  close();
}

bool KQAlertWindowController::windowShouldClose() {
  if (auto w = window()) NSApplication::shared()->stopModalForWindow(*w, NSApplication::kModalResponseStop);
  if (cancelCallBack) cancelCallBack();
  return true;
}

void KQAlertWindowController::close() {
  if (auto w = window()) NSApplication::shared()->stopModalForWindow(*w, NSApplication::kModalResponseStop);
  NSWindowController::close();
}

void KQAlertWindowController::runModal() {
  auto self = shared_from_this();
  NSApplication::shared()->runModalForWindow(window());
}

bool KQAlertWindowController::performAction(const std::string& action, const Id& sender) {
  if (action == kAlertOkAction) {
    okBtnAction();
  } else if (action == kAlertCancelAction) {
    cancelBtnAction();
  } else if (action == kAlertCloseAction) {
    if (windowShouldClose()) NSWindowController::close();
  } else {
    return KQWindowController::performAction(action, sender);
  }
  return true;
}
