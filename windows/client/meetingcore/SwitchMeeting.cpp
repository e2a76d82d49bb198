/*
 * Runs the start-up of a meeting whose room is already allocated, so the login state is set to
 * LS_ROOM_ALLOCED from the constructor on. Startup hands over to StartupMeeting, while naming a
 * server, connecting by user name and password, and listing rooms refuse at once without touching
 * any state.
 */
#include "windows/client/meetingcore/SwitchMeeting.h"

#include "windows/client/base/LogStatement.h"

namespace meetingcore {

SwitchMeeting::SwitchMeeting(MeetingDataContainer* data, commonutil::AppMsgPump* pump) : StartupMeeting(data, pump) {
  m_auto = 1;
  UpdateLoginState(LS_ROOM_ALLOCED);
}

bool SwitchMeeting::SetStartupServerInfo(const std::wstring&) { return false; }

bool SwitchMeeting::SetStartupServerInfo(const std::wstring&, int) { return false; }

int32_t SwitchMeeting::ConnectServer(const std::wstring&, const std::wstring&) { return LPE_NOT_SUPPORTED; }

int32_t SwitchMeeting::QueryRoomList() { return LPE_NOT_SUPPORTED; }

int32_t SwitchMeeting::Startup(const std::wstring& roomPassword) {
  KQ_LOG("%s()\n", "meetingcore::SwitchMeeting::Startup");
  return StartupMeeting::Startup(roomPassword);
}

// StartupMeeting::Cancel is not called, so nothing it would undo is undone here.
void SwitchMeeting::Cancel() { UpdateLoginState(LS_ROOM_ALLOCED); }

void SwitchMeeting::Done() { UpdateLoginState(LS_ROOM_ALLOCED); }

int32_t SwitchMeeting::SwitchOperation(uint32_t) { return LPE_NOT_SUPPORTED; }

int32_t SwitchMeeting::SwitchOperation(uint32_t, uint32_t, uint32_t) { return LPE_NOT_SUPPORTED; }

}  // namespace meetingcore
