#pragma once
// The none state's (0) notify: the entry into the login view goes to a weakly held
// delegate on the calling (main) thread. Owned by its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"

class NoneStateDelegate {
 public:
  virtual void enterIntoLoginView() = 0;

 protected:
  ~NoneStateDelegate() = default;
};

class NoneStateNotify final : public NoneConfStateCallBack {
 public:
  void EnterIntoLoginView(HandlerMsg* msg) override;
  void OnConfStateEvent1(HandlerMsg* /*msg*/) override {}

  std::weak_ptr<NoneStateDelegate> delegate;
};
