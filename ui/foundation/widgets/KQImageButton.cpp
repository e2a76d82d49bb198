/*
 * Runs the button as a small state machine: mouse events set a state, and setState picks the
 * picture and, for a press, sends the action.
 */
#include "ui/foundation/widgets/KQImageButton.h"

#include "platform/appkit/NSApplication.h"

KQImageButton::KQImageButton(NSRect frame) : NSImageView(frame), m_textColor(NSColor::whiteColor()) {}

void KQImageButton::setState(int state) {
  if (state == m_state) return;
  // Stored before the action goes out: a handler that calls setState(2) again meets the early
  // return above and does not recurse.
  m_state = state;
  NSImageView::setImage(state >= 1 && state <= 3 ? m_img[state] : m_img[0]);
  if (m_state == 2) {
    sendClickedAction();
    setState(0);
  }
  setNeedsDisplay();
}

void KQImageButton::setImage(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable) {
  NSImageRef given[4] = {std::move(normal), std::move(hot), std::move(press), std::move(disable)};
  for (int i = 0; i < 4; ++i)
    if (given[i]) m_img[i] = std::move(given[i]);
  NSImageView::setImage(m_img[0]);
  setNeedsDisplay();
}

void KQImageButton::sendClickedAction() {
  if (m_action.empty()) return;
  NSApplication::shared()->sendAction(m_action, target(), shared_from_this());
}

void KQImageButton::setText(const std::string& text) {
  m_text = text;
  setNeedsDisplay();
}

NSColorRef KQImageButton::setTextColor(NSColorRef color) {
  // After the swap the parameter holds the old colour, which is returned.
  std::swap(m_textColor, color);
  setNeedsDisplay();
  return color;
}

void KQImageButton::mouseEntered(const NSEvent&) { setState(1); }
void KQImageButton::mouseExited(const NSEvent&) { setState(0); }

void KQImageButton::mouseDown(const NSEvent& event) {
  if (m_mouseDownHandle) m_mouseDownHandle(event);
  setState(2);
  NSImageView::mouseDown(event);
}

void KQImageButton::mouseUp(const NSEvent& event) {
  // setState(2) goes back to 0 before it returns, so this matches a release that arrives while the
  // action is still running.
  if (m_state == 2) setState(0);
  NSImageView::mouseUp(event);
}
