#include "windows/client/meetingcore/AVMonitorData.h"

namespace meetingcore {

void AVMonitorData::OnMonitorData(const char* /*json*/, const char* /*key*/, void* /*userData*/) {}

void AVMonitorData::StartMonitor() {
  if (m_monitor) m_monitor->AddMonitorDataSink(this, nullptr);
}

void AVMonitorData::StopMonitor() {
  if (m_monitor) m_monitor->RemoveMonitorDataSink(this);
}

}  // namespace meetingcore
