/*
 * Passes room-selection events to the delegate, with the result made signed and the rooms rebuilt
 * as an interface array. The top-node flag goes no further than this class.
 */
#include "ui/bridges/adaptors/CSelectRoomNotify.h"

void CSelectRoomNotify::OnActionResult(uint32_t result) {
  if (auto held = delegate.lock()) held->OnActionResult(SignedResult(result));
}

void CSelectRoomNotify::OnSessionClosed() {
  if (auto held = delegate.lock()) held->OnSessionClosed();
}

void CSelectRoomNotify::LoadRoomList(const std::vector<RoomInfo>& rooms, bool /*isTopNode*/) {
  auto array = NewRoomList(rooms);
  if (auto held = delegate.lock()) held->LoadRoomList(array);
}

void CSelectRoomNotify::ResetRoomList() {
  if (auto held = delegate.lock()) held->ResetRoomList();
}
