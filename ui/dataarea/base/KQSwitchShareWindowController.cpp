/*
 * Runs the switcher window from showing to closing. Loading the window builds the thumbnail
 * controller and registers two notification observers; showing it adds an event monitor that
 * closes it on a mouse-down elsewhere. The delegate hears of each close and removes that monitor,
 * whereas the observers stay until the controller is destroyed. The blocks hold the controller
 * weakly, so none of them extends its life.
 */
#include "ui/dataarea/base/KQSwitchShareWindowController.h"

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// Tells the controller its window is closing, by whatever path.
class SwitcherCloseWatcher final : public NSWindowDelegate {
 public:
  // The controller owns the watcher, so a strong reference back would keep both alive for good.
  explicit SwitcherCloseWatcher(const std::shared_ptr<KQSwitchShareWindowController>& owner) : m_owner(owner) {}
  void windowWillClose(const NSNotification&) override {
    if (auto owner = m_owner.lock()) owner->windowWillClose();
  }

 private:
  std::weak_ptr<KQSwitchShareWindowController> m_owner;
};

constexpr uint64_t kMouseDowns = NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown;

}  // namespace

std::shared_ptr<KQSwitchShareWindowController> KQSwitchShareWindowController::make() {
  return std::make_shared<KQSwitchShareWindowController>();
}

// Removes the monitor in case the window was never closed, and the observers, whose registrations
// would otherwise outlive the controller.
KQSwitchShareWindowController::~KQSwitchShareWindowController() {
  RemoveMonitor();
  for (const auto& token : m_observers) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

void KQSwitchShareWindowController::loadWindow() {
  auto made = KQWndColorTitlebarBase::make(NSRect{{0, 0}, kContentSize}, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  detailView = NSView::make(NSRect{{0, 0}, kContentSize});
  detailView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  made->contentView()->addSubview(detailView);
  // The controller goes on using the window after a close, to show it again, so closing must not
  // release it.
  made->setReleasedWhenClosed(false);
  setWindow(made);
}

void KQSwitchShareWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  std::weak_ptr<KQSwitchShareWindowController> weak = std::static_pointer_cast<KQSwitchShareWindowController>(shared_from_this());
  auto& centre = NSNotificationCenter::defaultCenter();
  // Delivery on the main queue keeps the reload and the close on the main thread, whichever thread
  // posts the notice.
  m_observers.push_back(centre.addObserverForName(kNotificationWhiteBoardChange, nullptr, NSOperationQueue::mainQueue(),
                                                  [weak](const NSNotification&) {
                                                    if (auto self = weak.lock()) self->refreshUI();
                                                  }));
  m_observers.push_back(centre.addObserverForName(kNotificationWndStateChange, nullptr, NSOperationQueue::mainQueue(),
                                                  [weak](const NSNotification&) {
                                                    if (auto self = weak.lock()) self->closeWindow();
                                                  }));
  // A window does not own its delegate; this member keeps the watcher alive.
  m_closeWatcher = std::make_shared<SwitcherCloseWatcher>(std::static_pointer_cast<KQSwitchShareWindowController>(shared_from_this()));
  window()->setDelegate(m_closeWatcher);
  switchShareVC = KQSwitchShareViewController::make();
  // Stored in the thumbnail controller, which this controller owns, so a strong capture would form
  // a cycle.
  auto closer = [weak] {
    if (auto self = weak.lock()) self->closeWindow();
  };
  switchShareVC->switchShareSelectBlock = closer;
  switchShareVC->switchShareCloseBlock = closer;
  auto content = switchShareVC->view();
  content->setFrame(detailView->bounds());
  content->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  detailView->addSubview(content);
}

void KQSwitchShareWindowController::languageChanged() {
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window()))
    titled->setTitlebarText(KQCommonString::getCommonStringByKey("SwitchShareCotent")->utf8());
}

void KQSwitchShareWindowController::setFramePoint(const std::shared_ptr<NSView>&, const std::shared_ptr<KQDataAreaToolBar>&) {
  // Asking for the window loads it if needed, so the thumbnail controller exists by the time
  // refreshUI runs below.
  auto own = window();
  auto meeting = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance()->window() : nullptr;
  // As a child window the switcher moves with the meeting window and stays above it.
  if (meeting) meeting->addChildWindow(own, NSWindowOrderingMode::kAbove);
  languageChanged();
  showWindow(shared_from_this());
  if (meeting) {
    // Half the difference in size is added to the meeting's origin: a 1000-wide meeting window at
    // x 100 puts a 600-wide switcher at 100 + 400 / 2 = 300. Without a meeting window the switcher
    // keeps its own position.
    const NSRect m = meeting->frame(), s = own->frame();
    own->setFrameOrigin({m.origin.x + (m.size.width - s.size.width) / 2, m.origin.y + (m.size.height - s.size.height) / 2});
  }
  refreshUI();
}

void KQSwitchShareWindowController::showWindow(const Id& sender) {
  KQWindowController::showWindow(sender);
  // Showing an open switcher again must not add a second monitor, as the token of the first would
  // be lost and it could not be removed.
  if (m_eventMonitor) return;
  std::weak_ptr<KQSwitchShareWindowController> weak = std::static_pointer_cast<KQSwitchShareWindowController>(shared_from_this());
  m_eventMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(kMouseDowns, [weak](const std::shared_ptr<NSEvent>& event) {
    auto self = weak.lock();
    // Checked before window() is called, since that call would load the window.
    if (self && self->isWindowLoaded()) {
      auto own = self->window();
      if (own->isVisible() && event->window() != own) self->closeWindow();
    }
    // Returning the event lets it go on to the window that was clicked.
    return event;
  });
}

void KQSwitchShareWindowController::windowWillClose() { RemoveMonitor(); }

void KQSwitchShareWindowController::RemoveMonitor() {
  if (!m_eventMonitor) return;
  NSEvent::removeMonitor(m_eventMonitor);
  m_eventMonitor = nullptr;
}

void KQSwitchShareWindowController::refreshUI() {
  // A refresh may be asked for before the window has loaded.
  if (!switchShareVC) return;
  // The collection takes its width from the laid-out scroll view.
  switchShareVC->view()->layoutSubtreeIfNeeded();
  switchShareVC->collectionView()->reloadData();
}

void KQSwitchShareWindowController::closeWindow() {
  // Testing for a loaded window first avoids building one just to close it; the visibility test
  // makes a repeated call do nothing.
  if (isWindowLoaded() && window()->isVisible()) window()->close();
}
