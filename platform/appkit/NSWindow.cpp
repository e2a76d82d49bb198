/*
 * Keeps a window's frame, view tree, key and mouse routing, sheets, child windows, full-screen
 * transitions and redraw requests, and passes the on-screen part to a backend that may be absent.
 * A titled window or a popover has a frame view as its root; a plain borderless window has only
 * its content view, so a null m_frameView marks that case throughout. Events enter through
 * sendEvent, which picks a view by hit testing or by first responder. Display, tracking checks and
 * tool tips are deferred to the run loop through weak pointers, so a window may go away before its
 * turn comes. Setup needs the window to be owned by a shared_ptr already, which is why the make
 * functions construct first and initialise second.
 */
#include "platform/appkit/NSWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/appkit/ComboListDrawing.h"
#include "platform/appkit/MenuBarStrip.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSTextView.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// How long a window manager may take to apply full screen before the toggle fails.
constexpr uint32_t kWindowManagerAnswerMs = 3000;

// The main menu's key equivalents reach it through the key window, after its views.
bool OfferToMainMenu(const NSWindow& window, const NSEvent& event) {
  // A missing menu or a window that is not key answers false, and the key then goes on to the
  // window's buttons and first responder.
  auto menu = NSApplication::shared()->mainMenu();
  return menu && window.isKeyWindow() && menu->performKeyEquivalent(event);
}

// The root view of titled windows and popovers. It adds nothing to NSView but a type of its own.
class WindowFrameView final : public NSView {
 public:
  using NSView::NSView;
};

// Over a full-size content view the title bar's own views let a press through to the
// content below them; only the controls on the bar take it.
std::shared_ptr<NSView> PassThroughOverContent(NSView& bar, std::shared_ptr<NSView> hit) {
  // Only a hit on the bar itself is dropped. A hit on one of its subviews, such as a standard
  // button, comes back unchanged, and without the full-size style so does a hit on the bar.
  auto w = bar.window();
  const bool overContent = w && (w->styleMask() & NSWindowStyleMaskFullSizeContentView);
  return overContent && hit.get() == &bar ? nullptr : hit;
}

class WindowTitlebarContainer final : public NSView {
 public:
  using NSView::NSView;
  // The container needs the same filter as the bar inside it: once the inner bar gives up the
  // press, the container covers the same point and could be the hit itself.
  std::shared_ptr<NSView> hitTestImpl(NSPoint point) override {
    return PassThroughOverContent(*this, NSView::hitTestImpl(point));
  }
};

// The bar behind the standard buttons: grey, or nothing when the title is transparent.
class WindowTitlebarView final : public NSView {
 public:
  using NSView::NSView;
  std::shared_ptr<NSView> hitTestImpl(NSPoint point) override {
    return PassThroughOverContent(*this, NSView::hitTestImpl(point));
  }
  void drawRect(cairo_t* cr, NSRect) override {
    auto w = window();
    // Nothing is painted for a transparent title, so whatever lies beneath the bar shows through;
    // the buttons are separate subviews and still draw.
    if (!w || w->titlebarAppearsTransparent()) return;
    const NSRect r = rectForDrawing(bounds());
    cairo_set_source_rgb(cr, 0.91, 0.91, 0.91);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
  }
};

// A standard button: a filled circle in its colour, grey when disabled.
class WindowButtonCell final : public NSButtonCell {
 public:
  explicit WindowButtonCell(uint32_t rgb) : m_rgb(rgb) { setBordered(false); }
  void drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView&) override {
    const uint32_t rgb = isEnabled() ? m_rgb : 0xCDCDCD;
    const double dim = isHighlighted() ? 0.8 : 1.0;
    // Each channel is a byte taken from 0xRRGGBB and scaled to 0..1. For 0xFF5F57 that gives
    // 255/255 = 1.0, 95/255 = 0.37 and 87/255 = 0.34; a highlighted button multiplies them by 0.8,
    // so red becomes 0.8.
    cairo_set_source_rgb(cr, dim * ((rgb >> 16) & 0xFF) / 255.0, dim * ((rgb >> 8) & 0xFF) / 255.0,
                         dim * (rgb & 0xFF) / 255.0);
    // The smaller side sets the radius, so the circle stays within a frame that is not square: 14
    // by 14 gives radius 7 about the middle.
    const double r = std::min(frame.size.width, frame.size.height) / 2;
    cairo_arc(cr, frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }

 private:
  uint32_t m_rgb;
};

// A press moves the window only where no view from the one hit up to the root takes
// presses itself: a label inside a button-like view leaves the press to that view.
bool PressCanMoveWindow(const NSView& hit) {
  // The hit view is asked first, then its ancestors; one refusal anywhere on the way up is enough
  // to keep the press as an ordinary mouseDown.
  if (!hit.mouseDownCanMoveWindow()) return false;
  for (auto view = hit.superview(); view; view = view->superview())
    if (!view->mouseDownCanMoveWindow()) return false;
  return true;
}

}  // namespace

void NSWindowDelegate::windowWillClose(const NSNotification&) {}

NSRect NSWindowDelegate::windowWillPositionSheet(NSWindow&, NSWindow&, NSRect rect) { return rect; }

