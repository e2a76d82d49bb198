/*
 * Ties the search field to text keys and turns its editing callbacks into signals.
 * setPlaceholderKey registers a closure that looks up the key and sets the placeholder; the three
 * textDid overrides log the current text and then send the field itself to whoever hooked the
 * selector.
 */
#include "ui/foundation/widgets/BLSearchField.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"

std::shared_ptr<BLSearchField> BLSearchField::make(NSRect frame) { return std::make_shared<BLSearchField>(frame); }

BLSearchField::BLSearchField(NSRect frame) : NSSearchField(frame) { cell()->setShowsFocusRing(false); }

void BLSearchField::setPlaceholderKey(const std::string& key) {
  std::weak_ptr<BLSearchField> weak = std::static_pointer_cast<BLSearchField>(shared_from_this());
  kq_setupText(shared_from_this(), [weak, key](const NSNotification*) {
    // The field is held weakly, so a registration that outlives it does nothing.
    auto self = weak.lock();
    if (!self) return;
    auto text = KQCommonString::getCommonStringByKey(key);
    self->setPlaceholderString(text ? text->utf8() : "");
  });
}

void BLSearchField::textDidChange(const NSNotification&) {
  UiLogLine("textDidChange %s", stringValue().c_str());
  sendInvocation("textDidChange:", {shared_from_this()});
}

void BLSearchField::textDidBeginEditing(const NSNotification&) {
  UiLogLine("textDidBeginEditing %s", stringValue().c_str());
  sendInvocation("textDidBeginEditing:", {shared_from_this()});
}

void BLSearchField::textDidEndEditing(const NSNotification&) {
  UiLogLine("textDidEndEditing %s", stringValue().c_str());
  // The field editor still goes back to the window, as the platform does on its own.
  detachFieldEditor();
  // Sent last, so hooks run with the field editor already given back.
  sendInvocation("textDidEndEditing:", {shared_from_this()});
}
