/*
 * Passes login events and the two update questions to the delegate, which stays locked for the
 * length of a call. Version and addresses are converted before the lock is taken.
 */
#include "ui/bridges/adaptors/CLoginServerNotify.h"

void CLoginServerNotify::OnActionResult(uint32_t result) {
  if (auto held = delegate.lock()) held->OnActionResult(SignedResult(result));
}

void CLoginServerNotify::OnSessionClosed() {
  if (auto held = delegate.lock()) held->OnSessionClosed();
}

void CLoginServerNotify::OnSessionCreateFailed() {
  if (auto held = delegate.lock()) held->OnSessionCreateFailed();
}

// False means either the delegate's own answer or that it is gone; the caller cannot tell which.
bool CLoginServerNotify::OnNotNeedUpdate() {
  auto held = delegate.lock();
  return held && held->OnNotNeedUpdate();
}

bool CLoginServerNotify::OnNeedUpdate(bool force, const char* version, const std::vector<std::string>& addresses) {
  auto text = NewText(version);
  auto urls = NewTextList(addresses);
  auto held = delegate.lock();
  return held && held->OnNeedUpdate(force, text, urls);
}