// Closing is allowed unless a delegate overrides this; performAction asks it, while close() does
// not.
bool NSWindowDelegate::windowShouldClose(NSWindow&) { return true; }

std::shared_ptr<NSPanel> NSPanel::make(NSRect contentRect, unsigned styleMask) {
  auto panel = std::make_shared<NSPanel>(contentRect);
  // Initialisation is a separate step because it calls shared_from_this, which works only once
  // make_shared has given the object its owner.
  panel->initWithContentRect(contentRect, styleMask);
  return panel;
}

// A visible button of the window whose key equivalent is this key presses itself.
bool NSWindow::PressButtonWithKey(const NSView& view, const NSEvent& event) {
  const auto subviews = view.subviews();  // a click may change the tree
  // Later siblings are tried first, so the one lying on top wins when two buttons share a key. A
  // hidden view is skipped with its whole subtree.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if ((*it)->isHidden()) continue;
    auto button = std::dynamic_pointer_cast<NSButton>(*it);
    // A button is tried before its own subviews, and the first one to take the key ends the search
    // at every level of the recursion.
    if ((button && button->performKeyEquivalent(event)) || PressButtonWithKey(**it, event)) return true;
  }
  return false;
}

bool NSWindow::PressDefaultButton(const NSEvent& event) {
  // With Command or Control held, the key is not a plain confirmation and goes on to the first
  // responder. Shift or Option does not stop it.
  if (event.modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) return false;
  const std::string& key = event.charactersIgnoringModifiers();
  if (key != "\r" && key != "\x03") return false;
  auto button = defaultButton();
  // The default button may have been disabled, or moved out of this window, since it was set; the
  // key is then left for the first responder.
  if (!button || !button->isEnabled() || button->window().get() != this) return false;
  // A button can be visible itself and yet sit in a hidden container, so the whole chain up to the
  // root is checked.
  for (std::shared_ptr<NSView> view = button; view; view = view->superview())
    if (view->isHidden()) return false;
  button->performClick();
  return true;
}

std::shared_ptr<NSWindow> NSWindow::make(NSRect contentRect) { return make(contentRect, NSWindowStyleMaskBorderless); }

std::shared_ptr<NSWindow> NSWindow::make(NSRect contentRect, unsigned styleMask) {
  auto window = std::make_shared<NSWindow>(contentRect);
  window->initWithContentRect(contentRect, styleMask);
  return window;
}

// The rectangle describes the content area, so a titled window's frame is kTitleBarHeight taller
// while its origin stays put. Content of 400 by 300 gives a frame of 400 by 300 + kTitleBarHeight,
// with the bar starting at y = 300.
void NSWindow::initWithContentRect(NSRect contentRect, unsigned styleMask) {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  m_styleMask = styleMask;
  const double w = contentRect.size.width, h = contentRect.size.height;
  if (!(styleMask & NSWindowStyleMaskTitled)) {
    m_frame = contentRect;
    // With no frame view yet, setContentView makes this view fill the whole frame and links it
    // straight to the window.
    setContentView(NSView::make(NSMakeRect(0, 0, w, h)));
    NSApplication::shared()->addWindow(self);
    return;
  }
  m_frame = NSMakeRect(contentRect.origin.x, contentRect.origin.y, w, h + kTitleBarHeight);
  m_frameView = std::make_shared<WindowFrameView>(NSMakeRect(0, 0, w, h + kTitleBarHeight));
  // The root has no superview, so its link to the window is set by hand before subviews are added.
  m_frameView->m_window = self;
  // A full-size content view runs under the bar, which lies over its top.
  m_contentView = NSView::make(
      NSMakeRect(0, 0, w, h + ((styleMask & NSWindowStyleMaskFullSizeContentView) ? kTitleBarHeight : 0)));
  m_frameView->addSubview(m_contentView);
  // Added after the content view, so that it lies above it; setContentView keeps that order when
  // the content is replaced.
  m_titlebarContainer = std::make_shared<WindowTitlebarContainer>(NSMakeRect(0, h, w, kTitleBarHeight));
  m_frameView->addSubview(m_titlebarContainer);
  m_titlebarView = std::make_shared<WindowTitlebarView>(NSMakeRect(0, 0, w, kTitleBarHeight));
  m_titlebarContainer->addSubview(m_titlebarView);
  struct Standard {
    uint32_t rgb;
    const char* action;
    unsigned styleBit;
  };
  const Standard standard[] = {{0xFF5F57, "performClose:", NSWindowStyleMaskClosable},
                               {0xFEBC2E, "performMiniaturize:", NSWindowStyleMaskMiniaturizable},
                               {0x28C840, "performZoom:", NSWindowStyleMaskResizable}};
  // The buttons sit 20 apart, at x = 7, 27 and 47. A missing style bit disables a button and does
  // not leave it out, so setStyleMask can enable it later.
  for (int i = 0; i < 3; ++i) {
    auto button = NSButton::make(NSMakeRect(7 + 20 * i, 7, 14, 14));
    button->setCell(std::make_shared<WindowButtonCell>(standard[i].rgb));
    button->setTarget(self);
    // The action comes back to this window, its target, as a string that performAction compares; a
    // name changed here must be changed there too.
    button->setAction(standard[i].action);
    button->setEnabled((styleMask & standard[i].styleBit) != 0);
    m_titlebarView->addSubview(button);
    m_buttons[i] = button;
  }
  NSApplication::shared()->addWindow(self);
  setViewsNeedDisplay();
}

