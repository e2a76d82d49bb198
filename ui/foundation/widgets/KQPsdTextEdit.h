#pragma once
// The password box: a rounded 2-point border (blue until set) around a borderless
// secure field that holds the text. maxLength cuts longer input at a composed-character
// boundary; 0 means no limit.
#include <memory>
#include <string>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSSecureTextField.h"

class KQPsdTextEdit : public NSView, public NSTextFieldDelegate {
 public:
  // Builds the inner field; use instead of the constructor.
  static std::shared_ptr<KQPsdTextEdit> make(NSRect frame);
  explicit KQPsdTextEdit(NSRect frame) : NSView(frame) {}
  long maxLength() const { return m_maxLength; }
  void setMaxLength(long length) { m_maxLength = length; }
  void setBorderColor(NSColorRef color);
  void setPlaceholderString(const std::string& text) { m_field->setPlaceholderString(text); }
  void setStringValue(const std::string& text) { m_field->setStringValue(text); }
  std::string stringValue() const { return m_field->stringValue(); }
  const std::shared_ptr<NSSecureTextField>& field() const { return m_field; }
  void controlTextDidChange(const NSNotification& note) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;

 private:
  std::shared_ptr<NSSecureTextField> m_field;
  NSColorRef m_borderColor;
  long m_maxLength = 0;
};
