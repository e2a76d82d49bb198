// Buttons, titled windows and their chrome, drags, tracking loops, local monitors,
// menus and named images of the stand-in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TempDir.h"

namespace {

// The point is in window coordinates with the origin at the bottom left, so a view framed {10, 10,
// 80, 30} in the content view is hit at (50, 20). Callers pass the dereferenced result straight to
// sendEvent; the temporary pointer keeps the event alive until that full expression ends.
std::shared_ptr<NSEvent> ChromeMouse(NSEventType type, double x, double y, const std::shared_ptr<NSWindow>& w) {
  return NSEvent::mouseEvent(type, {x, y}, 0, 1, w);
}

// Counts the actions it performs, with the last sender.
class ActionSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    // Any other action is declined with false and leaves both the count and the last sender
    // untouched, so a hit proves that the exact action name arrived.
    if (action != "hit:") return false;
    ++hits;
    lastSender = sender;
    return true;
  }
  int hits = 0;
  // Resetting hits between cases does not clear this, so it still names the sender of the last
  // action that was performed.
  Id lastSender;
};

class ClosingDelegate final : public NSWindowDelegate {
 public:
  // Counting, where a flag would do to show a close, lets a test tell one notification from two.
  void windowWillClose(const NSNotification& note) override {
    ++closes;
    name = note.name();
  }
  int closes = 0;
  std::string name;
};

// Reads one pixel as 0xRRGGBB from a surface with 32-bit pixels. y counts rows from the top, the
// reverse of window coordinates, and neither x nor y is checked against the size.
uint32_t ChromePixel(cairo_surface_t* s, int x, int y) {
  // Cairo may still hold pending drawing; without the flush the bytes read below could be stale.
  cairo_surface_flush(s);
  // Rows are stepped by the stride in bytes, which may be larger than the width times four.
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  // The mask drops the top byte, so alpha or unused bits do not disturb a comparison with a plain
  // colour.
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// Points the image lookup at a test folder for one scope and puts the environment back afterwards.
// The variable belongs to the whole process, so two of these must nest and not overlap. Declared
// after the TempDir it refers to, it is destroyed first, and the variable stops naming the folder
// before the TempDir object goes.
class ScopedResources {
 public:
  explicit ScopedResources(const std::string& path) {
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may not survive a change to the variable.
    if (const char* old = std::getenv("CORVA_UI_RESOURCES")) m_old = old;
    setenv("CORVA_UI_RESOURCES", path.c_str(), 1);
  }
  ~ScopedResources() {
    // An empty m_old stands for no earlier value, and the variable is then removed.
    if (m_old.empty()) unsetenv("CORVA_UI_RESOURCES");
    else setenv("CORVA_UI_RESOURCES", m_old.c_str(), 1);
  }

 private:
  std::string m_old;
};

}  // namespace

TEST(ButtonTest, ClickSendsTheActionOnlyWhenReleasedInsideAnEnabledButton) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
  auto button = NSButton::make(NSMakeRect(10, 10, 80, 30));
  window->contentView()->addSubview(button);
  auto sink = std::make_shared<ActionSink>();
  button->setTarget(sink);
  button->setAction("hit:");
  // The button spans x 10 to 90, so a release at 50 is inside and one at 150 is outside. The press
  // is at (50, 20) each time, which leaves the enabled state and the place of the release as the
  // only differences.
  struct Case {
    bool enabled;
    double upX;
    int hits;
  } cases[] = {{true, 50, 1}, {true, 150, 0}, {false, 50, 0}};
  for (const auto& c : cases) {
    sink->hits = 0;
    button->setEnabled(c.enabled);
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 50, 20, window));
    // A disabled button must ignore the press entirely: it does not even show it.
    EXPECT_EQ(button->isHighlighted(), c.enabled);
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, c.upX, 20, window));
    // The highlight must go on release in each case, also when the pointer has left the button and
    // no action follows.
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(sink->hits, c.hits) << "enabled " << c.enabled << " up at " << c.upX;
  }
  // The first case alone performed the action; the later ones reset hits but not the sender, so
  // the button is still recorded here.
  EXPECT_EQ(sink->lastSender, button);
}

