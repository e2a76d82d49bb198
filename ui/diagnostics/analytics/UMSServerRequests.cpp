#include "ui/diagnostics/analytics/UMSServerRequests.h"

#include <cmath>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/foundation/support/UiLog.h"

namespace ums {
namespace {

const char kAccessType[] = "JWP_ACCESS";
const std::vector<std::pair<std::string, std::string>> kJsonHeaders = {{"Accept", "application/json"},
                                                                      {"Content-Type", "application/json"}};

Id RequestText(const std::string& text) { return NSString::from(text); }
Id OptionalRequestText(const std::optional<std::string>& text) { return text ? RequestText(*text) : nullptr; }

std::string TextMember(const NSDictionary& dic, const char* key) {
  const auto text = std::dynamic_pointer_cast<NSString>(dic.objectForKey(key));
  return text ? text->utf8() : std::string();
}

ServerAddresses AddressWithDic(const NSDictionary& dic) {
  ServerAddresses address;
  address.url = TextMember(dic, "url");
  if (auto attrs = std::dynamic_pointer_cast<NSDictionary>(dic.objectForKey("attrs"))) address.attrs = attrs;
  return address;
}

}  // namespace

std::string UMSServerRequests::ContentText(const JsonContent& content) {
  auto dic = NSMutableDictionary::make();
  for (const auto& [name, value] : content)
    if (value) dic->setObject(value, RequestText(name));
  return jsonvalues::EncodeText(dic.get());
}

std::string UMSServerRequests::WithDefaultScheme(const std::string& url) {
  // Without a scheme the transport would guess plain http, and the lookup's reply carries
  // account passwords: such an address is taken as https, and http must be written out.
  const size_t scheme = url.find("://");
  const size_t part = url.find_first_of("/?#");
  if (scheme != std::string::npos && (part == std::string::npos || scheme < part)) return url;
  return "https://" + url;
}

JsonPostOutcome UMSServerRequests::postWithServerUrl(const std::string& address, const JsonContent& content,
                                                     const std::vector<std::pair<std::string, std::string>>& header,
                                                     const std::string& contentPrefix,
                                                     const JsonPostSettings& settings) {
  const std::string url = WithDefaultScheme(address);
  UiLogLine("***********UMS post url: %s", url.c_str());
  webrequest::HttpExchange exchange;
  exchange.method = "POST";
  exchange.url = url;
  exchange.headers = header;
  exchange.body = contentPrefix + ContentText(content);
  exchange.timeoutMs = settings.timeoutMs;
  exchange.extraCaFile = settings.extraCaFile;
  if (settings.sent) settings.sent(url, exchange.body);
  const webrequest::HttpReply reply =
      webrequest::HttpSend(exchange, settings.stopping ? settings.stopping : [] { return false; });
  JsonPostOutcome outcome;
  if (reply.failure == webrequest::HttpFailure::kNone && !reply.body.empty()) {
    outcome.replied = true;
    outcome.reply = jsonvalues::DecodeText(reply.body);
    return outcome;
  }
  outcome.error = reply.failure == webrequest::HttpFailure::kNone ? "an empty reply"
                  : reply.error.empty()                           ? "the request failed"
                                                                  : reply.error;
  if (reply.failure == webrequest::HttpFailure::kCertificate) outcome.error += " (the server's certificate was refused)";
  UiLogLine("***********当前请求url = %s失败，error = %s", url.c_str(), outcome.error.c_str());
  return outcome;
}

JsonContent UMSServerRequests::LookupContent(const std::string& appKey, const std::string& version,
                                             const std::optional<std::string>& productId, const std::string& type,
                                             int64_t timestampMs) {
  return {{"appkey", RequestText(appKey)},
          {"version", RequestText(version)},
          {"productId", RequestText(productId.value_or(""))},
          {"type", RequestText(type)},
          {"sign", RequestText(UMSCommonUtil::creatSign(appKey, version, timestampMs))},
          {"timestamp", NSNumber::numberWithInteger(timestampMs)}};
}

ServerResult UMSServerRequests::ServerResultWithDic(const NSDictionary& entry) {
  ServerResult result;
  result.type = TextMember(entry, "type");
  if (const auto addresses = std::dynamic_pointer_cast<NSArray>(entry.objectForKey("addresses"))) {
    for (const Id& item : addresses->items())
      if (const auto dic = std::dynamic_pointer_cast<NSDictionary>(item)) result.addresses.push_back(AddressWithDic(*dic));
  }
  if (result.type == kAccessType && result.addresses.size() >= 2) {
    ServerAddresses merged;
    merged.attrs = result.addresses.front().attrs;
    for (const ServerAddresses& address : result.addresses) merged.url += address.url + ";";
    result.addresses = {std::move(merged)};
  }
  return result;
}

std::vector<ServerResult> UMSServerRequests::ServerResultsOfReply(const Id& reply, const std::string& type) {
  const auto dic = std::dynamic_pointer_cast<NSDictionary>(reply);
  const Id result = dic ? dic->objectForKey("result") : nullptr;
  if (std::dynamic_pointer_cast<NSNull>(result)) {
    UiLogLine("server addresses is null");
    return {};
  }
  const auto list = std::dynamic_pointer_cast<NSArray>(result);
  if (!list) return {};
  std::vector<ServerResult> results;
  for (const Id& item : list->items()) {
    const auto entry = std::dynamic_pointer_cast<NSDictionary>(item);
    if (!entry) continue;
    ServerResult one = ServerResultWithDic(*entry);
    // An entry of another type would hand its addresses out as the asked service's.
    if (!type.empty() && one.type != type) continue;
    if (!type.empty()) results.clear();
    results.push_back(std::move(one));
  }
  return results;
}

std::vector<ServerResult> UMSServerRequests::obtainServerAddress(const std::string& serverUrl,
                                                                 const std::string& appKey,
                                                                 const std::string& version,
                                                                 const std::optional<std::string>& productId,
                                                                 const std::string& type,
                                                                 const JsonPostSettings& settings) {
  const auto timestamp = static_cast<int64_t>(std::trunc(UMSCommonUtil::currentTimeStamp()));
  const JsonPostOutcome outcome = postWithServerUrl(
      serverUrl, LookupContent(appKey, version, productId, type, timestamp), kJsonHeaders, "", settings);
  return ServerResultsOfReply(outcome.reply, type);
}

std::shared_ptr<NSMutableDictionary> UMSServerRequests::updateInformation(
    const std::string& serverUrl, const std::string& appKey, const std::string& curVersion, uint64_t partnerId,
    const std::optional<std::string>& language, const std::optional<std::string>& productId, bool sendPureJson,
    const JsonPostSettings& settings) {
  const JsonContent content = {{"appkey", RequestText(appKey)},
                               {"curversion", RequestText(curVersion)},
                               {"bpartnerId", NSNumber::numberWithUnsignedLongLong(partnerId)},
                               {"lang", OptionalRequestText(language)},
                               {"productid", OptionalRequestText(productId)}};
  const JsonPostOutcome outcome =
      sendPureJson ? postWithServerUrl(serverUrl, content, kJsonHeaders, "", settings)
                   : postWithServerUrl(serverUrl, content, {{"Accept", "application/json"}}, "content=", settings);
  if (!outcome.replied) return NSMutableDictionary::make();
  return std::dynamic_pointer_cast<NSMutableDictionary>(outcome.reply);
}

}  // namespace ums
