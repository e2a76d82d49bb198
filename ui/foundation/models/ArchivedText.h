#pragma once
// Reading a text back from an archive: a mutable text of its own, nil when the key holds
// no text (as a decoded object of another kind is nil for the property).
#include <memory>
#include <string>

#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSString.h"

inline std::shared_ptr<NSMutableString> DecodedText(const NSCoder& coder, const std::string& key) {
  auto text = ns_cast<NSString>(coder.decodeObjectForKey(key));
  return text ? std::make_shared<NSMutableString>(text->utf16()) : nullptr;
}
