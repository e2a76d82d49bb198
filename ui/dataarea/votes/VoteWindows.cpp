#include "ui/dataarea/votes/VoteWindows.h"

namespace {

class TopDownView final : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
};

std::shared_ptr<NSWindow> MakeWindow(NSSize size) {
  auto window = NSWindow::make(NSMakeRect(0, 0, size.width, size.height), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  window->setReleasedWhenClosed(false);
  window->setContentView(votewindows::MakeTopDownView(NSMakeRect(0, 0, size.width, size.height)));
  return window;
}

}  // namespace

namespace votewindows {

std::shared_ptr<NSView> MakeTopDownView(NSRect frame) { return std::make_shared<TopDownView>(frame); }
std::shared_ptr<NSWindow> MakeVoterWindow(NSSize contentSize) { return MakeWindow(contentSize); }
std::shared_ptr<NSWindow> MakeHintWindow(NSSize contentSize) { return MakeWindow(contentSize); }

}  // namespace votewindows
