#pragma once
// The responder chain: events a responder does not take go to its next responder, and
// actions travel the chain until one responder performs them. Actions are named by
// their selector text ("copy:"); a class answers the actions it implements through
// performAction.
// Leaves out: error presentation, services, restorable state.
#include <memory>
#include <string>

#include "platform/appkit/NSEvent.h"

class NSResponder : public NSObject {
 public:
  virtual std::shared_ptr<NSResponder> nextResponder() const { return m_next.lock(); }
  void setNextResponder(const std::shared_ptr<NSResponder>& next) { m_next = next; }

  virtual void mouseDown(const NSEvent& e) { Forward(&NSResponder::mouseDown, e); }
  virtual void mouseUp(const NSEvent& e) { Forward(&NSResponder::mouseUp, e); }
  virtual void mouseDragged(const NSEvent& e) { Forward(&NSResponder::mouseDragged, e); }
  virtual void rightMouseDown(const NSEvent& e) { Forward(&NSResponder::rightMouseDown, e); }
  virtual void scrollWheel(const NSEvent& e) { Forward(&NSResponder::scrollWheel, e); }
  virtual void mouseMoved(const NSEvent& e) { Forward(&NSResponder::mouseMoved, e); }
  virtual void mouseEntered(const NSEvent& e) { Forward(&NSResponder::mouseEntered, e); }
  virtual void mouseExited(const NSEvent& e) { Forward(&NSResponder::mouseExited, e); }
  // The pointer came into a tracking area with the cursor-update option: set its cursor.
  virtual void cursorUpdate(const NSEvent& e) { Forward(&NSResponder::cursorUpdate, e); }
  virtual void keyDown(const NSEvent& e) { Forward(&NSResponder::keyDown, e); }
  virtual void keyUp(const NSEvent& e) { Forward(&NSResponder::keyUp, e); }
  virtual bool acceptsFirstResponder() const { return false; }
  // Asked by the window when this responder is to take or give up the focus; NO keeps
  // things as they are.
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }
  // A key with Command or Control, offered to the view tree before the first responder
  // sees it; true when taken.
  virtual bool performKeyEquivalent(const NSEvent&) { return false; }

  // Performs the action when this class implements it; false otherwise.
  virtual bool performAction(const std::string& action, const Id& sender);
  // This responder, then its chain: true when one performed the action.
  bool tryToPerform(const std::string& action, const Id& sender);

 private:
  void Forward(void (NSResponder::*method)(const NSEvent&), const NSEvent& e) {
    if (auto next = nextResponder()) ((*next).*method)(e);
  }
  std::weak_ptr<NSResponder> m_next;
};
