#pragma once
// The none state (0): asks it to start the login server; the entry into the login view
// comes back through NoneStateNotify to a NoneStateDelegate. Main thread only.
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class NoneStateAdaptor final : public BaseStateAdaptor, public BaseStateAdaptorProtocol {
 public:
  ~NoneStateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  void StartLoginServer();
};
