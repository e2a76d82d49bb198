#pragma once
// Windows: a content view (unflipped, at the window's origin), a title, a background
// colour, key state, the first responder, and the routing of events: mouse down and up,
// right presses and scroll-wheel turns to the view hit, moves to tracking areas (entered and exited) and to tool tips (shown
// after the tool-tip delay on the run loop), keys to the first responder. A tracking area
// counts the pointer inside only where its view shows (no clipping view above cuts it
// off), and is checked again whenever a view moves, scrolls or is laid out under a
// pointer that stayed, so a row scrolled or reused away loses its hover.
// A backend (WindowBackend) puts the window on a screen; without one it is headless.
// A borderless window's content view is its root view. A titled window draws its own
// chrome: a frame view holding the content view and, above it, a title bar container
// (kTitleBarHeight high) whose title bar view holds the close, miniaturise and zoom
// buttons; the frame is the content rectangle plus the bar. With a full-size content
// view (NSWindowStyleMaskFullSizeContentView) the content view fills the whole frame and
// the bar lies over its top, letting presses through where it has no control of its own.
// Screen coordinates have their origin at the bottom left, as the platform's.
// A window movable by its background is dragged by a press on a view that lets the
// mouse move the window (mouseDownCanMoveWindow), as do all the views it lies in; that
// view does not get the press.
// A content view controller's view becomes the content view; the controller hears
// viewWillAppear and viewDidAppear when the window comes on screen from hidden.
// Title-bar accessories make the title bar container deeper by their views' height.
// Sheets are child windows attached under the parent's title bar (where the delegate's
// windowWillPositionSheet puts them); they move with the parent only when it is shown.
// Closing the parent closes its sheet; a sheet that closes is detached from its parent.
// A sheet draws no title bar while attached; its end posts
// "NSWindowDidEndSheetNotification" with the parent, after the completion.
// Closing a window ends the modal session it runs.
// Child windows are ordered above their parent: showing the parent shows its visible
// children again after it (a live backend raises them above it and marks them transient
// for it). A child closes or is removed on its own; the parent holds it until then.
// deminiaturize posts "NSWindowDidDeminiaturizeNotification" with the window.
// Full screen is asynchronous: toggleFullScreen tells the delegate the will-event and
// starts a transition; completing it sets or clears NSWindowStyleMaskFullScreen, sizes
// the frame to the main screen (and back to the frame it had), and tells the did-event
// and windowDidResize; failing it tells the fail-event. Headless, the test completes or
// fails the transition; with a backend it completes on the next turn of the run loop
// (the backend follows the new frame), unless the backend hands it to a window manager,
// whose answer completes it (fullScreenAppliedOnScreen); without an answer within 3 s
// the transition fails. A toggle during a transition is ignored. Miniaturising takes the window off the screen, or hands it to the window
// manager's icon when the backend has one.
// A window's default button is clicked by Return (or Enter) unless Command or Control is
// held; a hidden or disabled one lets the key go to the first responder.
// NSPanel is a window of the panel class (a sheet's usual kind).
// Leaves out: resizing by the user, several screens, toolbars, sheet animation, a
// full screen or icons a window manager gives on its own accord.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSViewController.h"

class NSWindow;
class NSNotification;
class NSTextView;

enum NSWindowStyleMask : unsigned {
  NSWindowStyleMaskBorderless = 0,
  NSWindowStyleMaskTitled = 1,
  NSWindowStyleMaskClosable = 2,
  NSWindowStyleMaskMiniaturizable = 4,
  NSWindowStyleMaskResizable = 8,
  NSWindowStyleMaskFullScreen = 1u << 14,
  NSWindowStyleMaskFullSizeContentView = 1u << 15,
};

enum class NSWindowButton { kClose = 0, kMiniaturize = 1, kZoom = 2 };

// What a window tells its delegate; does nothing unless overridden.
class NSWindowDelegate : public NSObject {
 public:
  virtual void windowWillClose(const NSNotification& notification);
  // Asked by performClose: (the close button) before closing; NO keeps the window open.
  virtual bool windowShouldClose(NSWindow& window);
  // Where a sheet drops from: the rectangle's top edge, in the window's coordinates.
  virtual NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect);
  virtual void windowWillEnterFullScreen(NSWindow&) {}
  virtual void windowDidEnterFullScreen(NSWindow&) {}
  virtual void windowDidFailToEnterFullScreen(NSWindow&) {}
  virtual void windowWillExitFullScreen(NSWindow&) {}
  virtual void windowDidExitFullScreen(NSWindow&) {}
  virtual void windowDidFailToExitFullScreen(NSWindow&) {}
  // The frame changed size through full screen.
  virtual void windowDidResize(NSWindow&) {}
  // The window became the key window (it was not before).
  virtual void windowDidBecomeKey(NSWindow&) {}
};

