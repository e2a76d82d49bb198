#include "ui/foundation/windows/KQWindowController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"

namespace {

class KQWindowControllerDelegate final : public NSWindowDelegate {
 public:
  explicit KQWindowControllerDelegate(const std::shared_ptr<KQWindowController>& owner) : m_owner(owner) {}
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect) override {
    if (auto owner = m_owner.lock()) return owner->windowWillPositionSheet(window, sheet, rect);
    return rect;
  }

 private:
  std::weak_ptr<KQWindowController> m_owner;
};

}  // namespace

KQWindowController::~KQWindowController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void KQWindowController::windowDidLoad() {
  NSWindowController::windowDidLoad();
  std::weak_ptr<KQWindowController> weak = std::static_pointer_cast<KQWindowController>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kAppLanguageChanged, nullptr, [weak](const NSNotification&) {
    if (auto self = weak.lock()) self->languageChanged();
  });
}

void KQWindowController::showKQWindow() {
  auto w = window();
  if (!w) return;
  if (w->isVisible()) {
    w->makeKeyAndOrderFront();
    return;
  }
  onBeforShowWindow();
  languageChanged();
  w->center();
  showWindow(shared_from_this());
  onAfterShowWindow();
}

std::shared_ptr<NSWindowDelegate> KQWindowController::windowDelegate() {
  if (!m_delegate)
    m_delegate = std::make_shared<KQWindowControllerDelegate>(
        std::static_pointer_cast<KQWindowController>(shared_from_this()));
  return m_delegate;
}

NSRect KQWindowController::windowWillPositionSheet(NSWindow& window, NSWindow&, NSRect rect) {
  if (auto content = window.contentView()) rect.origin.y = content->frame().size.height;
  return rect;
}

void BLWindowController::initWindow() {
  setWindow(NSWindow::make(NSMakeRect(0, 0, 480, 270), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                           NSWindowStyleMaskMiniaturizable));
  window()->setFrame(NSMakeRect(0, 0, 480, 270));
  windowDidLoad();
}

void BLWindowController::showWithCloseWindow(const std::shared_ptr<NSWindow>& window) {
  if (window) window->close();
  if (auto own = this->window()) {
    own->center();
    showWindow(shared_from_this());
  }
}
