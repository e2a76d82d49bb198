// BLButton: layout by type bits read from the solved frames, the click guard on the
// virtual clock, looks, selection, tool tips as keys, and the payload it holds.
#include <gtest/gtest.h>

#include "platform/appkit/LayoutSolver.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLMenu.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// A 200 x 40 button filling a window; its centre is (100, 20).
struct LayoutButtonFixture {
  // The language is fixed before the button exists, so that keys used as titles resolve to the
  // English strings the tests compare with.
  LayoutButtonFixture() {
    KQCommonString::instance().onLanguage("en");
    window = NSWindow::make(NSMakeRect(0, 0, 200, 40));
    button = BLButton::make();
    button->setFrame(NSMakeRect(0, 0, 200, 40));
    window->contentView()->addSubview(button);
  }
  // Lays out, draws (which lays the button out again) and lays out once more.
  void settle() {
    // The draw can change what there is to lay out, for instance by making the title label, so
    // frames are final only after the pass that follows it.
    window->contentView()->layoutSubtreeIfNeeded();
    cairo_surface_destroy(Renderer::renderWindow(*window));
    window->contentView()->layoutSubtreeIfNeeded();
  }
  // A child's distance from the button's top edge, and of its bottom edge.
  double fromTop(const NSView& v) const { return button->frame().size.height - v.frame().maxY(); }
  // View coordinates grow upwards, so minY is the bottom edge. An icon 14 high whose top is 8
  // below the button's top has maxY 32 and minY 18, which gives 8 from fromTop and 22 from here.
  double bottomFromTop(const NSView& v) const { return button->frame().size.height - v.frame().minY(); }
  // Press and release go through the window at the button's centre with no virtual time between
  // them. Tests that need a gap between clicks advance the run loop themselves.
  void click() {
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {100, 20}, 0, 1, window));
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {100, 20}, 0, 1, window));
  }
  std::shared_ptr<NSWindow> window;
  // A second reference beside the one in the window's view tree. A test that wants the button to
  // die on removal has to reset this one first.
  std::shared_ptr<BLButton> button;
};

NSImageRef IconOf14() { return NSImage::imageNamed("gallery_check"); }

}  // namespace

