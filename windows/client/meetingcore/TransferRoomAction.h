#pragma once
// Moving a user into another room (6700 sub-message 6758) and the mover's answer
// (6759). The moved terminal's shell does the move; this action carries the order and
// the result. An order names as its orderer the sender the server stamped on the 6700,
// never the one its sender wrote inside, and one from a sender without the
// "TransferUser" permission is dropped. Threads: the application pump's thread, as the
// room.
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
  // The received 6758 and 6759 records; srcUserId is the sender the server stamped (0:
  // the server itself).
  virtual void OnTransferUser(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) = 0;
  virtual void OnTransferUserResult(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) = 0;
};

class MeetingRoom::TransferRoom final : public RoomAction<ITransferUserAction> {
 public:
  using RoomAction::RoomAction;
  bool TransferUserToOtherRoom(const TransferUserParam& param) override;
  bool SendTransferUserResult(uint32_t userId, uint32_t dstUserId, uint32_t retCode) override;
  void OnTransferUser(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) override;
  void OnTransferUserResult(uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message) override;
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);

 private:
  // Whether the stamped sender may order transfers: the server, or a user with the
  // "TransferUser" permission.
  bool MayTransfer(uint32_t srcUserId);
};

}  // namespace meetingcore
