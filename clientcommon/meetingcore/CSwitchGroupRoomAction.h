#pragma once
// The action of state 8: logs into the group room whose data the container made the
// current room (ReadySwitchGroupRoom), over a new main session, and lets the container
// move the media processor there. Reports 0, or 4098 when the media processor's login
// failed; a session that fails or closes is only reported.
//
// Threads: main thread only.
#include "clientcommon/meetingcore/CStartupRoomAction.h"

class CSwitchGroupRoomAction final : public CStartupRoomAction, public ISwitchRoomAction {
 public:
  ~CSwitchGroupRoomAction() override = default;

  void OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>& nodes, const std::vector<DeptNodeInfo>& depts,
                  const RoomInfo& room, const RoomConfig& config, const RoomUserInfo& localUser,
                  const RoomAVSetting& avSetting, const RoomServiceInfo& services) override;
  void OnSessionCreateFailed(uint16_t sessionId) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnSessionCreated(uint16_t sessionId) override;

  // The same as Done.
  bool Cancel() override;
  bool Done() override;
  bool Excute() override;
  bool OnInitCompleteNotifyServer() override;

  void SetNotify(IStartupRoomNotify* notify) override { CStartupRoomAction::SetNotify(notify); }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override {
    CStartupRoomAction::SetSessionEventProcessor(processor);
  }

 protected:
  void SessionCreateFailed(int32_t stage) override;
};
