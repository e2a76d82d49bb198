#pragma once
// What the login-side notify classes share: a core result becomes a signed NSInteger
// (the core's 32-bit int sign-extended), and the update reports' texts become new
// mutable strings and arrays, made before the delegate is asked.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/StringBridging.h"

using NSInteger = long long;

inline NSInteger SignedResult(uint32_t result) { return NSInteger(int32_t(result)); }

inline std::shared_ptr<NSMutableString> NewText(const char* text) {
  auto string = NSMutableString::make();
  if (text) StdStringToNSString(text, string.get());
  return string;
}

inline std::shared_ptr<NSMutableArray> NewTextList(const std::vector<std::string>& texts) {
  auto array = NSMutableArray::make();
  StdStringListToNSArray(texts, array.get());
  return array;
}

// Never nil: an empty list stays an empty array.
inline std::shared_ptr<NSMutableArray> NewRoomList(const std::vector<RoomInfo>& rooms) {
  auto array = NSMutableArray::make();
  if (!rooms.empty()) RoomInfoListToNSArray(rooms, array.get());
  return array;
}
