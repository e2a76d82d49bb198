#include "ui/app/menu/UploadLogWindowController.h"

#include "platform/appkit/NSImage.h"
#include "platform/foundation/Dispatch.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/AlertWindowParts.h"
#include "ui/foundation/windows/TitleBarWindows.h"

namespace {
constexpr char kOkAction[] = "okBtnAction:";
constexpr char kLoadingImage[] = "image_loading";
constexpr char kUploadingKey[] = "UploadingOperationLog";
}  // namespace

std::shared_ptr<NSImageView> UploadLogWindowController::icon() {
  if (!m_icon) {
    m_icon = NSImageView::make();
    m_iconName = kLoadingImage;
    m_icon->setImage(NSImage::imageNamed(m_iconName));
  }
  return m_icon;
}

std::shared_ptr<KQLabel> UploadLogWindowController::messageLab() {
  if (!m_messageLab) {
    m_messageLab = AlertWindowMessageLabel();
    m_messageKey = kUploadingKey;
    m_messageLab->setText(NSString::from(m_messageKey));
  }
  return m_messageLab;
}

std::shared_ptr<BLButton> UploadLogWindowController::okBtn() {
  if (!m_okBtn) {
    m_okBtn = BLButton::make();
    m_okBtn->setTitle(NSString::from("Common_String_Ok"), nullptr);
    StyleAlertWindowButton(*m_okBtn, true);
    m_okBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
    m_okBtn->setAction(kOkAction);
  }
  return m_okBtn;
}

void UploadLogWindowController::loadWindow() {
  auto made = KQWndDefualWindow::make(NSMakeRect(0, 0, kWidth, kHeight),
                                           NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  made->setReleasedWhenClosed(false);
  setWindow(made);
}

void UploadLogWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  setupUI();
  languageChanged();
  window()->center();
}

void UploadLogWindowController::setupUI() {
  auto content = window()->contentView();
  setBl_backgroundColor(*content, NSColor::whiteColor());
  PlaceAlertWindowParts(content, icon(), 40, 40, 36, messageLab(), okBtn());
}

void UploadLogWindowController::languageChanged() {
  KQWindowController::languageChanged();
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window())) {
    auto text = KQCommonString::getCommonStringByKey("MainTitle");
    titled->setTitlebarText(text ? text->utf8() : "MainTitle");
  }
  // The label re-reads its key by itself; set again so the text is current at once.
  if (m_messageLab) m_messageLab->setText(NSString::from(m_messageKey));
}

void UploadLogWindowController::Show(const char* iconName, const char* messageKey, bool okShown) {
  okBtn()->setHidden(!okShown);
  m_iconName = iconName;
  icon()->setImage(NSImage::imageNamed(m_iconName));
  messageLab();
  m_messageKey = messageKey;
  m_messageLab->setText(NSString::from(m_messageKey));
}

void UploadLogWindowController::uploadLogAction() {
  if (m_isUploading) return;
  m_isUploading = true;
  Show(kLoadingImage, kUploadingKey, false);
  std::weak_ptr<UploadLogWindowController> weak =
      std::static_pointer_cast<UploadLogWindowController>(shared_from_this());
  // The tool may answer on a thread of its own: the window changes on the main queue.
  auto done = [weak](bool ok) {
    dispatchMainAsync([weak, ok] {
      if (auto me = weak.lock()) me->UploadDone(ok);
    });
  };
  IUploadLogTool* tool = DiagnosticsServices::uploadLogTool();
  if (!tool) {
    UiLogLine("UploadLogWindowController: no log-upload tool is installed");
    done(false);
    return;
  }
  tool->uploadLogWithCallback(done);
}

void UploadLogWindowController::UploadDone(bool ok) {
  // Only the upload started here leaves the uploading state, and only once.
  if (!m_isUploading) return;
  m_isUploading = false;
  if (ok)
    Show("icon_complete", "LogUploadSuccessfully", true);
  else
    Show("icon_warning", "uploadFail", true);
}

void UploadLogWindowController::okBtnAction() { close(); }

bool UploadLogWindowController::performAction(const std::string& action, const Id& sender) {
  if (action != kOkAction) return KQWindowController::performAction(action, sender);
  okBtnAction();
  return true;
}
