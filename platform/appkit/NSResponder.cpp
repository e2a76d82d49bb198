/*
 * Walks the responder chain from this object through each nextResponder until one performs the
 * action; the base class performs none.
 */
#include "platform/appkit/NSResponder.h"

bool NSResponder::performAction(const std::string&, const Id&) { return false; }

bool NSResponder::tryToPerform(const std::string& action, const Id& sender) {
  for (auto responder = std::static_pointer_cast<NSResponder>(shared_from_this()); responder;
       responder = responder->nextResponder())
    if (responder->performAction(action, sender)) return true;
  return false;
}
