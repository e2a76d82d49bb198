#pragma once
// Steering another terminal's pan-tilt-zoom camera and reading or changing its camera
// settings, as 6700 sub-messages (6702 move, 6708 query, 6709 settings, 6710 change).
// The receiving terminal's user interface works the camera and answers through the same
// action. Threads: the application pump's thread, as the room.
#include <cstdint>
#include <list>
#include <memory>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class IMeetingPTZCameraControlNotify : public INotify {
 public:
  virtual void OnControlCamera(uint32_t /*srcUserId*/, uint32_t /*command*/, uint8_t /*cameraId*/) {}
  virtual void OnQueryCameraParam(uint32_t /*srcUserId*/) {}
  virtual void OnRecvCameraParam(uint32_t /*srcUserId*/, const std::list<RemotePTZCameraParam>& /*cameras*/) {}
  virtual void OnSetCameraParam(uint32_t /*srcUserId*/, const RemotePTZCameraParam& /*camera*/) {}
};

class IMeetingPTZCameraControlAction : public IObservedAction<IMeetingPTZCameraControlNotify> {
 public:
  virtual bool ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t cameraId) = 0;
  virtual bool QueryCameraParam(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual bool SendCameraParam(uint32_t srcUserId, uint32_t dstUserId,
                               const std::list<RemotePTZCameraParam>& cameras) = 0;
  virtual bool SetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemotePTZCameraParam& camera) = 0;
};

class MeetingRoom::MeetingPTZCameraControl final : public RoomAction<IMeetingPTZCameraControlAction> {
 public:
  using RoomAction::RoomAction;
  bool ControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t cameraId) override;
  bool QueryCameraParam(uint32_t srcUserId, uint32_t dstUserId) override;
  bool SendCameraParam(uint32_t srcUserId, uint32_t dstUserId, const std::list<RemotePTZCameraParam>& cameras) override;
  bool SetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemotePTZCameraParam& camera) override;
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
