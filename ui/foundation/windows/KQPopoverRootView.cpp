#include "ui/foundation/windows/KQPopoverRootView.h"

#include "platform/appkit/NSWindow.h"
#include "ui/foundation/support/ColorConversion.h"

void MyPopoverBackgroundView::drawRect(cairo_t* cr, NSRect) {
  const NSColorRef color = kq_rgbByHexString("32374A");
  const NSRect r = rectForDrawing(bounds());
  cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
  cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr);
}

void KQPopoverRootView::viewDidMoveToWindow() {
  auto window = this->window();
  if (!window || !window->contentView()) return;
  auto frameView = window->contentView()->superview();
  if (!frameView) return;
  // One background per frame view: a pop-over shown again reuses it, back at the bottom.
  for (const auto& sub : frameView->subviews()) {
    if (!dynamic_cast<MyPopoverBackgroundView*>(sub.get())) continue;
    if (frameView->subviews().front() != sub) {
      auto keep = sub;
      frameView->addSubview(keep, NSWindowOrderingMode::kBelow, nullptr);
    }
    return;
  }
  auto background = MyPopoverBackgroundView::make(frameView->bounds());
  background->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  frameView->addSubview(background, NSWindowOrderingMode::kBelow, nullptr);
}
