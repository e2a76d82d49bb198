#include "ui/foundation/windows/BLSplitView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

std::shared_ptr<BLSplitView> BLSplitView::make(NSRect frame) {
  auto view = std::make_shared<BLSplitView>(frame);
  view->setUp();
  return view;
}

void BLSplitView::setUp() {
  setDelegate(std::dynamic_pointer_cast<NSSplitViewDelegate>(shared_from_this()));
  setVertical(true);
  setDividerStyle(NSSplitViewDividerStyle::kThin);
  setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
}

double BLSplitView::splitViewConstrainMinCoordinate(NSSplitView&, double proposedMin, long index) {
  UiLogLine("constrainMinCoordinate %ld - %f", index, proposedMin);
  return index == 0 ? 300 : proposedMin;
}

double BLSplitView::splitViewConstrainMaxCoordinate(NSSplitView&, double proposedMax, long index) {
  UiLogLine("constrainMaxCoordinate %ld , %f", index, proposedMax);
  return index == 0 ? 500 : proposedMax;
}

void BLSplitView::setMasterView(const std::shared_ptr<NSView>& view) {
  if (view == m_masterView) return;
  if (m_masterView) m_masterView->removeFromSuperview();
  m_masterView = view;
  if (!view) return;
  setBl_backgroundColor(*view, NSColor::colorWithRGBA(1, 0, 0, 1));
  view->setAutoresizingMask(NSViewNotSizable);
  addSubview(view);
}

void BLSplitView::setDetailView(const std::shared_ptr<NSView>& view) {
  if (view == m_detailView) return;
  if (m_detailView) m_detailView->removeFromSuperview();
  m_detailView = view;
  if (!view) return;
  setBl_backgroundColor(*view, NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1));
  view->setAutoresizingMask(NSViewNotSizable);
  addSubview(view);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(view, [&](ConstraintMaker& make) {
    make.top().equalTo(self);
    make.left().equalTo(self);
    make.bottom().equalTo(self);
    make.width().equalToConstant(500);
  });
}