void NSWindow::initPopoverWithContentRect(NSRect contentRect) {
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  m_styleMask = NSWindowStyleMaskBorderless;
  m_frame = contentRect;
  // A popover is borderless but still gets a frame view, which has to exist before setContentView
  // so that the content becomes its subview. With no title bar container, the bar height counts as
  // 0 and the content fills the frame.
  m_frameView = std::make_shared<WindowFrameView>(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height));
  m_frameView->m_window = self;
  setContentView(NSView::make(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height)));
  NSApplication::shared()->addWindow(self);
}

// Needs m_frameView. Heights are clamped at 0 for a window shorter than its bar. With a frame of
// 400 by 350 and a bar of 50, the content is 300 high, or 350 when it runs under the bar, since
// contentUnderTitlebar then adds the 50 back.
void NSWindow::LayOutChrome() {
  const double w = m_frame.size.width, h = m_frame.size.height;
  const double bar = titlebarHeight();
  m_frameView->setFrame(NSMakeRect(0, 0, w, h));
  if (m_contentView) m_contentView->setFrame(NSMakeRect(0, 0, w, std::max(0.0, h - bar + contentUnderTitlebar())));
  if (!m_titlebarContainer) return;
  m_titlebarContainer->setFrame(NSMakeRect(0, std::max(0.0, h - bar), w, bar));
  // The standard bar stays at the container's top; accessories stack below it.
  m_titlebarView->setFrame(NSMakeRect(0, bar - kTitleBarHeight, w, kTitleBarHeight));
  // Works downwards from the standard bar in the order the accessories were added. With one bottom
  // accessory 30 high, the standard bar sits at y = 30 in the container and the accessory at 0.
  double y = bar - kTitleBarHeight;
  for (const auto& accessory : m_accessories) {
    auto view = accessory->view();
    const double ah = view->frame().size.height;
    y -= ah;
    view->setFrame(NSMakeRect(0, y, w, ah));
  }
}

double NSWindow::contentUnderTitlebar() const {
  return m_titlebarContainer && (m_styleMask & NSWindowStyleMaskFullSizeContentView) ? titlebarHeight() : 0;
}

// The standard bar plus the accessories laid out at the bottom; a negative view height counts as
// 0. It answers 0 without a title bar, so callers need no separate case. Reading accessory->view()
// loads that view if it is not loaded yet.
double NSWindow::titlebarHeight() const {
  if (!m_titlebarContainer) return 0;
  double bar = kTitleBarHeight;
  for (const auto& accessory : m_accessories)
    if (accessory->layoutAttribute() == NSTitlebarAccessoryViewController::LayoutAttribute::kBottom)
      bar += std::max(0.0, accessory->view()->frame().size.height);
  return bar;
}

// Whether the window has a title bar was settled at initialisation; here only the buttons' enabled
// state and the layout follow the new mask. The layout has to run again because the full-size bit
// changes the content's height.
void NSWindow::setStyleMask(unsigned styleMask) {
  m_styleMask = styleMask;
  const unsigned bits[] = {NSWindowStyleMaskClosable, NSWindowStyleMaskMiniaturizable, NSWindowStyleMaskResizable};
  for (int i = 0; i < 3; ++i)
    if (m_buttons[i]) m_buttons[i]->setEnabled((styleMask & bits[i]) != 0);
  if (m_frameView) LayOutChrome();
  setViewsNeedDisplay();
}

void NSWindow::center() { setFrameOrigin(NSScreen::centredOrigin(m_frame.size, m_frame.origin)); }

// The strong and the weak holder exclude each other: setting one clears the other. A null
// controller clears both but leaves the current content view in place.
void NSWindow::setContentViewController(const std::shared_ptr<NSViewController>& controller) {
  m_contentViewController = controller;
  m_weakContentViewController.reset();
  if (controller) setContentView(controller->view());
}

// The window does not keep this controller alive, so somebody else must; the content view itself
// is still held by the window.
void NSWindow::setContentViewControllerWeakly(const std::shared_ptr<NSViewController>& controller) {
  m_contentViewController.reset();
  m_weakContentViewController = controller;
  if (controller) setContentView(controller->view());
}

void NSWindow::addTitlebarAccessoryViewController(const std::shared_ptr<NSTitlebarAccessoryViewController>& controller) {
  // A window without a title bar has nowhere to put an accessory and ignores it.
  if (!controller || !m_titlebarContainer) return;
  m_accessories.push_back(controller);
  m_titlebarContainer->addSubview(controller->view());
  LayOutChrome();
  setViewsNeedDisplay();
}

bool NSWindow::beginSheet(const std::shared_ptr<NSWindow>& sheet) { return beginSheet(sheet, nullptr); }

