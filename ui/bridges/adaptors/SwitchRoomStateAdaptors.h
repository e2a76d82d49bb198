#pragma once
// The moves into a group room (state 8) and back to the main room (state 9): switch,
// cancel and success, each forwarded to its state. Their notifies are
// SwitchGroupRoomNotify and SwitchMainRoomNotify. Main thread only.
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class SwitchGroupRoomStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~SwitchGroupRoomStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void Switch();
  void CancelSwitch();
  void SwitchSuccess();
};

class SwitchMainRoomStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~SwitchMainRoomStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void Switch();
  void CancelSwitch();
  void SwitchSuccess();
};
