/*
 * Wraps the platform's focus methods so that a weakly held delegate hears of each change after the
 * base class has handled it. Both field classes share TellFocus, but only KQTextField adds the
 * editing shortcuts.
 */
#include "ui/foundation/widgets/KQTextField.h"

#include "ui/foundation/widgets/KQEditingShortcuts.h"

namespace {
// Returns the delegate's answer, or false once it is gone; the callers here ignore it, so a
// delegate cannot veto a focus change.
bool TellFocus(const std::weak_ptr<KQXTextFieldDelegate>& delegate, NSView& field, bool became) {
  auto held = delegate.lock();
  if (!held) return false;
  return became ? held->textFieldDidBecomeFirstResponder(field) : held->textFieldDidResignFirstResponder(field);
}
}  // namespace

bool KQTextField::becomeFirstResponder() {
  const bool became = NSTextField::becomeFirstResponder();
  if (became) TellFocus(m_kqDelegate, *this, true);
  return became;
}

bool KQTextField::resignFirstResponder() {
  const bool resigned = NSTextField::resignFirstResponder();
  if (resigned) TellFocus(m_kqDelegate, *this, false);
  return resigned;
}

void KQTextField::textDidEndEditing(const NSNotification& note) {
  NSTextField::textDidEndEditing(note);
  // Sends the same message as resignFirstResponder, so the delegate cannot tell which of the two
  // it came from.
  TellFocus(m_kqDelegate, *this, false);
}

bool KQTextField::performKeyEquivalent(const NSEvent& event) {
  return kq_performEditingShortcut(*this, event) || NSTextField::performKeyEquivalent(event);
}

bool KQSecureTextField::becomeFirstResponder() {
  const bool became = NSSecureTextField::becomeFirstResponder();
  if (became) TellFocus(m_kqDelegate, *this, true);
  return became;
}

bool KQSecureTextField::resignFirstResponder() {
  const bool resigned = NSSecureTextField::resignFirstResponder();
  if (resigned) TellFocus(m_kqDelegate, *this, false);
  return resigned;
}

void KQSecureTextField::textDidEndEditing(const NSNotification& note) {
  NSSecureTextField::textDidEndEditing(note);
  TellFocus(m_kqDelegate, *this, false);
}
