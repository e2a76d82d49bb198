#pragma once
// The meeting's audio and video mixing parameters on the meeting server: the query
// (6520), the change (6521) and the server's answer (6620). Threads: the application
// pump's thread, as the room.
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class IMeetingAVMixConfigNotify : public INotify {
 public:
  virtual void OnAVMixParam(const AudioMixParam& /*audio*/, const VideoMixParam& /*video*/) {}
};

class IMeetingAVMixConfigAction : public IObservedAction<IMeetingAVMixConfigNotify> {
 public:
  virtual bool QueryAVMixParam() = 0;
  virtual bool SetAVMixParam(bool enableDefault, const AudioMixParam& audio, const VideoMixParam& video) = 0;
};

class MeetingRoom::MeetingAVMixConfig final : public RoomAction<IMeetingAVMixConfigAction> {
 public:
  using RoomAction::RoomAction;
  bool QueryAVMixParam() override;
  bool SetAVMixParam(bool enableDefault, const AudioMixParam& audio, const VideoMixParam& video) override;
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
