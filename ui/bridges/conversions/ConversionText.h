#pragma once
// The text rule shared by the conversions, for properties that hold a mutable string.
#include <memory>
#include <string>

#include "ui/bridges/conversions/StringBridging.h"

// Record to object: the object's string takes a non-empty text; an empty one leaves it.
inline void TextToProperty(const std::string& text, const std::shared_ptr<NSMutableString>& property) {
  StdStringToNSString(text, property.get());
}

// Object to record: the record takes the string's bytes; a nil string leaves the text.
inline void PropertyToText(const std::shared_ptr<NSMutableString>& property, std::string& text) {
  NSStringToStdString(property.get(), text);
}
