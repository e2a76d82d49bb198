#include "tests/support/ConfDataContainerStandIn.h"

#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"

namespace testsupport {

ConfDataContainerStandIn::ConfDataContainerStandIn(IUnknown* framework, MsgMgr* bus)
    : m_sessionHandler(std::make_unique<SessionMsgHandler>(bus)) {
  if (framework && SUCCEEDED(FrameCreateLogger(framework, L"MeetingCore", 5, WLOG_OUTPUT_FILE, &m_log)))
    meetingcore::SetCoreLog(m_log);
  IConfDataContainer::SetInstance(this);
}

ConfDataContainerStandIn::~ConfDataContainerStandIn() {
  IConfDataContainer::SetInstance(nullptr);
  m_writer.Uninit();
  if (m_log) {
    meetingcore::SetCoreLog(nullptr);
    FrameReleaseLogger(m_log);
  }
}

bool ConfDataContainerStandIn::Start(ISessionManager2* manager) {
  m_manager = manager;
  return m_writer.Init(manager);
}

}  // namespace testsupport
