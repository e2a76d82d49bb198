#pragma once
// Pushes a controller into the same window: the presented view fades in over the
// presenting one (which takes no clicks meanwhile), and fades out when dismissed, in
// 0.5 s groups on the main run loop. The presented view keeps the frame its caller gave.
// Main thread only.
#include <memory>

#include "platform/appkit/NSViewController.h"

class KQPresentCustomAnimator final : public NSViewControllerPresentationAnimator {
 public:
  static constexpr double kFadeSeconds = 0.5;
  static std::shared_ptr<KQPresentCustomAnimator> make() { return std::make_shared<KQPresentCustomAnimator>(); }
  void animatePresentationOfViewController(const std::shared_ptr<NSViewController>& viewController,
                                           const std::shared_ptr<NSViewController>& fromViewController) override;
  void animateDismissalOfViewController(const std::shared_ptr<NSViewController>& viewController,
                                        const std::shared_ptr<NSViewController>& fromViewController) override;
};
