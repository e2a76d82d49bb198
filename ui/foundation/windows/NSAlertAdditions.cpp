#include "ui/foundation/windows/NSAlertAdditions.h"

#include "platform/appkit/NSApplication.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace NSAlertBLAdd {
namespace {

std::string AlertText(const std::string& key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

void AddAlertButtons(NSAlert& alert, const std::vector<std::string>& buttons) {
  for (const auto& title : buttons) alert.addButtonWithTitle(AlertText(title));
}

}  // namespace

void installSheetRule() {
  static const bool installed = [] {
    NSAlert::setBeginSheetHook(&bl_beginSheetModalForWindow);
    return true;
  }();
  (void)installed;
}

void bl_beginSheetModalForWindow(NSAlert& alert, const std::shared_ptr<NSWindow>& window, Handler handler) {
  if (alert.window()->isVisible()) {
    // Nobody is left waiting in silence: the request shares the response of the one up.
    if (!alert.joinCompletionHandler(std::move(handler)) )
      UiLogLine("alert \"%s\" is up without a sheet; its handler is not kept", alert.informativeText().c_str());
    return;
  }
  auto parent = window;
  if (!parent) parent = NSApplication::shared()->keyWindow();
  if (!parent) parent = bl_visibleWindow();
  alert.platformBeginSheetModalForWindow(parent, std::move(handler));
}

NSAlertRef showAlertWithTitle(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, NSImageRef icon,
                              const std::shared_ptr<NSWindow>& window, Handler handler) {
  installSheetRule();
  auto& all = BLDataSingleton::shared().allAlert();
  for (const auto& shown : all) {
    if (!shown->window()->isVisible() || shown->informativeText() != message) continue;
    shown->joinCompletionHandler(std::move(handler));
    return shown;
  }
  auto alert = NSAlert::make();
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->setMessageText(title);
  alert->setInformativeText(message);
  if (icon) alert->setIcon(icon);
  AddAlertButtons(*alert, buttons);
  all.push_back(alert);
  std::weak_ptr<NSAlert> weak = alert;
  alert->beginSheetModalForWindow(window, [handler = std::move(handler), weak](long response) {
    if (handler) handler(response);
    if (auto done = weak.lock()) BLDataSingleton::shared().removeAlert(done.get());
  });
  return alert;
}

NSAlertRef showAlertWithTitle(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, NSImageRef icon, Handler handler) {
  return showAlertWithTitle(title, message, buttons, std::move(icon), nullptr, std::move(handler));
}

NSAlertRef showAlertWithMessage(const std::string& message) { return showAlertWithMessage(message, Handler()); }

NSAlertRef showAlertWithMessage(const std::string& message, Handler handler) {
  return showAlertWithTitle("", message, {"Common_String_Ok"}, nullptr, std::move(handler));
}

NSAlertRef showAlertOKCancleWithMessage(const std::string& message, Handler handler) {
  return showAlertWithTitle("", message, {"Common_String_Ok", "Common_String_Cancel"}, nullptr, std::move(handler));
}

NSAlertRef showAlertWithMessage(const std::string& message, const std::vector<std::string>& buttons,
                                NSImageRef costomImage, Handler handler) {
  installSheetRule();
  auto alert = NSAlert::make();
  alert->setMessageText("");
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->setInformativeText(message);
  auto content = alert->window()->contentView();
  NSRect lastFrame{};
  for (const auto& view : content->subviews()) {
    if (!std::dynamic_pointer_cast<NSImageView>(view)) continue;
    view->setHidden(true);
    lastFrame = view->frame();
  }
  auto picture = NSImageView::make(lastFrame);
  picture->setImage(costomImage);
  content->addSubview(picture);
  AddAlertButtons(*alert, buttons);
  alert->beginSheetModalForWindow(nullptr, [handler = std::move(handler)](long response) {
    if (handler && response >= 0) handler(response);
  });
  return alert;
}

NSAlertRef showModalAlertWithTitle(const std::string& title, const std::string& message, const std::string& okButton,
                                   NSImageRef icon) {
  auto alert = NSAlert::make();
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->setMessageText(title);
  alert->setInformativeText(message);
  if (icon) alert->setIcon(icon);
  alert->window()->setTitle(AlertText("ProductName"));
  alert->addButtonWithTitle(AlertText(okButton));
  alert->runModal();
  return alert;
}

NSAlertRef showModalAlertWithMessage(const std::string& message) {
  return showModalAlertWithTitle("", message, "Common_String_Ok", nullptr);
}

void closeSheetModal(const NSAlertRef& alert) {
  if (!alert) return;
  alert->endSheet(NSAlert::kModalResponseStop);
  alert->window()->close();
  BLDataSingleton::shared().removeAlert(alert.get());
}

}  // namespace NSAlertBLAdd
