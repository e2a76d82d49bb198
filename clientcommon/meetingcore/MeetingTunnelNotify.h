#pragma once
// The container's listener on the meeting tunnel: the join result goes to the main
// thread as bus message 220 (0 success); the other events are not used.
//
// Threads: called on the access connection's threads; it only posts.
#include "clientcommon/onlinemanager/IMeetingTunnel.h"

class MeetingTunnelNotify final : public onlinemanager::IMeetingTunnelNotify {
 public:
  MeetingTunnelNotify() = default;
  ~MeetingTunnelNotify() = default;

  void OnJoinMeetingResult(int32_t error) override;
  void OnLeaveMeetingResult(int32_t /*error*/) override {}
  void OnMeetingUserJoined(int32_t /*userId*/) override {}
  void OnMeetingUserLeaved(int32_t /*userId*/) override {}
};
