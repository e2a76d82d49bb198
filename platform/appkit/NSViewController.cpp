/*
 * Loads a view on demand and ties its controller into two separate relations: children, which a
 * parent owns, and presented controllers, each kept with the animator that shows and later
 * dismisses it. The links back to parent and presenter are weak. Plain and modal presentation both
 * end in dismissViewController, so the disappearance steps have one path. A controller must be
 * owned by a shared_ptr before it sets a view, adds a child or presents, since these call
 * shared_from_this.
 */
#include "platform/appkit/NSViewController.h"

#include <algorithm>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"

namespace {

// The window shows the presented view itself; dismissal ends its session and closes it.
class ModalWindowPresentation final : public NSViewControllerPresentationAnimator {
 public:
  explicit ModalWindowPresentation(std::shared_ptr<NSWindow> window) : m_window(std::move(window)) {}
  void animatePresentationOfViewController(const std::shared_ptr<NSViewController>&,
                                           const std::shared_ptr<NSViewController>&) override {}
  void animateDismissalOfViewController(const std::shared_ptr<NSViewController>&,
                                        const std::shared_ptr<NSViewController>&) override {
    // Reached either from a dismissal inside the running session, which this ends, or after the
    // session has returned, when the window may still need closing.
    NSApplication::shared()->stopModalForWindow(*m_window, NSApplication::kModalResponseStop);
    if (m_window->isVisible()) m_window->close();
  }

 private:
  std::shared_ptr<NSWindow> m_window;
};

}  // namespace

std::shared_ptr<NSView> NSViewController::view() {
  if (!m_view) {
    // loadView has to call setView: while m_view is null, each call loads again. viewDidLoad comes
    // after, so it may call view() without starting a second load.
    loadView();
    viewDidLoad();
  }
  return m_view;
}

void NSViewController::setView(const std::shared_ptr<NSView>& view) {
  m_view = view;
  if (view) view->setViewController(std::static_pointer_cast<NSViewController>(shared_from_this()));
}

void NSViewController::loadView() { setView(NSView::make()); }

void NSViewController::addChildViewController(const std::shared_ptr<NSViewController>& child) {
  if (!child || child.get() == this || child->m_parent.lock().get() == this) return;
  child->removeFromParentViewController();
  child->m_parent = std::static_pointer_cast<NSViewController>(shared_from_this());
  m_children.push_back(child);
}

void NSViewController::removeFromParentViewController() {
  auto parent = m_parent.lock();
  m_parent.reset();
  if (!parent) return;
  auto& children = parent->m_children;
  for (auto it = children.begin(); it != children.end(); ++it)
    if (it->get() == this) {
      // The parent's reference may be the last one: keep this alive until we return.
      auto keep = *it;
      children.erase(it);
      return;
    }
}

std::shared_ptr<NSResponder> NSViewController::nextResponder() const {
  // Reads m_view and not view(), so that walking the chain never loads a view. The superview is
  // next because the view itself already leads here.
  if (m_view)
    if (auto parent = m_view->superview()) return parent;
  return NSResponder::nextResponder();
}

void NSViewController::presentViewController(const std::shared_ptr<NSViewController>& viewController,
                                             const std::shared_ptr<NSViewControllerPresentationAnimator>& animator) {
  if (!viewController || !animator) return;
  auto self = std::static_pointer_cast<NSViewController>(shared_from_this());
  viewController->m_presenting = self;
  // Recorded before the view loads, so the callbacks below already find the presentation and its
  // presenter.
  m_presented.push_back({viewController, animator});
  viewController->view();
  viewController->viewWillAppear();
  animator->animatePresentationOfViewController(viewController, self);
  viewController->viewDidAppear();
}

void NSViewController::dismissViewController(const std::shared_ptr<NSViewController>& viewController) {
  auto it = std::find_if(m_presented.begin(), m_presented.end(),
                         [&](const Presented& p) { return p.controller == viewController; });
  if (it == m_presented.end()) return;
  // The copy keeps controller and animator alive, and erasing the entry first makes a second
  // dismissal from a callback find nothing.
  Presented entry = *it;
  m_presented.erase(it);
  auto self = std::static_pointer_cast<NSViewController>(shared_from_this());
  entry.controller->viewWillDisappear();
  entry.animator->animateDismissalOfViewController(entry.controller, self);
  // Cleared only now: viewWillDisappear and the animator still see the presenter, viewDidDisappear
  // no longer does.
  entry.controller->m_presenting.reset();
  entry.controller->viewDidDisappear();
}

void NSViewController::dismissController() {
  if (auto presenting = m_presenting.lock())
    presenting->dismissViewController(std::static_pointer_cast<NSViewController>(shared_from_this()));
}

std::vector<std::shared_ptr<NSViewController>> NSViewController::presentedViewControllers() const {
  std::vector<std::shared_ptr<NSViewController>> out;
  for (const auto& p : m_presented) out.push_back(p.controller);
  return out;
}

long NSViewController::presentViewControllerAsModalWindow(const std::shared_ptr<NSViewController>& viewController,
                                                          const std::shared_ptr<NSWindow>& window) {
  // Refusals return the abort code before anything is recorded or shown; a controller that already
  // has a presenter or a window already in a session is turned away.
  if (!viewController || !window || viewController.get() == this || viewController->presentingViewController() ||
      NSApplication::shared()->runsModalSession(*window))
    return NSApplication::kModalResponseAbort;
  // Both stay alive for the whole run, whatever the nested loop lets go of.
  auto self = std::static_pointer_cast<NSViewController>(shared_from_this());
  auto presented = viewController;
  presented->m_presenting = self;
  m_presented.push_back({presented, std::make_shared<ModalWindowPresentation>(window)});
  if (window->contentViewController() != presented) window->setContentViewController(presented);
  // Shown afresh, so that the controller hears that it appears while presented.
  if (window->isVisible()) window->orderOut();
  const long code = NSApplication::shared()->runModalForWindow(window);
  // If the controller was dismissed during the session, its entry is gone and this does nothing; a
  // session ended another way gets its disappearance callbacks and window closing here.
  dismissViewController(presented);
  return code;
}