bool NSWindow::beginSheet(const std::shared_ptr<NSWindow>& sheet, std::function<void()> completion) {
  // One sheet at a time: a second one is refused with false, and its completion is neither kept
  // nor called.
  if (!sheet || m_sheet || sheet.get() == this) return false;
  m_sheet = sheet;
  m_sheetCompletion = std::move(completion);
  // The parent holds the sheet strongly and the sheet knows its parent weakly, so the two do not
  // keep each other alive.
  sheet->m_sheetParent = std::static_pointer_cast<NSWindow>(shared_from_this());
  // A sheet hangs from its parent's title bar and shows none of its own.
  if (sheet->m_titlebarContainer) sheet->m_titlebarContainer->setHidden(true);
  // Placed before it is shown, so that it does not first appear at its old position.
  PlaceSheet();
  sheet->makeKeyAndOrderFront();
  return true;
}

void NSWindow::endSheet(const std::shared_ptr<NSWindow>& sheet) {
  // Ending a window that is not the current sheet does nothing, so a second call neither runs the
  // completion nor posts the notification again.
  if (!sheet || sheet != m_sheet) return;
  m_sheet.reset();
  sheet->m_sheetParent.reset();
  if (sheet->m_titlebarContainer) sheet->m_titlebarContainer->setHidden(false);
  sheet->orderOut();
  // The completion is taken out of the member before it runs, and m_sheet is already clear. It may
  // therefore begin the next sheet, whose own completion is then stored without being overwritten.
  // The notification follows it.
  if (auto completion = std::exchange(m_sheetCompletion, nullptr)) completion();
  NSNotificationCenter::defaultCenter().postNotification("NSWindowDidEndSheetNotification", shared_from_this());
}

void NSWindow::addChildWindow(const std::shared_ptr<NSWindow>& child, NSWindowOrderingMode place) {
  if (!child || child.get() == this || place != NSWindowOrderingMode::kAbove) return;
  // A child has one parent at a time. Adding it again to the same parent takes it out first, so it
  // is listed once and moves to the end.
  if (auto old = child->m_parent.lock()) old->removeChildWindow(child);
  m_children.push_back(child);
  child->m_parent = std::static_pointer_cast<NSWindow>(shared_from_this());
  // Shown once more so that the backend can put it above its new parent; if either window is not
  // visible, this waits for OrderFront.
  if (m_visible && child->m_visible && child->m_backend) child->m_backend->show(*child);
}

void NSWindow::removeChildWindow(const std::shared_ptr<NSWindow>& child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return;
  m_children.erase(it);
  child->m_parent.reset();
}

// Centres the sheet and hangs its top edge from the rectangle's y. For a parent at (100, 100), 600
// wide with a content top of 400, a 300 by 200 sheet goes to x = 100 + 150 = 250 and y = 100 + 400
// - 200 = 300. Of the delegate's answer only the y is used.
void NSWindow::PlaceSheet() {
  if (!m_sheet) return;
  // The proposed rectangle: the bottom of the title bar (the content area's top edge
  // unless the content runs under the bar), the window's width.
  const double contentTop =
      (m_contentView ? m_contentView->frame().size.height : m_frame.size.height) - contentUnderTitlebar();
  NSRect rect = NSMakeRect(0, contentTop, m_frame.size.width, 0);
  if (auto d = delegate()) rect = d->windowWillPositionSheet(*this, *m_sheet, rect);
  const NSSize size = m_sheet->frame().size;
  m_sheet->setFrameOrigin({m_frame.origin.x + (m_frame.size.width - size.width) / 2,
                           m_frame.origin.y + rect.origin.y - size.height});
}

// The backend hears of a real change only, while layout and redraw run even for an equal frame. No
// resize is reported to the delegate from here.
void NSWindow::setFrame(NSRect frame) {
  const bool changed = frame != m_frame;
  m_frame = frame;
  LayOutForFrame();
  if (changed && m_backend) m_backend->frameChanged(*this);
  setViewsNeedDisplay();
}

void NSWindow::LayOutForFrame() {
  if (m_frameView) LayOutChrome();
  else if (m_contentView) m_contentView->setFrame(NSMakeRect(0, 0, m_frame.size.width, m_frame.size.height));
}

// The change comes from the screen, so it is recorded without being sent back to the backend. A
// pure move ends after the new origin is stored; only a new size lays out, redraws and tells the
// delegate.
void NSWindow::frameChangedOnScreen(NSRect frame) {
  const NSSize before = m_frame.size;
  m_frame = frame;
  if (frame.size == before) return;
  LayOutForFrame();
  setViewsNeedDisplay();
  if (auto d = delegate()) d->windowDidResize(*this);
}

void NSWindow::setFrameOrigin(NSPoint origin) { setFrame({origin, m_frame.size}); }

void NSWindow::setContentView(const std::shared_ptr<NSView>& view) {
  if (m_contentView) {
    // The outgoing view loses its window link first. This order also lets the same view be set
    // again, since the link is restored further down.
    m_contentView->m_window.reset();
    if (m_frameView) m_contentView->removeFromSuperview();
  }
  m_contentView = view;
  if (!view) return;
  view->removeFromSuperview();
  view->m_window = std::static_pointer_cast<NSWindow>(shared_from_this());
  if (m_frameView) {
    // Placed below its siblings so that the title bar container stays on top, both for drawing and
    // for presses.
    m_frameView->addSubview(view, NSWindowOrderingMode::kBelow, nullptr);
    view->setFrame(NSMakeRect(0, 0, m_frame.size.width,
                              std::max(0.0, m_frame.size.height - titlebarHeight() + contentUnderTitlebar())));
  } else {
    view->setFrame(NSMakeRect(0, 0, m_frame.size.width, m_frame.size.height));
  }
  setViewsNeedDisplay();
}

