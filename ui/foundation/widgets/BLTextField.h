#pragma once
// A text input that keeps at most maxTextNum UTF-16 units (32 unless set), cut at a
// composed-character boundary; and BLTextFieldBoxView, the rounded box around one that
// the key-value form uses, whose placeholder follows the language.
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"

class BLTextField : public NSTextField {
 public:
  static std::shared_ptr<BLTextField> make(NSRect frame = {}) { return std::make_shared<BLTextField>(frame); }
  explicit BLTextField(NSRect frame = {}) : NSTextField(frame) {}
  long maxTextNum() const { return m_maxTextNum; }
  void setMaxTextNum(long count) { m_maxTextNum = count; }
  void textDidChange(const NSNotification& note) override;

 private:
  long m_maxTextNum = 32;
};

class BLTextFieldBoxView : public NSView {
 public:
  static std::shared_ptr<BLTextFieldBoxView> make(NSRect frame = {});
  explicit BLTextFieldBoxView(NSRect frame = {}) : NSView(frame) {}
  // Made, bordered, added and constrained on first access.
  std::shared_ptr<BLTextField> textField();
  std::string stringValue() { return textField()->stringValue(); }
  void setStringValue(const std::string& text) { textField()->setStringValue(text); }
  // Takes a text key; the placeholder follows the language.
  void setPlaceholderString(const std::string& key);
  std::string placeholderString() { return textField()->placeholderString(); }

 private:
  std::shared_ptr<BLTextField> m_textField;
};