TEST(ButtonTest, AReplacedCellDrawsTheButton) {
  class FlatCell final : public NSButtonCell {
   public:
    // Blue at rest and red while highlighted, filling the whole frame, lets a single pixel tell
    // both that this cell drew and which state it saw.
    void drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView&) override {
      cairo_set_source_rgb(cr, isHighlighted() ? 1 : 0, 0, isHighlighted() ? 0 : 1);
      cairo_rectangle(cr, frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
      cairo_fill(cr);
    }
  };
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  auto button = NSButton::make(NSMakeRect(0, 0, 50, 50));
  button->setCell(std::make_shared<FlatCell>());
  window->contentView()->addSubview(button);
  cairo_surface_t* s = Renderer::renderWindow(*window);
  // Image rows run from the top: row 75 of 100 is 25 above the window's bottom, the middle of the
  // 50 by 50 button in the lower left corner.
  EXPECT_EQ(ChromePixel(s, 25, 75), 0x0000FFu);
  cairo_surface_destroy(s);
  button->highlight(true);
  // A surface holds the window as it was when rendered, so a change of state needs a new one, and
  // the caller destroys each.
  s = Renderer::renderWindow(*window);
  EXPECT_EQ(ChromePixel(s, 25, 75), 0xFF0000u);
  cairo_surface_destroy(s);
  // A cell that highlights by nothing keeps its look while pressed.
  button->highlight(false);
  // Set while the button is at rest, so the red state checked above cannot carry over into the
  // next picture.
  button->cell()->setHighlightsBy(NSNoCellMask);
  button->highlight(true);
  EXPECT_FALSE(button->isHighlighted());
  s = Renderer::renderWindow(*window);
  EXPECT_EQ(ChromePixel(s, 25, 75), 0x0000FFu);
  cairo_surface_destroy(s);
}

TEST(WindowChromeTest, TitledWindowsCarryABarWithThreeStandardButtonsAboveTheContent) {
  auto titled = NSWindow::make(NSMakeRect(100, 100, 300, 200), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                                    NSWindowStyleMaskMiniaturizable);
  // The rectangle given to make is the content's. The frame keeps its origin and grows upward by
  // the bar's height.
  EXPECT_EQ(titled->frame(), NSMakeRect(100, 100, 300, 200 + NSWindow::kTitleBarHeight));
  EXPECT_EQ(titled->contentView()->frame(), NSMakeRect(0, 0, 300, 200));
  // The three buttons exist whatever the style allows; a style bit that is missing disables its
  // button and does not remove it.
  auto close = titled->standardWindowButton(NSWindowButton::kClose);
  auto zoom = titled->standardWindowButton(NSWindowButton::kZoom);
  ASSERT_TRUE(close && zoom);
  EXPECT_TRUE(close->isEnabled());
  EXPECT_FALSE(zoom->isEnabled());  // the style is not resizable
  // Button, bar, container, frame view.
  auto container = close->superview()->superview();
  ASSERT_TRUE(container);
  EXPECT_EQ(container->superview(), titled->rootView());
  // The container starts at y 200, exactly where the content ends, and spans the full width, so
  // bar and content neither overlap nor leave a gap.
  EXPECT_EQ(container->frame(), NSMakeRect(0, 200, 300, NSWindow::kTitleBarHeight));
  EXPECT_EQ(titled->contentView()->superview(), titled->rootView());

  // Without a titled style there is no frame view around the content: the content view is itself
  // the root, and asking for a standard button gives null.
  auto plain = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  EXPECT_FALSE(plain->standardWindowButton(NSWindowButton::kClose));
  EXPECT_EQ(plain->rootView(), plain->contentView());
}

