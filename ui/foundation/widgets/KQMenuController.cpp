/*
 * Runs a pop-up menu from a list of rows: adding and deleting change only the list, and showWindow
 * turns it into a sized window, laid-out rows and a click monitor. The monitor closes the window
 * on an outside press; closing reaches windowWillClose through the window delegate, and that takes
 * the monitor away. Separators and row tracking areas are recorded in m_separators and m_rowAreas,
 * so that ClearLayout can undo them before the next layout.
 */
#include "ui/foundation/widgets/KQMenuController.h"

#include <algorithm>

#include "platform/appkit/NSApplication.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// Rows from the top.
class KQMenuFlippedView final : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
};

class KQMenuWindowDelegate final : public NSWindowDelegate {
 public:
  // The controller owns this delegate, so the reference back is weak; a strong one would keep both
  // alive for good.
  explicit KQMenuWindowDelegate(const std::shared_ptr<KQMenuController>& owner) : m_owner(owner) {}
  void windowWillClose(const NSNotification&) override {
    if (auto owner = m_owner.lock()) owner->windowWillClose();
  }

 private:
  std::weak_ptr<KQMenuController> m_owner;
};

}  // namespace

std::shared_ptr<KQMenuController> KQMenuController::make() {
  auto controller = std::make_shared<KQMenuController>();
  // Asking for the window runs loadWindow now; that needs shared_from_this(), so this cannot move
  // into the constructor.
  controller->window();
  return controller;
}

KQMenuController::~KQMenuController() { RemoveMonitor(); }

void KQMenuController::loadWindow() {
  // 10.5 is the height setWindowFrame gives for no rows: 30.5 * 0 + 0.5 + 10.
  auto w = NSWindow::make(NSMakeRect(0, 0, kWidth, 10.5), NSWindowStyleMaskBorderless);
  auto menuView = std::make_shared<KQMenuFlippedView>(NSMakeRect(0, 5, kWidth, 0.5));
  w->contentView()->addSubview(menuView);
  m_menuView = menuView;
  m_windowDelegate = std::make_shared<KQMenuWindowDelegate>(std::static_pointer_cast<KQMenuController>(shared_from_this()));
  w->setDelegate(m_windowDelegate);
  setWindow(w);
}

void KQMenuController::addMenuItem(const std::shared_ptr<KQMenuRow>& row) {
  if (!row || std::find(m_menuCells.begin(), m_menuCells.end(), row) != m_menuCells.end()) return;
  m_menuCells.push_back(row);
}

void KQMenuController::delMenuItem(const std::shared_ptr<KQMenuRow>& row) { std::erase(m_menuCells, row); }

void KQMenuController::showWindow(const Id& sender) {
  NSWindowController::showWindow(sender);
  setWindowFrame();
  initMenuView();
  // A second showing without a close between would otherwise overwrite the only handle to the
  // earlier monitor, which could then not be removed.
  RemoveMonitor();
  // The monitor's block holds the controller weakly, so the destructor can still run and remove
  // the monitor.
  std::weak_ptr<KQMenuController> weak = std::static_pointer_cast<KQMenuController>(shared_from_this());
  m_eventMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown | NSEventMaskOtherMouseDown,
      [weak](const std::shared_ptr<NSEvent>& event) {
        auto self = weak.lock();
        auto w = self ? self->window() : nullptr;
        if (w && event->window() != w && w->isVisible()) w->close();
        return event;
      });
}

void KQMenuController::windowWillClose() { RemoveMonitor(); }

void KQMenuController::RemoveMonitor() {
  if (!m_eventMonitor) return;
  NSEvent::removeMonitor(m_eventMonitor);
  m_eventMonitor.reset();
}

void KQMenuController::setWindowFrame() {
  auto w = window();
  const double n = double(m_menuCells.size());
  // Three rows give 30.5 * 3 + 0.5 + 10 = 102, which leaves 5 points above and below the 92-point
  // menu view.
  w->setFrame(NSMakeRect(w->frame().origin.x, w->frame().origin.y, kWidth, kSeparatorPitch * n + 0.5 + 10));
  w->setBackgroundColor(NSColor::clearColor());
  auto content = w->contentView();
  content->setWantsLayer(true);
  content->layer().cornerRadius = 3;
  setBl_backgroundColor(*content, NSColor::whiteColor());
}

void KQMenuController::ClearLayout() {
  for (const auto& separator : m_separators) separator->removeFromSuperview();
  m_separators.clear();
  // Rows deleted from the menu since the last layout are still listed here; the weak references
  // skip those that no longer exist.
  for (const auto& [row, area] : m_rowAreas) {
    auto view = row.lock();
    auto tracking = area.lock();
    if (view && tracking) view->removeTrackingArea(tracking.get());
  }
  m_rowAreas.clear();
  // Iterates over a copy, since removeFromSuperview changes the subview list.
  if (auto view = menuView())
    for (const auto& sub : std::vector(view->subviews())) sub->removeFromSuperview();
}

void KQMenuController::initMenuView() {
  ClearLayout();
  auto view = menuView();
  if (!view || m_menuCells.empty()) return;
  const double n = double(m_menuCells.size());
  view->setFrame(NSMakeRect(0, 5, kWidth, kSeparatorPitch * n + 0.5));
  drawHalvingLine(NSMakeRect(0, 0, kWidth, 0.5));
  for (size_t i = 0; i < m_menuCells.size(); ++i) {
    const auto& row = m_menuCells[i];
    row->setFrame(NSMakeRect(0, kRowPitch * double(i), kWidth, kRowPitch));
    view->addSubview(row);
    // Uses the row's bounds, so it must follow setFrame.
    auto area = row->addTrackingRect(row->bounds(), row, nullptr, false);
    m_rowAreas.emplace_back(row, area);
    setBl_backgroundColor(*row, NSColor::whiteColor());
    row->setNeedsDisplay();
    drawHalvingLine(NSMakeRect(0, kSeparatorPitch * double(i + 1), kWidth, 0.5));
  }
}

void KQMenuController::drawHalvingLine(NSRect rect) {
  auto view = menuView();
  if (!view) return;
  auto line = NSView::make(rect);
  setBl_backgroundColor(*line, kq_rgbByHexString("d2d5dc"));
  view->addSubview(line);
  m_separators.push_back(line);
}

void KQMenuController::languageChanged(const std::vector<std::string>& titles) {
  // Too few titles change nothing: two titles for three rows leave all three as they are. Surplus
  // titles are ignored.
  if (titles.size() < m_menuCells.size()) return;
  for (size_t i = 0; i < m_menuCells.size(); ++i) m_menuCells[i]->setCellTitle(titles[i]);
}
