#include "windows/client/meetingcore/MeetingRoom.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace meetingcore {

MeetingRoom::MeetingRoom(MeetingDataContainer* data) : m_data(data) {}

// The session stays with the container, which closes it; its callback must not reach
// this room any more.
MeetingRoom::~MeetingRoom() {
  if (m_data && m_started) m_data->MeetingServer().SetCallback(nullptr);
}

bool MeetingRoom::StartMeeting() {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::StartMeeting");
  if (!m_data || m_data->MeetingServer().SessionId() == 0) return false;
  m_started = true;
  m_data->MeetingServer().SetCallback([this](int event, SessionData* data) { OnSessionEvent(event, data); });
  return true;
}

IAction* MeetingRoom::GetAction(int index) {
  if (index == 0) return this;
  if (index < 1 || index > kActionCount) return nullptr;
  return m_actions[index - 1];
}

void MeetingRoom::OnSessionEvent(int event, SessionData* data) {
  if (!data) return;
  ++m_events;
  KQ_LOG("MeetingRoom::OnSessionEvent event:%d, cmd:%d.\n", event, int(data->commandId));
  if (m_watch) m_watch(event, *data);
}

}  // namespace meetingcore