// A full-size content view fills the frame under a transparent bar: the content draws
// where the bar is, a press there reaches the content, the buttons still take theirs.
TEST(WindowChromeTest, AFullSizeContentViewRunsUnderTheBarWhichLetsPressesThrough) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                                NSWindowStyleMaskFullSizeContentView);
  // The full-size style does not change how the frame is worked out from the content rectangle.
  // What changes is that the content view then gets the bar's height too.
  EXPECT_EQ(window->frame(), NSMakeRect(0, 0, 200, 100 + NSWindow::kTitleBarHeight));
  EXPECT_EQ(window->contentView()->frame(), NSMakeRect(0, 0, 200, 100 + NSWindow::kTitleBarHeight));
  // setFrame takes the outer frame, so nothing is added for the bar here, and the content must
  // come out at the same 240 by 90.
  window->setFrame(NSMakeRect(0, 0, 240, 90));
  EXPECT_EQ(window->contentView()->frame(), NSMakeRect(0, 0, 240, 90));
  window->setTitlebarAppearsTransparent(true);
  auto content = window->contentView();
  content->setWantsLayer(true);
  content->layer().backgroundColor = NSColor::colorWithRGBA(0, 0, 1, 1);
  auto sink = std::make_shared<ActionSink>();
  // It spans x 180 to 220 and y 70 to 90, touching the top edge of the 90 high window and well
  // away from the standard buttons at the left.
  auto under = NSButton::make(NSMakeRect(180, 70, 40, 20));  // under the bar, at the right
  under->setTarget(sink);
  under->setAction("hit:");
  content->addSubview(under);
  cairo_surface_t* s = Renderer::renderWindow(*window);
  EXPECT_EQ(s ? cairo_image_surface_get_height(s) : 0, 90);
  // Row 5 from the top lies within the bar, and x 120 is left of the button that starts at 180, so
  // what shows there is the content's own background.
  EXPECT_EQ(ChromePixel(s, 120, 5), 0x0000FFu) << "the content's colour in the bar";
  cairo_surface_destroy(s);
  window->makeKeyAndOrderFront();
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 200, 80, window));
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 200, 80, window));
  EXPECT_EQ(sink->hits, 1) << "the press went through the bar to the content";
  // A null target view means window coordinates. Converting a point of the button itself keeps the
  // test free of any assumption about where the bar places it.
  const NSPoint at = window->standardWindowButton(NSWindowButton::kClose)->convertPointToView({7, 7}, nullptr);
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, at.x, at.y, window));
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, at.x, at.y, window));
  EXPECT_FALSE(window->isVisible()) << "the close button still closes";
  // Without the style the bar sits above the content again.
  auto plain = NSWindow::make(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskTitled);
  // Changing the style of an existing window must lay the content out again at once: its height
  // goes from 100 to 100 plus the bar and, with the next change, back to 100.
  plain->setStyleMask(NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView);
  EXPECT_EQ(plain->contentView()->frame().size.height, 100 + NSWindow::kTitleBarHeight);
  plain->setStyleMask(NSWindowStyleMaskTitled);
  EXPECT_EQ(plain->contentView()->frame().size.height, 100);
}

TEST(WindowChromeTest, TheTitleBarIsGreyUnlessTransparent) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskTitled);
  // A strong blue background makes the bar's own paint easy to tell from the window showing
  // through. Row 10 is in the bar and row 60 is in the content below it, which draws nothing of
  // its own.
  window->setBackgroundColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  cairo_surface_t* s = Renderer::renderWindow(*window);
  EXPECT_NE(ChromePixel(s, 150, 10), 0x0000FFu);
  EXPECT_EQ(ChromePixel(s, 150, 60), 0x0000FFu);
  cairo_surface_destroy(s);
  window->setTitlebarAppearsTransparent(true);
  s = Renderer::renderWindow(*window);
  // The same pixel that differed from the background before must now equal it, which shows that
  // the bar's fill is gone and not merely lighter.
  EXPECT_EQ(ChromePixel(s, 150, 10), 0x0000FFu);
  cairo_surface_destroy(s);
}

TEST(WindowChromeTest, StandardButtonsCloseMiniaturiseAndZoom) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                                NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable);
  auto delegate = std::make_shared<ClosingDelegate>();
  window->setDelegate(delegate);
  window->makeKeyAndOrderFront();
  // performClick drives zoom and miniaturise without events; the close button below is pressed
  // through sendEvent, so hit testing in the bar is covered as well.
  window->standardWindowButton(NSWindowButton::kZoom)->performClick();
  EXPECT_TRUE(window->isZoomed());
  window->standardWindowButton(NSWindowButton::kMiniaturize)->performClick();
  EXPECT_TRUE(window->isMiniaturized());
  EXPECT_FALSE(window->isVisible());
  // Miniaturising has already hidden the window. Bringing it back first makes the last isVisible
  // check speak for the close. The button's place is also read after the zoom, as the frame may
  // have changed by then.
  window->deminiaturize();
  // A click on the close button, as a press and release over it in window coordinates.
  const NSPoint at = window->standardWindowButton(NSWindowButton::kClose)->convertPointToView({7, 7}, nullptr);
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, at.x, at.y, window));
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, at.x, at.y, window));
  // One click must give exactly one notification, delivered before the delegate is asked for its
  // count.
  EXPECT_EQ(delegate->closes, 1);
  EXPECT_EQ(delegate->name, "NSWindowWillCloseNotification");
  EXPECT_FALSE(window->isVisible());
}

TEST(WindowChromeTest, TheApplicationListsLiveWindowsOldestFirst) {
  auto first = NSWindow::make(NSMakeRect(0, 0, 10, 10));
  auto second = NSWindow::make(NSMakeRect(0, 0, 10, 10), NSWindowStyleMaskTitled);
  // The list is the application's own and may hold windows made elsewhere, so the test compares
  // positions and does not expect fixed ones.
  auto list = NSApplication::shared()->windows();
  auto at = [&](const std::shared_ptr<NSWindow>& w) { return std::find(list.begin(), list.end(), w) - list.begin(); };
  // std::find gives the end for a window that is not listed, which turns into an index equal to
  // the size. Being below the size proves that second was found, and first, being lower still, is
  // then found too.
  ASSERT_LT(at(second), long(list.size()));
  EXPECT_LT(at(first), at(second));
  // Kept for its address alone; after the reset it must not be dereferenced.
  const NSWindow* gone = first.get();
  // The copied list holds a strong reference to each window. If it were not emptied first,
  // resetting first would not destroy the window, and it would rightly still be listed.
  list.clear();
  first.reset();
  for (const auto& w : NSApplication::shared()->windows()) EXPECT_NE(w.get(), gone);
}

