/*
 * Forwards the window's start-up calls to the StartupFrontService it holds, wrapping the
 * completion so that the test's listener hears each code first.
 */
#include "tests/support/StartupFrontPeers.h"

#include <utility>

namespace testsupport {

StartupFrontPeers::StartupFrontPeers(JoinCompletion heard) : m_heard(std::move(heard)) {}

StartupFrontPeers::~StartupFrontPeers() { m_front->kq_cancelStartup(); }

void StartupFrontPeers::startupMeetingRoom(JoinCompletion completion) {
  m_front->kq_startupMeetingRoom(
      [heard = m_heard, completion = std::move(completion)](NSInteger code, const std::string& text) {
        if (heard) heard(code, text);
        if (completion) completion(code, text);
      });
}

void StartupFrontPeers::cancelStartup() { m_front->kq_cancelStartup(); }

void StartupFrontPeers::inputMeetingPassword(const std::string& password) { m_front->kq_inputMeetingPassword(password); }

}  // namespace testsupport
