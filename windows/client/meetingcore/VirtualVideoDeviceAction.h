#pragma once
// Asking another terminal to switch its virtual video device (6700 sub-message 6707);
// what the value means is the receiving user interface's. Threads: the application
// pump's thread, as the room.
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class IVirtualVideoDeviceNotify : public INotify {
 public:
  virtual void OnSetVirtualVideoDev(uint32_t /*srcUserId*/, int32_t /*device*/) {}
};

class IVirtualVideoDeviceAction : public IObservedAction<IVirtualVideoDeviceNotify> {
 public:
  virtual bool SetVirtualVideoDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) = 0;
};

class MeetingRoom::VirtualVideoDevice final : public RoomAction<IVirtualVideoDeviceAction> {
 public:
  using RoomAction::RoomAction;
  bool SetVirtualVideoDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) override;
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
