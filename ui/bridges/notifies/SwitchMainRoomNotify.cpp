#include "ui/bridges/notifies/SwitchMainRoomNotify.h"

#include "clientcommon/meetingcore/CoreLog.h"

void SwitchMainRoomNotify::EnterIntoMainRoomView() {
  meetingcore::CoreLog("SwitchMainRoomNotify::enterIntoMainRoomView");
}

void SwitchMainRoomNotify::BackToGroupRoom() {
  meetingcore::CoreLog("SwitchMainRoomNotify::backToGroupRoom");
}