NSButtonRef NSWindow::standardWindowButton(NSWindowButton kind) const {
  const int i = int(kind);
  // Also null for a window without a title bar, whose buttons were not made.
  return i >= 0 && i < 3 ? m_buttons[i] : nullptr;
}

void NSWindow::setTitlebarAppearsTransparent(bool transparent) {
  m_transparentTitle = transparent;
  if (m_titlebarView) m_titlebarView->setNeedsDisplay();
}

// Window coordinates start at the frame's origin, so this is a plain shift: (10, 20) in a window
// at (100, 200) becomes (110, 220). The size is unchanged.
NSRect NSWindow::convertRectToScreen(NSRect rect) const {
  return NSMakeRect(rect.origin.x + m_frame.origin.x, rect.origin.y + m_frame.origin.y, rect.size.width, rect.size.height);
}

void NSWindow::close() {
  // Held for the whole call, because the delegate and the parents let go of the window along the
  // way.
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  if (auto d = delegate())
    d->windowWillClose(NSNotification("NSWindowWillCloseNotification", shared_from_this(), nullptr));
  // A sheet goes with its parent; a closed sheet frees its parent for the next one.
  if (auto sheet = m_sheet) sheet->close();
  if (auto parent = m_sheetParent.lock()) parent->endSheet(self);
  if (auto parent = m_parent.lock()) parent->removeChildWindow(self);
  orderOut();
  // Comes last, so a modal session run for this window ends with the abort code after the window
  // is off the screen.
  NSApplication::shared()->stopModalForWindow(*this, NSApplication::kModalResponseAbort);
}

void NSWindow::miniaturize() {
  m_miniaturized = true;
  // Under a window manager the window becomes its icon; without one it just goes.
  if (m_visible && m_backend && m_backend->iconify(*this)) m_visible = false;
  else orderOut();
}

void NSWindow::deminiaturize() {
  // Read before makeKeyAndOrderFront, which clears the flag. The notification is posted only if
  // the window really was miniaturized, though it comes to the front either way.
  const bool wasMiniaturized = m_miniaturized;
  m_miniaturized = false;
  makeKeyAndOrderFront();
  if (wasMiniaturized)
    NSNotificationCenter::defaultCenter().postNotification("NSWindowDidDeminiaturizeNotification", shared_from_this());
}

void NSWindow::toggleFullScreen() {
  if (isInFullScreenTransition()) return;
  const bool entering = (m_styleMask & NSWindowStyleMaskFullScreen) == 0;
  // Set before the delegate is told, so a toggle asked for from within its callback is ignored.
  // The state returns to kNone by completion or by failure.
  m_fullScreenTransition = entering ? FullScreenTransition::kEntering : FullScreenTransition::kExiting;
  if (auto d = delegate()) entering ? d->windowWillEnterFullScreen(*this) : d->windowWillExitFullScreen(*this);
  if (!m_backend) return;
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  // Numbers this toggle so that its timer cannot fail a later one. If toggle 1 is answered after 1
  // s and toggle 2 starts at 2 s, the first timer fires at 3 s, finds 2 instead of 1 and does
  // nothing.
  const uint64_t toggle = ++m_fullScreenToggles;
  // A window manager on the display does it; its answer completes the transition. One
  // that never answers fails it, so that the window can be toggled again.
  if (m_visible && m_backend->requestFullScreen(*this, entering)) {
    NSRunLoop::postAfter(kWindowManagerAnswerMs, [weak, toggle] {
      auto window = weak.lock();
      if (window && window->m_fullScreenToggles == toggle) window->failFullScreenTransition();
    });
    return;
  }
  // Completed from the run loop, not here, so the caller gets control back while the transition is
  // still under way.
  NSRunLoop::post([weak] {
    if (auto window = weak.lock()) window->completeFullScreenTransition();
  });
}

void NSWindow::completeFullScreenTransition() { CompleteFullScreen(nullptr); }

void NSWindow::fullScreenAppliedOnScreen(NSRect frame) { CompleteFullScreen(&frame); }

// onScreen: where a window manager put the window on entering; nil when the window sizes
// itself to the screen.
void NSWindow::CompleteFullScreen(const NSRect* onScreen) {
  const FullScreenTransition transition = m_fullScreenTransition;
  // A late or repeated answer finds no transition and changes nothing.
  if (transition == FullScreenTransition::kNone) return;
  // Cleared before the delegate is called, so that it can toggle again from its callback.
  m_fullScreenTransition = FullScreenTransition::kNone;
  const NSSize before = m_frame.size;
  if (transition == FullScreenTransition::kEntering) {
    // The only frame that exiting goes back to, so it must be saved before the frame is replaced
    // below. With no known screen size the window keeps its frame but still counts as full screen.
    m_frameBeforeFullScreen = m_frame;
    m_styleMask |= NSWindowStyleMaskFullScreen;
    const NSSize screen = NSScreen::mainScreenSize();
    if (onScreen) {
      // Already there: the window is not moved again.
      m_frame = *onScreen;
      LayOutForFrame();
      setViewsNeedDisplay();
    } else if (screen.width > 0 && screen.height > 0) {
      setFrame(NSMakeRect(0, 0, screen.width, screen.height));
    }
  } else {
    m_styleMask &= ~unsigned(NSWindowStyleMaskFullScreen);
    setFrame(m_frameBeforeFullScreen);
  }
  auto d = delegate();
  if (!d) return;
  if (transition == FullScreenTransition::kEntering) d->windowDidEnterFullScreen(*this);
  else d->windowDidExitFullScreen(*this);
  // The resize is reported after the change of mode, and only if the size really differs, because
  // setFrame does not report it.
  if (m_frame.size != before) d->windowDidResize(*this);
}

