/*
 * Turns Return and Enter into delegate calls and leaves other keys to the text view.
 */
#include "ui/foundation/widgets/KQTextView.h"

#include "ui/foundation/widgets/KQEditingShortcuts.h"

void KQTextView::keyDown(const NSEvent& event) {
  const std::string& chars = event.charactersIgnoringModifiers();
  // An event may carry no characters, and chars[0] below needs one.
  if (chars.empty()) return NSTextView::keyDown(event);
  const char first = chars[0];
  if ((first == '\r' || first == 0x03) && markedRange().length == 0) {
    if (auto delegate = m_textViewDelegate.lock()) {
      if (event.modifierFlags() & NSEventModifierFlagShift)
        delegate->onShiftAndEnterKeyPress();
      else
        delegate->onEnterKeyPress();
    }
    // The key is consumed even without a delegate, so no line break is inserted.
    return;
  }
  NSTextView::keyDown(event);
}

bool KQTextView::performKeyEquivalent(const NSEvent& event) {
  return kq_performEditingShortcut(*this, event) || NSTextView::performKeyEquivalent(event);
}
