/*
 * Builds separator lines from constraints and fills plain coloured views with cairo. Both add
 * methods start from initWithSuperView, which colours, attaches and pins a horizontal line;
 * setLineViewType may then add a top constraint, while the vertical variant replaces the set. The
 * line must be in its superview before its type is set, since the constraint is made against the
 * parent found at that moment.
 */
#include "ui/foundation/widgets/BLLineView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

std::shared_ptr<BLLineView> BLLineView::initWithSuperView(const std::shared_ptr<NSView>& superview) {
  auto line = std::make_shared<BLLineView>();
  setBl_backgroundColor(*line, hexStringToColor("#DEE4E9"));
  if (!superview) return line;
  superview->addSubview(line);
  ConstraintMaker::make(line, [&superview](ConstraintMaker& make) {
    make.left().equalTo(superview);
    make.right().equalTo(superview);
    make.height().equalToConstant(1);
    // Low priority lets the high-priority top constraint of type 1 win: with its height fixed at
    // 1, the line cannot touch both edges of a taller superview.
    make.bottom().equalTo(superview).priority(NSLayoutPriorityDefaultLow);
  });
  return line;
}

void BLLineView::setLineViewType(int type) {
  m_type = type;
  auto parent = superview();
  if (type != 1 || !parent) return;
  ConstraintMaker::make(std::static_pointer_cast<NSView>(shared_from_this()), [&parent](ConstraintMaker& make) {
    make.top().equalTo(parent).priority(NSLayoutPriorityDefaultHigh);
  });
}

std::shared_ptr<BLLineView> BLLineView::addHorizontalLineWithSuperView(const std::shared_ptr<NSView>& superview, int type) {
  auto line = initWithSuperView(superview);
  line->setLineViewType(type);
  return line;
}

std::shared_ptr<BLLineView> BLLineView::addVerticalLineWithSuperView(const std::shared_ptr<NSView>& superview,
                                                                     const std::shared_ptr<NSView>& leftView) {
  auto line = initWithSuperView(superview);
  if (!superview) return line;
  // This has to be remake: the set left by initWithSuperView holds height 1 and the right edge,
  // which would clash with a full-height line of width 1.
  ConstraintMaker::remake(line, [&](ConstraintMaker& make) {
    make.left().equalTo(leftView, NSLayoutAttribute::kRight);
    make.top().equalTo(superview);
    make.bottom().equalTo(superview).priority(NSLayoutPriorityDefaultLow);
    make.width().equalToConstant(1);
  });
  return line;
}

void KQWidgetView::setBackgroundColor(NSColorRef color) {
  m_color = std::move(color);
  setNeedsDisplay();
}

void KQWidgetView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  if (!m_color) return;
  const NSRect r = rectForDrawing(dirtyRect);
  cairo_set_source_rgba(cr, m_color->red, m_color->green, m_color->blue, m_color->alpha);
  cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr);
}
