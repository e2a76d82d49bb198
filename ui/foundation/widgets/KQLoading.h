#pragma once
// A small loading picture ("image_loading", 32 x 32, centred) placed in the login,
// start-up, video and whiteboard views. It shows as soon as the view is made; a stop
// removes the picture until the next start. Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"

class KQLoading final : public NSView {
 public:
  static constexpr double kSide = 32;
  // initWithFrame: the view with its picture showing.
  static std::shared_ptr<KQLoading> make(NSRect frame = {});
  using NSView::NSView;
  void awakeFromNib();
  void setupUI();
  // The picture, made on first read; nil after stopLoading.
  std::shared_ptr<NSImageView> imageView();
  bool bAnimating() const { return m_animating; }
  void startLoading();
  void stopLoading();
  void setLoadingImage(NSImageRef image);
  // Kept for the owner; the view does not use it.
  NSPoint initPoint() const { return m_initPoint; }
  void setInitPoint(NSPoint point) { m_initPoint = point; }

 private:
  std::shared_ptr<NSImageView> m_imageView;
  bool m_animating = false;
  NSPoint m_initPoint{};
};