TEST(LayoutButtonTest, TypeBitsPlaceIconAndTitle) {
  struct Case {
    const char* what;
    int type;
    // A value of -1 means that no margin is set; it is also what a new button starts with.
    float leftMargin, topMargin;
    // Runs after the button is settled, so it can read solved frames directly.
    std::function<void(LayoutButtonFixture&)> check;
  } cases[] = {
      {"type 20, no margin: icon 10 from the left, title interval right of it", 20, -1, -1,
       [](LayoutButtonFixture& f) {
         EXPECT_EQ(f.button->icoView()->frame().minX(), 10);
         EXPECT_EQ(f.button->titleLab()->frame().minX(), 10 + 14 + 5);
         // Half of the icon's 14 points added to its bottom edge gives its centre, which has to
         // sit at half the button's 40.
         EXPECT_EQ(f.button->icoView()->frame().minY() + 7, 20);
       }},
      {"type 20, margin 2", 20, 2, -1,
       [](LayoutButtonFixture& f) {
         EXPECT_EQ(f.button->icoView()->frame().minX(), 2);
         // The margin moves the whole row: the title follows the icon to 21, where it stood at 29
         // with the default of 10.
         EXPECT_EQ(f.button->titleLab()->frame().minX(), 2 + 14 + 5);
       }},
      {"type 4, no bit 16: icon ends interval left of the centre, title starts on it", 4, -1, -1,
       [](LayoutButtonFixture& f) {
         // Type 20 is 16 + 4, so this case differs from the first by bit 16 alone. Without it the
         // pair is placed around the centre line: the icon spans 81 to 95 and the title begins at
         // 100.
         EXPECT_EQ(f.button->icoView()->frame().maxX(), 100 - 5);
         EXPECT_EQ(f.button->titleLab()->frame().minX(), 100);
       }},
      {"type 2, top margin 8", 2, -1, 8,
       [](LayoutButtonFixture& f) {
         EXPECT_EQ(f.fromTop(*f.button->icoView()), 8);
         // Icon above title: the icon takes 8 to 22 from the top, and the title starts one
         // interval lower, at 27. This type also brings a smaller title font of 10 points.
         EXPECT_EQ(f.fromTop(*f.button->titleLab()), 8 + 14 + 5);
         EXPECT_EQ(f.button->titleLab()->font()->pointSize(), 10);
         EXPECT_EQ(f.button->icoView()->frame().minX() + 7, 100);
       }},
      {"type 2, no top margin: icon bottom 5 below the centre line", 2, -1, -1,
       [](LayoutButtonFixture& f) {
         // Measured from the top, the icon's bottom is at 25, so the icon spans 11 to 25 in a
         // button whose centre line is at 20.
         EXPECT_EQ(f.bottomFromTop(*f.button->icoView()), 20 + 5);
         EXPECT_EQ(f.button->titleLab()->font()->pointSize(), 10);
       }},
      {"type 0 with a margin: the title's left edge", 0, 6, -1,
       [](LayoutButtonFixture& f) {
         // The loop has already laid the button out with its icon. The icon is taken away, the
         // type is set again and the frames are settled once more before the title's edge is read.
         f.button->icoView()->setImage(nullptr);
         f.button->setBtnType(0);
         f.settle();
         EXPECT_EQ(f.button->titleLab()->frame().minX(), 6);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new button for each case, so that constraints, margins and fonts of one type cannot leak
    // into the next.
    LayoutButtonFixture f;
    // Has to come before setTitle: with the look-up on, "Join" would be treated as a string key
    // instead of as the title itself.
    f.button->setChangeLanguage(false);
    f.button->setTitle(NSString::from("Join"), IconOf14());
    f.button->setLeftMargin(c.leftMargin);
    f.button->setTopMargin(c.topMargin);
    f.button->setBtnType(c.type);
    f.settle();
    c.check(f);
  }
}

TEST(LayoutButtonTest, AnIconWithoutTitleLabelWaitsForTheFirstDraw) {
  LayoutButtonFixture f;
  // The image is set without a title, and nothing here touches the title label, so the type has no
  // label to place the icon against until the draw makes one.
  f.button->setNormalImage(IconOf14());
  f.button->setBtnType(20);
  f.window->contentView()->layoutSubtreeIfNeeded();
  // Checks just that the type's placing has not happened yet; where the icon sits until then is
  // left open.
  EXPECT_NE(f.button->icoView()->frame().minX(), 10);
  // The draw makes the label and lays both out.
  f.settle();
  EXPECT_EQ(f.button->icoView()->frame().minX(), 10);
  EXPECT_EQ(f.button->titleLab()->frame().minX(), 10 + 14 + 5);
}

TEST(LayoutButtonTest, ASecondClickWithin300MsSendsNothing) {
  struct Case {
    uint64_t gapMs;
    // 299 and 300 fix the border: a second click exactly 300 ms after the first already counts.
    int expected;
  } cases[] = {{100, 1}, {299, 1}, {300, 2}, {400, 2}};
  for (const auto& c : cases) {
    LayoutButtonFixture f;
    int clicks = 0;
    f.button->addAction([&](const std::shared_ptr<BLButton>&) { ++clicks; });
    f.click();
    // Moves the virtual clock, so the gap is exact and the test does not wait in real time.
    NSRunLoop::advance(c.gapMs);
    f.click();
    EXPECT_EQ(clicks, c.expected) << c.gapMs << " ms apart";
    // Lets the guard of the last click run out while its button still exists, so no timer is
    // carried into the next case.
    NSRunLoop::advance(400);
  }
}

TEST(LayoutButtonTest, AnActionThatDisablesItsButtonKeepsItDisabledAfterTheGuard) {
  LayoutButtonFixture f;
  // The button is disabled from inside the click, while the guard is just being applied. When the
  // guard ends it must not switch the button on again.
  f.button->addAction([](const std::shared_ptr<BLButton>& b) { b->setBl_enable(false); });
  f.click();
  // 400 ms is past the guard's 300, so its end has been handled before the state is read.
  NSRunLoop::advance(400);
  EXPECT_FALSE(f.button->bl_enable());
  EXPECT_EQ(f.button->alphaValue(), 0.3);
}

TEST(LayoutButtonTest, ATargetThatDoesNotTakeTheActionLeavesNoGuard) {
  LayoutButtonFixture f;
  // A plain NSResponder does not handle "missing:", so the first click finds no one to carry it
  // out.
  auto nobody = std::make_shared<NSResponder>();
  f.button->addAction("missing:", nobody);
  f.click();
  int clicks = 0;
  f.button->addAction([&](const std::shared_ptr<BLButton>&) { ++clicks; });
  // No time passes between the two clicks. Had the undelivered one started the guard, this one
  // would be swallowed and the count would stay 0.
  f.click();
  EXPECT_EQ(clicks, 1);
}

TEST(LayoutButtonTest, PressingDimsUntilMouseUp) {
  LayoutButtonFixture f;
  EXPECT_EQ(f.button->alphaValue(), 1);
  f.window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {100, 20}, 0, 1, f.window));
  // Compared as a float because 0.8f widened to double is not equal to the double 0.8.
  EXPECT_FLOAT_EQ(f.button->alphaValue(), 0.8f);
  // A drag between press and release must not end the dimming; the point (110, 20) is still inside
  // the button.
  f.window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDragged, {110, 20}, 0, 1, f.window));
  EXPECT_FLOAT_EQ(f.button->alphaValue(), 0.8f);
  f.window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {100, 20}, 0, 1, f.window));
  EXPECT_EQ(f.button->alphaValue(), 1);
}

