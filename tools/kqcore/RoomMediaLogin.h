#pragma once
// kqcore room --media: logs the meeting's media processor in the way the UI modules do,
// over the online manager's gateway tunnel to the room's AV server (server record 3).
// Prints "OnJoinMeetingResult N" for the tunnel and "OnLoginResult N" for the processor.
// Main thread only, except the tunnel's results, which are only recorded and acted on in
// Poll.
#include <atomic>
#include <cstdint>

#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "windows/client/meetingcore/IAVShareComponent.h"

namespace meetingcore {
class MeetingRoom;
}
namespace onlinemanager {
class IOnlineManager;
}

class RoomMediaLogin final : public meetingcore::IAVMPLoginNotify, public onlinemanager::IMeetingTunnelNotify {
 public:
  RoomMediaLogin(meetingcore::MeetingRoom* room, onlinemanager::IOnlineManager* online);
  // Leaves the tunnel if it was joined.
  ~RoomMediaLogin();
  // Joins the tunnel; false (printed) when the room has no AV server or no tunnel.
  bool Start();
  // On the main loop: once the tunnel answered, logs the media processor in.
  void Poll();

  void OnLoginResult(int32_t state) override;
  void OnStateChange() override;
  void OnJoinMeetingResult(int32_t error) override;
  void OnLeaveMeetingResult(int32_t) override {}
  void OnMeetingUserJoined(int32_t) override {}
  void OnMeetingUserLeaved(int32_t) override {}

 private:
  static constexpr int64_t kNoAnswer = -1;
  meetingcore::MeetingRoom* m_room;
  onlinemanager::IOnlineManager* m_online;
  onlinemanager::IMeetingTunnel* m_tunnel = nullptr;
  std::atomic<int64_t> m_joinResult{kNoAnswer};  // written on the access connection's threads
  bool m_loginTried = false;
};
