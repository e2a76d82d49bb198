#pragma once
// The two windows of starting a vote, built in code: the voter window the editor runs
// modally around the voter list, and the voter list's hint window. Each tells its
// owner when it is about to close (its own close button included) through a relay the
// owner keeps. Main thread only.
#include <functional>
#include <memory>

#include "platform/appkit/NSWindow.h"

class VoteWindowCloseRelay final : public NSWindowDelegate {
 public:
  explicit VoteWindowCloseRelay(std::function<void()> willClose) : m_willClose(std::move(willClose)) {}
  void windowWillClose(const NSNotification&) override {
    if (m_willClose) m_willClose();
  }

 private:
  std::function<void()> m_willClose;
};

namespace votewindows {

// Titled and closable, kept when closed; its content is laid out from the top.
std::shared_ptr<NSWindow> MakeVoterWindow(NSSize contentSize);
std::shared_ptr<NSWindow> MakeHintWindow(NSSize contentSize);
// A view laid out from its top edge.
std::shared_ptr<NSView> MakeTopDownView(NSRect frame);

}  // namespace votewindows
