#include "ui/foundation/windows/KQPresentCustomAnimator.h"

#include "platform/appkit/NSAnimationContext.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void KQPresentCustomAnimator::animatePresentationOfViewController(
    const std::shared_ptr<NSViewController>& viewController, const std::shared_ptr<NSViewController>& fromViewController) {
  if (!viewController || !fromViewController) return;
  auto presented = viewController->view();
  auto under = fromViewController->view();
  presented->setWantsLayer(true);
  presented->setAlphaValue(0);
  setBl_userInteractionDisenabled(*under, true);
  under->addSubview(presented);
  std::weak_ptr<NSView> weakUnder = under;
  NSAnimationContext::runAnimationGroup(
      kFadeSeconds, [presented] { presented->setAlphaValue(1); },
      [weakUnder] {
        if (auto v = weakUnder.lock()) setBl_userInteractionDisenabled(*v, false);
      });
}

void KQPresentCustomAnimator::animateDismissalOfViewController(
    const std::shared_ptr<NSViewController>& viewController, const std::shared_ptr<NSViewController>& fromViewController) {
  if (!viewController || !fromViewController) return;
  auto presented = viewController->view();
  std::weak_ptr<NSView> weakUnder = fromViewController->view();
  std::weak_ptr<NSView> weakPresented = presented;
  setBl_userInteractionDisenabled(*presented, true);
  NSAnimationContext::runAnimationGroup(
      kFadeSeconds, [presented] { presented->setAlphaValue(0); },
      [weakUnder, weakPresented] {
        if (auto v = weakPresented.lock()) {
          setBl_userInteractionDisenabled(*v, false);
          v->removeFromSuperview();
        }
        if (auto v = weakUnder.lock()) setBl_userInteractionDisenabled(*v, false);
      });
}
