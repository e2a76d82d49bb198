#include "ui/bridges/notifies/CStartupRoomNotify.h"

void CStartupRoomNotify::OnActionResult(uint32_t result) {
  if (auto held = delegate.lock()) held->OnActionResult(SignedResult(result));
}

void CStartupRoomNotify::OnUserCancel() {
  if (auto held = delegate.lock()) held->OnSessionClosed();
}

void CStartupRoomNotify::OnSessionClosed() {
  if (auto held = delegate.lock()) held->OnSessionClosed();
}

void CStartupRoomNotify::OnSessionCreateFailed() {
  if (auto held = delegate.lock()) held->OnSessionCreateFailed();
}

void CStartupRoomNotify::OnState(int32_t step) {
  if (auto held = delegate.lock()) held->OnState(NSInteger(step));
}

void CStartupRoomNotify::InputRoomPassword(bool /*fromFrontServer*/) {
  if (auto held = delegate.lock()) held->InputRoomPassword();
}
