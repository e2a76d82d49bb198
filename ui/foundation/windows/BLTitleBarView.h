#pragma once
// A bar that moves its window when dragged: a press starts a nested tracking loop that
// takes the mouse events until the button is released and moves the window whenever
// the movement gathered since the last move reaches the threshold on either axis.
// Main thread only.
#include <memory>

#include "ui/foundation/widgets/BLImageView.h"

class BLTitleBarView final : public BLImageView {
 public:
  static std::shared_ptr<BLTitleBarView> make(NSRect frame = {}) { return std::make_shared<BLTitleBarView>(frame); }
  using BLImageView::BLImageView;

  double mouseDragDetectionThreshold() const { return m_threshold; }
  void setMouseDragDetectionThreshold(double points) { m_threshold = points; }
  void mouseDown(const NSEvent& event) override { mouseDragged(event); }
  void mouseDragged(const NSEvent& event) override;

 private:
  double m_threshold = 1.0;
};
