/*
 * Joins a floating toolbar to the tab that shows it. Pointer moves over the tab's view arrive in
 * view coordinates at pointerMovedTo, which shows the toolbar or starts the hide timer; m_fixed
 * switches that off while the toolbar is pinned. Button presses come in through the delegate
 * methods: stop, switch and fixed are handled here, the rest go to the tab's delegate if it still
 * exists. The tab, its view and its delegate are held weakly, so each use locks them first. A
 * non-null m_hideTimer means a countdown is running.
 */
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"

#include "platform/appkit/NSEvent.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

std::shared_ptr<KQDataAreaToolBarHost> KQDataAreaToolBarHost::make(const std::shared_ptr<KQViewMeetingDataItemCtrl>& tab,
                                                                   const std::shared_ptr<NSView>& view, Placement placement,
                                                                   const std::shared_ptr<KQDataAreaToolBarDelegate>& tabDelegate) {
  auto host = std::make_shared<KQDataAreaToolBarHost>();
  host->m_tab = tab;
  host->m_view = view;
  host->m_tabDelegate = tabDelegate;
  auto toolbar = KQDataAreaToolBar::init();
  // m_toolbar is not stored yet, so a fixedBtnAction arriving during this call finds it null; that
  // method checks for it.
  toolbar->setDelegate(host);
  toolbar->setToolbarType(placement.toolbarType);
  host->m_toolbar = toolbar;
  // Without a view the toolbar is still made and kept, but it is not placed and no tracking area
  // is added.
  if (view) {
    toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(toolbar);
    ConstraintMaker::make(toolbar, [&](ConstraintMaker& make) {
      make.centerX().equalTo(view);
      make.bottom().equalTo(view).offset(-placement.bottomGap);
      make.width().equalToConstant(placement.size.width);
      make.height().equalToConstant(placement.size.height);
    });
    view->layoutSubtreeIfNeeded();
  }
  host->updateTrackingAreas();
  return host;
}

// The view can outlive the host, so the tracking area is taken off it here.
KQDataAreaToolBarHost::~KQDataAreaToolBarHost() {
  CancelHideTimer();
  if (auto view = m_view.lock(); view && m_trackingArea) view->removeTrackingArea(m_trackingArea.get());
}

void KQDataAreaToolBarHost::updateTrackingAreas() {
  auto view = m_view.lock();
  if (!view) return;
  // Removes only the host's own area, so other areas of the view stay.
  if (m_trackingArea) view->removeTrackingArea(m_trackingArea.get());
  m_trackingArea = std::make_shared<NSTrackingArea>(view->bounds(), kTrackingOptions,
                                                    std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr);
  view->addTrackingArea(m_trackingArea);
}

void KQDataAreaToolBarHost::mouseMoved(const NSEvent& event) {
  auto view = m_view.lock();
  if (!view) return;
  NSPoint p = view->convertPointFromView(event.locationInWindow(), nullptr);
  // Turns a flipped view's y into a distance from the bottom edge: in a view 600 high, y 550
  // becomes 50, which is inside the band.
  if (view->isFlipped()) p.y = view->bounds().size.height - p.y;
  pointerMovedTo(p);
}

// A y of exactly 100 still counts as inside the band. Further moves above it do not restart a
// running timer, so the 3 seconds count from the move that started it; a move back into the band
// cancels it.
void KQDataAreaToolBarHost::pointerMovedTo(NSPoint inView) {
  if (m_fixed) return;
  if (inView.y > kShowBand) {
    if (!m_hideTimer) StartHideTimer();
    return;
  }
  CancelHideTimer();
  if (m_toolbar) m_toolbar->setHidden(false);
}

// Callers check m_hideTimer first, since a second start would overwrite the handle of a timer
// still running.
void KQDataAreaToolBarHost::StartHideTimer() {
  std::weak_ptr<KQDataAreaToolBarHost> weak = std::static_pointer_cast<KQDataAreaToolBarHost>(shared_from_this());
  m_hideTimer = BLGCDTimer::timerWithAfter(kHideDelay, [weak](const BLTimer&) {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the block runs, so the block or a later move can start a new countdown.
    self->m_hideTimer = nullptr;
    if (self->m_toolbar) self->m_toolbar->setHidden(true);
    if (self->toolBarHiddenBlock) self->toolBarHiddenBlock();
  });
}

void KQDataAreaToolBarHost::CancelHideTimer() {
  if (!m_hideTimer) return;
  BLGCDTimer::cancelTimer(m_hideTimer);
  m_hideTimer = nullptr;
}

// The host answers for the three presses it handles itself. For the others a missing tab delegate
// means no, so a tool view can skip the call.
bool KQDataAreaToolBarHost::respondsTo(Method method) const {
  switch (method) {
    case Method::kStopShare:
    case Method::kSwitch:
    case Method::kFixed: return true;
    default: {
      auto tab = m_tabDelegate.lock();
      return tab && tab->respondsTo(method);
    }
  }
}

// Does nothing once the tab is gone or when it has no item.
void KQDataAreaToolBarHost::stopShareBtnAction() {
  auto tab = m_tab.lock();
  if (auto item = tab ? tab->item() : nullptr) item->closedAction();
}

std::shared_ptr<KQSwitchShareWindowController> KQDataAreaToolBarHost::switchShareWindow() {
  if (!m_switcher) m_switcher = KQSwitchShareWindowController::make();
  return m_switcher;
}

void KQDataAreaToolBarHost::switchBtnAction() { switchShareWindow()->setFramePoint(m_view.lock(), m_toolbar); }

// Pinning stops the countdown and shows the toolbar at once. Unpinning starts a countdown wherever
// the pointer is; a move inside the band then cancels it. The state is stored and applied here
// before the tab hears of it.
void KQDataAreaToolBarHost::fixedBtnAction(bool fixed) {
  m_fixed = fixed;
  if (fixed) {
    CancelHideTimer();
    if (m_toolbar) m_toolbar->setHidden(false);
  } else if (!m_hideTimer) {
    StartHideTimer();
  }
  if (auto tab = m_tabDelegate.lock(); tab && tab->respondsTo(Method::kFixed)) tab->fixedBtnAction(fixed);
}

void KQDataAreaToolBarHost::markBtnAction(bool selected) {
  if (auto tab = m_tabDelegate.lock()) tab->markBtnAction(selected);
}
void KQDataAreaToolBarHost::colorMenuBtnAction(double x) {
  if (auto tab = m_tabDelegate.lock()) tab->colorMenuBtnAction(x);
}
void KQDataAreaToolBarHost::windowScaleBtnAction(double x) {
  if (auto tab = m_tabDelegate.lock()) tab->windowScaleBtnAction(x);
}
void KQDataAreaToolBarHost::previousBtnAction() {
  if (auto tab = m_tabDelegate.lock()) tab->previousBtnAction();
}
void KQDataAreaToolBarHost::nextBtnAction() {
  if (auto tab = m_tabDelegate.lock()) tab->nextBtnAction();
}
void KQDataAreaToolBarHost::didChangePage(long page) {
  if (auto tab = m_tabDelegate.lock()) tab->didChangePage(page);
}