TEST(WindowDragTest, AWindowMovableByItsBackgroundFollowsADragThatStartsOnItsBackground) {
  auto window = NSWindow::make(NSMakeRect(100, 100, 300, 200), NSWindowStyleMaskTitled);
  auto button = NSButton::make(NSMakeRect(10, 10, 50, 20));
  window->contentView()->addSubview(button);
  // The press at (150, 150) is on bare background and the one at (20, 20) is on the button, which
  // spans 10 to 60 by 10 to 30. In the first case the origin ends at 100 + 40 = 140 and 100 - 45 =
  // 55; the others must stay at (100, 100).
  struct Case {
    bool movable;
    NSPoint press;
    NSPoint end;
  } cases[] = {{true, {150, 150}, {140, 55}}, {false, {150, 150}, {100, 100}}, {true, {20, 20}, {100, 100}}};
  for (const auto& c : cases) {
    // Each case starts from the same origin, since the one before may have moved the window.
    window->setFrameOrigin({100, 100});
    window->setMovableByWindowBackground(c.movable);
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, c.press.x, c.press.y, window));
    // The pointer moves 40 right and 45 down on the screen; each event is in window
    // coordinates of the frame the window has when it comes.
    for (int step = 1; step <= 5; ++step) {
      // Screen position of the pointer, worked out from the press alone so that it does not depend
      // on whether the window follows.
      const NSPoint screen{100 + c.press.x + 8 * step, 100 + c.press.y - 9 * step};
      // With a press at 150, step 1 is at screen (258, 241), which is (158, 141) in the window.
      // Once the window has followed to (108, 91), step 2 at screen (266, 232) is again (158,
      // 141). A drag that added up window coordinates without allowing for the window's own
      // movement would drift here.
      window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDragged, screen.x - window->frame().origin.x,
                                     screen.y - window->frame().origin.y, window));
    }
    // The release is sent at (0, 0), far from the last drag, so the check below also shows that a
    // release does not move the window.
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 0, 0, window));
    EXPECT_EQ(window->frame().origin, c.end) << "movable " << c.movable << " press at " << c.press.x;
  }
}

// In a window movable by its background, a press on a field that takes the keyboard
// edits it, and what is typed then goes into it; a press on a label still moves it.
TEST(WindowDragTest, APressOnAFieldEditsItAndALabelStillMovesTheWindow) {
  auto window = NSWindow::make(NSMakeRect(100, 100, 300, 200), NSWindowStyleMaskTitled);
  window->setMovableByWindowBackground(true);
  auto field = NSTextField::make(NSMakeRect(10, 10, 200, 24));
  auto label = NSTextField::make(NSMakeRect(10, 60, 200, 24));
  // Both must be off to make it a label: a field that can be edited or selected has its own use
  // for a press.
  label->setEditable(false);
  label->setSelectable(false);
  window->contentView()->addSubview(field);
  window->contentView()->addSubview(label);
  window->makeKeyAndOrderFront();
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 50, 20, window));
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 50, 20, window));
  // The keys go to the window and not to the field, so the text arrives only if the press made the
  // field the one that gets typing.
  for (const char* c : {"8", "0", "1"}) window->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, c, c, window));
  EXPECT_EQ(field->stringValue(), "801");
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 50, 70, window));
  // The label spans y 60 to 84, so the press at (50, 70) is on it, and the drag of 40 to the right
  // takes the origin from 100 to 140.
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDragged, 90, 70, window));
  window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 0, 0, window));
  EXPECT_EQ(window->frame().origin, NSPoint({140, 100})) << "the label's press drags the window";
}

