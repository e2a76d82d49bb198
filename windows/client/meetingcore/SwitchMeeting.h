#pragma once
// The start-up action of a meeting entered from another one (a group room, or back to
// the main room): no front server, no user login, no room allocation. The room and login
// records of the target room are in the meeting's configuration before Startup; from
// there the road is StartupMeeting's. Cancel and Done leave the meeting session to the
// meeting room and go back to LS_ROOM_ALLOCED, so Startup may run again.
// Threads: as StartupMeeting.
#include "windows/client/meetingcore/StartupMeeting.h"

namespace meetingcore {

class SwitchMeeting final : public StartupMeeting {
 public:
  SwitchMeeting(MeetingDataContainer* data, commonutil::AppMsgPump* pump);

  bool SetStartupServerInfo(const std::wstring& link) override;
  bool SetStartupServerInfo(const std::wstring& host, int port) override;
  int32_t ConnectServer(const LoginParam& login, bool autoLogin) override {
    return StartupMeeting::ConnectServer(login, autoLogin);
  }
  int32_t ConnectServer(const std::wstring& userName, const std::wstring& password) override;
  int32_t QueryRoomList() override;
  int32_t Startup(const std::wstring& roomPassword) override;
  void Cancel() override;
  void Done() override;

  // The switch action's own two operations, after the start-up action's: what they
  // would do is not known, so both refuse (LPE_NOT_SUPPORTED) and change nothing.
  virtual int32_t SwitchOperation(uint32_t value);
  virtual int32_t SwitchOperation(uint32_t first, uint32_t second, uint32_t third);
};

}  // namespace meetingcore
