#pragma once
// The room-selection state's action: asks for the room list on the login session a
// user login left open, and ends that session when the user cancels.
//
// Threads: main thread only.
#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"

class CSelectRoomAction final : public IConfEventCallback, public ISelectRoomAction {
 public:
  CSelectRoomAction() = default;
  ~CSelectRoomAction() override;

  // With a login session: the user logout (30010) on it, then it is closed; then Done.
  bool Cancel() override;
  // Lets go of the processor.
  bool Done() override;
  // Asks for the room list (30002) on the login session; false, sending nothing,
  // when there is none.
  bool Excute() override;
  void SetNotify(ISelectRoomNotify* notify) override { m_notify = notify; }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override { m_processor = processor; }

  void OnSessionClosed(uint16_t sessionId) override;
  void OnFrontRoomListRep(int32_t result, const std::vector<RoomInfo>& rooms, bool isTopNode) override;

 private:
  ISelectRoomNotify* m_notify = nullptr;          // not owned
  SessionEventProcessor* m_processor = nullptr;  // not owned
};
