/*
 * Builds, reads and masks the messages exchanged with the access point and the older gateway. A
 * JSON request starts with BeginRequest, which empties the document, and grows through the Add
 * functions until WriteJson prints it. A received payload goes through ParseJsonObject first; the
 * Read functions then pick out fields and put a default in place of a missing or mistyped one.
 * ParseXmlCommand, BuildGatewayLogin and PrintXml cover the XML side. The two masking functions
 * work on copies of finished text, and only RequestIdGens keeps state, behind its own mutex.
 */
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"

#include <cctype>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/WXmlParser.h"

namespace jwp_port {

namespace {

// Names are compared with exact case, so a secret sent under a new name or another spelling must
// be added here to be masked.
constexpr const char* kSecretNames[] = {"token", "publish_token", "subscribe_token", "PublishToken",
                                        "SubscribeToken", "CheckCode"};
// An array, not a pointer, so that sizeof(kMask) is 4: three stars and the zero. The masking
// functions compute positions from it.
constexpr const char kMask[] = "***";

// The cast matters because isspace is undefined for negative char values, which bytes of UTF-8
// text can be.
size_t SkipSpace(const std::string& text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// The end of a quoted value starting after its opening quote (the closing quote's
// position, or the end of the text).
size_t QuotedEnd(const std::string& text, size_t at, char quote) {
  while (at < text.size() && text[at] != quote) at += (text[at] == '\\' && quote == '"') ? 2 : 1;
  // A backslash at the very end makes the loop step past the text, so the result is clamped to its
  // size.
  return at < text.size() ? at : text.size();
}

// Masks the value that follows a JSON name ending at `at`; the position after it.
size_t MaskJsonValue(std::string* text, size_t at) {
  at = SkipSpace(*text, at);
  // Without a colon the quoted word was a value, as in "type":"token", so nothing is masked here.
  if (at >= text->size() || (*text)[at] != ':') return at;
  at = SkipSpace(*text, at + 1);
  if (at >= text->size()) return at;
  size_t begin = at, end;
  if ((*text)[at] == '"') {
    begin = at + 1;
    end = QuotedEnd(*text, begin, '"');
  } else {
    // An unquoted value runs to a comma, closing bracket or white space: "CheckCode":123} becomes
    // "CheckCode":***}.
    end = at;
    while (end < text->size() && std::strchr(",}] \t\r\n", (*text)[end]) == nullptr) ++end;
  }
  text->replace(begin, end - begin, kMask);
  return begin + sizeof(kMask) - 1;
}

// Masks the "val" attribute of an element whose name ends at `at`.
size_t MaskXmlValue(std::string* text, size_t at) {
  // MaskSecrets searches for "<token" with no end mark, so "<tokens" is found too and has to be
  // turned away here.
  if (at < text->size() && !std::isspace(static_cast<unsigned char>((*text)[at])) && (*text)[at] != '/' &&
      (*text)[at] != '>')
    return at;  // a longer name
  const size_t close = text->find('>', at);
  const size_t limit = close == std::string::npos ? text->size() : close;
  size_t val = text->find("val", at);
  while (val != std::string::npos && val < limit) {
    // Only an attribute named "val": "interval" or "xval" may come before it.
    const bool named = std::isspace(static_cast<unsigned char>((*text)[val - 1]));
    size_t eq = SkipSpace(*text, val + 3);
    if (named && eq < limit && (*text)[eq] == '=') {
      const size_t quote = SkipSpace(*text, eq + 1);
      if (quote < limit && ((*text)[quote] == '"' || (*text)[quote] == '\'')) {
        // The closing quote is searched for without regard to limit, so a '>' inside the value is
        // masked with the rest.
        const size_t end = QuotedEnd(*text, quote + 1, (*text)[quote]);
        text->replace(quote + 1, end - quote - 1, kMask);
        // The zero byte counted by sizeof makes up for the opening quote: with quote at 10 the
        // stars fill 11 to 13 and 14 is returned.
        return quote + sizeof(kMask);
      }
    }
    val = text->find("val", val + 3);
  }
  return at;
}

}  // namespace

// SetObject drops earlier members, so this call has to come before the first Add call.
void BeginRequest(rapidjson::Document* document, const char* business, int32_t id) {
  document->SetObject();
  AddString(document, "business", business);
  AddInt(document, "id", id);
}

// Name and text are copied into the document's allocator, so passing the c_str() of a temporary is
// fine. AddMember does not look for an existing name: adding one twice writes it twice.
void AddString(rapidjson::Document* document, const char* name, const char* text) {
  auto& allocator = document->GetAllocator();
  document->AddMember(rapidjson::Value(name, allocator), rapidjson::Value(text ? text : "", allocator), allocator);
}

void AddInt(rapidjson::Document* document, const char* name, int32_t value) {
  auto& allocator = document->GetAllocator();
  document->AddMember(rapidjson::Value(name, allocator), rapidjson::Value(value), allocator);
}

// Separate from AddInt because request ids use the full unsigned range; 3000000000 passed as
// int32_t would be written as a negative number.
void AddUint(rapidjson::Document* document, const char* name, uint32_t value) {
  auto& allocator = document->GetAllocator();
  document->AddMember(rapidjson::Value(name, allocator), rapidjson::Value(value), allocator);
}

void AddStringArray(rapidjson::Document* document, const char* name,
                    const std::vector<WBASELIB::TStringBase<char>>& texts) {
  auto& allocator = document->GetAllocator();
  rapidjson::Value array(rapidjson::kArrayType);
  for (const auto& text : texts) array.PushBack(rapidjson::Value(text.c_str() ? text.c_str() : "", allocator), allocator);
  document->AddMember(rapidjson::Value(name, allocator), array, allocator);
}

std::string WriteJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The length bounds the parse, so the data needs no terminating zero. An array or a plain number
// is valid JSON but still gives false, because the Read functions look members up by name.
bool ParseJsonObject(const char* data, size_t length, rapidjson::Document* document) {
  if (data == nullptr) return false;
  document->Parse<rapidjson::kParseIterativeFlag>(data, length);
  return !document->HasParseError() && document->IsObject();
}

// The result points into the JSON value itself and is usable only while that value lives
// unchanged.
const char* ReadString(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return nullptr;
  return it->value.GetString();
}

// Nothing is converted: the string "5", 5.0 and 3000000000 all give the fallback.
int32_t ReadInt(const rapidjson::Value& object, const char* name, int32_t fallback) {
  if (!object.IsObject()) return fallback;
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsInt()) return fallback;
  return it->value.GetInt();
}

// A reply without a readable "result" gives 4097 and so cannot pass for success, which is 0.
int32_t ReadResult(const rapidjson::Value& object) { return ReadInt(object, "result", kDefaultResult); }

namespace {
// The unsigned counterpart of ReadInt: 3000000000 is accepted, while -1 gives the fallback.
uint32_t ReadUint(const rapidjson::Value& object, const char* name, uint32_t fallback) {
  if (!object.IsObject()) return fallback;
  auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsUint()) return fallback;
  return it->value.GetUint();
}
}  // namespace

