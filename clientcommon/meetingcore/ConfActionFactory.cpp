/*
 * Supplies the standard set of makers, one for each action a conference state can ask for.
 * Default() only stores the lambdas; an action is built when ConfActionFactory::Make runs its
 * maker, and the caller then owns it.
 */
#include "clientcommon/meetingcore/ConfActionFactory.h"

#include <new>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/CLoginServerAction.h"
#include "clientcommon/meetingcore/CSelectRoomAction.h"
#include "clientcommon/meetingcore/CStartupRoomAction.h"
#include "clientcommon/meetingcore/CSwitchGroupRoomAction.h"
#include "clientcommon/meetingcore/CSwitchMainRoomAction.h"
#include "clientcommon/meetingcore/LoginFrontServerAction.h"

ConfActionFactory ConfActionFactory::Default() {
  ConfActionFactory factory;
  // With std::nothrow a failed allocation yields an empty pointer rather than std::bad_alloc,
  // which is how a maker answers null to its state.
  factory.login = [] { return std::unique_ptr<ILoginServerAction>(new (std::nothrow) CLoginServerAction); };
  factory.selectRoom = [] { return std::unique_ptr<ISelectRoomAction>(new (std::nothrow) CSelectRoomAction); };
  factory.frontLogin = [] {
    return std::unique_ptr<ILoginFrontServerAction>(new (std::nothrow) LoginFrontServerAction);
  };
  factory.startupRoom = [] { return std::unique_ptr<IStartupRoomAction>(new (std::nothrow) CStartupRoomAction); };
  factory.meetingRoom = [] { return std::unique_ptr<IMeetingRoomAction>(new (std::nothrow) CConfMainAction); };
  factory.switchGroupRoom = [] {
    return std::unique_ptr<ISwitchRoomAction>(new (std::nothrow) CSwitchGroupRoomAction);
  };
  factory.switchMainRoom = [] { return std::unique_ptr<ISwitchRoomAction>(new (std::nothrow) CSwitchMainRoomAction); };
  return factory;
}
