#pragma once
// A plain split view of the base library, its own delegate, with the first divider kept
// between 300 and 500 points; the master pane shows red and the detail pane grey.
// Main thread only.
#include <memory>

#include "platform/appkit/NSSplitView.h"

class BLSplitView final : public NSSplitView, public NSSplitViewDelegate {
 public:
  static std::shared_ptr<BLSplitView> make(NSRect frame = {});
  using NSSplitView::NSSplitView;
  std::shared_ptr<NSView> masterView() const { return m_masterView; }
  void setMasterView(const std::shared_ptr<NSView>& view);
  std::shared_ptr<NSView> detailView() const { return m_detailView; }
  void setDetailView(const std::shared_ptr<NSView>& view);

  double splitViewConstrainMinCoordinate(NSSplitView&, double proposedMin, long index) override;
  double splitViewConstrainMaxCoordinate(NSSplitView&, double proposedMax, long index) override;

 private:
  void setUp();
  std::shared_ptr<NSView> m_masterView, m_detailView;
};