uint32_t ReadSeqId(const rapidjson::Value& object) { return ReadUint(object, "seq_id", kDefaultResult); }
uint32_t ReadMsgId(const rapidjson::Value& object) { return ReadUint(object, "msg_id", 0); }

// Codes without a case, such as 1000003, 1000009 or the 4097 that ReadResult gives for a missing
// field, become 301, so an unknown code remains an error.
int32_t MapServerResult(int32_t result) {
  switch (result) {
    case 0:
      return 0;
    case 1000000:
      return 32;
    case 1000001:
    case 1000002:
      return 33;
    case 1000004:
      return 71;
    case 1000005:
      return 72;
    case 1000006:
      return 1;
    case 1000007:
      return 70;
    case 1000008:
      return 34;
    case 1000010:
      return 36;
    default:
      return 301;
  }
}

// The token is written in clear under a name MaskSecrets knows, so the printed request has to go
// through it before being logged.
void BuildLoginRequest(const LoginRequest& login, rapidjson::Document* document) {
  BeginRequest(document, "BASE", kLoginRequest);
  AddString(document, "app_id", login.appId.c_str());
  AddString(document, "token", login.token.c_str());
  AddString(document, "user_id", login.userId.c_str());
  AddString(document, "protocol_version", "0.0.2");
  AddString(document, "company_id", login.companyId.c_str());
  AddString(document, "mutex_type", login.mutexType.c_str());
  AddString(document, "extend_info", login.extendInfo.c_str());
  AddInt(document, "force_login", login.forceLogin);
  AddInt(document, "registered_user", login.registeredUser);
  AddString(document, "os_type", "mac");
  AddString(document, "client_guid", login.deviceId.c_str());
}