// The style mask and frame need no restoring: they change only on completion, so the window is
// still as it was before the toggle.
void NSWindow::failFullScreenTransition() {
  const FullScreenTransition transition = m_fullScreenTransition;
  if (transition == FullScreenTransition::kNone) return;
  m_fullScreenTransition = FullScreenTransition::kNone;
  auto d = delegate();
  if (!d) return;
  if (transition == FullScreenTransition::kEntering) d->windowDidFailToEnterFullScreen(*this);
  else d->windowDidFailToExitFullScreen(*this);
}

// True means that the action was recognised, not that it took effect: a delegate refusing to close
// still gives true. Unknown names give false.
bool NSWindow::performAction(const std::string& action, const Id&) {
  if (action == "performClose:") {
    auto d = delegate();
    if (!d || d->windowShouldClose(*this)) close();
  }
  else if (action == "performMiniaturize:") miniaturize();
  else if (action == "performZoom:") zoom();
  else if (action == "toggleFullScreen:") toggleFullScreen();
  else return false;
  return true;
}

void NSWindow::setBackgroundColor(NSColorRef color) {
  m_background = std::move(color);
  setViewsNeedDisplay();
}

void NSWindow::makeKeyAndOrderFront() { OrderFront(true); }

void NSWindow::orderFront() { OrderFront(false); }

// The appearance calls go out only when the window was not visible, viewWillAppear before anything
// changes and viewDidAppear once it is shown. Bringing a visible window forward repeats neither.
void NSWindow::OrderFront(bool makeKey) {
  const bool appearing = !m_visible;
  auto controller = contentViewController();
  if (appearing && controller) controller->viewWillAppear();
  m_visible = true;
  m_miniaturized = false;
  if (makeKey) NSApplication::shared()->windowBecameKey(std::static_pointer_cast<NSWindow>(shared_from_this()));
  if (m_backend) m_backend->show(*this);
  // Children stay above: shown again after their parent, without taking key.
  for (const auto& child : m_children)
    if (child->m_visible && child->m_backend) child->m_backend->show(*child);
  if (appearing && controller) controller->viewDidAppear();
}

void NSWindow::orderOut() {
  m_visible = false;
  if (m_backend) m_backend->hide(*this);
}

bool NSWindow::isKeyWindow() const { return NSApplication::shared()->keyWindow().get() == this; }

// Falls back to the window itself when none is set or the one set has been destroyed, since it is
// held weakly. sendEvent relies on this to deliver keys without a null check.
std::shared_ptr<NSResponder> NSWindow::firstResponder() const {
  if (auto held = m_firstResponder.lock()) return held;
  return std::const_pointer_cast<NSResponder>(std::static_pointer_cast<const NSResponder>(shared_from_this()));
}

bool NSWindow::makeFirstResponder(const std::shared_ptr<NSResponder>& responder) {
  if (responder && !responder->acceptsFirstResponder()) return false;
  auto current = m_firstResponder.lock();
  if (current == responder) return true;
  // The current responder may refuse to give way, and nothing has changed then. If it does give
  // way and the new one refuses, no responder is set and keys go to the window itself.
  if (current && !current->resignFirstResponder()) return false;
  m_firstResponder.reset();
  if (!responder) return true;
  if (!responder->becomeFirstResponder()) return false;
  // becomeFirstResponder may itself have made another object first responder, for instance a text
  // field handing over to an editor; that choice is kept.
  if (m_firstResponder.expired()) m_firstResponder = responder;
  return true;
}

std::shared_ptr<NSTextView> NSWindow::fieldEditor() {
  // Made on first use and then shared by whatever in this window asks for it.
  if (!m_fieldEditor) {
    m_fieldEditor = NSTextView::make();
    m_fieldEditor->setFieldEditor(true);
  }
  return m_fieldEditor;
}

