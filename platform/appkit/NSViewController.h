#pragma once
// A view controller: owns its view and sits in the responder chain between the view and
// the view's superview. It is told when its view is about to appear and has appeared
// (by the window that shows it, or by a presentation), and presents other controllers
// through an animator object, which places the presented view.
// A controller presented as a modal window hears its appearance from that window.
// Child controllers: a parent holds its children strongly, in the order added; a child
// knows its parent weakly. Adding a child does not place its view.
// Leaves out: storyboards, nibs, child transitions, sheets and pop-overs as presentation.
#include <memory>
#include <vector>

#include "platform/appkit/NSView.h"

class NSViewController;
class NSWindow;

// Places a presented controller's view and takes it away again.
class NSViewControllerPresentationAnimator : public NSObject {
 public:
  virtual void animatePresentationOfViewController(const std::shared_ptr<NSViewController>& viewController,
                                                   const std::shared_ptr<NSViewController>& fromViewController) = 0;
  virtual void animateDismissalOfViewController(const std::shared_ptr<NSViewController>& viewController,
                                                const std::shared_ptr<NSViewController>& fromViewController) = 0;
};

class NSViewController : public NSResponder {
 public:
  // The view, made by loadView on first read.
  std::shared_ptr<NSView> view();
  void setView(const std::shared_ptr<NSView>& view);
  bool isViewLoaded() const { return static_cast<bool>(m_view); }
  std::shared_ptr<NSResponder> nextResponder() const override;

  virtual void viewWillAppear() {}
  virtual void viewDidAppear() {}
  virtual void viewWillDisappear() {}
  virtual void viewDidDisappear() {}

  // Presentation: the animator is held until the controller is dismissed.
  void presentViewController(const std::shared_ptr<NSViewController>& viewController,
                             const std::shared_ptr<NSViewControllerPresentationAnimator>& animator);
  // Dismisses a controller this one presented; nothing for another.
  void dismissViewController(const std::shared_ptr<NSViewController>& viewController);
  // Asks the presenting controller to dismiss this one; nothing when not presented.
  void dismissController();
  // Presents the controller in the window (made its content unless it is already) and
  // runs that window application-modally; answers the session's code once it ends:
  // kModalResponseStop when the controller is dismissed (or by stopModal), abort when the
  // window closes. Whatever ends it, the controller is dismissed and the window closed
  // on return. A controller presented already, or this one itself, is refused (abort).
  long presentViewControllerAsModalWindow(const std::shared_ptr<NSViewController>& viewController,
                                          const std::shared_ptr<NSWindow>& window);
  std::shared_ptr<NSViewController> presentingViewController() const { return m_presenting.lock(); }
  std::vector<std::shared_ptr<NSViewController>> presentedViewControllers() const;

  // A child already held by another parent leaves that one first; adding it again, or
  // adding this controller itself, changes nothing.
  void addChildViewController(const std::shared_ptr<NSViewController>& child);
  void removeFromParentViewController();
  const std::vector<std::shared_ptr<NSViewController>>& childViewControllers() const { return m_children; }
  std::shared_ptr<NSViewController> parentViewController() const { return m_parent.lock(); }

 protected:
  virtual void loadView();
  virtual void viewDidLoad() {}

 private:
  struct Presented {
    std::shared_ptr<NSViewController> controller;
    std::shared_ptr<NSViewControllerPresentationAnimator> animator;
  };
  std::shared_ptr<NSView> m_view;
  std::weak_ptr<NSViewController> m_presenting;
  std::vector<Presented> m_presented;
  std::vector<std::shared_ptr<NSViewController>> m_children;
  std::weak_ptr<NSViewController> m_parent;
};
