#include "ui/bridges/notifies/SwitchGroupRoomNotify.h"

#include "clientcommon/meetingcore/CoreLog.h"

void SwitchGroupRoomNotify::OnActionResult(uint32_t result) {
  if (auto held = Held()) held->OnActionResult(SignedResult(result));
}

void SwitchGroupRoomNotify::OnUserCancel() {
  if (auto held = Held()) held->OnUserCancel();
}

void SwitchGroupRoomNotify::OnSessionClosed() {
  if (auto held = Held()) held->OnSessionClosed();
}

void SwitchGroupRoomNotify::OnSessionCreateFailed() {
  if (auto held = Held()) held->OnSessionCreateFailed();
}

void SwitchGroupRoomNotify::OnState(int32_t step) {
  if (auto held = Held()) held->OnState(NSInteger(step));
}

void SwitchGroupRoomNotify::InputRoomPassword(bool /*fromFrontServer*/) {
  if (auto held = Held()) held->InputRoomPassword();
}

void SwitchGroupRoomNotify::EnterIntoGroupRoomView() { meetingcore::CoreLog("SwitchGroupRoomNotify::enterIntoGroupRoomView"); }

void SwitchGroupRoomNotify::BackToMainRoom() { meetingcore::CoreLog("SwitchGroupRoomNotify::backToMainRoom"); }
