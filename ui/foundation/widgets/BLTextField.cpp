/*
 * Cuts an input's text back to its limit after a change, and builds the bordered box that holds
 * such an input. The box's methods reach the input through textField(), which builds it on the
 * first call and returns the same one later. That call needs the box to be owned by a shared
 * pointer already.
 */
#include "ui/foundation/widgets/BLTextField.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/TextLengthLimit.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void BLTextField::textDidChange(const NSNotification& note) {
  NSTextField::textDidChange(note);
  // A negative limit turns the cut off. With the limit at 32, a text of 32 units stays as it is
  // and one of 33 is cut.
  if (m_maxTextNum < 0) return;
  const auto& text = string();
  if (text.length() <= static_cast<unsigned long>(m_maxTextNum)) return;
  setStringValue(NSString::fromUTF16(kq_textCutToLength(text, m_maxTextNum))->utf8());
}

std::shared_ptr<BLTextFieldBoxView> BLTextFieldBoxView::make(NSRect frame) {
  auto box = std::make_shared<BLTextFieldBoxView>(frame);
  // Building the input here, not in the constructor, matters because textField() calls
  // shared_from_this().
  box->textField();
  setBorderWithCornerRadius(*box, 3, hexStringToColor("#DEE4E9"), 1);
  return box;
}

std::shared_ptr<BLTextField> BLTextFieldBoxView::textField() {
  if (m_textField) return m_textField;
  m_textField = BLTextField::make();
  m_textField->cell()->setShowsFocusRing(false);
  m_textField->setBordered(false);
  addSubview(m_textField);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(m_textField, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(5);
    make.right().equalTo(self).offset(-5);
    make.centerY().equalTo(self);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_textField;
}

void BLTextFieldBoxView::setPlaceholderString(const std::string& key) {
  // The callback holds the box weakly, so registering it does not keep the box alive.
  std::weak_ptr<BLTextFieldBoxView> weak = std::static_pointer_cast<BLTextFieldBoxView>(shared_from_this());
  kq_setupText(shared_from_this(), [weak, key](const NSNotification*) {
    auto self = weak.lock();
    if (!self) return;
    auto text = KQCommonString::getCommonStringByKey(key);
    self->textField()->setPlaceholderString(text ? text->utf8() : "");
  });
}
