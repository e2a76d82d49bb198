// Layers: where an inserted sublayer lands, a layer moving between superlayers, a view's
// backing layer following the view's geometry, and a gradient drawn by the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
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
      {3, {0, std::nan(""), 1}, {0, 0.5, 1}},  // not a number: spread evenly
      {2, {0, HUGE_VAL}, {0, 1}},
      {2, {-0.5, 1.5}, {0, 1}},    // clamped
      {2, {0.8, 0.2}, {0.8, 0.2}},  // out of order: the renderer draws them by stop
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

class FlippedView : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
};

// Red at the start point, green at the end point, over the whole of a 40 x 100 box; gives
// the colour at (x, y) of the window's picture (rows run down).
struct GradientPicture {
  explicit GradientPicture(std::shared_ptr<NSView> box, const std::function<void(CAGradientLayer&)>& shape = {}) {
    auto window = NSWindow::make(NSMakeRect(0, 0, 40, 100));
    auto gradient = CAGradientLayer::layer();
    gradient->colors = {NSColor::colorWithRGBA(1, 0, 0, 1), NSColor::colorWithRGBA(0, 1, 0, 1)};
    gradient->setFrame(box->layer().bounds());
    if (shape) shape(*gradient);
    box->layer().addSublayer(gradient);
    window->contentView()->addSubview(box);
    surface = Renderer::renderWindow(*window);
  }
  ~GradientPicture() { cairo_surface_destroy(surface); }
  std::vector<int> at(int x, int y) const {
    const unsigned char* px = cairo_image_surface_get_data(surface);
    const uint32_t v = *reinterpret_cast<const uint32_t*>(px + y * cairo_image_surface_get_stride(surface) + x * 4);
    return {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
  }
  bool redAt(int x, int y) const { return at(x, y)[0] > 240 && at(x, y)[1] < 15; }
  bool greenAt(int x, int y) const { return at(x, y)[1] > 240 && at(x, y)[0] < 15; }
  cairo_surface_t* surface = nullptr;
};

TEST(Layers, InAFlippedViewTheGradientAndItsSublayersRunDown) {
  const NSRect box = NSMakeRect(0, 0, 40, 100);
  const GradientPicture plain(NSView::make(box));
  EXPECT_TRUE(plain.redAt(20, 98));   // start point (0.5, 0): the bottom
  EXPECT_TRUE(plain.greenAt(20, 1));  // end point (0.5, 1): the top
  // A flipped view's layer counts from the top, its sublayers' geometry too.
  const GradientPicture flipped(std::make_shared<FlippedView>(box), [](CAGradientLayer& g) {
    auto mark = CALayer::layer();
    mark->backgroundColor = NSColor::whiteColor();
    mark->setFrame(NSMakeRect(0, 0, 10, 10));
    g.addSublayer(mark);
  });
  EXPECT_TRUE(flipped.redAt(20, 1));
  EXPECT_TRUE(flipped.greenAt(20, 98));
  EXPECT_EQ(flipped.at(5, 5), (std::vector<int>{255, 255, 255}));
  EXPECT_TRUE(flipped.greenAt(5, 95));
}

TEST(Layers, GradientStopsOutOfOrderOrNotNumbersStillDrawSoundly) {
  const NSRect box = NSMakeRect(0, 0, 40, 100);
  // Locations out of order: each colour at its own stop, green now at the bottom.
  const GradientPicture reversed(NSView::make(box), [](CAGradientLayer& g) { g.locations = {1, 0}; });
  EXPECT_TRUE(reversed.greenAt(20, 98));
  EXPECT_TRUE(reversed.redAt(20, 1));
  // A location that is not a number: spread evenly, as with none.
  const GradientPicture nan(NSView::make(box), [](CAGradientLayer& g) { g.locations = {std::nan(""), 1}; });
  EXPECT_TRUE(nan.redAt(20, 98));
  EXPECT_TRUE(nan.greenAt(20, 1));
  // No colours, or a point that is not a number: nothing drawn, the window's background
  // shows through.
  const GradientPicture empty(NSView::make(box), [](CAGradientLayer& g) { g.colors.clear(); });
  const GradientPicture badPoint(NSView::make(box), [](CAGradientLayer& g) { g.endPoint = {0.5, std::nan("")}; });
  EXPECT_EQ(empty.at(20, 50), badPoint.at(20, 50));
  EXPECT_FALSE(empty.redAt(20, 98) || empty.greenAt(20, 1));
}

}  // namespace
