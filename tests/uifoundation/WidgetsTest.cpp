#include <gtest/gtest.h>

#include "platform/appkit/NSViewController.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLScrollView.h"
#include "ui/foundation/widgets/KQApplication.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

class WidgetRecorder : public NSView {
 public:
  using NSView::NSView;
  std::vector<std::string> log;
  void mouseDown(const NSEvent&) override { log.push_back("down"); }
  void keyDown(const NSEvent& e) override { log.push_back("key:" + e.charactersIgnoringModifiers()); }
  bool acceptsFirstResponder() const override { return true; }
  bool performAction(const std::string& action, const Id&) override {
    if (action == "undo:") return false;
    log.push_back(action);
    return true;
  }
};

void RenderOnce(NSWindow& window) { cairo_surface_destroy(Renderer::renderWindow(window)); }

}  // namespace

TEST(ViewCategoryTest, FrameShortcutsAndFitting) {
  struct Fit {
    NSSize from, into, to;
  } fits[] = {{{200, 100}, {100, 100}, {100, 50}},
              {{100, 200}, {100, 100}, {50, 100}},
              {{50, 50}, {100, 100}, {50, 50}},
              {{100, 100}, {100, 100}, {100, 100}},
              {{0, 50}, {100, 20}, {0, 20}}};
  for (const auto& f : fits) {
    auto v = NSView::make(NSMakeRect(7, 9, f.from.width, f.from.height));
    fitInSize(*v, f.into);
    EXPECT_EQ(v->frame(), NSMakeRect(7, 9, f.to.width, f.to.height)) << f.from.width << "x" << f.from.height;
  }
  auto v = NSView::make(NSMakeRect(0, 0, 40, 30));
  setBottom(*v, 100);
  EXPECT_EQ(top(*v), 70);
  EXPECT_EQ(bottom(*v), 100);
  setRight(*v, 50);
  EXPECT_EQ(left(*v), 10);
  scaleBy(*v, 2);
  EXPECT_EQ(v->frame(), NSMakeRect(10, 70, 80, 60));
  EXPECT_EQ(topRight(*v), (NSPoint{90, 70}));
  EXPECT_EQ(bottomLeft(*v), (NSPoint{10, 130}));
}

TEST(ViewCategoryTest, BorderWithoutRadiusOrColourSetsOnlyWidthAndClipping) {
  auto v = NSView::make(NSMakeRect(0, 0, 10, 10));
  setBorderWithCornerRadius(*v, 4, hexStringToColor("4899F4"), 1);
  setBorderWithCornerRadius(*v, 0, nullptr, 3);
  EXPECT_EQ(v->layer().cornerRadius, 4);
  EXPECT_EQ(v->layer().borderWidth, 3);
  EXPECT_TRUE(v->layer().masksToBounds);
  ASSERT_TRUE(v->layer().borderColor);
  EXPECT_TRUE(v->layer().borderColor->isEqual(hexStringToColor("4899F4").get()));
}

TEST(ViewCategoryTest, ADisabledViewLetsClicksFallThroughWithItsSubviews) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 200));
  auto behind = std::make_shared<WidgetRecorder>(NSMakeRect(0, 0, 200, 200));
  auto front = std::make_shared<WidgetRecorder>(NSMakeRect(50, 50, 100, 100));
  auto child = std::make_shared<WidgetRecorder>(NSMakeRect(10, 10, 20, 20));
  window->contentView()->addSubview(behind);
  window->contentView()->addSubview(front);
  front->addSubview(child);
  EXPECT_EQ(window->contentView()->hitTest({65, 65}), child);
  setBl_userInteractionDisenabled(*front, true);
  EXPECT_EQ(window->contentView()->hitTest({65, 65}), behind);
  EXPECT_EQ(window->contentView()->hitTest({100, 100}), behind);
  EXPECT_EQ(bl_hitTest(*front, {100, 100}), front);  // the platform's own test still answers
}

TEST(ViewCategoryTest, ViewControllerLookupAndSubviewRemoval) {
  auto loose = NSView::make();
  EXPECT_EQ(bl_viewController(*loose), nullptr);
  auto controller = std::make_shared<NSViewController>();
  controller->setView(NSView::make());
  auto inner = NSView::make();
  controller->view()->addSubview(inner);
  EXPECT_EQ(bl_viewController(*inner), controller);
  controller->view()->addSubview(NSView::make());
  bl_removeAllSubView(*controller->view());
  EXPECT_TRUE(controller->view()->subviews().empty());
}

TEST(ViewCategoryTest, FrameFollowingTrackingKeepsOneRectanglePerView) {
  auto v = NSView::make(NSMakeRect(0, 0, 10, 10));
  setBl_isTrackingRect(v, true);
  EXPECT_TRUE(bl_isTrackingRect(*v));
  for (int i = 1; i <= 20; ++i) setWidth(*v, 10 + i);
  ASSERT_EQ(v->trackingAreas().size(), 1u);
  EXPECT_EQ(v->trackingAreas()[0]->rect(), NSMakeRect(0, 0, 30, 10));
  EXPECT_TRUE(v->trackingAreas()[0]->options() & NSTrackingAssumeInside);
}

TEST(ViewCategoryTest, KQViewKeepsOneTrackingAreaAcrossRedraws) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  auto root = KQView::make(NSMakeRect(0, 0, 100, 100));
  window->contentView()->addSubview(root);
  for (int i = 0; i < 10; ++i) RenderOnce(*window);
  ASSERT_EQ(root->trackingAreas().size(), 1u);
  EXPECT_EQ(root->trackingAreas()[0]->options() & NSTrackingActiveInKeyWindow, NSTrackingActiveInKeyWindow);
}