// A press fixes its view until release: drags and the mouse-up go to m_mouseDownView wherever the
// pointer is by then. It is held weakly, so a view destroyed in mid-press simply gets no more
// events.
void NSWindow::sendEvent(const NSEvent& event) {
  const auto root = rootView();
  const NSPoint at = event.locationInWindow();
  switch (event.type()) {
    case NSEventType::kLeftMouseDown: {
      // The main menu's strip lies over the bar: a press on a title is the strip's.
      if (MenuBarStrip::pressAt(*this, at)) break;
      if (ComboListDrawing::pressAt(*this, at)) break;
      auto hit = root ? root->hitTest(at) : nullptr;
      // The press is used up by the window drag, so the view hit gets neither this mouseDown nor
      // the drags and mouse-up that follow.
      if (hit && m_movableByBackground && PressCanMoveWindow(*hit)) {
        m_draggingWindow = true;
        m_dragStartOnScreen = event.locationOnScreen();
        m_dragStartOrigin = m_frame.origin;
        break;
      }
      if (hit) {
        m_mouseDownView = hit;
        hit->mouseDown(event);
      }
      break;
    }
    case NSEventType::kLeftMouseDragged:
      m_pointerSeen = true;
      m_lastPointer = at;
      UpdateTracking(event);
      if (m_draggingWindow) {
        const NSPoint now = event.locationOnScreen();
        // Measured from the start of the drag in screen coordinates, because window coordinates
        // shift as the window moves. Pressed at (500, 500) with the origin at (100, 100), a
        // pointer now at (530, 490) puts the origin at (130, 90).
        setFrameOrigin({m_dragStartOrigin.x + now.x - m_dragStartOnScreen.x,
                        m_dragStartOrigin.y + now.y - m_dragStartOnScreen.y});
        break;
      }
      if (auto view = m_mouseDownView.lock()) view->mouseDragged(event);
      break;
    case NSEventType::kLeftMouseUp:
      if (m_draggingWindow) {
        m_draggingWindow = false;
        break;
      }
      if (auto view = m_mouseDownView.lock()) view->mouseUp(event);
      m_mouseDownView.reset();
      break;
    case NSEventType::kRightMouseDown:
      if (auto hit = root ? root->hitTest(at) : nullptr) hit->rightMouseDown(event);
      break;
    case NSEventType::kScrollWheel:
      if (auto hit = root ? root->hitTest(at) : nullptr) hit->scrollWheel(event);
      break;
    case NSEventType::kMouseMoved:
      m_pointerSeen = true;
      m_lastPointer = at;
      UpdateTracking(event);
      UpdateToolTip(at);
      if (auto hit = root ? root->hitTest(at) : nullptr) hit->mouseMoved(event);
      break;
    case NSEventType::kKeyDown:
      // A key with Command or Control is offered to the view tree, then to the main menu. What
      // neither takes, like a key without them, goes to a button with that key equivalent, then
      // the default button, then the first responder.
      if ((event.modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) &&
          ((root && root->performKeyEquivalent(event)) || OfferToMainMenu(*this, event)))
        break;
      if (root && PressButtonWithKey(*root, event)) break;
      if (PressDefaultButton(event)) break;
      firstResponder()->keyDown(event);
      break;
    case NSEventType::kKeyUp: firstResponder()->keyUp(event); break;
    default: break;
  }
}

namespace {
// Lists a view before its subviews, and siblings in subview order, leaving out hidden subtrees.
// UpdateTracking relies on this to let the innermost area win, and UpdateToolTip reads the list
// backwards to start from the deepest view.
void CollectViews(const std::shared_ptr<NSView>& view, std::vector<std::shared_ptr<NSView>>& out) {
  if (!view || view->isHidden()) return;
  out.push_back(view);
  for (const auto& sub : view->subviews()) CollectViews(sub, out);
}
}  // namespace

// Whether the point of the window shows the view: every clipping view above it holds it.
static bool ShownAt(const NSView& view, NSPoint inWindow) {
  for (auto up = view.superview(); up; up = up->superview())
    if (up->clipsToBounds() && !up->bounds().contains(up->convertPointFromView(inWindow, nullptr))) return false;
  return true;
}

void NSWindow::setNeedsTrackingCheck() {
  // Before the first pointer event there is no position to check against. Further requests are
  // folded into the one already waiting.
  if (!m_pointerSeen || m_trackingCheckPending) return;
  m_trackingCheckPending = true;
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSRunLoop::post([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the check, so that a handler which moves views during it can ask for another.
    // The position is read now, not when the check was requested.
    self->m_trackingCheckPending = false;
    self->UpdateTracking(*NSEvent::mouseEvent(NSEventType::kMouseMoved, self->m_lastPointer, 0, 0, self));
  });
}