// A view that takes presses itself (as a tab does) gets them also through its label and
// its picture; neither drags the window. A label straight on the background still does.
TEST(WindowDragTest, APressOnALabelInsideAViewThatTakesPressesReachesTheViewAndLeavesTheWindow) {
  class Tab final : public NSView {
   public:
    using NSView::NSView;
    void mouseDown(const NSEvent&) override { ++presses; }
    // This is what makes the tab keep its presses: the window asks it before treating a press as
    // the start of a drag.
    bool mouseDownCanMoveWindow() const override { return false; }
    int presses = 0;
  };
  auto window = NSWindow::make(NSMakeRect(100, 100, 300, 200), NSWindowStyleMaskTitled);
  window->setMovableByWindowBackground(true);
  auto tab = std::make_shared<Tab>(NSMakeRect(10, 100, 140, 32));
  // The picture covers the whole tab, and the title, added after it, lies on top from x 31 to 135
  // of the tab, which is 41 to 145 of the window.
  auto picture = NSImageView::make(NSMakeRect(0, 0, 140, 32));
  auto title = NSTextField::make(NSMakeRect(31, 8, 104, 16));
  auto loose = NSTextField::make(NSMakeRect(10, 10, 200, 24));
  for (const auto& label : {title, loose}) {
    label->setEditable(false);
    label->setSelectable(false);
  }
  tab->addSubview(picture);
  tab->addSubview(title);
  window->contentView()->addSubview(tab);
  window->contentView()->addSubview(loose);
  // The press counts run on across the cases, as the tab is shared: 1, 2, then still 2. In the
  // window the tab ends at x 150 and the title at 145, so x 148 meets the picture alone.
  const struct {
    NSPoint press;
    int presses;
    NSPoint origin;
  } cases[] = {{{80, 116}, 1, {100, 100}},    // the title
               {{148, 116}, 2, {100, 100}},   // the picture, right of the title
               {{50, 20}, 2, {140, 100}}};    // the loose label: the window moves 40
  for (const auto& c : cases) {
    // The origin is put back for each case, while the tab's count is deliberately left to grow.
    window->setFrameOrigin({100, 100});
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, c.press.x, c.press.y, window));
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDragged, c.press.x + 40, c.press.y, window));
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 0, 0, window));
    EXPECT_EQ(tab->presses, c.presses) << "press at " << c.press.x << " " << c.press.y;
    EXPECT_EQ(window->frame().origin, c.origin) << "press at " << c.press.x << " " << c.press.y;
  }
}

// The same for a text view, as a chat's message input is: the press gives it the
// keyboard and the caret, and the window stays; one that takes no keyboard moves it.
TEST(WindowDragTest, APressOnATextViewThatTakesTypingEditsItAndTheWindowStays) {
  struct Case {
    bool editable, selectable;
    std::string typed;
    NSPoint origin;
  } cases[] = {{true, true, "Hello", {100, 100}}, {false, false, "", {140, 100}}};
  // A new window and text view for each case, so neither the typed text nor the moved origin
  // carries over.
  for (const Case& c : cases) {
    auto window = NSWindow::make(NSMakeRect(100, 100, 300, 200), NSWindowStyleMaskTitled);
    window->setMovableByWindowBackground(true);
    auto text = NSTextView::make(NSMakeRect(10, 10, 200, 60));
    text->setEditable(c.editable);
    text->setSelectable(c.selectable);
    window->contentView()->addSubview(text);
    window->makeKeyAndOrderFront();
    // The press at (50, 40) lies inside the text view, and the drag goes 40 to the right. Either
    // the window follows to x 140 or the text view keeps the drag and the origin stays.
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 50, 40, window));
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDragged, 90, 40, window));
    window->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 90, 40, window));
    // The keys are sent in both cases; in the second the text must stay empty although the window
    // received them.
    for (const char* k : {"H", "e", "l", "l", "o"}) window->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, k, k, window));
    EXPECT_EQ(text->string().utf8(), c.typed) << "editable " << c.editable;
    EXPECT_EQ(window->frame().origin, c.origin) << "editable " << c.editable;
  }
}

TEST(TrackingLoopTest, TakesTheEventsOfItsMaskInOrderWhileTheQueueRuns) {
  auto app = NSApplication::shared();
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  std::vector<std::string> seen;
  // Posted and not called, because the events must arrive while the loop waits: the first
  // nextEventMatchingMask call runs the queue and with it this block. The locals are captured by
  // reference, so the block has to run before the test returns.
  NSRunLoop::post([&] {
    seen.push_back(app->currentMode());
    app->sendEvent(*ChromeMouse(NSEventType::kMouseMoved, 1, 1, window));  // not of the mask: dispatched
    // Sent from within the wait, these two match the mask and are held for the loop. The first
    // call returns the drag and the second the release, though both came from a single block.
    app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDragged, 2, 2, window));
    app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 3, 3, window));
  });
  const uint64_t mask = NSEventMaskLeftMouseUp | NSEventMaskLeftMouseDragged;
  auto first = app->nextEventMatchingMask(mask, NSApplication::kDistantFuture);
  auto second = app->nextEventMatchingMask(mask, NSApplication::kDistantFuture);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->type(), NSEventType::kLeftMouseDragged);
  EXPECT_EQ(second->locationInWindow(), (NSPoint{3, 3}));
  // A single entry shows that the block ran once, and its value that the mode had already changed
  // when queued work ran inside the wait.
  EXPECT_EQ(seen, std::vector<std::string>{"NSEventTrackingRunLoopMode"});
  // The mode must be put back when the loop returns, or later work would believe it is still
  // tracking.
  EXPECT_STREQ(app->currentMode(), "NSDefaultRunLoopMode");
  // Nothing more comes: on the virtual clock the loop gives up once the queue is idle.
  EXPECT_FALSE(app->nextEventMatchingMask(mask, NSApplication::kDistantFuture));
}

