#include "clientcommon/meetingcore/ConfActionFactory.h"

#include <new>

#include "clientcommon/meetingcore/CLoginServerAction.h"
#include "clientcommon/meetingcore/CSelectRoomAction.h"
#include "clientcommon/meetingcore/LoginFrontServerAction.h"

ConfActionFactory ConfActionFactory::Default() {
  ConfActionFactory factory;
  factory.login = [] { return std::unique_ptr<ILoginServerAction>(new (std::nothrow) CLoginServerAction); };
  factory.selectRoom = [] { return std::unique_ptr<ISelectRoomAction>(new (std::nothrow) CSelectRoomAction); };
  factory.frontLogin = [] {
    return std::unique_ptr<ILoginFrontServerAction>(new (std::nothrow) LoginFrontServerAction);
  };
  return factory;
}
