// Layers: where an inserted sublayer lands, a layer moving between superlayers, a view's
// backing layer following the view's geometry, and a gradient drawn by the renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"

namespace {

std::string Order(const CALayer& layer, const std::vector<const CALayer*>& names) {
  std::string out;
  for (const auto& sub : layer.sublayers())
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == sub.get()) out += char('a' + i);
  return out;
}

TEST(Layers, InsertPlacesAtTheIndexAndPastTheEndAtTheFront) {
  struct Case {
    size_t index;
    const char* order;  // sublayers back to front after inserting d into a, b, c
  } cases[] = {{0, "dabc"}, {1, "adbc"}, {3, "abcd"}, {4, "abcd"}, {size_t(-1), "abcd"}};
  for (const auto& c : cases) {
    auto host = CALayer::layer();
    auto a = CALayer::layer(), b = CALayer::layer(), cc = CALayer::layer(), d = CALayer::layer();
    for (const auto& l : {a, b, cc}) host->addSublayer(l);
    host->insertSublayer(d, c.index);
    EXPECT_EQ(Order(*host, {a.get(), b.get(), cc.get(), d.get()}), c.order) << c.index;
    EXPECT_EQ(d->superlayer(), host.get());
  }
}

TEST(Layers, ALayerLivesInOneSuperlayerAndMovesWhenInsertedElsewhere) {
  auto first = CALayer::layer(), second = CALayer::layer();
  auto a = CALayer::layer(), b = CALayer::layer();
  first->addSublayer(a);
  first->addSublayer(b);
  second->insertSublayer(a, 0);
  EXPECT_EQ(Order(*first, {a.get(), b.get()}), "b");
  EXPECT_EQ(Order(*second, {a.get(), b.get()}), "a");
  EXPECT_EQ(a->superlayer(), second.get());
  // Again in the same superlayer: moved, not doubled.
  first->addSublayer(a);
  first->insertSublayer(a, 0);
  EXPECT_EQ(Order(*first, {a.get(), b.get()}), "ab");
  EXPECT_TRUE(second->sublayers().empty());
  a->removeFromSuperlayer();
  EXPECT_EQ(a->superlayer(), nullptr);
  EXPECT_EQ(Order(*first, {a.get(), b.get()}), "b");
}

TEST(Layers, RefusesItselfAndItsOwnSuperlayers) {
  auto top = CALayer::layer(), mid = CALayer::layer(), low = CALayer::layer();
  top->addSublayer(mid);
  mid->addSublayer(low);
  low->addSublayer(top);
  low->addSublayer(low);
  low->addSublayer(nullptr);
  EXPECT_TRUE(low->sublayers().empty());
  EXPECT_EQ(top->superlayer(), nullptr);
  EXPECT_EQ(mid->superlayer(), top.get());
}

TEST(Layers, ASublayerOutlivesItsSuperlayer) {
  auto kept = CALayer::layer();
  {
    auto host = CALayer::layer();
    host->addSublayer(kept);
    NSView view;
    view.layer().addSublayer(host);
  }
  EXPECT_EQ(kept->superlayer(), nullptr);  // no pointer left to a freed layer
  kept->removeFromSuperlayer();
}

TEST(Layers, AViewsLayerFollowsItsFrameAndBounds) {
  auto view = NSView::make(NSMakeRect(5, 6, 70, 40));
  EXPECT_EQ(view->layer().frame(), NSMakeRect(5, 6, 70, 40));
  EXPECT_EQ(view->layer().bounds(), NSMakeRect(0, 0, 70, 40));
  view->setFrame(NSMakeRect(1, 2, 30, 20));
  EXPECT_EQ(view->layer().frame(), NSMakeRect(1, 2, 30, 20));
  EXPECT_EQ(view->layer().bounds(), NSMakeRect(0, 0, 30, 20));
  view->setBoundsOrigin({4, 3});
  EXPECT_EQ(view->layer().bounds(), NSMakeRect(4, 3, 30, 20));
  // A sublayer's frame sets its bounds' size and keeps their origin.
  auto sub = CALayer::layer();
  sub->setBounds(NSMakeRect(2, 2, 1, 1));
  sub->setFrame(NSMakeRect(9, 9, 10, 5));
  EXPECT_EQ(sub->bounds(), NSMakeRect(2, 2, 10, 5));
}

TEST(Layers, GradientStopsAreItsLocationsOrEvenlySpread) {
  struct Case {
    size_t colours;
    std::vector<double> locations;
    std::vector<double> stops;
  } cases[] = {
      {0, {}, {}},
      {1, {}, {0}},
      {2, {}, {0, 1}},
      {3, {}, {0, 0.5, 1}},
      {3, {0, 0.2, 0.3}, {0, 0.2, 0.3}},
      {3, {0.1, 0.9}, {0, 0.5, 1}},  // not one per colour: spread evenly
  };
  for (const auto& c : cases) {
    CAGradientLayer g;
    g.colors.assign(c.colours, NSColor::whiteColor());
    g.locations = c.locations;
    EXPECT_EQ(g.stops(), c.stops) << c.colours << " colours, " << c.locations.size() << " locations";
  }
  CAGradientLayer g;
  EXPECT_EQ(g.startPoint, (NSPoint{0.5, 0}));
  EXPECT_EQ(g.endPoint, (NSPoint{0.5, 1}));
}

TEST(Layers, TheRendererDrawsAGradientOverTheViewAndUnderItsSubviews) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 40, 100));
  auto box = NSView::make(NSMakeRect(0, 0, 40, 100));
  box->layer().backgroundColor = NSColor::colorWithRGBA(0, 0, 1, 1);
  auto gradient = CAGradientLayer::layer();
  gradient->colors = {NSColor::colorWithRGBA(1, 0, 0, 1), NSColor::colorWithRGBA(0, 1, 0, 1)};
  gradient->startPoint = {0.5, 0};  // red at the bottom
  gradient->endPoint = {0.5, 1};    // green at the top
  gradient->setFrame(NSMakeRect(0, 0, 20, 100));  // the left half
  box->layer().insertSublayer(gradient, 0);
  auto child = NSView::make(NSMakeRect(0, 45, 10, 10));
  child->layer().backgroundColor = NSColor::whiteColor();
  box->addSubview(child);
  window->contentView()->addSubview(box);
  cairo_surface_t* s = Renderer::renderWindow(*window);
  const unsigned char* px = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto at = [&](int x, int y) {  // cairo rows run down
    const uint32_t v = *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4);
    return std::vector<int>{int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
  };
  const auto top = at(15, 1), bottom = at(15, 98), middle = at(15, 50);
  EXPECT_GT(top[1], 240);
  EXPECT_LT(top[0], 15);
  EXPECT_GT(bottom[0], 240);
  EXPECT_LT(bottom[1], 15);
  EXPECT_NEAR(middle[0], 128, 8);
  EXPECT_NEAR(middle[1], 128, 8);
  EXPECT_EQ(at(30, 50), (std::vector<int>{0, 0, 255}));      // the view's own background beside it
  EXPECT_EQ(at(5, 50), (std::vector<int>{255, 255, 255}));  // the subview above it
  cairo_surface_destroy(s);
}

}  // namespace
