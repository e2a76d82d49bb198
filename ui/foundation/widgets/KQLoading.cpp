/*
 * Shows and removes one centred picture. Setup and a start both go through imageView(), which
 * builds, loads and constrains the picture when there is none, so a stop can drop it entirely and
 * the next start gets a fresh one. m_animating makes a repeated start or stop do nothing.
 */
#include "ui/foundation/widgets/KQLoading.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"

std::shared_ptr<KQLoading> KQLoading::make(NSRect frame) {
  auto view = std::make_shared<KQLoading>(frame);
  view->m_animating = false;
  // Runs after make_shared because imageView() calls shared_from_this(), which throws while no
  // shared_ptr owns the view yet.
  view->setupUI();
  return view;
}

void KQLoading::awakeFromNib() {
  m_animating = false;
  setupUI();
}

void KQLoading::setupUI() { imageView(); }

std::shared_ptr<NSImageView> KQLoading::imageView() {
  if (m_imageView) return m_imageView;
  m_imageView = NSImageView::make();
  m_imageView->setWantsLayer(true);
  m_imageView->setImage(NSImage::imageNamed("image_loading"));
  // Must come before the constraints, which tie the picture to this view's centre.
  addSubview(m_imageView);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(m_imageView, [&](ConstraintMaker& make) {
    make.width().equalToConstant(kSide);
    make.height().equalToConstant(kSide);
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
  });
  m_imageView->setHidden(false);
  return m_imageView;
}

void KQLoading::startLoading() {
  if (m_animating) return;
  m_animating = true;
  imageView()->setHidden(false);
}

void KQLoading::stopLoading() {
  if (!m_animating) return;
  m_animating = false;
  if (!m_imageView) return;
  m_imageView->setHidden(true);
  m_imageView->removeFromSuperview();
  m_imageView.reset();
}

void KQLoading::setLoadingImage(NSImageRef image) {
  if (m_imageView) m_imageView->setImage(std::move(image));
}