TEST(TrackingLoopTest, WhatCameAfterTheEndingEventReachesTheWindowAfterTheLoop) {
  auto app = NSApplication::shared();
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  class PressCounter final : public NSView {
   public:
    using NSView::NSView;
    void mouseDown(const NSEvent&) override { ++downs; }
    void mouseUp(const NSEvent&) override { ++ups; }
    int downs = 0, ups = 0;
  };
  auto view = std::make_shared<PressCounter>(NSMakeRect(0, 0, 100, 100));
  window->contentView()->addSubview(view);
  // A release ends the loop; a second click came in the same read of the display.
  NSRunLoop::post([&] {
    // The release taken by the loop never reaches the view, so the counts at the end come from the
    // second click alone.
    app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 3, 3, window));
    app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 4, 4, window));
    app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 4, 4, window));
  });
  // The mask includes presses on purpose: the second click matches it, yet must not be used up,
  // because the loop had already got its ending event.
  const uint64_t mask = NSEventMaskLeftMouseDown | NSEventMaskLeftMouseUp | NSEventMaskLeftMouseDragged;
  auto ending = app->nextEventMatchingMask(mask, NSApplication::kDistantFuture);
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->type(), NSEventType::kLeftMouseUp);
  // The second press is still held at this point. It is delivered when the run loop next turns,
  // not while the caller is still dealing with the release.
  EXPECT_EQ(view->downs, 0);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(view->downs, 1);
  EXPECT_EQ(view->ups, 1);
  // A later loop starts with nothing left over.
  EXPECT_FALSE(app->nextEventMatchingMask(mask, NSApplication::kDistantFuture));
}

TEST(EventMonitorTest, MonitorsSeeTheirEventsFirstAndMaySwallowThem) {
  auto app = NSApplication::shared();
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  class Counter final : public NSView {
   public:
    using NSView::NSView;
    void mouseDown(const NSEvent&) override { ++downs; }
    int downs = 0;
  };
  auto view = std::make_shared<Counter>(NSMakeRect(0, 0, 100, 100));
  window->contentView()->addSubview(view);
  int seen = 0;
  bool swallow = false;
  // The handler returns the event to let it go on, or null to swallow it. It refers to local
  // variables, so it has to be removed before they go out of scope.
  Id monitor = NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMaskLeftMouseDown, [&](const std::shared_ptr<NSEvent>& e) {
    ++seen;
    return swallow ? nullptr : e;
  });
  app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 5, 5, window));
  app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseUp, 5, 5, window));  // not of its mask
  swallow = true;
  // The monitor is called before the view, so this press raises seen to 2 while the view's count
  // stays at 1.
  app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 5, 5, window));
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(view->downs, 1);
  NSEvent::removeMonitor(monitor);
  // With the monitor gone the press reaches the view although swallow is still true: downs becomes
  // 2 and seen stays 2.
  app->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 5, 5, window));
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(view->downs, 2);
  // The count belongs to the shared application, so a monitor left behind here would also disturb
  // other tests.
  EXPECT_EQ(app->monitorCount(), 0u);
}