TEST(LayoutButtonTest, DisablingFadesOrRecoloursAndStopsClicks) {
  LayoutButtonFixture f;
  f.button->titleLab();
  int clicks = 0;
  f.button->addAction([&](const std::shared_ptr<BLButton>&) { ++clicks; });
  // With no disable colour set, a disabled button shows its state by fading to 0.3.
  f.button->setBl_enable(false);
  EXPECT_EQ(f.button->alphaValue(), 0.3);
  f.click();
  EXPECT_EQ(clicks, 0);
  f.button->setBl_enable(true);
  EXPECT_EQ(f.button->alphaValue(), 1);

  // Once a disable colour is set, the state is shown by the text colour instead and the button
  // stays fully opaque. Enabling then brings back the enable colour.
  const auto grey = hexStringToColor("#999999"), black = hexStringToColor("#000000");
  f.button->setDisableColor(grey);
  f.button->setEnableColor(black);
  f.button->setBl_enable(false);
  EXPECT_EQ(f.button->alphaValue(), 1);
  EXPECT_TRUE(f.button->titleLab()->textColor()->isEqual(grey.get()));
  EXPECT_TRUE(f.button->textColor()->isEqual(grey.get()));
  f.button->setBl_enable(true);
  EXPECT_TRUE(f.button->titleLab()->textColor()->isEqual(black.get()));
}

