/*
 * Forwards each report to the delegate if it still lives; lock() keeps it alive until the call
 * returns.
 */
#include "ui/bridges/adaptors/OCLoginManagerNotify.h"

void OCLoginManagerNotify::OnUpdateServerCompleted(uint32_t result) {
  if (auto held = delegate.lock()) held->OnUpdateServerCompleted(result);
}

void OCLoginManagerNotify::OnLoginCompleted(uint32_t result) {
  if (auto held = delegate.lock()) held->OnLoginCompleted(result);
}

void OCLoginManagerNotify::OnStartupCompleted(uint32_t result) {
  if (auto held = delegate.lock()) held->OnStartupCompleted(result);
}

void OCLoginManagerNotify::OnTaskElapsed(const char* text) {
  // Converted before the delegate is checked, so the work is done even when nobody listens.
  auto task = NewText(text);
  if (auto held = delegate.lock()) held->OnTaskElapsed(task);
}
