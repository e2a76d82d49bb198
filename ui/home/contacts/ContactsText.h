#pragma once
// The text of a key as shown now (the key itself when the table lacks it).
#include <string>

#include "ui/foundation/strings/KQCommonString.h"

inline std::string ContactsText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}