// Compares the inside state remembered by each tracking area with the present one and reports only
// crossings. The views are collected as strong references first, since an owner called here may
// change the tree.
void NSWindow::UpdateTracking(const NSEvent& event) {
  std::vector<std::shared_ptr<NSView>> views;
  CollectViews(rootView(), views);
  const auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  // Cursor areas: the innermost one entered sets the cursor; leaving one hands it to the
  // innermost one still under the pointer, else to the arrow.
  std::shared_ptr<NSTrackingArea> enteredCursorArea, insideCursorArea;
  bool leftCursorArea = false;
  for (const auto& view : views) {
    const NSPoint local = view->convertPointFromView(event.locationInWindow(), nullptr);
    // Iterates over a copy, because an owner's handler may add or remove areas of this view.
    for (const auto& area : std::vector(view->trackingAreas())) {
      const NSRect rect = (area->options() & NSTrackingInVisibleRect) ? view->bounds() : area->rect();
      const bool inside = rect.contains(local) && ShownAt(*view, event.locationInWindow());
      const bool cursor = area->options() & NSTrackingCursorUpdate;
      if (cursor && inside) insideCursorArea = area;
      if (inside == area->mouseInside) continue;
      // Stored before the owner is called, so that a nested check does not report the same
      // crossing twice.
      area->mouseInside = inside;
      if (cursor && inside) enteredCursorArea = area;
      if (cursor && !inside) leftCursorArea = true;
      auto owner = area->owner();
      if (!owner || !(area->options() & NSTrackingMouseEnteredAndExited)) continue;
      auto crossing = NSEvent::mouseEvent(inside ? NSEventType::kMouseEntered : NSEventType::kMouseExited,
                                          event.locationInWindow(), event.modifierFlags(), 0, self);
      crossing->setTrackingArea(area);
      inside ? owner->mouseEntered(*crossing) : owner->mouseExited(*crossing);
    }
  }
  // Example: the pointer leaves a child's cursor area but stays in its parent's. The parent has no
  // crossing, yet it is the last area found inside, so its owner sets the cursor. A move that
  // crosses no cursor area leaves the cursor alone.
  auto cursorArea = enteredCursorArea ? enteredCursorArea : leftCursorArea ? insideCursorArea : nullptr;
  if (!cursorArea && !leftCursorArea) return;
  auto owner = cursorArea ? cursorArea->owner() : nullptr;
  if (!owner) {
    NSCursor::arrowCursor().set();
    return;
  }
  auto update = NSEvent::mouseEvent(NSEventType::kCursorUpdate, event.locationInWindow(), event.modifierFlags(), 0, self);
  update->setTrackingArea(cursorArea);
  owner->cursorUpdate(*update);
}

void NSWindow::UpdateToolTip(NSPoint location) {
  std::string tip;
  if (auto root = rootView()) {
    // The deepest visible view under the mouse with a tip, whatever hit testing says.
    std::vector<std::shared_ptr<NSView>> views;
    CollectViews(root, views);
    for (auto it = views.rbegin(); it != views.rend() && tip.empty(); ++it) {
      const NSPoint local = (*it)->convertPointFromView(location, nullptr);
      if ((*it)->bounds().contains(local)) tip = (*it)->toolTipAt(local);
    }
  }
  // Moving about under the same tip neither restarts the delay nor moves a tip already shown.
  if (tip == m_pendingToolTip) return;
  m_pendingToolTip = tip;
  // Outdates a timer still running for the previous tip: after going from generation 1 to 2, the
  // first timer finds a mismatch and shows nothing. An empty tip raises the number too, which
  // cancels a waiting one.
  const uint64_t generation = ++m_toolTipGeneration;
  if (!m_visibleToolTip.empty()) {
    m_visibleToolTip.clear();
    setViewsNeedDisplay();
  }
  if (tip.empty()) return;
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSRunLoop::postAfter(kToolTipDelayMs, [weak, generation, tip, location] {
    auto self = weak.lock();
    if (!self || self->m_toolTipGeneration != generation) return;
    self->m_visibleToolTip = tip;
    self->m_toolTipAt = location;
    self->setViewsNeedDisplay();
  });
}

void NSWindow::setViewsNeedDisplay() {
  // Many requests within one turn lead to a single pass; displayIfNeeded clears the flag. Without
  // a backend there is nothing to draw on.
  if (!m_backend || m_displayPending) return;
  m_displayPending = true;
  std::weak_ptr<NSWindow> weak = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSRunLoop::post([weak] {
    if (auto self = weak.lock()) self->displayIfNeeded();
  });
}

void NSWindow::viewNeedsDisplay(const std::shared_ptr<NSView>& view) {
  // A mark made during drawing may still be served by the running pass, so it is only noted here
  // and judged by displayIfNeeded afterwards.
  if (!m_drawing) {
    setViewsNeedDisplay();
    return;
  }
  if (view) m_markedWhileDrawing.push_back(view);
}

namespace {

// Drawn by a window's pass: neither it nor a view above it hidden or clear.
bool Shown(const NSView& view) {
  if (view.isHidden() || view.alphaValue() <= 0) return false;
  for (auto v = view.superview(); v; v = v->superview())
    if (v->isHidden() || v->alphaValue() <= 0) return false;
  return true;
}

}  // namespace

void NSWindow::displayIfNeeded() {
  // Cleared first, so that a change made during layout or drawing can schedule another pass.
  // Layout comes before drawing so that views are drawn at their final frames.
  m_displayPending = false;
  if (auto root = rootView()) root->layoutSubtreeIfNeeded();
  if (!m_backend) return;
  m_drawing = true;
  m_markedWhileDrawing.clear();
  m_backend->needsDisplay(*this);
  m_drawing = false;
  // Drawing clears a view's mark: one still marked was marked after its turn.
  auto marked = std::move(m_markedWhileDrawing);
  m_markedWhileDrawing.clear();
  for (const auto& weak : marked) {
    auto view = weak.lock();
    // A view that is hidden, clear or in another window is not drawn by this window's pass and
    // would keep its mark; scheduling for it would repeat passes without end. One view that
    // qualifies is enough, since a pass covers the whole window.
    if (view && view->needsDisplay() && view->window().get() == this && Shown(*view)) {
      setViewsNeedDisplay();
      break;
    }
  }
}
