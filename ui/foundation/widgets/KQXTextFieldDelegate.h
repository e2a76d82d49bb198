#pragma once
// The focus protocol the client's text inputs report to: the field that took or gave up
// the keyboard focus. Both methods are optional; one a delegate leaves out does nothing.
class NSView;

class KQXTextFieldDelegate {
 public:
  virtual ~KQXTextFieldDelegate() = default;
  virtual bool textFieldDidBecomeFirstResponder(NSView&) { return false; }
  virtual bool textFieldDidResignFirstResponder(NSView&) { return false; }
};
