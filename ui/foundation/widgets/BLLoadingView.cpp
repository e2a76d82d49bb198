/*
 * Keeps one overlay view for the process and moves it between parents. The static methods work on
 * the instance from shared(): showLoadingInView unhides it, sets the title, attaches it and
 * stretches it over the parent, isHidden switches its visibility, and remove detaches it.
 * m_isLoading ties them together, telling isHidden whether a request is still up.
 */
#include "ui/foundation/widgets/BLLoadingView.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
constexpr char kDefaultLoadingTitle[] = "loading";
constexpr int kLoadingBoxLayoutType = 2;
constexpr double kLoadingBoxSide = 110;
}  // namespace

std::shared_ptr<BLLoadingView> BLLoadingView::shared() {
  static const std::shared_ptr<BLLoadingView> overlay = [] {
    auto made = std::make_shared<BLLoadingView>();
    made->setUp();
    return made;
  }();
  return overlay;
}

void BLLoadingView::setUp() {
  setBl_userInteractionDisenabled(*this, false);
  setBl_backgroundColor(*this, NSColor::colorWithRGBA(1, 1, 1, 0.8));
}

std::shared_ptr<BLButton> BLLoadingView::loadingView() {
  if (m_loadingView) return m_loadingView;
  m_loadingView = BLButton::initWithTile(NSString::from(kDefaultLoadingTitle), NSImage::imageNamed("common_loading"),
                                         kLoadingBoxLayoutType, nullptr);
  setBl_userInteractionDisenabled(*m_loadingView, true);
  m_loadingView->setTextColor(NSColor::whiteColor());
  m_loadingView->setBkgdColor(NSColor::colorWithRGBA(0, 0, 0, 0.6));
  m_loadingView->setTopMargin(10.0);
  setBorderWithCornerRadius(*m_loadingView, 9, nullptr, 0);
  addSubview(m_loadingView);
  auto self = shared_from_this();
  auto selfView = std::static_pointer_cast<NSView>(self);
  ConstraintMaker::make(m_loadingView, [&](ConstraintMaker& make) {
    make.centerX().equalTo(selfView);
    make.centerY().equalTo(selfView);
    // 110 is a minimum in both directions, so the box can grow with a longer title.
    make.width().greaterThanOrEqualToConstant(kLoadingBoxSide);
    make.height().greaterThanOrEqualToConstant(kLoadingBoxSide);
  });
  return m_loadingView;
}

void BLLoadingView::showLoading() { showLoadingInView(nullptr, nullptr); }

void BLLoadingView::showLoadingInView(const std::shared_ptr<NSView>& view, const std::shared_ptr<NSString>& title) {
  auto parent = view;
  if (!parent) {
    auto key = NSApplication::shared()->keyWindow();
    if (key) parent = key->contentView();
  }
  // With no view and no key window this returns before the shared overlay is touched, so a request
  // already showing stays as it is.
  if (!parent) return;
  auto overlay = shared();
  // The hidden state set by isHidden(true) outlasts remove, so a new request has to clear it.
  overlay->setHidden(false);
  overlay->m_isLoading = true;
  overlay->loadingView()->titleLab()->setText(title ? title : NSString::from(kDefaultLoadingTitle));
  overlay->removeFromSuperview();
  parent->addSubview(overlay);
  std::shared_ptr<NSView> asView = overlay;
  // remake drops the constraints tied to the previous parent; the overlay has to be a subview of
  // the new one first.
  ConstraintMaker::remake(asView, [&](ConstraintMaker& make) {
    make.left().equalTo(parent);
    make.right().equalTo(parent);
    make.top().equalTo(parent);
    make.bottom().equalTo(parent);
  });
  parent->layoutSubtreeIfNeeded();
}

void BLLoadingView::isHidden(bool hidden) {
  auto overlay = shared();
  if (hidden)
    overlay->setHidden(true);
  else if (overlay->m_isLoading)
    overlay->setHidden(false);
}

void BLLoadingView::remove() {
  auto overlay = shared();
  overlay->removeFromSuperview();
  // From here on isHidden(false) has no effect until the next request.
  overlay->m_isLoading = false;
}
