/*
 * Turns the update service's reply into a model with plain field values, whatever mix of numbers
 * and strings the reply uses. initWithDic reads each key through Integer or Text, which absorb
 * missing and wrongly typed values, and passes the address text through OneAddress before storing
 * it. The property table lists the same fields for the base class's description.
 */
#include "ui/foundation/models/UpdateVersionModel.h"

#include <cstdlib>
#include <string>
#include <string_view>

#define P(member) KQ_PROPERTY(UpdateVersionModel, member)
KQ_PROPERTIES(UpdateVersionModel, P(flag), P(hasNewVersion), P(optionalUpdate), P(msg), P(title), P(version), P(desc),
              P(updateUrl))
#undef P

namespace {

// A string counts as 1 only for the exact words "true" and "YES"; otherwise its leading digits are
// parsed, so "12" gives 12, while "True" and "no" give 0.
long long Integer(const NSDictionary& reply, std::string_view key) {
  auto value = reply.objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->integerValue();
  if (auto text = ns_cast<NSString>(value)) {
    const std::string word = text->utf8();
    if (word == "true" || word == "YES") return 1;
    return std::atoll(word.c_str());
  }
  return 0;
}

// A number is accepted where text is expected, so a version sent as a bare number still arrives as
// its printed form.
std::string Text(const NSDictionary& reply, std::string_view key) {
  auto value = reply.objectForKey(key);
  if (auto text = ns_cast<NSString>(value)) return text->utf8();
  if (auto number = ns_cast<NSNumber>(value)) return number->description();
  return {};
}

// The first non-empty piece of `value` split at `separator`; "" when all are empty.
std::string FirstPiece(const std::string& value, std::string_view separator) {
  size_t start = 0;
  // The bound includes size() so that a trailing separator ends the walk cleanly. With ";;a;b" the
  // pieces at 0 and 1 are empty, then start 2 and end 3 return "a".
  while (start <= value.size()) {
    size_t end = value.find(separator, start);
    if (end == std::string::npos) end = value.size();
    if (end > start) return value.substr(start, end - start);
    start = end + separator.size();
  }
  return {};
}

// The plain semicolon wins when both kinds occur: "a；b;c" gives "a；b". Text without a separator
// comes back whole.
std::string OneAddress(const std::string& value) {
  if (value.find(';') != std::string::npos) return FirstPiece(value, ";");
  constexpr std::string_view kFullWidth = "\xEF\xBC\x9B";  // "；"
  if (value.find(kFullWidth) != std::string::npos) return FirstPiece(value, kFullWidth);
  return value;
}

}  // namespace

std::shared_ptr<UpdateVersionModel> UpdateVersionModel::initWithDic(const NSDictionary* reply) {
  auto model = BLModel::make<UpdateVersionModel>();
  if (!reply) return model;
  model->flag = int32_t(Integer(*reply, "flag"));
  // Comparing with zero before storing keeps every nonzero reply as 1; narrowing 256 directly to
  // int8_t would give 0.
  model->hasNewVersion = Integer(*reply, "hasNewVersion") != 0 ? 1 : 0;
  model->optionalUpdate = Integer(*reply, "optionalUpdate") != 0 ? 1 : 0;
  model->msg->setString(*NSString::from(Text(*reply, "msg")));
  model->version->setString(*NSString::from(Text(*reply, "newVersion")));
  model->title->setString(*NSString::from(Text(*reply, "title")));
  model->desc->setString(*NSString::from(Text(*reply, "desc")));
  model->updateUrl->setString(*NSString::from(OneAddress(Text(*reply, "updateUrl"))));
  return model;
}
