/*
 * Runs the life of a borderless menu window. Loading makes the window, gives it a close watcher
 * and calls the subclass's setupUI; each showing then installs a monitor for mouse presses.
 * closeMenu only closes the window: the monitor goes when the close notice comes back through the
 * watcher to windowWillClose.
 */
#include "ui/whiteboard/KQMenuWindowController.h"

#include "platform/appkit/NSEvent.h"

namespace {

// Holds its controller weakly, since the controller owns the watcher and a strong pointer would
// form a cycle.
class MenuCloseWatcher final : public NSWindowDelegate {
 public:
  explicit MenuCloseWatcher(const std::shared_ptr<KQMenuWindowController>& owner) : m_owner(owner) {}
  void windowWillClose(const NSNotification&) override {
    if (auto owner = m_owner.lock()) owner->windowWillClose();
  }

 private:
  std::weak_ptr<KQMenuWindowController> m_owner;
};

constexpr uint64_t kMouseDowns = NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown;

}  // namespace

// Its window would otherwise stay over its parent with nothing to close it.
KQMenuWindowController::~KQMenuWindowController() {
  closeMenu();
  // Weak pointers to the controller have expired by now, so the watcher can no longer forward the
  // close and the monitor has to be removed directly.
  RemoveMonitor();
}

void KQMenuWindowController::loadWindow() {
  auto made = NSWindow::make(NSRect{{0, 0}, m_size}, NSWindowStyleMaskBorderless);
  // Keeps the window usable after a close, so the same menu can be shown again.
  made->setReleasedWhenClosed(false);
  // Without a compositing window manager a clear window shows black at the rounded
  // corners; white ones sit well over the page.
  made->setBackgroundColor(NSColor::whiteColor());
  auto content = made->contentView();
  content->setWantsLayer(true);
  content->layer().cornerRadius = m_cornerRadius;
  content->layer().masksToBounds = true;
  setWindow(made);
}

void KQMenuWindowController::windowDidLoad() {
  NSWindowController::windowDidLoad();
  m_closeWatcher = std::make_shared<MenuCloseWatcher>(std::static_pointer_cast<KQMenuWindowController>(shared_from_this()));
  window()->setDelegate(m_closeWatcher);
  setupUI();
}

void KQMenuWindowController::showWindow(const Id& sender) {
  NSWindowController::showWindow(sender);
  RemoveMonitor();
  std::weak_ptr<KQMenuWindowController> weak = std::static_pointer_cast<KQMenuWindowController>(shared_from_this());
  m_eventMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(kMouseDowns, [weak](const std::shared_ptr<NSEvent>& event) {
    auto self = weak.lock();
    // window() would load the window on first use, so the loaded test comes before it.
    if (self && self->isWindowLoaded()) {
      auto own = self->window();
      if (own->isVisible() && event->window() != own) self->closeMenu();
    }
    return event;
  });
}

void KQMenuWindowController::windowWillClose() { RemoveMonitor(); }

void KQMenuWindowController::closeMenu() {
  if (isWindowLoaded() && window()->isVisible()) window()->close();
}

// Can be called repeatedly: the handle is cleared, so a second call does nothing.
void KQMenuWindowController::RemoveMonitor() {
  if (!m_eventMonitor) return;
  NSEvent::removeMonitor(m_eventMonitor);
  m_eventMonitor = nullptr;
}
