/*
 * Passes front-server login events to the delegate, turning core values into interface objects on
 * the way. A successful lock holds the delegate for the length of the call, so it cannot be freed
 * midway.
 */
#include "ui/bridges/adaptors/CLoginServerExNotify.h"

void CLoginServerExNotify::OnActionResult(uint32_t result) {
  if (auto held = delegate.lock()) held->OnActionResult(SignedResult(result));
}

void CLoginServerExNotify::OnSessionClosed() {
  if (auto held = delegate.lock()) held->OnSessionClosed();
}

void CLoginServerExNotify::OnSessionCreateFailed() {
  if (auto held = delegate.lock()) held->OnSessionCreateFailed();
}

// The top-node flag is dropped here; the delegate gets the rooms alone.
void CLoginServerExNotify::OnLoadRoomList(const std::vector<RoomInfo>& rooms, bool /*isTopNode*/) {
  auto array = NewRoomList(rooms);
  if (auto held = delegate.lock()) held->OnLoadRoomList(array);
}

bool CLoginServerExNotify::OnNotNeedUpdate() {
  auto held = delegate.lock();
  return held && held->OnNotNeedUpdate();
}

bool CLoginServerExNotify::OnNeedUpdate(bool force, const char* version, const std::vector<std::string>& addresses) {
  auto text = NewText(version);
  auto urls = NewTextList(addresses);
  auto held = delegate.lock();
  // The null test comes first, so a gone delegate answers false without being called.
  return held && held->OnNeedUpdate(force, text, urls);
}

void CLoginServerExNotify::OnLoadRoomFailed(int32_t result) {
  if (auto held = delegate.lock()) held->OnLoadRoomFailed(NSInteger(result));
}
