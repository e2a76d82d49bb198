#pragma once
// The search box of the room, schedule and contact lists: no focus ring, a placeholder
// given as a text key that follows the language. Its text notices only write a debug
// line and raise the invocation signals "textDidChange:", "textDidBeginEditing:" and
// "textDidEndEditing:" (with the field), which callers hook with
// bl_delegateForSelector; they do not reach the field's delegate.
#include <memory>
#include <string>

#include "platform/appkit/NSSearchField.h"

class BLSearchField : public NSSearchField {
 public:
  static std::shared_ptr<BLSearchField> make(NSRect frame = {});
  explicit BLSearchField(NSRect frame = {});
  // Takes a text key.
  void setPlaceholderKey(const std::string& key);
  void textDidChange(const NSNotification& note) override;
  void textDidBeginEditing(const NSNotification& note) override;
  void textDidEndEditing(const NSNotification& note) override;
};
