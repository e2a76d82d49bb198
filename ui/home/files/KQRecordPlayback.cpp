#include "ui/home/files/KQRecordPlayback.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "base/LogSafeText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/open_url.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/foundation/support/UiLog.h"

namespace recordplayback {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// "host", "host:port" or "[v6]:port" as host (lower case) and port (empty when none, its
// leading zeros dropped); nothing when malformed.
std::optional<std::pair<std::string, std::string>> SplitHostPort(const std::string& authority) {
  if (authority.empty()) return std::nullopt;
  std::string host = authority, digits;
  bool hasPort = false;
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return std::nullopt;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    hasPort = !rest.empty();
    digits = hasPort ? rest.substr(1) : "";
    host = host.substr(0, close + 1);
  } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
    hasPort = true;
    digits = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  if (hasPort) {
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    const long number = std::stol(digits);
    if (number < 1 || number > 65535) return std::nullopt;
    digits = std::to_string(number);
  }
  return std::make_pair(Lower(host), digits);
}

struct WebAddress {
  std::string host;    // lower case
  std::string port;    // the one given, else the scheme's (80, 443)
  std::string defaultPort;  // the scheme's
  size_t queryAt = 0;  // where "?" is, or npos
  size_t endAt = 0;    // where the fragment starts, or the length
};

// An http or https address with a host and no user part; nothing otherwise.
std::optional<WebAddress> ParseWebAddress(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return std::nullopt;
  const std::string scheme = Lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const size_t start = colon + 3;
  const size_t end = url.find_first_of("/?#", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  const auto named = SplitHostPort(authority);
  if (!named) return std::nullopt;
  WebAddress address;
  address.host = named->first;
  address.defaultPort = scheme == "https" ? "443" : "80";
  address.port = named->second.empty() ? address.defaultPort : named->second;
  const size_t fragment = url.find('#', start);
  address.endAt = fragment == std::string::npos ? url.size() : fragment;
  const size_t query = url.find('?', start);
  address.queryAt = query != std::string::npos && query < address.endAt ? query : std::string::npos;
  return address;
}

// An entry with a port allows that port alone; one without allows the scheme's own port.
bool IsAllowed(const WebAddress& address, const std::vector<std::string>& hosts) {
  for (const std::string& entry : hosts) {
    const auto allowed = SplitHostPort(Lower(entry));
    if (!allowed || allowed->first != address.host) continue;
    if (allowed->second.empty() ? address.port == address.defaultPort : allowed->second == address.port) return true;
  }
  return false;
}

std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> allowedHosts() {
  std::vector<std::string> hosts;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  auto urls = defaults.dictionaryForKey("MeetingFrontURL");
  if (auto homepage = urls ? ns_cast<NSString>(urls->objectForKey("INTERFACE_HOMEPAGE")) : nullptr)
    if (auto address = ParseWebAddress(homepage->utf8())) hosts.push_back(address->host + ":" + address->port);
  if (auto listed = defaults.arrayForKey(kPlaybackHostsKey)) {
    for (size_t i = 0; i < listed->count(); ++i)
      if (auto name = ns_cast<NSString>(listed->objectAtIndex(i)); name && name->length() > 0)
        hosts.push_back(Lower(name->utf8()));
  }
  return hosts;
}

std::optional<std::string> playbackUrl(const std::string& rescPath, const std::string& token, int64_t rescId,
                                       const std::vector<std::string>& hosts) {
  const auto address = ParseWebAddress(rescPath);
  if (!address) {
    UiLogLine("files: not playing recording %lld: \"%s\" is no http or https address", static_cast<long long>(rescId),
              WBASELIB::LogSafeText(rescPath).c_str());
    return std::nullopt;
  }
  if (!IsAllowed(*address, hosts)) {
    UiLogLine("files: not playing recording %lld: host \"%s\" port %s is neither the front server's nor a playback host",
              static_cast<long long>(rescId), WBASELIB::LogSafeText(address->host).c_str(), address->port.c_str());
    return std::nullopt;
  }
  const std::string parameter = "jwToken=" + PercentEncoded(token + "-" + std::to_string(rescId));
  std::string url = rescPath.substr(0, address->endAt);
  if (address->queryAt == std::string::npos) url += "?";
  else if (url.back() != '?' && url.back() != '&') url += "&";
  return url + parameter + rescPath.substr(address->endAt);
}

bool openRecording(const std::string& rescPath, int64_t rescId) {
  auto manager = MeetingFrontManager::instance();
  const std::string token = manager ? manager->getAccountAuthentication() : std::string();
  const auto url = playbackUrl(rescPath, token, rescId, allowedHosts());
  if (!url) return false;
  std::string reason;
  if (!platform::OpenUrl(*url, &reason)) {
    UiLogLine("files: could not open recording %lld: %s", static_cast<long long>(rescId), reason.c_str());
    return false;
  }
  return true;
}

}  // namespace recordplayback
