/*
 * Drives the window classes, view controllers and title widgets headlessly, with synthetic mouse
 * events, posted notifications and a run loop moved forward by hand. Recording subclasses append a
 * word to a steps vector in each hook, and a test clears that vector just before the action it
 * studies, then compares the whole sequence. The shared fixture fixes the screen size and the
 * language before each of its tests, which is what makes exact frames and texts comparable, and it
 * drains delayed work afterwards. Clicks enter through the window, so layout must have run before
 * a button's centre is computed. The suites at the end use plain TEST and rely on neither the
 * screen size nor the language.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPopover.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/BLWindow.h"
#include "ui/foundation/windows/KQPopoverRootView.h"
#include "ui/foundation/windows/KQWindow.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

using HookSteps = std::vector<std::string>;

// Records the order of the controller's hooks. setupUI, setupAction and logoutNotifi also run the
// base version, because the buttons and the teardown under test come from there; the other hooks
// only record.
class HookRecorder : public BLViewController {
 public:
  HookSteps steps;
  std::string titleAtFirstHook;
  // When true, logoutNotifi skips the base version, so the view's contents and the observations
  // survive a logout.
  bool keepScreen = false;
  void setupText() override {
    // An empty steps vector marks the very first hook, so the title is captured once, before any
    // setup has run. A controller built without a window leaves it empty.
    if (steps.empty())
      if (auto w = bl_window(*this)) titleAtFirstHook = w->customTitleLab()->stringValue();
    steps.push_back("setupText");
  }
  void setupUI() override {
    // The base goes first, so the step is recorded only when its work is done.
    BLViewController::setupUI();
    steps.push_back("setupUI");
  }
  void setupAction() override {
    BLViewController::setupAction();
    steps.push_back("setupAction");
  }
  void setupNotifi() override { steps.push_back("setupNotifi"); }
  void setupKVO() override {
    steps.push_back("setupKVO");
    // shared_from_this needs a shared_ptr to own the controller by now, so the hook cannot run
    // from a constructor. The block holds a plain this and adds no ownership of its own.
    bl_addObserveWithKeyPath(shared_from_this(), "screenState", [this](const Id&, const Id&, NSDictionary&) {
      steps.push_back("screenState");
    });
  }
  void languageChanged() override { steps.push_back("languageChanged"); }
  void resetUI() override { steps.push_back("resetUI"); }
  void logoutNotifi() override {
    steps.push_back("logoutNotifi");
    if (!keepScreen) BLViewController::logoutNotifi();
  }
};

class ModalPanelWindow final : public BLWindow {
 public:
  using BLWindow::BLWindow;
  // Makes the window report itself as a modal panel, the case the close button test needs.
  bool isModalPanel() const override { return true; }
};

class WindowsHitCounter final : public NSView {
 public:
  using NSView::NSView;
  int clicks = 0;
  // One press counts as one click. The empty mouseUp swallows the release, so the base class does
  // nothing with it.
  void mouseDown(const NSEvent&) override { ++clicks; }
  void mouseUp(const NSEvent&) override {}
};

// A press and release at a point of the window's root view.
void WindowsClickAt(const std::shared_ptr<NSWindow>& window, NSPoint at) {
  // Sending through the window instead of calling the view lets hit testing and blocked
  // interaction decide who receives the click, which the push test depends on.
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, window));
}

// The centre of a view, in its window's coordinates.
NSPoint WindowsCentreOf(const NSView& view) {
  const NSRect b = view.bounds();
  // A null target view means window coordinates, the ones mouse events use. For a 50 x 50 view the
  // local point converted is (25, 25).
  return view.convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
}

// Only announces a change. A test that expects other texts must switch KQCommonString first.
void WindowsPostLanguage() { NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged); }

class BaseWindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Centred frames are compared as exact numbers, so the screen may not depend on the machine.
    NSScreen::setHeadlessSize({1280, 800});
    // The string table is a singleton and one test switches it to Chinese, so each test sets it
    // again.
    KQCommonString::instance().onLanguage("en");
  }
  void TearDown() override {
    // One second outlasts the 500 ms fades, so their end blocks run here and not in the following
    // test. This comes before the screen size is dropped, while windows can still rely on it.
    NSRunLoop::advance(1000);
    NSRunLoop::runUntilIdle();
    NSScreen::setHeadlessSize({});
    SetUiLogCallback(nullptr);
  }
};

using BLViewControllerTest = BaseWindowsFixture;

TEST_F(BLViewControllerTest, HooksRunInOrderAfterTheTitleAndLanguageRunsTextFirst) {
  auto controller = bl_initWithWindow<HookRecorder>();
  // The title is already there when the first hook runs, so setupText may read or replace it.
  EXPECT_EQ(controller->titleAtFirstHook, "Corvalink");
  EXPECT_EQ(controller->steps, (HookSteps{"setupText", "setupUI", "setupAction", "setupNotifi", "setupKVO"}));
  controller->steps.clear();
  // setupText runs before languageChanged, so an override of languageChanged finds the texts
  // already renewed.
  WindowsPostLanguage();
  EXPECT_EQ(controller->steps, (HookSteps{"setupText", "languageChanged"}));
}

// Runs a logout with and without the base teardown. In the first row the view ends empty and
// nothing is heard any more; in the second both buttons stay and the observations go on working.
TEST_F(BLViewControllerTest, LogoutTearsDownAndTheNextAppearanceResetsOnce) {
  struct Case {
    bool keepScreen;
    size_t subviewsAfterLogout;
  } cases[] = {{false, 0}, {true, 2}};
  for (const auto& c : cases) {
    auto controller = bl_initWithWindow<HookRecorder>();
    controller->keepScreen = c.keepScreen;
    // Asking for Cancel alone puts two buttons on the view, hence the 2 in the second row.
    controller->cancelBtn();  // OK and Cancel on the view
    controller->steps.clear();
    NSNotificationCenter::defaultCenter().postNotification(kNotificationLogout);
    EXPECT_TRUE(controller->isLogout());
    EXPECT_EQ(controller->view()->subviews().size(), c.subviewsAfterLogout) << c.keepScreen;
    WindowsPostLanguage();
    // Fires the key observation by hand. It adds "screenState" only while the block from setupKVO
    // is still registered.
    controller->didChangeValueForKey("screenState", nullptr);  // observations end with the teardown
    const HookSteps afterLogout = c.keepScreen ? HookSteps{"logoutNotifi", "setupText", "languageChanged", "screenState"}
                                               : HookSteps{"logoutNotifi"};
    EXPECT_EQ(controller->steps, afterLogout) << c.keepScreen;
    controller->steps.clear();
    bl_showWindow(*controller);
    // Hiding and showing again gives two appearances for one logout. A single resetUI proves that
    // the first appearance uses up the logout mark.
    bl_window(*controller)->orderOut();
    bl_showWindow(*controller);
    EXPECT_EQ(controller->steps, (HookSteps{"resetUI"})) << c.keepScreen;
    EXPECT_FALSE(controller->isLogout());
    EXPECT_EQ(controller->willAppearCount(), 2u);
    bl_window(*controller)->orderOut();
  }
}

TEST_F(BLViewControllerTest, OkStartsDisabledThenClosesAsCancelDoes) {
  auto controller = bl_initWithWindow<HookRecorder>();
  auto window = bl_window(*controller);
  bl_showWindow(*controller);
  auto ok = controller->okBtn();
  EXPECT_FALSE(ok->bl_enable());
  // The button's frame comes from constraints, so without this pass its centre would not be where
  // it is shown.
  window->rootView()->layoutSubtreeIfNeeded();
  // A click on the disabled button must leave the window open; the same click closes it once the
  // button is enabled.
  WindowsClickAt(window, WindowsCentreOf(*ok));
  EXPECT_TRUE(window->isVisible());
  ok->setBl_enable(true);
  WindowsClickAt(window, WindowsCentreOf(*ok));
  EXPECT_FALSE(window->isVisible());
  // Closing does the same teardown as a logout: the view is emptied, and the language notification
  // below no longer reaches the controller.
  EXPECT_TRUE(controller->view()->subviews().empty());
  controller->steps.clear();
  WindowsPostLanguage();
  EXPECT_TRUE(controller->steps.empty());
}

TEST_F(BLViewControllerTest, CloseButtonOfAModalPanelStopsTheSessionFirst) {
  auto controller = std::make_shared<HookRecorder>();
  // The controller is given its window by hand here, because bl_initWithWindow would not supply
  // one that claims to be a modal panel.
  setBl_window(*controller, BLWindow::create<ModalPanelWindow>({}));
  auto window = bl_window(*controller);
  // bl_runModal does not return until the session ends, so the click has to be queued beforehand
  // and runs inside the modal loop.
  NSRunLoop::post([window] { closeButton(*window)->performClick(); });
  const long response = bl_runModal(*controller);
  // The stop response shows that the close button ended the session; a window that merely vanished
  // would leave the call waiting.
  EXPECT_EQ(response, NSApplication::kModalResponseStop);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(NSApplication::shared()->modalWindow(), nullptr);
}

TEST_F(BLViewControllerTest, OkCancelAndBackSitWhereTheirConstraintsPutThem) {
  auto controller = bl_initWithWindow<HookRecorder>();
  auto view = controller->view();
  auto ok = controller->okBtn();
  auto cancel = controller->cancelBtn();
  auto back = controller->backBtn();
  // Layout has to come first, because the table below copies the frames as they are at that
  // moment.
  view->layoutSubtreeIfNeeded();
  // With a width of 960, OK starts at 840 and Cancel at 730, which leaves 10 points between them
  // and 20 at the right edge. Back starts at h - 38 and is 28 high, so it ends 10 points below the
  // top, y growing upwards.
  const double w = view->frame().size.width, h = view->frame().size.height;
  EXPECT_EQ(w, 960);
  struct Case {
    const char* name;
    NSRect frame;
    NSRect want;
  } cases[] = {
      {"ok", ok->frame(), NSMakeRect(w - 120, 20, 100, 30)},
      {"cancel", cancel->frame(), NSMakeRect(w - 230, 20, 100, 30)},
      {"back", back->frame(), NSMakeRect(1, h - 38, 64, 28)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame, c.want) << c.name;
}

TEST_F(BLViewControllerTest, TheBackLabelLiesInsideItsButtonAsBuilt) {
  auto controller = bl_initWithWindow<HookRecorder>();
  auto back = controller->backBtn();
  controller->view()->layoutSubtreeIfNeeded();
  // The label's frame is in the button's coordinates, so it is compared with the button's bounds
  // and not with its frame. On the 64 point button the label's centre lies at 42, so a label wider
  // than 44 would stick out on the right.
  const NSRect label = back->titleLabel()->frame();
  const NSRect inside = back->bounds();
  EXPECT_GE(label.minX(), inside.minX());
  EXPECT_LE(label.maxX(), inside.maxX());
  EXPECT_GE(label.minY(), inside.minY());
  EXPECT_LE(label.maxY(), inside.maxY());
  // Centred 10 points right of the button's centre, on its middle.
  EXPECT_DOUBLE_EQ(label.minX() + label.size.width / 2, inside.minX() + inside.size.width / 2 + 10);
  EXPECT_DOUBLE_EQ(label.minY() + label.size.height / 2, inside.minY() + inside.size.height / 2);
}

// Follows a pushed controller through fade in, use, and fade out. The two counters sit at places
// that do not overlap, so each click can be credited to one view.
TEST_F(BLViewControllerTest, PushFadesInOverAnInertViewAndBackTakesItAway) {
  auto root = bl_initWithWindow<HookRecorder>();
  auto window = bl_window(*root);
  bl_showWindow(*root);
  auto under = std::make_shared<WindowsHitCounter>(NSMakeRect(400, 300, 50, 50));
  root->view()->addSubview(under);
  // Created without a window of its own; it is shown inside the root's view.
  auto pushed = BLViewController::create<HookRecorder>();
  pushViewController(*root, pushed);
  auto over = std::make_shared<WindowsHitCounter>(NSMakeRect(100, 100, 50, 50));
  pushed->view()->addSubview(over);
  EXPECT_EQ(pushed->view()->frame(), root->view()->frame());
  EXPECT_EQ(pushed->view()->superview(), root->view());
  EXPECT_EQ(pushed->view()->alphaValue(), 1);  // the stand-in shows the end value
  ASSERT_TRUE(pushed->backBtn()->superview());  // made at its first appearance

  // The fade lasts 500 ms. One millisecond before its end neither the new view nor the one beneath
  // may receive a click.
  NSRunLoop::advance(499);
  WindowsClickAt(window, WindowsCentreOf(*over));
  WindowsClickAt(window, WindowsCentreOf(*under));
  EXPECT_EQ(over->clicks + under->clicks, 0);
  // The last millisecond ends the fade and gives interaction back; the root view's flag must be
  // cleared as well, or the whole window would stay dead.
  NSRunLoop::advance(1);
  WindowsClickAt(window, WindowsCentreOf(*over));
  EXPECT_EQ(over->clicks, 1);
  EXPECT_FALSE(bl_userInteractionDisenabled(*root->view()));

  window->rootView()->layoutSubtreeIfNeeded();
  WindowsClickAt(window, WindowsCentreOf(*pushed->backBtn()));
  // Going back takes the controller off the presented list at once, while its view stays in the
  // tree for the fade. Code that looks at superview alone would still take it for presented.
  EXPECT_EQ(root->presentedViewControllers().size(), 0u);
  EXPECT_EQ(pushed->view()->alphaValue(), 0);
  EXPECT_EQ(pushed->view()->superview(), root->view());  // until the fade ends
  NSRunLoop::advance(500);
  EXPECT_EQ(pushed->view()->superview(), nullptr);
  // The pushed view had covered this counter, so the click arrives only because that view has left
  // the tree.
  WindowsClickAt(window, WindowsCentreOf(*under));
  EXPECT_EQ(under->clicks, 1);
  // Going back from a presented controller leaves the window open, unlike the pop of one that
  // nobody presented.
  EXPECT_TRUE(window->isVisible());
}

TEST_F(BLViewControllerTest, PopOfAControllerNotPresentedClosesItsWindow) {
  auto controller = bl_initWithWindow<HookRecorder>();
  bl_showWindow(*controller);
  // With no presenter to return to, the pop falls back to closing the controller's own window.
  popViewController(*controller);
  EXPECT_FALSE(bl_window(*controller)->isVisible());
}

TEST_F(BLViewControllerTest, DetailIsTheSameEmptyPaneOnEveryRead) {
  auto controller = BLViewController::create<HookRecorder>();
  auto first = controller->detailVC();
  ASSERT_TRUE(std::dynamic_pointer_cast<BLNilDetailViewController>(first));
  // The empty pane is made at the first read and kept, so both getters answer the same object
  // until setDetailVC replaces it.
  EXPECT_EQ(controller->detailVC(), first);
  EXPECT_EQ(controller->nilDetailVC(), first);
  auto real = BLViewController::create<HookRecorder>();
  controller->setDetailVC(real);
  EXPECT_EQ(controller->detailVC(), real);
}

TEST_F(BLViewControllerTest, TheWindowToGoBackToIsNilOnceFreed) {
  auto controller = bl_initWithWindow<HookRecorder>();
  auto other = NSWindow::make(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskTitled);
  // The window is held by the test's shared_ptr, whose reset further down must be what frees it.
  other->setReleasedWhenClosed(false);
  other->makeKeyAndOrderFront();
  // Hides the other window and remembers it as the one to return to.
  bl_showWindowWithHid(*controller, other);
  EXPECT_FALSE(other->isVisible());
  EXPECT_EQ(bl_theLastWindow(*controller), other);
  bl_windowBack(*controller);
  EXPECT_TRUE(other->isVisible());
  EXPECT_FALSE(bl_window(*controller)->isVisible());
  // Drops the last strong reference. The null answer that follows shows that the controller
  // remembers the window without owning it.
  other.reset();
  EXPECT_EQ(bl_theLastWindow(*controller), nullptr);
  bl_windowBack(*controller);  // nothing to go back to: closes its own window only
}

TEST_F(BLViewControllerTest, ReleasingTheControllerLogsItsClass) {
  std::vector<std::string> lines;
  SetUiLogCallback([&](const std::string& line) { lines.push_back(line); });
  {
    // The inner scope ends the test's own reference, so the object can be destroyed before the log
    // is searched.
    auto controller = bl_initWithWindow<HookRecorder>();
    bl_showWindow(*controller);
    controller->cancelBtnAction(nullptr);
  }
  // Work queued by closing may hold the controller a little longer; a second of run loop time lets
  // it finish.
  NSRunLoop::advance(1000);
  // The log line carries the full class name, namespace included, and the Chinese words say
  // "destroyed". Renaming or moving HookRecorder means changing this string.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(" ------ (anonymous namespace)::HookRecorder: 已销毁 -------")),
            lines.end());
}

// KQWindowController

class RecordingWindowController final : public KQWindowController {
 public:
  HookSteps steps;
  void languageChanged() override { steps.push_back("languageChanged"); }
  void onBeforShowWindow() override { steps.push_back("before"); }
  void onAfterShowWindow() override { steps.push_back("after"); }

 protected:
  // Supplies the window on first demand, so a controller whose window was never asked for has
  // none.
  void loadWindow() override {
    setWindow(NSWindow::make(NSMakeRect(0, 0, 400, 300), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable));
  }
};

using KQWindowControllerTest = BaseWindowsFixture;

TEST_F(KQWindowControllerTest, ShowTwiceRunsTheHooksOnceThenOnlyOrdersFront) {
  auto controller = std::make_shared<RecordingWindowController>();
  controller->showKQWindow();
  EXPECT_EQ(controller->steps, (HookSteps{"before", "languageChanged", "after"}));
  // The frame is 328 high, 300 of content plus a 28 point title bar, so x is (1280 - 400) / 2 =
  // 440 and y is (800 - 328) / 2 = 236.
  EXPECT_EQ(controller->window()->frame().origin, (NSPoint{440, 236}));  // centred on 1280 x 800
  controller->steps.clear();
  // A window already on screen is only brought to the front, so none of the hooks may run twice.
  controller->showKQWindow();
  EXPECT_TRUE(controller->steps.empty());
  EXPECT_TRUE(controller->window()->isKeyWindow());
}

TEST_F(KQWindowControllerTest, LanguageReachesLoadedWindowsOnlyEvenWhileHidden) {
  auto loaded = std::make_shared<RecordingWindowController>();
  // Asking for the window loads it without showing it, and that is enough for the controller to
  // hear about languages.
  loaded->window();
  auto never = std::make_shared<RecordingWindowController>();
  WindowsPostLanguage();
  EXPECT_EQ(loaded->steps, (HookSteps{"languageChanged"}));
  EXPECT_TRUE(never->steps.empty());
}

TEST_F(KQWindowControllerTest, SheetsDropFromTheTopOfTheContentArea) {
  // The second pass adds a 14 point title bar accessory, which shrinks the content from 300 to
  // 286. The sheet has to follow that lower edge and not a fixed title bar height.
  for (double extraBar : {0.0, 14.0}) {
    auto controller = std::make_shared<RecordingWindowController>();
    auto window = controller->window();
    if (extraBar > 0) {
      auto accessory = std::make_shared<NSTitlebarAccessoryViewController>();
      accessory->setView(NSView::make(NSMakeRect(0, 0, 400, extraBar)));
      window->addTitlebarAccessoryViewController(accessory);
    }
    // In AppKit a window asks its delegate where a sheet attaches, so the delegate must be in
    // place before beginSheet.
    window->setDelegate(controller->windowDelegate());
    auto sheet = NSWindow::make(NSMakeRect(0, 0, 200, 100));
    ASSERT_TRUE(window->beginSheet(sheet));
    const double contentTop = window->frame().origin.y + window->contentView()->frame().size.height;
    EXPECT_EQ(sheet->frame().maxY(), contentTop) << extraBar;
    // The sheet is 200 wide on a 400 wide window, so it starts (400 - 200) / 2 = 100 points in.
    EXPECT_EQ(sheet->frame().origin.x, window->frame().origin.x + 100);
    EXPECT_EQ(window->contentView()->frame().size.height, 300 - extraBar);
    window->endSheet(sheet);
    EXPECT_FALSE(sheet->isVisible());
  }
}

// BLWindow and KQWindow

using BaseWindowTest = BaseWindowsFixture;

TEST_F(BaseWindowTest, ZeroFrameIsTheDefaultFrameCentredOnTheMainScreen) {
  auto window = BLWindow::make();
  EXPECT_EQ(window->contentView()->frame().size, (NSSize{960, 625}));
  // (1280 - 960) / 2 = 160 and (800 - 625) / 2 = 87.5. The frame is no higher than the content, so
  // the title bar adds nothing.
  EXPECT_EQ(window->frame().origin, (NSPoint{160, 87.5}));
  // Titled 1, closable 2 and miniaturisable 4 add up to 7; resizable, which is 8, is left out.
  EXPECT_EQ(window->styleMask(), 7u);
  EXPECT_FALSE(window->isReleasedWhenClosed());
}

TEST_F(BaseWindowTest, CloseOnlyStyleTakesTheMiniaturiseButtonAwayAndBack) {
  auto window = BLWindow::make();
  // A mask of 3 is 7 without the miniaturisable bit. The first setting is repeated at the end to
  // show that the switch works in both directions on one window.
  struct Case {
    bool only;
    unsigned mask;
    bool miniaturise;
  } cases[] = {{true, 3, false}, {false, 7, true}, {true, 3, false}};
  for (const auto& c : cases) {
    window->setOnlyCloseBtn(c.only);
    EXPECT_EQ(window->styleMask(), c.mask);
    EXPECT_EQ(minButton(*window)->isEnabled(), c.miniaturise);
    EXPECT_TRUE(closeButton(*window)->isEnabled());
    EXPECT_FALSE(window->styleMask() & NSWindowStyleMaskResizable);
  }
}

TEST_F(BaseWindowTest, TitleShowsTheKeysTextCentredInWhiteAndFollowsTheLanguage) {
  auto window = BLWindow::make();
  window->setTitle("Gallery_Window_Title");
  auto label = window->customTitleLab();
  EXPECT_EQ(label->stringValue(), "Window");
  // The system title stays empty; the text is held by the custom label alone.
  EXPECT_EQ(window->title(), "");
  EXPECT_TRUE(label->textColor()->isEqual(NSColor::whiteColor().get()));
  window->rootView()->layoutSubtreeIfNeeded();
  auto container = titleBarContainerView(*window);
  EXPECT_DOUBLE_EQ(label->frame().origin.x + label->frame().size.width / 2, container->bounds().size.width / 2);
  // The table is switched before the notification goes out, because the window looks its key up
  // again when it hears the notification.
  KQCommonString::instance().onLanguage("zh-Hans");
  WindowsPostLanguage();
  EXPECT_EQ(label->stringValue(), "窗口");
  window->setTitle("Not a key");  // shown as it is; the old key no longer comes back
  KQCommonString::instance().onLanguage("en");
  WindowsPostLanguage();
  EXPECT_EQ(label->stringValue(), "Not a key");
}

TEST_F(BaseWindowTest, KQWindowGrowsByItsStripAndPlacesThreeButtons) {
  // A plain window with the same arguments serves as the measure, so the height of the system
  // title bar drops out of the comparison.
  auto plain = NSWindow::make(NSMakeRect(100, 200, 300, 150), NSWindowStyleMaskTitled);
  const NSRect inherited = plain->frame();
  auto window = KQWindow::make(NSMakeRect(100, 200, 300, 150), NSWindowStyleMaskTitled);
  EXPECT_EQ(window->frame().size.height, inherited.size.height + 22);
  // The extra 22 points are shared between both ends: the bottom edge moves down 11 and the top
  // edge up 11, so the centre stays.
  EXPECT_EQ(window->frame().origin.y, inherited.origin.y - 11);
  ASSERT_TRUE(window->view_Title);
  EXPECT_EQ(window->view_Title->superview(), window->contentView());
  EXPECT_EQ(window->int_Titlebar_Height, 22);
  const std::shared_ptr<KQ4StateButton> buttons[] = {window->view_Title->btn_Closed, window->view_Title->btn_Min,
                                                      window->view_Title->btn_FullScreen};
  // The buttons start at 10, 30 and 50, each 12 wide with 8 between. In the 22 point strip, 5
  // below and 5 above centre them.
  double x = 10;
  for (const auto& b : buttons) {
    EXPECT_EQ(b->frame(), NSMakeRect(x, 5, 12, 12));
    x += 20;
  }
}

TEST_F(BaseWindowTest, PopoverRootViewKeepsOneDarkBackgroundOverRepeatedEntries) {
  auto content = std::make_shared<NSViewController>();
  content->setView(KQPopoverRootView::make(NSMakeRect(0, 0, 120, 80)));
  auto popover = NSPopover::make();
  popover->setContentViewController(content);
  auto anchor = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  for (int i = 0; i < 3; ++i) {
    popover->showRelativeToRect(NSMakeRect(10, 200, 20, 20), anchor->contentView());
    // The last round leaves the popover open, because its window is examined below.
    if (i < 2) popover->close();
  }
  auto frameView = popover->window()->rootView();
  int backgrounds = 0;
  for (const auto& sub : frameView->subviews()) backgrounds += dynamic_cast<MyPopoverBackgroundView*>(sub.get()) != nullptr;
  EXPECT_EQ(backgrounds, 1);
  // The first subview is drawn first, so the background lies behind the content.
  EXPECT_TRUE(dynamic_cast<MyPopoverBackgroundView*>(frameView->subviews().front().get()));
  cairo_surface_t* picture = Renderer::renderWindow(*popover->window());
  // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
  cairo_surface_flush(picture);
  const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture));
  // Reads the sixth pixel of the top row. The mask drops the top byte, leaving red 0x32, green
  // 0x37 and blue 0x4A.
  EXPECT_EQ(pixels[5] & 0xFFFFFF, 0x32374Au);
  cairo_surface_destroy(picture);
}

}  // namespace

namespace {

TEST(WindowArtworkTest, TitleStripAndBackButtonFindTheirPictures) {
  auto title = KQWindowTitle::make(NSMakeRect(0, 0, 300, 22));
  ASSERT_TRUE(title->img_Background);
  EXPECT_EQ(title->img_Background->name(), "img-login-titlebar");
  // Stem and state are joined, as in "img-titlebar-close" + "-hot", which makes twelve pictures
  // that must all be found.
  for (const char* stem : {"img-titlebar-close", "img-titlebar-min", "img-fullscreen-close"})
    for (const char* state : {"-normal", "-hot", "-press", "-disable"})
      EXPECT_TRUE(NSImage::imageNamed(std::string(stem) + state)) << stem << state;
  auto back = KQBackButton::make(NSMakeRect(0, 0, 64, 28));
  ASSERT_TRUE(back->bkgdImageView()->image());
  EXPECT_EQ(back->bkgdImageView()->image()->name(), "login_back");
  auto event = NSEvent::mouseEvent(NSEventType::kMouseMoved, {5, 5}, 0, 0, nullptr);
  // The handlers are called directly, so neither a window nor a real pointer position is needed.
  back->mouseEntered(*event);
  EXPECT_EQ(back->bkgdImageView()->image()->name(), "login_back_hot");
  back->highlight(true);  // pressed: the picture stays
  back->mouseExited(*event);
  EXPECT_EQ(back->bkgdImageView()->image()->name(), "login_back_hot");
  back->highlight(false);
  // The exit during the press was ignored and is not made up for on release, so a second exit is
  // what restores the normal picture.
  back->mouseExited(*event);
  EXPECT_EQ(back->bkgdImageView()->image()->name(), "login_back");
}

}  // namespace

namespace {

class LanguageCountingPane final : public KQViewController {
 public:
  int changes = 0;
  void languageChanged() override { ++changes; }
};

TEST(KQViewControllerTest, FollowsLanguageChangesOnceItsViewLoaded) {
  auto pane = std::make_shared<LanguageCountingPane>();
  // Posted before the view exists, so it must go unheard; loading the view is what starts the
  // subscription.
  WindowsPostLanguage();
  EXPECT_EQ(pane->changes, 0);
  pane->view();
  WindowsPostLanguage();
  WindowsPostLanguage();
  EXPECT_EQ(pane->changes, 2);
}

TEST(NavigationBarTest, ABarIsGreyFlushAtTheTopAndTurningItOffOnlyTakesItOut) {
  auto controller = std::make_shared<NSViewController>();
  controller->setView(NSView::make(NSMakeRect(0, 0, 400, 300)));
  setBl_needNavBar(*controller, true);
  auto bar = bl_NavigationBar(*controller);
  ASSERT_TRUE(bar);
  controller->view()->layoutSubtreeIfNeeded();
  // The bar is 60 high and touches the top: 300 - 60 = 240.
  EXPECT_EQ(bar->frame(), NSMakeRect(0, 240, 400, 60));
  setBl_needNavBar(*controller, false);
  EXPECT_FALSE(bl_needNavBar(*controller));
  EXPECT_EQ(bar->superview(), nullptr);
  // The same bar is still remembered after it was taken out, so a null check on it does not tell
  // whether it is showing.
  EXPECT_EQ(bl_NavigationBar(*controller), bar);
}

}  // namespace
