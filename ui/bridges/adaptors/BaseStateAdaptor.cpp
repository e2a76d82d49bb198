/*
 * Looks up a conference state by type through the current container and its controller, answering
 * null when either of them is missing.
 */
#include "ui/bridges/adaptors/BaseStateAdaptor.h"

#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"

ConfState* BaseStateAdaptor::FetchState(ConfStateType type) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  ConfStateController* controller = container ? container->GetConfStateController() : nullptr;
  return controller ? controller->GetConfState(type) : nullptr;
}
