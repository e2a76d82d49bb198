#include "ui/bridges/notifies/SwitchMainRoomNotify.h"

#include "clientcommon/meetingcore/CoreLog.h"

void SwitchMainRoomNotify::OnActionResult(uint32_t result) {
  if (auto held = Held()) held->OnActionResult(SignedResult(result));
}

void SwitchMainRoomNotify::OnUserCancel() {
  if (auto held = Held()) held->OnUserCancel();
}

void SwitchMainRoomNotify::OnSessionClosed() {
  if (auto held = Held()) held->OnSessionClosed();
}

void SwitchMainRoomNotify::OnSessionCreateFailed() {
  if (auto held = Held()) held->OnSessionCreateFailed();
}

void SwitchMainRoomNotify::OnState(int32_t step) {
  if (auto held = Held()) held->OnState(NSInteger(step));
}

void SwitchMainRoomNotify::InputRoomPassword(bool /*fromFrontServer*/) {
  if (auto held = Held()) held->InputRoomPassword();
}

void SwitchMainRoomNotify::EnterIntoMainRoomView() { meetingcore::CoreLog("SwitchMainRoomNotify::enterIntoMainRoomView"); }

void SwitchMainRoomNotify::BackToGroupRoom() { meetingcore::CoreLog("SwitchMainRoomNotify::backToGroupRoom"); }
