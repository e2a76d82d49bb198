#pragma once
// The client update check's notify: forwards to any delegate object that adopts
// ClientUpdateDelegate (others hear nothing), on the thread that reports (the main
// thread: the core posts its worker's result there). Owned by its adaptor.
//
// The download addresses are passed on as the update server sent them, over a plain
// unauthenticated exchange: whoever downloads from them must check what it gets.
#include <memory>

#include "clientcommon/meetingcore/ConfActions.h"
#include "platform/foundation/NSObject.h"
#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class ClientUpdateDelegate {
 public:
  virtual void OnCheckUpdateFail(NSInteger code) = 0;
  virtual void OnNotNeedUpdate() = 0;
  virtual void OnNeedUpdate(bool forced, const std::shared_ptr<NSMutableString>& version,
                            const std::shared_ptr<NSMutableArray>& downloadUrl) = 0;

 protected:
  ~ClientUpdateDelegate() = default;
};

class ClientUpdateNotify final : public IClientUpdateNotify {
 public:
  virtual ~ClientUpdateNotify() = default;
  void OnCheckUpdateFail(int32_t code) override;
  void OnNotNeedUpdate() override;
  void OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) override;

  std::weak_ptr<NSObject> delegate;

 private:
  std::shared_ptr<ClientUpdateDelegate> Held() const {
    return std::dynamic_pointer_cast<ClientUpdateDelegate>(delegate.lock());
  }
};