// Appends to both vectors without clearing them and leaves them untouched when it returns false.
// Each "user_info" element adds one id, empty if unreadable, and one record per "media_info"
// entry: a user with two streams gives one id and two records.
bool ReadGroupMediaList(const rapidjson::Value& document, std::vector<WBASELIB::TStringBase<char>>* ids,
                        std::vector<sonvix::JwpMediaRecord>* media) {
  if (!document.IsObject()) return false;
  auto users = document.FindMember("user_info");
  if (users == document.MemberEnd() || !users->value.IsArray()) return false;
  auto record = [](const char* user, const rapidjson::Value& item) {
    sonvix::JwpMediaRecord out;
    out.userId = user ? user : "";
    out.mediaType = ReadInt(item, "media_type", -1);
    const char* text = ReadString(item, "media_id");
    out.mediaId = text ? text : "";
    text = ReadString(item, "media_name");
    out.mediaName = text ? text : "";
    text = ReadString(item, "media_owner");
    out.mediaOwner = text ? text : "";
    return out;
  };
  for (const auto& user : users->value.GetArray()) {
    const char* userId = ReadString(user, "user_id");
    // ReadString accepts a value that is not an object, but FindMember asserts on one, hence this
    // check.
    if (user.IsObject()) {
      auto infos = user.FindMember("media_info");
      if (infos != user.MemberEnd() && infos->value.IsArray()) {
        for (const auto& info : infos->value.GetArray()) media->push_back(record(userId, info));
      }
    }
    ids->emplace_back(userId ? userId : "");
  }
  // This array is optional. Its items name their user themselves and add records only, no ids.
  auto group = document.FindMember("group_media");
  if (group != document.MemberEnd() && group->value.IsArray()) {
    for (const auto& item : group->value.GetArray()) media->push_back(record(ReadString(item, "user_id"), item));
  }
  return true;
}

bool ParseXmlCommand(const char* data, size_t length, TiXmlElement* element) {
  if (data == nullptr || length == 0) return false;
  const std::string text(data, length);  // the parser reads up to a terminating zero
  // Checked before the parse because TinyXML descends into nested elements by recursion, and very
  // deep input could exhaust the stack.
  if (!WXmlParser_NestingWithin(text.c_str(), kMaxXmlNesting)) return false;
  return WXmlParser_LoadCommand(element, text.c_str(), int(text.size())) != nullptr;
}

std::string PrintXml(const TiXmlElement& element) {
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, so the command stays on one line.
  printer.SetStreamPrinting();
  element.Accept(&printer);
  return printer.CStr();
}

void BuildGatewayLogin(const std::string& guid, const std::string& userId, uint32_t checkCode,
                       TiXmlElement* element) {
  WXmlParser_SetCommand(element, kGatewayLogin);
  WXmlParser_AddStringValue(element, "Guid", guid.c_str());
  WXmlParser_AddStringValue(element, "FrontUserID", userId.c_str());
  WXmlParser_AddIntValue(element, "CheckCode", int(checkCode));
  WXmlParser_AddStringValue(element, "ClientVersion", "gwcp");
}

std::string MaskSecrets(const char* data, size_t length) {
  std::string text(data ? data : "", data ? length : 0);
  for (const char* name : kSecretNames) {
    // With both quotes in the search text, "token" does not match inside "publish_token".
    const std::string quoted = std::string("\"") + name + "\"";
    // The masking call returns a position beyond the name it was given, so the loop moves on even
    // when nothing was replaced.
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at)) {
      at = MaskJsonValue(&text, at + quoted.size());
    }
    const std::string tag = std::string("<") + name;
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
      at = MaskXmlValue(&text, at + tag.size());
    }
  }
  return text;
}

std::string MaskUrlToken(const std::string& url) {
  std::string out = url;
  for (size_t at = out.find("token="); at != std::string::npos; at = out.find("token=", at + 1)) {
    // Only a whole parameter name counts; a match inside a longer one, such as xtoken=, is left
    // alone.
    if (at == 0 || (out[at - 1] != '?' && out[at - 1] != '&')) continue;
    // Six is the length of "token=". The value ends at the next '&' or the end of the text:
    // "?token=abc&x=1" becomes "?token=***&x=1".
    const size_t begin = at + 6;
    size_t end = out.find('&', begin);
    if (end == std::string::npos) end = out.size();
    out.replace(begin, end - begin, kMask);
  }
  return out;
}

uint32_t RequestIdGens::Generate(size_t index) {
  if (index >= kCount) return 0;
  std::lock_guard<std::mutex> hold(m_mutex);
  // Zero means both "not started" and "wrapped around": after 4294967295 the counter is 0 again
  // and is lifted to 1, so 0 is handed out only for a bad index.
  if (m_next[index] == 0) m_next[index] = 1;
  const uint32_t id = m_next[index]++;
  m_outstanding[index].insert(id);
  return id;
}

// An unknown id is ignored. The counter does not step back, so a withdrawn id is not reused by the
// next Generate.
void RequestIdGens::Withdraw(size_t index, uint32_t id) {
  if (index >= kCount) return;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_outstanding[index].erase(id);
}

bool RequestIdGens::IsOutstanding(size_t index, uint32_t id) {
  if (index >= kCount) return false;
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_outstanding[index].count(id) != 0;
}

}  // namespace jwp_port