TEST(MenuTest, APopUpEndsWithTheChosenItemsActionOrWithNothingWhenCancelled) {
  auto menu = NSMenu::make("Contextual Menu");
  auto sink = std::make_shared<ActionSink>();
  for (const char* title : {"One", "Two", "Three"}) {
    auto item = NSMenuItem::make(title, "hit:");
    item->setTarget(sink);
    menu->addItem(item);
  }
  // Inserting at 0 pushes the rest up by one, giving Zero, One, Two, Three. Index 2 is therefore
  // Two, which has the sink as its target; Zero was given none.
  menu->insertItem(NSMenuItem::make("Zero", "hit:"), 0);
  EXPECT_EQ(menu->itemAtIndex(0)->title(), "Zero");
  EXPECT_EQ(menu->itemAtIndex(2)->menu(), menu);
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  const auto event = ChromeMouse(NSEventType::kRightMouseDown, 5, 5, window);

  // popUpContextMenu does not return until the menu has ended, so the choice has to be queued
  // beforehand. It runs inside the menu's loop, when shownContextMenu gives the open menu.
  NSRunLoop::post([] { NSMenu::shownContextMenu()->chooseItemAtIndex(2); });
  NSMenu::popUpContextMenu(menu, *event, window->contentView());
  EXPECT_EQ(sink->hits, 1);
  // The sender is the chosen item and not the menu or the view it was opened over.
  EXPECT_EQ(sink->lastSender, menu->itemAtIndex(2));
  EXPECT_FALSE(NSMenu::shownContextMenu());

  // A press elsewhere closes it, and the press goes no further.
  NSRunLoop::post([window] {
    NSApplication::shared()->sendEvent(*ChromeMouse(NSEventType::kLeftMouseDown, 5, 5, window));
  });
  NSMenu::popUpContextMenu(menu, *event, window->contentView());
  // The count is still the 1 from the first pop-up, so cancelling performed no action.
  EXPECT_EQ(sink->hits, 1);
  // Both ways of ending, a choice and a cancel, must leave no event monitor registered.
  EXPECT_EQ(NSApplication::shared()->monitorCount(), 0u);
}

TEST(NamedImageTest, NamesFindTheBundlesSvgArtworkAndNeverAPath) {
  testsupport::TempDir dir;
  // Names are looked up in the images folder below the resources, without the extension. The SVG
  // beside that folder is there to be missed.
  mkdir((dir.path() + "/images").c_str(), 0700);
  testsupport::WriteFile(dir.path() + "/images/flat.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='8'><rect width='12' height='8' "
                         "fill='#2391e5'/></svg>");
  testsupport::WriteFile(dir.path() + "/secret.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>");
  // This one is found by its name but cannot be parsed, so the lookup must give null and not an
  // empty image.
  testsupport::WriteFile(dir.path() + "/images/broken.svg", "<svg");
  ScopedResources resources(dir.path());
  auto image = NSImage::imageNamed("flat");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (NSSize{12, 8}));
  EXPECT_EQ(image->name(), "flat");
  // (11, 7) is the last pixel of a 12 by 8 image, so the drawing fills the surface right to its
  // far corner.
  EXPECT_EQ(ChromePixel(image->surface(), 11, 7), 0x2391E5u);
  // Equal pointers mean that the second lookup returned the kept image and rendered nothing anew.
  EXPECT_EQ(NSImage::imageNamed("flat"), image);  // rendered once
  // Besides an unknown and an empty name, these try to climb out to the secret file with parent
  // steps, use a leading dot, and name the file that does not parse.
  for (const char* name : {"missing", "", "../secret", "images/../../secret", ".hidden", "broken"})
    EXPECT_FALSE(NSImage::imageNamed(name)) << name;
}

TEST(NamedImageTest, LinksOutOfTheArtworkFolderReadNothing) {
  testsupport::TempDir outside;
  testsupport::WriteFile(outside.path() + "/elsewhere.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='3'/>");
  testsupport::TempDir dir;
  mkdir((dir.path() + "/res").c_str(), 0700);
  mkdir((dir.path() + "/res/images").c_str(), 0700);
  // The files are 3, 4 and 5 units wide, so a size is enough to tell which of them was read.
  testsupport::WriteFile(dir.path() + "/res/images/flat.svg",
                         "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
  testsupport::WriteFile(dir.path() + "/res/beside.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='5' height='5'/>");
  // Four links: out leaves the resources altogether, up stays in them but leaves the images
  // folder, alias points to a neighbour in the folder, and folder leads to a directory. What
  // counts is where a link ends, so alias alone may be read.
  ASSERT_EQ(symlink((outside.path() + "/elsewhere.svg").c_str(), (dir.path() + "/res/images/out.svg").c_str()), 0);
  ASSERT_EQ(symlink("../beside.svg", (dir.path() + "/res/images/up.svg").c_str()), 0);
  ASSERT_EQ(symlink("flat.svg", (dir.path() + "/res/images/alias.svg").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir.path() + "/res/images/folder.svg").c_str()), 0);
  // The resources reached through a link of their own still count as the folder.
  ASSERT_EQ(symlink((dir.path() + "/res").c_str(), (dir.path() + "/linked").c_str()), 0);
  // The base folder has to be resolved as well before targets are compared with it; otherwise even
  // flat would seem to lie outside.
  ScopedResources resources(dir.path() + "/linked");
  // Images are kept by name, and another test also loads one called flat. Clearing first makes the
  // lookups below read this folder.
  NSImage::clearNamedImages();
  EXPECT_FALSE(NSImage::imageNamed("out"));
  EXPECT_FALSE(NSImage::imageNamed("up"));
  EXPECT_FALSE(NSImage::imageNamed("folder"));
  ASSERT_TRUE(NSImage::imageNamed("flat"));
  ASSERT_TRUE(NSImage::imageNamed("alias"));
  EXPECT_EQ(NSImage::imageNamed("alias")->size(), (NSSize{4, 4}));
  // Cleared again so that later lookups do not get images from this test's folder.
  NSImage::clearNamedImages();
}

