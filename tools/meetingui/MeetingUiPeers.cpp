/*
 * Passes start-up, cancel and password calls to one front-service object, which is also cancelled
 * on destruction.
 */
#include "tools/meetingui/MeetingUiPeers.h"

#include <utility>

#include "tools/common/PrintLine.h"

MeetingUiPeers::MeetingUiPeers() = default;

MeetingUiPeers::~MeetingUiPeers() { m_front->kq_cancelStartup(); }

void MeetingUiPeers::startupMeetingRoom(JoinCompletion completion) {
  m_front->kq_startupMeetingRoom([completion = std::move(completion)](NSInteger code, const std::string& text) {
    tools::PrintLine("join %ld %s", long(code), text.c_str());
    // The completion may be empty; the join line is printed all the same.
    if (completion) completion(code, text);
  });
}

void MeetingUiPeers::cancelStartup() { m_front->kq_cancelStartup(); }

void MeetingUiPeers::inputMeetingPassword(const std::string& password) { m_front->kq_inputMeetingPassword(password); }
