#include "ui/foundation/windows/ViewControllerAdditions.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/KQPresentCustomAnimator.h"

namespace {

const char kBlWindowKey = 0;
const char kLastWindowKey = 0;
const char kNeedNavBarKey = 0;
const char kNavigationBarKey = 0;

void GreyBar(NSView& bar) { setBl_backgroundColor(bar, NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1)); }

}  // namespace

std::shared_ptr<BLWindow> bl_window(const NSViewController& controller) {
  return controller.associatedAs<BLWindow>(&kBlWindowKey);
}

void setBl_window(NSViewController& controller, const std::shared_ptr<BLWindow>& window) {
  controller.setAssociated(&kBlWindowKey, window);
  if (window)
    window->setContentViewControllerWeakly(std::static_pointer_cast<NSViewController>(controller.shared_from_this()));
}

std::shared_ptr<NSWindow> bl_theLastWindow(const NSViewController& controller) {
  auto held = controller.associatedAs<std::weak_ptr<NSWindow>>(&kLastWindowKey);
  return held ? held->lock() : nullptr;
}

void setBl_theLastWindow(NSViewController& controller, const std::shared_ptr<NSWindow>& window) {
  controller.setAssociated(&kLastWindowKey, std::make_shared<std::weak_ptr<NSWindow>>(window));
}

bool bl_needNavBar(const NSViewController& controller) {
  auto flag = controller.associatedAs<bool>(&kNeedNavBarKey);
  return flag && *flag;
}

void setBl_needNavBar(NSViewController& controller, bool need) {
  controller.setAssociated(&kNeedNavBarKey, std::make_shared<bool>(need));
  if (need) {
    auto bar = BLImageView::make();
    GreyBar(*bar);
    setBl_NavigationBar(controller, bar);
  } else if (auto bar = bl_NavigationBar(controller)) {
    bar->removeFromSuperview();
  }
}

std::shared_ptr<BLImageView> bl_NavigationBar(const NSViewController& controller) {
  return controller.associatedAs<BLImageView>(&kNavigationBarKey);
}

void setBl_NavigationBar(NSViewController& controller, const std::shared_ptr<BLImageView>& bar) {
  if (!bar || bar == bl_NavigationBar(controller)) return;
  GreyBar(*bar);
  auto view = controller.view();
  view->addSubview(bar);
  controller.setAssociated(&kNavigationBarKey, bar);
  ConstraintMaker::make(bar, [&](ConstraintMaker& make) {
    make.left().equalTo(view);
    make.top().equalTo(view);
    make.right().equalTo(view);
    make.height().equalToConstant(60);
  });
}

void bl_attachNewWindow(const std::shared_ptr<NSViewController>& controller, NSRect frame) {
  if (!controller) return;
  setBl_window(*controller, BLWindow::make(frame));
}

void bl_showWindow(NSViewController& controller) {
  auto window = bl_window(controller);
  if (!window) return;
  window->makeKeyAndOrderFront();
  window->center();
}

long bl_runModal(NSViewController& controller) {
  auto window = bl_window(controller);
  if (!window) return NSApplication::kModalResponseAbort;
  return NSApplication::shared()->runModalForWindow(window);
}

void invisibleWindow(NSViewController& controller, std::shared_ptr<NSWindow> window, bool isClose) {
  if (!window) window = NSApplication::shared()->keyWindow();
  setBl_theLastWindow(controller, window);
  if (!window) return;
  if (isClose) window->close();
  else window->orderOut();
}

void bl_showWindowWithClose(NSViewController& controller, const std::shared_ptr<NSWindow>& window) {
  invisibleWindow(controller, window, true);
  bl_showWindow(controller);
}

void bl_showWindowWithHid(NSViewController& controller, const std::shared_ptr<NSWindow>& window) {
  invisibleWindow(controller, window, false);
  bl_showWindow(controller);
}

long bl_showModalWithTarget(NSViewController& controller, const std::shared_ptr<NSViewController>& target) {
  if (!target) return NSApplication::kModalResponseAbort;
  auto self = std::static_pointer_cast<NSViewController>(controller.shared_from_this());
  if (!bl_window(controller)) bl_attachNewWindow(self, {});
  return target->presentViewControllerAsModalWindow(self, bl_window(controller));
}

long bl_showModalWithTarget(NSViewController& controller, const std::shared_ptr<NSViewController>& target,
                            const std::shared_ptr<NSWindow>& hide) {
  invisibleWindow(controller, hide, false);
  return bl_showModalWithTarget(controller, target);
}

void bl_windowBack(NSViewController& controller) {
  if (auto last = bl_theLastWindow(controller)) {
    last->center();
    last->makeKeyAndOrderFront();
  }
  if (controller.presentingViewController()) controller.dismissController();
  else if (auto window = bl_window(controller)) window->close();
}

void pushViewController(NSViewController& controller, const std::shared_ptr<NSViewController>& pushed) {
  if (!pushed) return;
  pushed->view()->setFrame(controller.view()->frame());
  controller.presentViewController(pushed, KQPresentCustomAnimator::make());
}

void popViewController(NSViewController& controller) {
  if (controller.presentingViewController()) {
    controller.dismissController();
    return;
  }
  if (controller.isViewLoaded())
    if (auto window = controller.view()->window()) window->close();
}
