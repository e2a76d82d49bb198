#pragma once
// The room-selection state (3): start, selected and cancel, and the room list through
// CSelectRoomNotify to a SelectRoomStateDelegate. Main thread only.
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class SelectRoomStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~SelectRoomStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void StartSelectRoom();
  void SelectedRoom();
  void CancelSelectRoom();
};
