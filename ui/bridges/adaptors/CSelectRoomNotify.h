#pragma once
// The room-selection state's (3) notify: forwards to a weakly held delegate on the
// calling (main) thread; a gone delegate hears nothing. Owned by its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class SelectRoomStateDelegate {
 public:
  virtual void OnActionResult(NSInteger /*result*/) {}
  virtual void OnSessionClosed() {}
  // One RoomInfoObj per room; an empty list is an empty array.
  virtual void LoadRoomList(const std::shared_ptr<NSMutableArray>& /*rooms*/) {}
  virtual void ResetRoomList() {}

 protected:
  ~SelectRoomStateDelegate() = default;
};

class CSelectRoomNotify final : public SelectRoomConfStateCallback {
 public:
  void OnActionResult(uint32_t result) override;
  void OnSessionClosed() override;
  void LoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) override;
  void ResetRoomList() override;
  void OnStartSelectRoom(HandlerMsg* /*msg*/) override {}
  void OnSelectedRoom(HandlerMsg* /*msg*/) override {}
  void OnCancelSelectRoom(HandlerMsg* /*msg*/) override {}

  std::weak_ptr<SelectRoomStateDelegate> delegate;
};
