/*
 * Writes a list of named values as JSON, wraps it as one form field and posts it, blocking until
 * the exchange ends. SendData gets its payload from Body, which escapes what JsonText wrote; an
 * empty string passed back up that chain marks a record that cannot be written. Both ways of
 * failing end in LocalReply, so the caller gets JSON text with a flag and a message even when no
 * server answered. Nothing is kept between calls.
 */
#include "ui/diagnostics/analytics/network.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdint>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "ui/foundation/support/UiLog.h"

namespace ums {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). The
// writer's own check reads past the end of a sequence cut short, so it is not used.
bool IsUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    // The lead byte fixes the length and gives the top bits of the code point. For E2 82 AC the
    // point starts as 0x2, becomes 0x82, then 0x20AC. Leads C0 and C1 fall through to the refusal,
    // since they could only spell points below 0x80.
    const unsigned char lead = bytes[i];
    size_t length;
    uint32_t point;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, point = lead & 0x07;
    } else {
      return false;
    }
    // i is below size here, so the subtraction cannot wrap, and the loop below stays inside the
    // text.
    if (size - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      point = (point << 6) | (bytes[i + k] & 0x3F);
    }
    // Two-byte forms need no overlong test: their smallest lead, C2, already gives 0x80.
    if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string network::JsonText(const JsonMembers& members) {
  // Names are checked as well as values; an integer member gives a null text and passes.
  for (const auto& [name, value] : members) {
    const auto* text = std::get_if<std::string>(&value);
    if (!IsUtf8(name) || (text && !IsUtf8(*text))) return "";
  }
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  // After the first refused call the && chain skips the remaining ones. An empty member list still
  // writes "{}", so "" can only mean failure.
  bool ok = writer.StartObject();
  for (const auto& [name, value] : members) {
    ok = ok && writer.Key(name.data(), rapidjson::SizeType(name.size()));
    if (const auto* text = std::get_if<std::string>(&value))
      ok = ok && writer.String(text->data(), rapidjson::SizeType(text->size()));
    else
      ok = ok && writer.Int(std::get<int32_t>(value));
  }
  ok = ok && writer.EndObject();
  if (!ok) return "";
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string network::EscapeFormCharacters(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  bool inString = false, escaped = false;
  for (char c : json) {
    if (inString && !escaped && (c == '&' || c == '+' || c == '%')) {
      out += c == '&' ? "\\u0026" : c == '+' ? "\\u002B" : "\\u0025";
      continue;
    }
    out += c;
    if (escaped) escaped = false;
    else if (inString && c == '\\') escaped = true;
    else if (c == '"') inString = !inString;
  }
  return out;
}

std::string network::Body(const JsonMembers& members) {
  const std::string json = JsonText(members);
  if (json.empty()) return "";
  return "content=" + EscapeFormCharacters(json);
}

std::string network::LocalReply(int32_t flag, const std::string& message) {
  JsonMembers members{{"flag", flag}, {"msg", message}};
  std::string text = JsonText(members);
  // An error text that is not UTF-8 still gives a reply that reads as a failure.
  if (text.empty()) text = JsonText({{"flag", flag}, {"msg", std::string()}});
  return text;
}

std::string network::SendData(const std::string& url, const JsonMembers& members, const PostSettings& settings) {
  UiLogLine("UMS: startUrl:%s", url.c_str());
  const std::string body = Body(members);
  if (body.empty()) {
    UiLogLine("Serialization Error: a text of the record is not UTF-8");
    return LocalReply(-10, "Json serializaion error.");
  }
  webrequest::HttpExchange exchange;
  exchange.method = "POST";
  exchange.url = url;
  exchange.body = body;
  exchange.timeoutMs = settings.timeoutMs;
  exchange.extraCaFile = settings.extraCaFile;
  // An unset stop test is replaced by one that answers false, so the exchange gets something
  // callable either way.
  const webrequest::HttpReply reply = webrequest::HttpSend(exchange, settings.stopping ? settings.stopping : [] {
    return false;
  });
  if (reply.failure == webrequest::HttpFailure::kNone) {
    // A collector's reply is short; whatever a server sends beyond that stays out of the log.
    constexpr size_t kLoggedReply = 512;
    // The precision argument of %.*s must be an int; the cap of 512 is applied first, so the cast
    // cannot overflow.
    UiLogLine("RET JSON STR = %.*s%s", int(std::min(reply.body.size(), kLoggedReply)), reply.body.c_str(),
              reply.body.size() > kLoggedReply ? "..." : "");
    return reply.body;
  }
  const std::string error = reply.error.empty() ? "the request failed" : reply.error;
  UiLogLine("Connection to server failed.");
  UiLogLine("error:%s url:%s", error.c_str(), url.c_str());
  return LocalReply(-9, error);
}

}  // namespace ums