TEST(LayoutButtonTest, HoverTintsOnlyInTheKeyWindowAndOnlyWhenNotSelected) {
  LayoutButtonFixture f;
  const auto blue = hexStringToColor("#0F87E4");
  f.button->setSelectedTextColor(blue);
  // Reading the flag here gives the hover something to show; it is hidden as long as the button is
  // neither hovered nor selected.
  auto bar = f.button->selFlag();
  // Kept from before any hover, as the colour the title has to return to.
  const auto normal = f.button->titleLab()->textColor();
  const auto e = NSEvent::mouseEvent(NSEventType::kMouseEntered, {100, 20}, 0, 0, f.window);
  const auto x = NSEvent::mouseEvent(NSEventType::kMouseExited, {100, 20}, 0, 0, f.window);

  // The handlers are called directly, so it is the button's own test of the key window that keeps
  // it plain here, not the event dispatch.
  f.button->mouseEntered(*e);  // the window is not key
  EXPECT_TRUE(bar->isHidden());
  EXPECT_TRUE(f.button->titleLab()->textColor()->isEqual(normal.get()));

  f.window->makeKeyAndOrderFront();
  f.button->mouseEntered(*e);
  EXPECT_FALSE(bar->isHidden());
  // Hover is a weaker form of the selected look: the bar at 0.3, and the title in the selected
  // colour at alpha 0.7.
  EXPECT_DOUBLE_EQ(bar->alphaValue(), 0.3);
  EXPECT_DOUBLE_EQ(f.button->titleLab()->textColor()->alpha, 0.7);
  EXPECT_DOUBLE_EQ(f.button->titleLab()->textColor()->blue, blue->blue);
  f.button->mouseExited(*x);
  EXPECT_TRUE(bar->isHidden());
  // The bar's alpha has to return to 1 along with the hiding, or a later selection would show it
  // faded.
  EXPECT_EQ(bar->alphaValue(), 1);
  EXPECT_TRUE(f.button->titleLab()->textColor()->isEqual(normal.get()));

  // Leaving the button ends a hover but not a selection, so the same exit event now keeps the bar
  // and the blue title.
  f.button->setBl_selected(true);
  f.button->mouseExited(*x);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_TRUE(f.button->titleLab()->textColor()->isEqual(blue.get()));
}

