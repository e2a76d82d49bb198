#pragma once
// The start-up state (5): each join step forwarded to the state; reports through
// CStartupRoomNotify to a StartupRoomStateDelegate. Main thread only.
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class StartUpRoomStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~StartUpRoomStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void VeriyfyUser();
  void StartupMeetingRoom();
  void StartupMeetingRoomWhenUserSelectedRoom();
  void StartupMeetingRoomWhenUpdateLater();
  void StartupMeetingRoomWhenInputRoomPassWord(bool userSelectedRoom);
  void CancelStartup();
  void ExitStartupMeetingRoom();
  void StartupSuccess();

 private:
  class StartupRoomConfState* State() const;
};
