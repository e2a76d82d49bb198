/*
 * Keeps a numbered state and passes its picture to a custom cell, which draws that picture or the
 * disabled one according to its enabled flag. Pictures and tool-tip keys are lists indexed by
 * state. Pictures have to be added first, since setButtonState changes nothing while the list is
 * empty.
 */
#include "ui/foundation/widgets/KQImageStateButton.h"

#include "ui/foundation/strings/KQCommonString.h"

void KQImageStateButtonCell::drawWithFrame(cairo_t* cr, NSRect frame, NSView&) {
  const NSImageRef& shown = isEnabled() ? m_img : m_imgDisable;
  if (shown) shown->drawInRect(cr, frame);
}

std::shared_ptr<KQImageStateButton> KQImageStateButton::make(NSRect frame) {
  auto button = std::make_shared<KQImageStateButton>(frame);
  button->setUp();
  return button;
}

KQImageStateButton::KQImageStateButton(NSRect frame) : NSButton(frame) {}

void KQImageStateButton::setUp() {
  // The new cell replaces this one, so its bezel style, font, title and enabled flag are carried
  // over first.
  const auto old = cell();
  m_btnCell = std::make_shared<KQImageStateButtonCell>();
  m_btnCell->setBezelStyle(old->bezelStyle());
  m_btnCell->setFont(old->font());
  m_btnCell->setTitle(old->title());
  m_btnCell->setEnabled(old->isEnabled());
  setCell(m_btnCell);
  addTrackingRect(bounds(), std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr, false);
}

long KQImageStateButton::setDisableImage(const NSImageRef& image) {
  if (!image) return -1;
  if (m_imgs.empty()) m_imgs.push_back(image);
  else m_imgs[0] = image;
  m_btnCell->setImg_Disable(image);
  return 0;
}

long KQImageStateButton::addStateImage(const NSImageRef& image) {
  if (!image) return -1;
  // Keeps index 0 for the disabled picture: the first image on an empty list fills both index 0
  // and 1, and the call returns 2.
  if (m_imgs.empty()) setDisableImage(image);
  m_imgs.push_back(image);
  if (!m_btnCell->img()) m_btnCell->setImg(m_imgs[1]);
  return long(m_imgs.size());
}

long KQImageStateButton::setStateImage(long index, const NSImageRef& image) {
  // An index past the end falls back to appending: with 2 images, index 5 stores the picture at
  // index 2 and the answer is the new count, 3.
  if (m_imgs.empty() || index < 0 || long(m_imgs.size()) < index || !image) return addStateImage(image);
  if (index == long(m_imgs.size())) m_imgs.push_back(image);
  else m_imgs[size_t(index)] = image;
  if (m_state < long(m_imgs.size())) m_btnCell->setImg(m_imgs[size_t(m_state)]);
  setNeedsDisplay();
  return index;
}

long KQImageStateButton::setButtonState(long state) {
  if (m_imgs.empty()) return -1;
  // Going past the last state wraps to 1: with stateButtonType 3, asking for 4 gives 1. A negative
  // state is stored as 0.
  if (state > m_stateButtonType) state = 1;
  if (state == m_state) return state;
  const long previous = m_state;
  m_state = state > 0 ? state : 0;
  m_btnCell->setEnabled(state > 0);
  // A state without its picture keeps the last one shown.
  if (m_state < long(m_imgs.size())) m_btnCell->setImg(m_imgs[size_t(m_state)]);
  setNeedsDisplay();
  return previous;
}

void KQImageStateButton::setEnabled(bool enabled) {
  setButtonState(enabled ? 1 : -1);
  // Still needed after setButtonState, which returns early when there are no images.
  NSButton::setEnabled(enabled);
}

void KQImageStateButton::setDisableTip(const std::string& key) {
  if (key.empty()) return;
  // Inserted in front, so keys added earlier by setStateToolTip move up by one: the first goes
  // from index 0 to 1, its state. Call this once per button.
  m_toolTips.insert(m_toolTips.begin(), key);
}

void KQImageStateButton::setStateToolTip(const std::string& key) {
  if (key.empty()) return;
  m_toolTips.push_back(key);
}

void KQImageStateButton::mouseEntered(const NSEvent& event) {
  NSButton::mouseEntered(event);
  // A state without a key keeps the last tip.
  if (m_state < 0 || m_state >= long(m_toolTips.size())) return;
  auto text = KQCommonString::getCommonStringByKey(m_toolTips[size_t(m_state)]);
  NSView::setToolTip(text ? text->utf8() : "");
}