TEST(LayoutButtonTest, SelectionShowsBarIconAndTitleColour) {
  const auto blue = hexStringToColor("#0F87E4");
  const auto normalImage = NSImage::imageNamed("gallery_state_off"), selectedImage = NSImage::imageNamed("gallery_state_on");
  struct Case {
    const char* what;
    bool withBar, withSelectedImage, withSelectedColour, selected;
    // What the case expects to see: the bar, the icon, and whether the title has the selected
    // colour or the one it began with.
    bool barShown;
    NSImageRef icon;
    bool titleBlue;
  } cases[] = {
      {"selected, everything set", true, true, true, true, true, selectedImage, true},
      {"selected, nothing set", false, false, false, true, false, normalImage, false},
      {"deselected", true, true, true, false, false, normalImage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutButtonFixture f;
    f.button->setTitle(NSString::from("Gallery_Buttons_Join"), normalImage);
    // Read before any selected colour is set, so the comparison below has the true starting
    // colour.
    const auto normalColour = f.button->titleLab()->textColor();
    if (c.withBar) f.button->selFlag();
    if (c.withSelectedImage) f.button->setSelectedImage(selectedImage);
    if (c.withSelectedColour) f.button->setSelectedTextColor(blue);
    // Selects first in all cases, so that the deselected one undoes a real selection and does not
    // merely leave a new button alone.
    f.button->setBl_selected(true);
    f.button->setBl_selected(c.selected);
    EXPECT_EQ(f.button->isSelected(), c.selected);
    // Reading selFlag() is how a case asks for the bar, so a case without one does not read it
    // here either.
    if (c.withBar) {
      EXPECT_EQ(!f.button->selFlag()->isHidden(), c.barShown);
      EXPECT_EQ(f.button->selFlag()->alphaValue(), 1);
    }
    // Without a selected image, the normal one has to stay even though the button is selected.
    EXPECT_EQ(f.button->icoView()->image(), c.icon);
    EXPECT_TRUE(f.button->titleLab()->textColor()->isEqual(c.titleBlue ? blue.get() : normalColour.get()));
  }
}

TEST(LayoutButtonTest, TitlesAreKeysUnlessChangeLanguageIsOff) {
  LayoutButtonFixture f;
  f.button->setTitle(NSString::from("Gallery_Buttons_Join"), nullptr);
  EXPECT_EQ(f.button->titleLab()->stringValue(), "Join");
  auto literal = BLButton::make();
  // The flag is turned off before the title is set; the key itself is then shown instead of
  // "Join".
  literal->setChangeLanguage(false);
  literal->setTitle(NSString::from("Gallery_Buttons_Join"), nullptr);
  EXPECT_EQ(literal->titleLab()->stringValue(), "Gallery_Buttons_Join");
  // A nil title keeps the text.
  literal->setTitle(nullptr, IconOf14());
  EXPECT_EQ(literal->titleLab()->stringValue(), "Gallery_Buttons_Join");
  // The image is replaced although the title was nil. The comparison relies on imageNamed giving
  // the same object for the same name.
  EXPECT_EQ(literal->normalImage(), IconOf14());
}

TEST(LayoutButtonTest, ToolTipKeysApplyAfterOneTurnOfTheMainQueue) {
  LayoutButtonFixture f;
  f.button->setToolTip(NSString::from("Gallery_Buttons_Tip_Share"));
  // setToolTip keeps the key in toolTipString at first; the look-up and the real tool tip follow
  // on the main queue. Until that has run, the button has a pending key and an empty tip.
  EXPECT_EQ(f.button->toolTip(), "");
  ASSERT_TRUE(f.button->toolTipString());
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(f.button->toolTip(), "Share the screen");
  // The key is dropped once applied, which is what keeps later draws from applying it again.
  EXPECT_FALSE(f.button->toolTipString());
  // A draw re-applies nothing once the key went.
  f.settle();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(f.button->toolTip(), "Share the screen");
}

TEST(LayoutButtonTest, TheCallersPayloadStaysWhileTheButtonHoldsIt) {
  LayoutButtonFixture f;
  // The number is a temporary without any other owner, so it can be read back later just because
  // the button holds on to it.
  f.button->setUserInfo(NSNumber::numberWithInteger(3));
  auto held = ns_cast<NSNumber>(f.button->userInfo());
  ASSERT_TRUE(held);
  EXPECT_EQ(held->integerValue(), 3);
}

TEST(LayoutButtonTest, DefaultsAfterSetUp) {
  auto b = BLButton::make();
  EXPECT_TRUE(b->changeLanguage());
  EXPECT_TRUE(b->bl_enable());
  EXPECT_EQ(b->leftMargin(), -1);
  EXPECT_EQ(b->topMargin(), -1);
  EXPECT_FLOAT_EQ(b->tapAlphaValue(), 0.8f);
  EXPECT_EQ(b->interval(), 5);
  EXPECT_TRUE(b->bkgdColor()->isEqual(NSColor::clearColor().get()));
  EXPECT_EQ(b->cell()->bezelStyle(), 8);
  // There is no selected background to begin with; setDefSelBkdgColor(true) puts in a faint one of
  // alpha 0.1.
  EXPECT_FALSE(b->selectedBkgdColor());
  b->setDefSelBkdgColor(true);
  EXPECT_DOUBLE_EQ(b->selectedBkgdColor()->alpha, 0.1);
}

TEST(LayoutButtonTest, TheBackgroundFillReplacesTheBezelAndLeavesWhatIsBelow) {
  LayoutButtonFixture f;
  f.window->setBackgroundColor(NSColor::colorWithRGBA(1, 0, 0, 1));
  // Reads the pixel in row 5, column 5 from the top left, well away from the centred title. The
  // value is copied out before the surface is destroyed, since the surface owns the data.
  auto pixel = [&] {
    cairo_surface_t* s = Renderer::renderWindow(*f.window);
    // Cairo asks for a flush before the pixel memory is read directly; pending drawing might
    // otherwise be absent from it.
    cairo_surface_flush(s);
    // The stride counts bytes, so the row is found on the byte pointer first, and the column is
    // indexed after the cast to 32-bit pixels. These read as alpha, red, green, blue: 0xFFFF0000
    // is opaque red.
    const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                         5 * cairo_image_surface_get_stride(s))[5];
    cairo_surface_destroy(s);
    return p;
  };
  EXPECT_EQ(pixel(), 0xFFFF0000u);  // the window's red, neither bezel grey nor a hole
  f.button->setSelectedBkgdColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  f.button->setBl_selected(true);
  EXPECT_EQ(pixel(), 0xFF0000FFu);
  // Null is not the same as the default clear colour. Clear is a fill that replaces the bezel and
  // lets the window through, while null means no fill and brings the bezel back.
  f.button->setBkgdColor(nullptr);
  f.button->setBl_selected(false);
  EXPECT_NE(pixel(), 0xFFFF0000u);  // no fill: the bezel shows
}

