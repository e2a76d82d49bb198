/*
 * Turns a collector's reply text into a CommonReturn, trying it first as it stands and then
 * percent-decoded. Read fills the result only once a flag is found, so a failed first try leaves
 * nothing behind for the second.
 */
#include "ui/diagnostics/analytics/CommonReturn.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/url/PercentDecode.h"

namespace ums {
namespace {

// Takes a flag sent as a number, text or bool: 1.9 gives 1, "-3" gives -3, true gives 1. Text
// without a leading number, null, an array or an object gives 0.
int32_t IntegerOf(const rapidjson::Value& value) {
  double number = 0;
  if (value.IsInt()) return value.GetInt();
  if (value.IsNumber()) number = value.GetDouble();
  else if (value.IsString()) number = std::strtod(value.GetString(), nullptr);
  else if (value.IsBool()) return value.GetBool() ? 1 : 0;
  if (!std::isfinite(number)) return 0;
  // Converting a double outside the int32 range is undefined, so the bounds come first: 3000000000
  // becomes 2147483647.
  if (number >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (number <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(number);
}

bool Read(const std::string& text, CommonReturn& out) {
  rapidjson::Document document;
  // Text that is not UTF-8 is no reply object.
  document.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject()) return false;
  // An object without a flag is no collector's answer: nothing it says counts as taken.
  auto flag = document.FindMember("flag");
  if (flag == document.MemberEnd()) return false;
  out.replied = true;
  out.flag = IntegerOf(flag->value);
  auto msg = document.FindMember("msg");
  if (msg != document.MemberEnd() && msg->value.IsString())
    out.msg = std::string(msg->value.GetString(), msg->value.GetStringLength());
  return true;
}

}  // namespace

CommonReturn CommonReturn::FromReply(const std::string& text) {
  CommonReturn out;
  if (Read(text, out)) return out;
  if (auto decoded = platform::PercentDecoded(text); decoded && Read(*decoded, out)) return out;
  return CommonReturn{};
}

}  // namespace ums
