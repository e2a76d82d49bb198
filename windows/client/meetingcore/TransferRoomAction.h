#pragma once
// Moving a user into another room (6700 sub-message 6758) and the mover's answer
// (6759). The moved terminal's shell does the move; this action carries the order and
// the result. Threads: the application pump's thread, as the room.
#include <cstdint>
#include <memory>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class ITransferUserNotify : public INotify {
 public:
  virtual void OnTransferUserOrder(const TransferUserParam& /*param*/) {}
  virtual void OnTransferUserReply(uint32_t /*userId*/, uint32_t /*retCode*/) {}
};

class ITransferUserAction : public IObservedAction<ITransferUserNotify> {
 public:
  virtual bool TransferUserToOtherRoom(const TransferUserParam& param) = 0;
  virtual bool SendTransferUserResult(uint32_t userId, uint32_t dstUserId, uint32_t retCode) = 0;
  // The received 6758 and 6759 records.
  virtual void OnTransferUser(const std::shared_ptr<SessionMsg>& message) = 0;
  virtual void OnTransferUserResult(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) = 0;
};

class MeetingRoom::TransferRoom final : public RoomAction<ITransferUserAction> {
 public:
  using RoomAction::RoomAction;
  bool TransferUserToOtherRoom(const TransferUserParam& param) override;
  bool SendTransferUserResult(uint32_t userId, uint32_t dstUserId, uint32_t retCode) override;
  void OnTransferUser(const std::shared_ptr<SessionMsg>& message) override;
  void OnTransferUserResult(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) override;
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