TEST(ScrollViewTest, ReportsScrollingOnlyFromItsOwnClipView) {
  class Listener : public BLScrollView {
   public:
    using BLScrollView::BLScrollView;
    int scrolls = 0;
    void bl_scrollViewDidScroll(BLScrollView&) override { ++scrolls; }
  };
  auto scroll = std::make_shared<Listener>(NSMakeRect(0, 0, 100, 100));
  auto other = std::make_shared<Listener>(NSMakeRect(0, 0, 100, 100));
  auto doc = scroll->bl_contentView();
  setSize(*doc, {100, 400});
  scroll->setIsListenSrcoll(true);
  other->setIsListenSrcoll(true);
  scroll->setBl_contentOffset({0, 50});
  EXPECT_EQ(scroll->scrolls, 1);
  EXPECT_EQ(other->scrolls, 0);
  EXPECT_EQ(scroll->bl_contentOffset(), (NSPoint{0, 50}));
  scroll->setContentHeight(500);
  EXPECT_EQ(scroll->bl_contentSize(), (NSSize{100, 500}));
  scroll->setIsListenSrcoll(false);
  scroll->setBl_contentOffset({0, 60});
  EXPECT_EQ(scroll->scrolls, 1);
  NSNotificationCenter::defaultCenter().removeObserver(other.get());
}

TEST(KQApplicationTest, EditingShortcutsBecomeActions) {
  auto app = KQApplication::install();
  auto window = NSWindow::make(NSMakeRect(0, 0, 100, 100));
  auto field = std::make_shared<WidgetRecorder>(NSMakeRect(0, 0, 50, 50));
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();
  window->makeFirstResponder(field);
  struct Case {
    uint64_t flags;
    const char* key;
    const char* outcome;  // the action performed, or the key the field saw
  } cases[] = {
      {NSEventModifierFlagCommand, "c", "copy:"},
      {NSEventModifierFlagCommand, "x", "cut:"},
      {NSEventModifierFlagCommand, "v", "paste:"},
      {NSEventModifierFlagCommand, "a", "selectAll:"},
      {NSEventModifierFlagCommand | NSEventModifierFlagOption, "c", "key:c"},
      {NSEventModifierFlagControl, "c", "key:c"},
      {NSEventModifierFlagCommand | NSEventModifierFlagCapsLock, "c", "key:c"},
      {NSEventModifierFlagCommand | 0x8 /* device-dependent bits are ignored */, "c", "copy:"},
      {NSEventModifierFlagCommand, "z", ""},  // consumed by the application, which cannot undo
      {NSEventModifierFlagCommand | NSEventModifierFlagShift, "Z", "redo:"},
      {0, "c", "key:c"},
  };
  for (const auto& c : cases) {
    field->log.clear();
    app->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, c.flags, c.key, c.key, window));
    const std::string got = field->log.empty() ? "" : field->log.front();
    EXPECT_EQ(got, c.outcome) << std::hex << c.flags << " " << c.key;
  }
  // With nobody to redo either, Command-Shift-Z is still consumed.
  window->makeFirstResponder(nullptr);
  field->log.clear();
  app->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, NSEventModifierFlagCommand | NSEventModifierFlagShift, "Z",
                                    "Z", window));
  EXPECT_TRUE(field->log.empty());
  NSApplication::setShared(nullptr);
}

TEST(LineViewTest, HorizontalLinesSitFlushWithTheirSuperviewsEdges) {
  struct Case {
    NSRect superFrame;
    int type;
    double lineY;
  } cases[] = {
      {NSMakeRect(0, 0, 200, 100), 1, 99},   // top edge of an unflipped superview
      {NSMakeRect(0, 0, 200, 100), 0, 0},    // bottom edge
      {NSMakeRect(30, 50, 200, 100), 1, 99}, // a superview already laid out elsewhere
      {NSMakeRect(30, 50, 200, 100), 0, 0},
  };
  for (const auto& c : cases) {
    auto parent = NSView::make(c.superFrame);
    auto line = BLLineView::addHorizontalLineWithSuperView(parent, c.type);
    parent->layoutSubtreeIfNeeded();
    EXPECT_EQ(line->frame(), NSMakeRect(0, c.lineY, 200, 1)) << c.superFrame.origin.y << " type " << c.type;
    EXPECT_TRUE(line->layer().backgroundColor->isEqual(hexStringToColor("DEE4E9").get()));
  }
  auto parent = NSView::make(NSMakeRect(0, 40, 300, 120));
  auto left = NSView::make(NSMakeRect(0, 0, 80, 120));
  parent->addSubview(left);
  auto vertical = BLLineView::addVerticalLineWithSuperView(parent, left);
  parent->layoutSubtreeIfNeeded();
  EXPECT_EQ(vertical->frame(), NSMakeRect(80, 0, 1, 120));
}

TEST(LineViewTest, WidgetViewFillsWithItsColourOnlyOnceSet) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 20, 20));
  window->setBackgroundColor(NSColor::whiteColor());
  auto swatch = KQWidgetView::make(NSMakeRect(0, 0, 20, 20));
  window->contentView()->addSubview(swatch);
  auto pixel = [&] {
    cairo_surface_t* s = Renderer::renderWindow(*window);
    const uint32_t v = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s)) & 0xFFFFFF;
    cairo_surface_destroy(s);
    return v;
  };
  EXPECT_EQ(pixel(), 0xFFFFFFu);
  swatch->setBackgroundColor(hexStringToColor("0F87E4"));
  EXPECT_EQ(pixel(), 0x0F87E4u);
  EXPECT_FALSE(swatch->mouseDownCanMoveWindow());
}