// A view shown in the title bar; only the bottom attribute is laid out.
class NSTitlebarAccessoryViewController : public NSViewController {
 public:
  enum class LayoutAttribute { kBottom, kLeft, kRight };
  LayoutAttribute layoutAttribute() const { return m_attribute; }
  void setLayoutAttribute(LayoutAttribute attribute) { m_attribute = attribute; }

 private:
  LayoutAttribute m_attribute = LayoutAttribute::kBottom;
};

// Where a window's pixels go; the window tells it what changed.
class NSVideoView;

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual void show(NSWindow& window) = 0;
  virtual void hide(NSWindow& window) = 0;
  virtual void needsDisplay(NSWindow& window) = 0;
  // The frame moved or changed size.
  virtual void frameChanged(NSWindow&) {}
  // The native window of a video view in this window (NSVideoView.h); 0 when the backend
  // has none.
  virtual uintptr_t nativeWindowOf(NSVideoView&) { return 0; }
  // A window manager takes the full-screen change on (YES), or the window does it itself.
  virtual bool requestFullScreen(NSWindow&, bool /*entering*/) { return false; }
  // A window manager iconifies the window (YES), or it is just taken off the screen.
  virtual bool iconify(NSWindow&) { return false; }
};

class NSWindow : public NSResponder {
 public:
  static constexpr uint32_t kToolTipDelayMs = 1000;
  static constexpr double kTitleBarHeight = 28;
  // A borderless window.
  static std::shared_ptr<NSWindow> make(NSRect contentRect);
  static std::shared_ptr<NSWindow> make(NSRect contentRect, unsigned styleMask);
  explicit NSWindow(NSRect contentRect) : m_frame(contentRect) {}
  // The second step of making a window (after the shared pointer exists): the frame,
  // the views and the chrome of the style; the window joins the application's list.
  // Subclasses extend it and call it through their own make.
  virtual void initWithContentRect(NSRect contentRect, unsigned styleMask);
  // A pop-over's window: borderless, but its content view sits in a frame view that
  // draws the pop-over's shape (arrow included) behind it. Use instead of
  // initWithContentRect.
  void initPopoverWithContentRect(NSRect contentRect);
  // The platform's class name (for the lists that skip system windows).
  virtual const char* className() const { return "NSWindow"; }

