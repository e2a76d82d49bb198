/*
 * Turns members of a parsed JSON reply into typed fields. The getters look a member up through
 * Member, test its JSON type and only then write the output, so a caller's default survives a
 * missing or mistyped member. The type test is strict: GetInt refuses "5" and GetString refuses 5.
 * GetDecimalString and GetWide build on GetString and then convert its text.
 */
#include "clientcommon/MeetingManager/ReplyValues.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/charset.h"
#include "clientcommon/WebRequest/BoundedJson.h"
#include "clientcommon/WebRequest/jwutil.h"

namespace meetingmanager::reply {

namespace {

constexpr size_t kMaxWideChars = 255;

}  // namespace

bool ParseBody(const std::string& body, rapidjson::Document* document) {
  return webrequest::ParseBoundedJson(body, document);
}

const Value* Member(const Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto it = object.FindMember(name);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

bool Has(const Value& object, const char* name) { return Member(object, name) != nullptr; }

bool GetString(const Value& object, const char* name, std::string* out) {
  const Value* value = Member(object, name);
  if (!value || !value->IsString()) return false;
  out->assign(value->GetString(), value->GetStringLength());
  return true;
}

bool GetInt(const Value& object, const char* name, int32_t* out) {
  const Value* value = Member(object, name);
  // IsInt tests the range as well as the type: 3000000000 and 5.0 are refused, not cut to 32 bits.
  if (!value || !value->IsInt()) return false;
  *out = value->GetInt();
  return true;
}

bool GetUint(const Value& object, const char* name, uint32_t* out) {
  const Value* value = Member(object, name);
  if (!value || !value->IsUint()) return false;
  *out = value->GetUint();
  return true;
}

bool GetInt64(const Value& object, const char* name, int64_t* out) {
  const Value* value = Member(object, name);
  if (!value || !value->IsInt64()) return false;
  *out = value->GetInt64();
  return true;
}

bool GetUint64(const Value& object, const char* name, uint64_t* out) {
  const Value* value = Member(object, name);
  if (!value || !value->IsUint64()) return false;
  *out = value->GetUint64();
  return true;
}

bool GetFloat(const Value& object, const char* name, float* out) {
  const Value* value = Member(object, name);
  // RapidJSON keeps a number written without fraction or exponent as an integer.
  if (!value || !value->IsDouble()) return false;
  const double number = value->GetDouble();
  // 1e300 is a finite double but lies beyond the float range; converting it would be undefined, so
  // it is refused here.
  if (!std::isfinite(number) || std::fabs(number) > double(FLT_MAX)) return false;
  *out = float(number);
  return true;
}

bool GetDecimalString(const Value& object, const char* name, int32_t* out) {
  std::string text;
  if (!GetString(object, name, &text)) return false;
  *out = jwutil::StringToInt(text);
  return true;
}

bool GetWide(const Value& object, const char* name, std::wstring* out) {
  std::string text;
  if (!GetString(object, name, &text)) return false;
  *out = WideText(text);
  return true;
}

std::wstring WideText(const std::string& text) {
  if (text.empty()) return {};
  // UTF-8 spends at least one byte on a character, so the byte count plus a terminator has room
  // for the longest result.
  std::vector<wchar_t> wide(text.size() + 1, L'\0');
  WBASELIB::Utf8ToWide(text.c_str(), wide.data(), uint32_t(wide.size()));
  std::wstring out(wide.data());
  if (out.size() > kMaxWideChars) out.resize(kMaxWideChars);
  return out;
}

int64_t DateTimeSeconds(const std::string& text) {
  std::string copy = text;
  jwutil::ReplaceAll(copy, " ", "-");
  jwutil::ReplaceAll(copy, ":", "-");
  std::vector<std::string> parts;
  // "2024-03-05 10:20:30" has become "2024-03-05-10-20-30" and splits into six parts, which give
  // tm_year 124 and tm_mon 2, as years count from 1900 and months from 0. Parts after the sixth
  // are ignored.
  if (jwutil::Split(copy, "-", &parts) < 6) return 0;
  // Out-of-range parts read as 0 and the year is kept in range, so that nothing
  // overflows before mktime judges the date.
  const auto part = [&](size_t i) { return int64_t(jwutil::StringToInt(parts[i])); };
  std::tm local{};
  // The subtraction runs in 64 bits, since INT32_MIN - 1900 would overflow an int; the result is
  // then clamped to what tm_year can hold.
  local.tm_year = int(std::clamp<int64_t>(part(0) - 1900, INT32_MIN, INT32_MAX));
  local.tm_mon = int(std::clamp<int64_t>(part(1) - 1, INT32_MIN, INT32_MAX));
  local.tm_mday = int(part(2));
  local.tm_hour = int(part(3));
  local.tm_min = int(part(4));
  local.tm_sec = int(part(5));
  local.tm_isdst = -1;
  // mktime carries out-of-range fields over, so February 30 becomes a day in March, and it answers
  // -1 for a time it cannot represent.
  return int64_t(std::mktime(&local));
}

}  // namespace meetingmanager::reply
