#pragma once
// The arguments of a recorded call as text, shared by the recorders of the meeting room's
// notify and action: numbers in decimal (bytes too), texts as they are ("(null)" for
// none), a GUID in braces. Each recorder adds its own records' forms beside these.
#include <cstdint>
#include <string>

#include "base/guid_text.h"

namespace testsupport {

inline std::string CallText(const char* text) { return text ? text : "(null)"; }
inline std::string CallText(const std::string& text) { return text; }
inline std::string CallText(uint8_t value) { return std::to_string(int(value)); }
inline std::string CallText(int8_t value) { return std::to_string(int(value)); }
inline std::string CallText(uint16_t value) { return std::to_string(value); }
inline std::string CallText(int32_t value) { return std::to_string(value); }
inline std::string CallText(uint32_t value) { return std::to_string(value); }
inline std::string CallText(const GUID& guid) {
  char text[40] = {};
  WBASELIB::GuidToString(&guid, text, int(sizeof(text)));
  return text;
}

}  // namespace testsupport
