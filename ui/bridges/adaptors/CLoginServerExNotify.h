#pragma once
// The front-server login state's (4) notify: forwards to a weakly held delegate on the
// calling (main) thread; a gone delegate hears nothing and BOOL answers are NO. Owned by
// its adaptor.
#include <memory>

#include "clientcommon/meetingcore/ConfStateCallbacks.h"
#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class LoginExStateDelegate {
 public:
  virtual void OnSessionClosed() = 0;
  virtual void OnSessionCreateFailed() = 0;
  virtual bool OnNotNeedUpdate() = 0;
  virtual bool OnNeedUpdate(bool force, const std::shared_ptr<NSMutableString>& version,
                            const std::shared_ptr<NSMutableArray>& downloadUrl) = 0;
  virtual void OnLoadRoomList(const std::shared_ptr<NSMutableArray>& rooms) = 0;
  virtual void OnActionResult(NSInteger result) = 0;
  virtual void OnLoadRoomFailed(NSInteger result) = 0;

 protected:
  ~LoginExStateDelegate() = default;
};

class CLoginServerExNotify final : public LoginFrontServerConfStateCallback {
 public:
  void OnActionResult(uint32_t result) override;
  void OnSessionClosed() override;
  void OnSessionCreateFailed() override;
  void OnLoadRoomList(const std::vector<RoomInfo>& rooms, bool isTopNode) override;
  void OnStartupRoom(HandlerMsg* /*msg*/) override {}
  void OnCancelLogin(HandlerMsg* /*msg*/) override {}
  ~CLoginServerExNotify() override = default;
  bool OnNotNeedUpdate() override;
  bool OnNeedUpdate(bool force, const char* version, const std::vector<std::string>& addresses) override;
  void OnLoadRoomFailed(int32_t result) override;

  std::weak_ptr<LoginExStateDelegate> delegate;
};
