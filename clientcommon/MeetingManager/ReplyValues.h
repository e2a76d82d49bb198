#pragma once
// How the reply parsers read a front-server reply: the body parsed once (iteratively,
// valid UTF-8, nested at most kMaxReplyDepth levels) and the value conventions of the
// reply tables. Each Get* answers false, leaving *out alone, when the object lacks the
// member or its value fails the test.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "clientcommon/WebRequest/BoundedJson.h"

namespace meetingmanager::reply {

// Deeper bodies count as not JSON (the web layer's bounded reader).
constexpr int kMaxReplyDepth = webrequest::kMaxJsonDepth;

using Value = rapidjson::Value;

// False (the document left empty) for text that is not JSON by these rules.
bool ParseBody(const std::string& body, rapidjson::Document* document);

// The member's value, or null when `object` is not an object or lacks it.
const Value* Member(const Value& object, const char* name);
bool Has(const Value& object, const char* name);

bool GetString(const Value& object, const char* name, std::string* out);
bool GetInt(const Value& object, const char* name, int32_t* out);
bool GetUint(const Value& object, const char* name, uint32_t* out);
bool GetInt64(const Value& object, const char* name, int64_t* out);
bool GetUint64(const Value& object, const char* name, uint64_t* out);
// Only a number written with a fraction or an exponent, within the float range.
bool GetFloat(const Value& object, const char* name, float* out);
// A string whose leading decimal digits give the number (atoi rules).
bool GetDecimalString(const Value& object, const char* name, int32_t* out);
// A string converted to wide characters, cut at 255.
bool GetWide(const Value& object, const char* name, std::wstring* out);

std::wstring WideText(const std::string& text);
// "yyyy-mm-dd hh:mm:ss" as local time (the system decides on daylight saving), in
// seconds since 1970; 0 for text with fewer than six parts.
int64_t DateTimeSeconds(const std::string& text);

}  // namespace meetingmanager::reply
