#pragma once
// Texts and lists of texts between the core's strings (UTF-8 bytes, UTF-32 wide
// strings) and the interface's UTF-16 strings. A text that is empty, or not a valid
// encoding, never replaces what a target held. Stateless; any thread, each caller
// owning what it passes.
#include <string>
#include <string_view>

#include "platform/foundation/NSValue.h"

// Replaces the target's text when the bytes are non-empty, valid UTF-8. False for a nil
// target or invalid bytes (target unchanged); an empty text answers true, target unchanged.
bool StdStringToNSString(std::string_view text, NSMutableString* target);
// The string's UTF-8 bytes (a lone surrogate becomes U+FFFD). False for nil, text unchanged.
bool NSStringToStdString(const NSString* text, std::string& out);
// The same bytes as a value; empty for nil.
std::string StdStringFromNSString(const NSString* text);
// Replaces the target's text by the UTF-32 text. False for a nil target, an empty text,
// or a value that is no Unicode scalar (a surrogate or above U+10FFFF): target unchanged.
bool WStringToNSString(std::wstring_view text, NSMutableString* target);

// Empties the array, then appends one new mutable string per text, in order (an empty
// or invalid text gives an empty string). False for a nil array.
template <class List>
bool StdStringListToNSArray(const List& texts, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (const auto& text : texts) {
    auto string = NSMutableString::make();
    StdStringToNSString(text, string.get());
    array->addObject(std::move(string));
  }
  return true;
}

// Appends, in order, the UTF-8 bytes of each string of the array; other elements are
// skipped. The list is not emptied. False for a nil array.
template <class List>
bool NSArrayToStdStringList(const NSArray* array, List& texts) {
  if (!array) return false;
  for (const Id& item : array->items()) {
    std::string text;
    if (NSStringToStdString(dynamic_cast<const NSString*>(item.get()), text)) texts.push_back(std::move(text));
  }
  return true;
}

// Empties the array, then appends a new mutable string for each text that
// WStringToNSString accepts, in order (empty texts are skipped). False for a nil array.
template <class List>
bool WStringListToNSArray(const List& texts, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (const auto& text : texts) {
    auto string = NSMutableString::make();
    if (WStringToNSString(text, string.get())) array->addObject(std::move(string));
  }
  return true;
}
