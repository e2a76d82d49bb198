#include "clientcommon/WebRequest/RequestBody.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/jwutil.h"

namespace webrequest {

namespace {

using FormPairs = std::map<std::string, std::string>;

FormPairs ReadFormPairs(const std::string& text) {
  FormPairs pairs;
  std::vector<std::string> parts;
  jwutil::Split(text, "&", &parts);
  for (const std::string& part : parts) {
    std::vector<std::string> pieces;
    if (jwutil::Split(part, "=", &pieces) < 2) continue;
    pairs[pieces[0]] = jwutil::UrlDecode(pieces[1]);
  }
  return pairs;
}

std::string JsonText(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// A JSON member as a query value: strings as they are, other values as their JSON text.
std::string QueryValue(const rapidjson::Value& value) {
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  if (value.IsNull()) return {};
  return JsonText(value);
}

std::string EncodePairs(const FormPairs& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (!text.empty()) text.push_back('&');
    text += jwutil::UrlEncode(key) + "=" + jwutil::UrlEncode(value);
  }
  return text;
}

std::string WithQuery(const std::string& url, const std::string& query) {
  if (query.empty()) return url;
  const size_t fragment = url.find('#');
  std::string base = url.substr(0, fragment);
  base += base.find('?') == std::string::npos ? "?" : (base.back() == '?' || base.back() == '&' ? "" : "&");
  base += query;
  if (fragment != std::string::npos) base += url.substr(fragment);
  return base;
}

}  // namespace

EncodedRequest EncodeRequest(uint32_t type, const std::string& url, const std::string& bodyText) {
  EncodedRequest out;
  out.url = url;
  if (bodyText.empty()) return out;
  const bool get = type == REQUEST_TYPE_GET;

  rapidjson::Document json;
  json.Parse(bodyText.data(), bodyText.size());
  if (!json.HasParseError() && (json.IsObject() || json.IsArray())) {
    if (!get) {
      out.body = JsonText(json);
      out.contentType = "application/json";
    } else if (json.IsObject()) {
      FormPairs pairs;
      for (const auto& member : json.GetObject())
        pairs[std::string(member.name.GetString(), member.name.GetStringLength())] = QueryValue(member.value);
      out.url = WithQuery(url, EncodePairs(pairs));
    }
    return out;
  }

  const FormPairs pairs = ReadFormPairs(bodyText);
  if (pairs.empty()) return out;
  if (get) {
    out.url = WithQuery(url, EncodePairs(pairs));
  } else {
    out.body = EncodePairs(pairs);
    out.contentType = "application/x-www-form-urlencoded";
  }
  return out;
}

bool SplitHeaderItem(const std::string& item, std::string* name, std::string* value) {
  std::vector<std::string> pieces;
  if (jwutil::Split(item, ":", &pieces) < 2) return false;
  *name = pieces[0];
  *value = pieces[1];
  return true;
}

}  // namespace webrequest