TEST(LayoutButtonTest, APressPopsUpTheLeftTapMenuOnceItWasMade) {
  LayoutButtonFixture f;
  int shown = 0;
  // Without the menu a press shows none.
  NSRunLoop::post([&] { shown += NSMenu::shownContextMenu() != nullptr; });
  f.click();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(shown, 0);
  std::string chosen;
  // Asking for leftTapMenu() is what makes the menu; from here on a press shows it.
  f.button->leftTapMenu()->setItmes({"Gallery_Menus_Share", "Gallery_Menus_Record"},
                                    [&](long, const std::shared_ptr<NSMenuItem>&, const std::string& title) { chosen = title; });
  // Posted before the press because the menu is handled inside it: the queue runs while sendEvent
  // has not yet returned, and this block finds the open menu and picks from it. Posted afterwards,
  // it would come too late to choose.
  NSRunLoop::post([&] {
    auto menu = NSMenu::shownContextMenu();
    shown += menu != nullptr;
    // Index 1 is the second key, and the handler gets its translated title, "Record".
    if (menu) menu->chooseItemAtIndex(1);
  });
  f.window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {100, 20}, 0, 1, f.window));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(chosen, "Record");
  // Closing the menu does not count as letting go of the mouse, so the button stays dimmed until
  // the release event.
  EXPECT_FLOAT_EQ(f.button->alphaValue(), 0.8f);
  f.window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, {100, 20}, 0, 1, f.window));
  EXPECT_EQ(f.button->alphaValue(), 1);
}

TEST(LayoutButtonTest, AClickBlockMayReplaceItselfAndTheButtonMayLeaveItsWindow) {
  LayoutButtonFixture f;
  int first = 0, second = 0;
  // The running block first replaces itself and then removes its button from the window, so the
  // code that calls it has to keep both alive until it returns.
  f.button->addAction([&](const std::shared_ptr<BLButton>& b) {
    b->addAction([&](const std::shared_ptr<BLButton>&) { ++second; });
    b->removeFromSuperview();
    ++first;  // reads this block's captures after it was replaced
  });
  std::weak_ptr<BLButton> weak = f.button;
  f.button.reset();  // the window's view tree holds it alone
  f.click();
  EXPECT_EQ(first, 1);
  // The replacement waits for another click; the one that installed it must not run it as well.
  EXPECT_EQ(second, 0);
  // No time is advanced before this check, so a guard timer that held the button strongly would
  // show up here.
  EXPECT_TRUE(weak.expired());
}

TEST(LayoutButtonTest, TheFactoriesShowTheirTitles) {
  KQCommonString::instance().onLanguage("en");
  auto sink = std::make_shared<NSResponder>();
  auto plain = BLButton::buttonWithTitle("Gallery_Buttons_Join", sink, "join:");
  EXPECT_EQ(plain->titleLab()->stringValue(), "Join");
  EXPECT_EQ(plain->title(), "");  // the platform title stays empty
  EXPECT_EQ(plain->action(), "join:");
  // A null block is allowed: the button still gets its title, its type and its own "btnAction".
  auto withBlock = BLButton::initWithTile(NSString::from("Gallery_Buttons_Join"), IconOf14(), 20, nullptr);
  EXPECT_EQ(withBlock->titleLab()->stringValue(), "Join");
  EXPECT_EQ(withBlock->btnType(), 20);
  EXPECT_EQ(withBlock->action(), "btnAction");
  // The overload with a target keeps the caller's responder and action in place of the button's
  // own.
  auto withTarget = BLButton::initWithTile(NSString::from("Gallery_Buttons_Join"), IconOf14(), 4, sink, "join:");
  EXPECT_EQ(withTarget->titleLab()->stringValue(), "Join");
  EXPECT_EQ(withTarget->target(), sink);
}

