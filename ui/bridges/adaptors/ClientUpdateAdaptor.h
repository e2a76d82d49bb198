#pragma once
// The container's client update check: start with the login and network parameters,
// stop, and the last answer's values; the result comes through ClientUpdateNotify to a
// delegate that adopts ClientUpdateDelegate. On release the adaptor stops the check only
// while the check still holds its notify. Main thread only.
//
// The addresses of an answer are the update server's word over a plain exchange; this
// bridge neither downloads nor runs anything.
#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

class ClientUpdate;
class ClientUpdateNotify;
class LoginParamObj;
class NetworkParamObj;

class ClientUpdateAdaptor final : public NSObject, public BaseStateAdaptorProtocol {
 public:
  ~ClientUpdateAdaptor() override;
  void setUICallback(const Id& delegate) override;

  // NO for a nil argument or a check that could not start.
  bool startUpdate(const LoginParamObj* login, const NetworkParamObj* network);
  void stop();
  // Replaces the list's contents with the last answer's addresses; nil does nothing.
  void getDownloadUrl(NSMutableArray* list) const;
  std::shared_ptr<NSMutableString> getLastVersion() const;
  std::shared_ptr<NSMutableString> getMinVersion() const;

 private:
  static ClientUpdate* Fetch();
  ClientUpdate* m_pAction = nullptr;  // the container's; not owned
  std::shared_ptr<ClientUpdateNotify> m_pNotify;
};
