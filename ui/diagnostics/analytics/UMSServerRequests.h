#pragma once
// The signed JSON requests outside the collector posts: the service-address lookup and
// the update check, over the shared JSON post that the feature requests use too. Each
// post runs through the web request layer on the calling thread, which it blocks up to
// its time-out; TLS peers are verified (chain and host name), with the extra CA of the
// settings or the process-wide one. The HTTP status is not looked at: any JSON body is
// the reply.
//
// A content value that is missing (nullopt) leaves out its own member only.
//
// Threads: any thread except the main one (the agent refuses it before calling).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "ui/foundation/support/DiagnosticsServices.h"

namespace ums {

// The members of a request body, in order; a null value leaves its member out.
using JsonContent = std::vector<std::pair<std::string, Id>>;

struct JsonPostSettings {
  uint32_t timeoutMs = 30000;
  std::string extraCaFile;         // empty: the process-wide one
  std::function<bool()> stopping;  // asked while the exchange runs
  std::function<void(const std::string& url, const std::string& body)> sent;  // each body posted (tools)
};

struct JsonPostOutcome {
  bool replied = false;  // a body came back
  Id reply;              // the body as JSON (mutable containers); null when it is not JSON
  std::string error;     // the transport's error text when nothing came back
};

class UMSServerRequests {
 public:
  // The content as JSON text, members in order, the missing ones left out.
  static std::string ContentText(const JsonContent& content);
  // The address with "https://" in front when it names no scheme; any other kept as it is.
  static std::string WithDefaultScheme(const std::string& url);
  // POSTs prefix + content to the URL (an address without a scheme as https) with the
  // header fields; logs the URL, and the error when nothing came back (a refused
  // certificate says so).
  static JsonPostOutcome postWithServerUrl(const std::string& url, const JsonContent& content,
                                           const std::vector<std::pair<std::string, std::string>>& header,
                                           const std::string& contentPrefix, const JsonPostSettings& settings);

  // The lookup body, signed at that time stamp (milliseconds since 1970).
  static JsonContent LookupContent(const std::string& appKey, const std::string& version,
                                   const std::optional<std::string>& productId, const std::string& type,
                                   int64_t timestampMs);
  // An empty type gives every entry; another gives one entry of that type holding the
  // addresses of the reply's last entry of that type (none: an empty list).
  static std::vector<ServerResult> obtainServerAddress(const std::string& serverUrl, const std::string& appKey,
                                                       const std::string& version,
                                                       const std::optional<std::string>& productId,
                                                       const std::string& type, const JsonPostSettings& settings);
  // The lookup reply's entries kept for the type, as obtainServerAddress answers them.
  static std::vector<ServerResult> ServerResultsOfReply(const Id& reply, const std::string& type);
  // One reply entry: JWP_ACCESS addresses merge into one, "a;b;", with a's attributes.
  static ServerResult ServerResultWithDic(const NSDictionary& entry);

  // partnerId is sent as a JSON number. The reply object, an empty dictionary when no
  // body came back, or null for a body that is not a JSON object.
  static std::shared_ptr<NSMutableDictionary> updateInformation(
      const std::string& serverUrl, const std::string& appKey, const std::string& curVersion, uint64_t partnerId,
      const std::optional<std::string>& language, const std::optional<std::string>& productId, bool sendPureJson,
      const JsonPostSettings& settings);
};

}  // namespace ums