  NSRect frame() const { return m_frame; }
  void setFrame(NSRect frame);
  void setFrameOrigin(NSPoint origin);
  // The display moved the window (a window manager did): the frame takes the origin
  // without moving the window again.
  void frameMovedOnScreen(NSPoint origin) { m_frame.origin = origin; }
  // The display resized the window (a window manager did): the frame takes it without
  // resizing the window again; the delegate hears windowDidResize.
  void frameChangedOnScreen(NSRect frame);
  unsigned styleMask() const { return m_styleMask; }
  // Enables the standard buttons the mask names (titled windows only).
  void setStyleMask(unsigned styleMask);
  // Centres the frame on the main screen (NSScreen); nothing when it has no size.
  void center();
  // A window that answers YES runs as a modal panel.
  virtual bool isModalPanel() const { return false; }
  std::shared_ptr<NSViewController> contentViewController() const {
    return m_contentViewController ? m_contentViewController : m_weakContentViewController.lock();
  }
  // Held strongly; its view becomes the content view.
  void setContentViewController(const std::shared_ptr<NSViewController>& controller);
  // For a controller that holds this window itself: named, not held.
  void setContentViewControllerWeakly(const std::shared_ptr<NSViewController>& controller);
  void addTitlebarAccessoryViewController(const std::shared_ptr<NSTitlebarAccessoryViewController>& controller);
  const std::vector<std::shared_ptr<NSTitlebarAccessoryViewController>>& titlebarAccessoryViewControllers() const {
    return m_accessories;
  }
  // The title bar container's height: the standard bar plus the bottom accessories.
  double titlebarHeight() const;
  // How far the content view reaches under the title bar: all of it with a full-size
  // content view, else 0.
  double contentUnderTitlebar() const;
  // Attaches the sheet and shows it; a second sheet while one is attached is refused.
  bool beginSheet(const std::shared_ptr<NSWindow>& sheet);
  // The same; completion runs once when the sheet ends (endSheet, or the sheet closing).
  bool beginSheet(const std::shared_ptr<NSWindow>& sheet, std::function<void()> completion);
  void endSheet(const std::shared_ptr<NSWindow>& sheet);
  std::shared_ptr<NSWindow> attachedSheet() const { return m_sheet; }
  std::shared_ptr<NSWindow> sheetParent() const { return m_sheetParent.lock(); }
  // Only NSWindowOrderingMode::kAbove is kept; a child of another parent moves here.
  void addChildWindow(const std::shared_ptr<NSWindow>& child, NSWindowOrderingMode place);
  void removeChildWindow(const std::shared_ptr<NSWindow>& child);
  const std::vector<std::shared_ptr<NSWindow>>& childWindows() const { return m_children; }
  std::shared_ptr<NSWindow> parentWindow() const { return m_parent.lock(); }
  std::shared_ptr<NSView> contentView() const { return m_contentView; }
  void setContentView(const std::shared_ptr<NSView>& view);
  // The frame view of a titled window; the content view of a borderless one.
  std::shared_ptr<NSView> rootView() const { return m_frameView ? m_frameView : m_contentView; }
  // nil on a borderless window.
  NSButtonRef standardWindowButton(NSWindowButton kind) const;
  bool titlebarAppearsTransparent() const { return m_transparentTitle; }
  void setTitlebarAppearsTransparent(bool transparent);
  bool isMovableByWindowBackground() const { return m_movableByBackground; }
  void setMovableByWindowBackground(bool movable) { m_movableByBackground = movable; }
  bool isOpaque() const { return m_opaque; }
  void setOpaque(bool opaque) { m_opaque = opaque; }
  bool isReleasedWhenClosed() const { return m_releasedWhenClosed; }
  void setReleasedWhenClosed(bool released) { m_releasedWhenClosed = released; }
  NSButtonRef defaultButton() const { return m_defaultButton.lock(); }
  void setDefaultButton(const NSButtonRef& button) { m_defaultButton = button; }
  // A rectangle of window coordinates on the screen.
  NSRect convertRectToScreen(NSRect rect) const;

