/*
 * Passes the login-view event on if the delegate still lives, otherwise drops it.
 */
#include "ui/bridges/adaptors/NoneStateNotify.h"

void NoneStateNotify::EnterIntoLoginView(HandlerMsg* /*msg*/) {
  if (auto held = delegate.lock()) held->enterIntoLoginView();
}
