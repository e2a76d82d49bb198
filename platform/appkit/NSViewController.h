#pragma once
// A view controller: owns its view and sits in the responder chain between the view and
// the view's superview. Leaves out: storyboards, nibs, presentation, child controllers.
#include <memory>

#include "platform/appkit/NSView.h"

class NSViewController : public NSResponder {
 public:
  // The view, made by loadView on first read.
  std::shared_ptr<NSView> view();
  void setView(const std::shared_ptr<NSView>& view);
  bool isViewLoaded() const { return static_cast<bool>(m_view); }
  std::shared_ptr<NSResponder> nextResponder() const override;

 protected:
  virtual void loadView();
  virtual void viewDidLoad() {}

 private:
  std::shared_ptr<NSView> m_view;
};