  std::shared_ptr<NSWindowDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<NSWindowDelegate>& delegate) { m_delegate = delegate; }
  // Tells the delegate windowWillClose:, then takes the window off the screen; a child
  // leaves its parent.
  void close();
  void miniaturize();
  void deminiaturize();
  bool isMiniaturized() const { return m_miniaturized; }
  bool isZoomed() const { return m_zoomed; }
  void toggleFullScreen();
  bool isInFullScreenTransition() const { return m_fullScreenTransition != FullScreenTransition::kNone; }
  // End the transition under way (nothing when none).
  void completeFullScreenTransition();
  void failFullScreenTransition();
  // A window manager applied the full screen asked of it: the transition completes, on
  // entering at `frame` (where the manager put the window), on leaving at the frame
  // before full screen.
  void fullScreenAppliedOnScreen(NSRect frame);
  void zoom() { m_zoomed = !m_zoomed; }
  // performClose:, performMiniaturize:, performZoom: (the standard buttons' actions) and
  // toggleFullScreen:.
  bool performAction(const std::string& action, const Id& sender) override;
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  NSColorRef backgroundColor() const { return m_background; }
  void setBackgroundColor(NSColorRef color);

  // The window's level: 0 normal; above 0 it stays over normal windows (25: status).
  long level() const { return m_level; }
  void setLevel(long level) { m_level = level; }

  void makeKeyAndOrderFront();
  // Shows the window above the others without making it key.
  void orderFront();
  void orderOut();
  bool isVisible() const { return m_visible; }
  bool isKeyWindow() const;

  std::shared_ptr<NSResponder> firstResponder() const;
  // The current first responder resigns, then the new one becomes it (nil: the window).
  // NO when either refuses; a responder that refuses leaves the window in its place.
  bool makeFirstResponder(const std::shared_ptr<NSResponder>& responder);
  // The window's one field editor, made on first use: the text view that edits the
  // text field in focus.
  std::shared_ptr<NSTextView> fieldEditor();
  // For a control handing its focus to the field editor from becomeFirstResponder: the
  // editor becomes first responder without being asked.
  void handFocusTo(const std::shared_ptr<NSResponder>& responder) { m_firstResponder = responder; }

  virtual void sendEvent(const NSEvent& event);
  // Views moved, scrolled or were laid out under a pointer that stayed: the tracking
  // areas are checked again at the pointer's last place, a turn later (once for many).
  void setNeedsTrackingCheck();
  // The tool tip on show now, "" when none; and where the mouse was when it came up.
  const std::string& visibleToolTip() const { return m_visibleToolTip; }
  NSPoint toolTipLocation() const { return m_toolTipAt; }

  void setBackend(std::unique_ptr<WindowBackend> backend) { m_backend = std::move(backend); }
  WindowBackend* backend() const { return m_backend.get(); }
  // Lays out, then marks the window for drawing by its backend.
  void setViewsNeedDisplay();
  void displayIfNeeded();
  // A view asks to be drawn again. While the window draws, a view whose turn has not
  // come yet (itself or a view below the one drawing) is drawn in this pass; only one
  // already drawn asks for the next pass.
  void viewNeedsDisplay(const std::shared_ptr<NSView>& view);

 private:
  void OrderFront(bool makeKey);
  void UpdateTracking(const NSEvent& event);
  bool m_trackingCheckPending = false;
  bool m_pointerSeen = false;  // a move or drag came: m_lastPointer says where
  NSPoint m_lastPointer;
  static bool PressButtonWithKey(const NSView& view, const NSEvent& event);
  bool PressDefaultButton(const NSEvent& event);
  void UpdateToolTip(NSPoint location);
  void LayOutChrome();
  void PlaceSheet();
  void CompleteFullScreen(const NSRect* onScreen);
  void LayOutForFrame();

  NSRect m_frame;
  unsigned m_styleMask = NSWindowStyleMaskBorderless;
  std::shared_ptr<NSView> m_contentView;
  std::shared_ptr<NSViewController> m_contentViewController;
  std::weak_ptr<NSViewController> m_weakContentViewController;
  std::vector<std::shared_ptr<NSTitlebarAccessoryViewController>> m_accessories;
  std::shared_ptr<NSWindow> m_sheet;
  std::weak_ptr<NSWindow> m_sheetParent;
  std::function<void()> m_sheetCompletion;
  std::vector<std::shared_ptr<NSWindow>> m_children;
  std::weak_ptr<NSWindow> m_parent;
  std::shared_ptr<NSView> m_frameView;
  std::shared_ptr<NSView> m_titlebarContainer;
  std::shared_ptr<NSView> m_titlebarView;
  NSButtonRef m_buttons[3];
  std::weak_ptr<NSButton> m_defaultButton;
  bool m_transparentTitle = false;
  bool m_movableByBackground = false;
  bool m_opaque = true;
  bool m_releasedWhenClosed = true;
  bool m_miniaturized = false;
  bool m_zoomed = false;
  enum class FullScreenTransition { kNone, kEntering, kExiting };
  FullScreenTransition m_fullScreenTransition = FullScreenTransition::kNone;
  uint64_t m_fullScreenToggles = 0;  // names the toggle a window manager's answer is awaited for
  NSRect m_frameBeforeFullScreen;
  bool m_draggingWindow = false;
  NSPoint m_dragStartOnScreen;
  NSPoint m_dragStartOrigin;
  std::weak_ptr<NSWindowDelegate> m_delegate;
  std::string m_title;
  NSColorRef m_background;
  long m_level = 0;
  bool m_visible = false;
  std::weak_ptr<NSResponder> m_firstResponder;
  std::shared_ptr<NSTextView> m_fieldEditor;
  std::weak_ptr<NSView> m_mouseDownView;
  std::unique_ptr<WindowBackend> m_backend;
  std::string m_visibleToolTip;
  std::string m_pendingToolTip;
  NSPoint m_toolTipAt;
  uint64_t m_toolTipGeneration = 0;
  bool m_displayPending = false;
  bool m_drawing = false;
  std::vector<std::weak_ptr<NSView>> m_markedWhileDrawing;
};
using NSWindowRef = std::shared_ptr<NSWindow>;

class NSPanel : public NSWindow {
 public:
  static std::shared_ptr<NSPanel> make(NSRect contentRect, unsigned styleMask = NSWindowStyleMaskTitled);
  using NSWindow::NSWindow;
  const char* className() const override { return "NSPanel"; }
};
