/*
 * Keeps one tool view centred in the toolbar and swaps it when the type changes. The toolbar's own
 * fields hold the delegate, colour, scale title, pages and tab count; the setters here store a
 * value first and then pass it to the installed view, and a swap replays the stored values into
 * the new view. The swap runs in a later main-queue block, so a value set in between still reaches
 * the new view from the fields. Building needs shared_from_this, so init makes the shared pointer
 * before it calls setupUI.
 */
#include "ui/dataarea/base/KQDataAreaToolBar.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/dataarea/base/KQDesktopShareToolView.h"
#include "ui/dataarea/base/KQMediaShareToolView.h"
#include "ui/dataarea/base/KQVoteToolView.h"
#include "ui/dataarea/base/KQWhiteBoardToolView.h"
#include "ui/dataarea/base/KQWidgetButtonArrayBar.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr unsigned kToolbarTracking =
    NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveInKeyWindow | NSTrackingActiveAlways;

// A function-local static is built on first use, so a maker can be registered before a toolbar is
// made. All toolbars share it, and a later registration replaces the earlier one.
KQDataAreaToolBar::ToolViewMaker& DocumentMaker() {
  static KQDataAreaToolBar::ToolViewMaker maker;
  return maker;
}

// Gives a new toolbar its starting count before a notice arrives. A missing window, data area, tab
// bar or strip counts as 0.
int64_t TabCount() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return 0;
  auto area = KQWndMainFrameCtrl::instance()->viewCtrl_MeetingDataArea;
  auto* tabBar = area ? area->viewCtrl_TabBar() : nullptr;
  auto strip = tabBar ? tabBar->buttonArrayBar() : nullptr;
  return strip ? static_cast<int64_t>(strip->array_Items().size()) : 0;
}

}  // namespace

std::shared_ptr<KQDataAreaToolBar> KQDataAreaToolBar::init() {
  auto toolbar = std::make_shared<KQDataAreaToolBar>();
  toolbar->setupUI();
  return toolbar;
}

void KQDataAreaToolBar::setDocumentToolViewMaker(ToolViewMaker maker) { DocumentMaker() = std::move(maker); }

// The center keeps a block observer until its token is removed. The tool view's observers go too,
// since someone else may still hold the view.
KQDataAreaToolBar::~KQDataAreaToolBar() {
  if (m_observer) NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
  if (m_toolView) m_toolView->takeBackObservers();
}

void KQDataAreaToolBar::setupUI() {
  // The center keeps the block, so a strong capture would keep the toolbar alive and its
  // destructor, which removes the observer, would not run.
  std::weak_ptr<KQDataAreaToolBar> weak = std::static_pointer_cast<KQDataAreaToolBar>(shared_from_this());
  m_observer = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationWhiteBoardChange, nullptr, NSOperationQueue::mainQueue(), [weak](const NSNotification& note) {
        if (auto self = weak.lock()) self->changeWhiteBoard(note);
      });
  // Installed directly, not through the queue. It matches the initial type 0, so setToolbarType(0)
  // on a new toolbar returns early and keeps this view.
  Install(KQBaseToolView::init<KQWhiteBoardToolView>());
  m_wbCount = TabCount();
}

// Only the centre and the height are tied to the toolbar. The width is left to the tool view,
// which has its own width constraint and can grow or shrink about the centre.
void KQDataAreaToolBar::Install(const std::shared_ptr<KQBaseToolView>& view) {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  m_toolView = view;
  addSubview(view);
  ConstraintMaker::make(view, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
    make.height().equalTo(self);
  });
  layoutSubtreeIfNeeded();
}

void KQDataAreaToolBar::setToolbarType(uint64_t type) {
  if (type == m_toolbarType) return;
  m_toolbarType = type;
  std::shared_ptr<KQBaseToolView> view;
  switch (type) {
    case kTypeWhiteBoard: view = KQBaseToolView::init<KQWhiteBoardToolView>(); break;
    case kTypeDocument:
      if (DocumentMaker()) view = DocumentMaker()();
      break;
    case kTypeDesktopShare: view = KQBaseToolView::init<KQDesktopShareToolView>(); break;
    case kTypeMediaShare: view = KQBaseToolView::init<KQMediaShareToolView>(); break;
    case kTypeVote: view = KQBaseToolView::init<KQVoteToolView>(); break;
    default: break;
  }
  if (!view) {
    UiLogLine("KQDataAreaToolBar: no tool view for toolbar type %llu; the current one stays",
          static_cast<unsigned long long>(type));
    return;
  }
  addToolViewWith(view);
}

void KQDataAreaToolBar::addToolViewWith(const std::shared_ptr<KQBaseToolView>& view) {
  std::weak_ptr<KQDataAreaToolBar> weak = std::static_pointer_cast<KQDataAreaToolBar>(shared_from_this());
  // Blocks run in the order they were queued: with types 2 and then 4 set in one turn, the desktop
  // view goes in first and the vote view then replaces it.
  dispatchMainAsync([weak, view] {
    auto self = weak.lock();
    if (!self) {
      // Building the view may already have registered observers, so they are taken back even
      // though it was not installed.
      view->takeBackObservers();
      return;
    }
    if (auto old = self->m_toolView) {
      old->takeBackObservers();
      old->removeFromSuperview();
    }
    self->Install(view);
    view->setColorID(self->m_colorID);
    view->setScaleTitle(self->m_scaleTitle);
    view->setCurrentPage(self->m_currentPage);
    view->setTotalPage(self->m_totalPage);
    view->setWbCount(self->m_wbCount);
    // Comes last, so the delegate meets a view that already holds the colour, title, pages and
    // count.
    view->setDelegate(self->delegate());
  });
}

void KQDataAreaToolBar::setDelegate(const std::shared_ptr<KQDataAreaToolBarDelegate>& delegate) {
  m_delegate = delegate;
  if (m_toolView) m_toolView->setDelegate(delegate);
}

void KQDataAreaToolBar::setColorID(int32_t colorID) {
  m_colorID = colorID;
  if (m_toolView) m_toolView->setColorID(colorID);
}

void KQDataAreaToolBar::setScaleTitle(const std::string& title) {
  m_scaleTitle = title;
  if (m_toolView) m_toolView->setScaleTitle(title);
}

void KQDataAreaToolBar::setCurrentPage(int32_t page) {
  m_currentPage = page;
  if (m_toolView) m_toolView->setCurrentPage(page);
}

void KQDataAreaToolBar::setTotalPage(int32_t page) {
  m_totalPage = page;
  if (m_toolView) m_toolView->setTotalPage(page);
}

// A note whose object is not a dictionary, or has no number under the key, sets the count to 0 and
// does not keep the old one.
void KQDataAreaToolBar::changeWhiteBoard(const NSNotification& note) {
  int64_t count = 0;
  if (auto dict = ns_cast<NSDictionary>(note.object()))
    if (auto number = ns_cast<NSNumber>(dict->objectForKey("WhiteBoardCount"))) count = number->integerValue();
  m_wbCount = count;
  if (m_toolView) m_toolView->setWbCount(count);
}

// The old areas go first, so repeated calls leave a single area over the current bounds.
void KQDataAreaToolBar::updateTrackingAreas() {
  while (!trackingAreas().empty()) removeTrackingArea(trackingAreas().front().get());
  addTrackingArea(std::make_shared<NSTrackingArea>(bounds(), kToolbarTracking,
                                                   std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr));
}
