#include "ui/home/web/KQWebLogMask.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "platform/foundation/JsonValues.h"

namespace {

bool IsSecretKey(const rapidjson::Value& key) {
  for (const char* name : {"passWord", "token", "oauthVerify"}) {
    if (key.GetStringLength() == std::strlen(name) && std::strcmp(key.GetString(), name) == 0) return true;
  }
  return false;
}

void MaskSecrets(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator, int depth) {
  if (depth > jsonvalues::kMaxStoredDepth) return;
  if (value.IsArray()) {
    for (auto& item : value.GetArray()) MaskSecrets(item, allocator, depth + 1);
  } else if (value.IsObject()) {
    for (auto& member : value.GetObject()) {
      if (IsSecretKey(member.name)) member.value.SetString("***", allocator);
      else MaskSecrets(member.value, allocator, depth + 1);
    }
  }
}

bool MaskedJsonText(const std::string& json, std::string* out, bool allowInner) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (document.HasParseError() || !jsonvalues::WithinDepth(document, 0)) return false;
  if (document.IsString() && allowInner) {
    std::string inner;
    if (!MaskedJsonText(std::string(document.GetString(), document.GetStringLength()), &inner, false)) return false;
    document.SetString(inner.data(), static_cast<rapidjson::SizeType>(inner.size()), document.GetAllocator());
  } else {
    MaskSecrets(document, document.GetAllocator(), 0);
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  out->assign(buffer.GetString(), buffer.GetSize());
  return true;
}

}  // namespace

std::string KQMaskedForLog(const std::string& json) {
  std::string masked;
  if (MaskedJsonText(json, &masked, true)) return masked;
  return "(not JSON, " + std::to_string(json.size()) + " bytes)";
}
