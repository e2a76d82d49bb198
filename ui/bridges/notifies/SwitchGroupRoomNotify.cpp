#include "ui/bridges/notifies/SwitchGroupRoomNotify.h"

#include "clientcommon/meetingcore/CoreLog.h"

void SwitchGroupRoomNotify::EnterIntoGroupRoomView() {
  meetingcore::CoreLog("SwitchGroupRoomNotify::enterIntoGroupRoomView");
}

void SwitchGroupRoomNotify::BackToMainRoom() {
  meetingcore::CoreLog("SwitchGroupRoomNotify::backToMainRoom");
}