TEST(NamedImageTest, AnImageViewMayStretchEachAxis) {
  auto view = NSImageView::make(NSMakeRect(0, 0, 100, 40));
  view->setImage(NSImage::imageWithSize({20, 20}));
  // By default a small image is not enlarged but centred: (100 - 20) / 2 = 40 and (40 - 20) / 2 =
  // 10.
  EXPECT_EQ(view->imageRect(), NSMakeRect(40, 10, 20, 20));
  view->setImageScaling(NSImageScaling::kAxesIndependently);
  EXPECT_EQ(view->imageRect(), NSMakeRect(0, 0, 100, 40));
}

TEST(ViewOrderTest, SubviewsGoBelowOrAboveWhereAsked) {
  auto parent = NSView::make();
  auto a = NSView::make(), b = NSView::make(), c = NSView::make(), d = NSView::make();
  parent->addSubview(a);
  parent->addSubview(b);
  // With no sibling named, below means beneath all of them. The order goes from a, b to c, a, b,
  // and then d is put directly after a.
  parent->addSubview(c, NSWindowOrderingMode::kBelow, nullptr);
  parent->addSubview(d, NSWindowOrderingMode::kAbove, a.get());
  EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<NSView>>{c, a, d, b}));
}

TEST(AutoresizingTest, SubviewsFollowTheirSuperviewBySizeAndMargins) {
  // The child is {10, 20, 30, 40} in a 100 by 100 parent, which leaves margins of 60 at the right
  // and 40 at the top. The mask names the parts that may change, and they share the difference in
  // size by their present lengths.
  struct Case {
    unsigned mask;
    NSSize to;
    NSRect expected;
  };
  // With the height and top margin flexible, both are 40, so a growth of 50 gives each 25 and the
  // height becomes 65. In the last case the width would be 30 - 50, and it stops at 0 instead of
  // going negative.
  const Case cases[] = {
      {NSViewNotSizable, {200, 150}, NSMakeRect(10, 20, 30, 40)},
      {NSViewWidthSizable, {200, 150}, NSMakeRect(10, 20, 130, 40)},
      {NSViewMinXMargin, {200, 150}, NSMakeRect(110, 20, 30, 40)},
      {NSViewMaxXMargin, {200, 150}, NSMakeRect(10, 20, 30, 40)},
      // Shared in proportion: margin 10 and width 30 take 25 and 75 of 100.
      {NSViewMinXMargin | NSViewWidthSizable, {200, 100}, NSMakeRect(35, 20, 105, 40)},
      // A bar at the top: as wide as the superview, its distance to the top kept.
      {NSViewWidthSizable | NSViewMinYMargin, {200, 150}, NSMakeRect(10, 70, 130, 40)},
      {NSViewHeightSizable | NSViewMaxYMargin, {100, 150}, NSMakeRect(10, 20, 30, 65)},
      {NSViewWidthSizable, {50, 100}, NSMakeRect(10, 20, 0, 40)},
  };
  for (const auto& c : cases) {
    auto parent = NSView::make(NSMakeRect(0, 0, 100, 100));
    auto child = NSView::make(NSMakeRect(10, 20, 30, 40));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // The resize itself triggers the layout, measured from the parent's old size, so the child has
    // to be added and its mask set before this.
    parent->setFrameSize(c.to);
    EXPECT_EQ(child->frame(), c.expected) << c.mask;
  }
  // Through the tree, and evenly when every flexible part is zero.
  auto parent = NSView::make(NSMakeRect(0, 0, 100, 100));
  auto child = NSView::make(NSMakeRect(0, 0, 0, 10));
  // Margins and width are all zero here, so there are no proportions to share by. The child grows
  // from 0 to 30, and the three flexible parts get 10 each: x 10 and width 10.
  auto grandchild = NSView::make(NSMakeRect(0, 0, 0, 0));
  child->setAutoresizingMask(NSViewWidthSizable);
  grandchild->setAutoresizingMask(NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin);
  parent->addSubview(child);
  child->addSubview(grandchild);
  parent->setFrameSize({130, 100});
  EXPECT_EQ(child->frame(), NSMakeRect(0, 0, 30, 10));
  EXPECT_EQ(grandchild->frame(), NSMakeRect(10, 0, 10, 0));
}