// A button laid out by its superview, as wide as its content: its right edge follows its
// own title label, and a longer title widens it on the next draw.
TEST(LayoutButtonTest, SizedToFitItEndsWhereItsTitleEnds) {
  KQCommonString::instance().onLanguage("en");
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 100));
  auto root = window->contentView();
  auto button = BLButton::initWithTile(NSString::from("Gallery_Buttons_Join"), IconOf14(), 20, nullptr);
  // The width of 300 is merely a start; sizing to fit has to replace it.
  button->setFrame(NSMakeRect(0, 0, 300, 36));
  root->addSubview(button);
  // Left, top and height are given but no width, which is left for bl_sizeToFitWidth() to supply.
  ConstraintMaker::make(button, [&](ConstraintMaker& make) {
    make.left().equalTo(root).offset(30);
    make.top().equalTo(root).offset(10);
    make.height().equalToConstant(36);
  });
  // With margin 0 the icon starts at the button's edge, so the title begins at 14 + 5 = 19 and the
  // button's width is simply the title's right edge.
  button->setLeftMargin(0);
  button->bl_sizeToFitWidth();
  // The first pass, before the button placed its icon: the button's own constraints on
  // its content are not the superview's to hold.
  root->layoutSubtreeIfNeeded();
  EXPECT_TRUE(LayoutSolver::unsatisfiableConstraints(*root).empty());
  EXPECT_EQ(button->frame().size.height, 36);
  cairo_surface_destroy(Renderer::renderWindow(*window));
  const auto title = button->titleLab();
  EXPECT_EQ(button->frame().minX(), 30);
  EXPECT_EQ(button->icoView()->frame().minX(), 0);
  EXPECT_EQ(title->frame().minX(), 14 + 5);
  EXPECT_GT(title->frame().size.width, 10);
  // The title's frame is in the button's coordinates, so its maxX can be compared with the width
  // directly, whatever the button's own offset of 30.
  EXPECT_DOUBLE_EQ(button->frame().size.width, title->frame().maxX());
  const double joinWidth = button->frame().size.width;
  // The longer title has to widen the button through the draw alone, with no second call to size
  // it and with its left edge fixed at 30.
  button->setTitle(NSString::from("Gallery_Widgets_Remember"), IconOf14());
  cairo_surface_destroy(Renderer::renderWindow(*window));
  EXPECT_EQ(button->frame().minX(), 30);
  EXPECT_GT(button->frame().size.width, joinWidth);
  EXPECT_DOUBLE_EQ(button->frame().size.width, title->frame().maxX());
  // One pass of the superview moves it and keeps its width: the title is read where it
  // sits inside the button, not where the button stood before.
  const double rememberWidth = button->frame().size.width;
  // The button's own constraints on its icon and title (centred on it) stay its own:
  // they do not hold it at its old height.
  ConstraintMaker::update(button, [&](ConstraintMaker& make) {
    make.left().equalTo(root).offset(60);
    make.height().equalToConstant(44);
  });
  root->layoutSubtreeIfNeeded();
  EXPECT_EQ(button->frame().minX(), 60);
  EXPECT_EQ(button->frame().size.height, 44);
  EXPECT_DOUBLE_EQ(button->frame().size.width, rememberWidth);
  EXPECT_TRUE(LayoutSolver::unsatisfiableConstraints(*root).empty());
}
