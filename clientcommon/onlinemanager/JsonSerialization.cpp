/*
 * Builds and reads the JSON texts that invitations and logins carry. The invite, accept and reject
 * texts share one envelope: an object with version, method and params, where method tells the kind
 * of message. The parsing side reports no errors: what can't be read keeps the record's default or
 * gives 0, so a caller can't tell a missing number from a zero. Each call works on its own buffer
 * or document.
 */
#include "clientcommon/onlinemanager/JsonSerialization.h"

#include <charconv>
#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "clientcommon/WebRequest/BoundedJson.h"

namespace onlinemanager {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void Key(Writer& writer, const char* key) { writer.Key(key, rapidjson::SizeType(std::strlen(key))); }

// Passes the size along, so a zero byte inside a user's name is escaped in the text instead of
// ending it.
void Text(Writer& writer, const std::string& text) { writer.String(text.data(), rapidjson::SizeType(text.size())); }

// Takes the member only when it is a number that fits 32 unsigned bits.
template <class T>
void ReadNumber(const rapidjson::Value& object, const char* key, T* out) {
  const auto member = object.FindMember(key);
  // A missing, negative, fractional or textual value leaves *out as it was, so the default stays.
  // T narrows without a check: for a 16-bit target 65537 becomes 1.
  if (member != object.MemberEnd() && member->value.IsUint()) *out = T(member->value.GetUint());
}

void ReadText(const rapidjson::Value& object, const char* key, std::string* out) {
  const auto member = object.FindMember(key);
  if (member != object.MemberEnd() && member->value.IsString())
    out->assign(member->value.GetString(), member->value.GetStringLength());
}

}  // namespace

// Two members travel under other names than their fields: createTime as roomCreateTime and
// companyID as roomCompanyId. ParseInviteUser looks up the same literals, so a name has to change
// in both methods.
std::string JsonSerialization::SerializeInviteUser(const InviteData& data) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  Key(writer, m_version_key);
  writer.String(m_version);
  Key(writer, m_method_key);
  writer.String("InviteUser");
  Key(writer, m_params_key);
  writer.StartObject();
  Key(writer, "inviteCode");
  writer.Uint(data.inviteCode);
  Key(writer, "roomCreateTime");
  writer.Uint(data.createTime);
  Key(writer, "roomCompanyId");
  writer.Uint(data.companyID);
  Key(writer, "proxyUserId");
  writer.Uint(data.proxyUserID);
  Key(writer, "calloutType");
  writer.Uint(data.calloutType);
  Key(writer, "meetingId");
  writer.Uint(data.meetingId);
  Key(writer, "isForce");
  writer.Bool(data.isForce);
  Key(writer, "inviter");
  writer.StartObject();
  Key(writer, "userId");
  writer.Uint(data.inviter.userID);
  Key(writer, "userName");
  Text(writer, data.inviter.userName);
  Key(writer, "terminal");
  Text(writer, data.inviter.terminal);
  // Closes the inviter, then params, then the root; the text is not complete JSON until all three
  // are closed.
  writer.EndObject();
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Once method matches and params is an object, a bad member costs only itself. With inviteCode 7
// as the one member of params, the result has inviteCode 7 and defaults elsewhere. The version is
// not looked at.
InviteData JsonSerialization::ParseInviteUser(const char* text) {
  InviteData data;
  if (!text) return data;
  // Another user wrote it: read as every server reply is, without recursion and with
  // its nesting bounded.
  rapidjson::Document document;
  if (!webrequest::ParseBoundedJson(text, &document) || !document.IsObject()) return data;
  const rapidjson::Value& root = document;
  const auto method = root.FindMember(m_method_key);
  // The type is tested before the text is compared, because GetString may be called on a string
  // value only.
  if (method == root.MemberEnd() || !method->value.IsString() ||
      std::strcmp(method->value.GetString(), "InviteUser") != 0)
    return data;
  const auto params = root.FindMember(m_params_key);
  if (params == root.MemberEnd() || !params->value.IsObject()) return data;
  const rapidjson::Value& p = params->value;
  ReadNumber(p, "inviteCode", &data.inviteCode);
  ReadNumber(p, "roomCreateTime", &data.createTime);
  ReadNumber(p, "roomCompanyId", &data.companyID);
  ReadNumber(p, "proxyUserId", &data.proxyUserID);
  ReadNumber(p, "calloutType", &data.calloutType);  // its low 16 bits
  ReadNumber(p, "meetingId", &data.meetingId);
  const auto force = p.FindMember("isForce");
  // Nothing but a JSON true counts; 1 or "true" gives false.
  data.isForce = force != p.MemberEnd() && force->value.IsTrue();
  const auto inviter = p.FindMember("inviter");
  if (inviter != p.MemberEnd() && inviter->value.IsObject()) {
    ReadNumber(inviter->value, "userId", &data.inviter.userID);
    ReadText(inviter->value, "userName", &data.inviter.userName);
    ReadText(inviter->value, "terminal", &data.inviter.terminal);
  }
  return data;
}

// The terminal type goes out as text here: type 3 becomes "terminal":"3", while the extend info
// carries it as a number.
std::string JsonSerialization::SerializeAcceptInvite(int32_t terminalType) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  Key(writer, m_version_key);
  writer.String(m_version);
  Key(writer, m_method_key);
  writer.String("AcceptInvite");
  Key(writer, m_params_key);
  writer.StartObject();
  Key(writer, "terminal");
  Text(writer, std::to_string(terminalType));
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The terminal is text but the mode is a number: type 3 with mode 2 gives params
// {"terminal":"3","mode":2}.
std::string JsonSerialization::SerializeRejectInvite(int32_t terminalType, uint32_t mode) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  Key(writer, m_version_key);
  writer.String(m_version);
  Key(writer, m_method_key);
  writer.String("RejectInvite");
  Key(writer, m_params_key);
  writer.StartObject();
  Key(writer, "terminal");
  Text(writer, std::to_string(terminalType));
  Key(writer, "mode");
  writer.Uint(mode);
  writer.EndObject();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// No envelope here: type 3 gives {"tt":3}. PaasOnlineImp::Login puts the same text together by
// hand, so the two have to change together.
std::string JsonSerialization::SerializeExtendInfo(int32_t terminalType) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  Key(writer, m_terminal_type_key);
  writer.Int(terminalType);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Accepts both forms of the member, a number or a text of digits, so {"tt":3} and {"tt":"3"} both
// give 3.
uint32_t JsonSerialization::ParseTerminalType(const char* text) {
  if (!text) return 0;
  rapidjson::Document document;
  if (!webrequest::ParseBoundedJson(text, &document) || !document.IsObject()) return 0;
  const rapidjson::Value& root = document;
  const auto member = root.FindMember(m_terminal_type_key);
  if (member == root.MemberEnd()) return 0;
  const rapidjson::Value& value = member->value;
  if (value.IsUint()) return value.GetUint();
  // A negative or fractional number ends here too, as it is neither Uint nor a string: {"tt":-1}
  // gives 0.
  if (!value.IsString()) return 0;
  const char* begin = value.GetString();
  const char* end = begin + value.GetStringLength();
  // An empty text, a sign or a leading space is refused: "-7", "+7" and " 7" all give 0.
  if (begin == end || *begin < '0' || *begin > '9') return 0;
  uint32_t type = 0;
  // Leading digits only ("7x" is 7); a number past 32 bits is 0.
  return std::from_chars(begin, end, type).ec == std::errc() ? type : 0;
}

}  // namespace onlinemanager
