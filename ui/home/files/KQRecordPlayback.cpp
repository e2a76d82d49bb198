/*
 * Turns a recording's server path into a browser address that carries the account token, and opens
 * it. openRecording fetches the token and the allowed hosts, playbackUrl checks the path against
 * them and splices the parameter in, and the result goes to the platform's opener. ParseWebAddress
 * reads both the home page setting and the recording's path, so the two hosts compared are cut out
 * and lower-cased by the same rules. No state is kept here: the hosts are read from the defaults
 * again on each opening.
 */
#include "ui/home/files/KQRecordPlayback.h"

#include <algorithm>
#include <cctype>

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

struct WebAddress {
  std::string host;    // lower case
  size_t queryAt = 0;  // where "?" is, or npos
  size_t endAt = 0;    // where the fragment starts, or the length
};

// An http or https address with a host and no user part; nothing otherwise.
std::optional<WebAddress> ParseWebAddress(const std::string& url) {
  // Browsers drop or rewrite some of these bytes, a backslash becoming a slash for instance, so
  // the host read here could differ from the one they visit. Such a text is refused rather than
  // repaired.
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
  std::string host = authority;
  // An IPv6 literal has colons of its own, so a port is looked for after the closing bracket:
  // "[::1]:8080" gives the host "[::1]", brackets included.
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return std::nullopt;
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    host = host.substr(0, close + 1);
  } else if (const size_t port = host.find(':'); port != std::string::npos) {
    const std::string digits = host.substr(port + 1);
    // all_of holds for an empty range, so "h:" passes and gives "h". The port is then dropped,
    // which means that hosts are compared without regard to it.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    host = host.substr(0, port);
  }
  if (host.empty()) return std::nullopt;
  WebAddress address;
  address.host = Lower(host);
  const size_t fragment = url.find('#', start);
  address.endAt = fragment == std::string::npos ? url.size() : fragment;
  const size_t query = url.find('?', start);
  address.queryAt = query != std::string::npos && query < address.endAt ? query : std::string::npos;
  return address;
}

// Leaves the unreserved characters of a URL as they are and writes other bytes as two hex digits,
// so "+" becomes "%2B". The loop takes unsigned bytes because a negative char would index outside
// kHex.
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

// A missing or unreadable setting adds nothing; when both are missing the list is empty and
// playbackUrl refuses every recording.
std::vector<std::string> allowedHosts() {
  std::vector<std::string> hosts;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  auto urls = defaults.dictionaryForKey("MeetingFrontURL");
  if (auto homepage = urls ? ns_cast<NSString>(urls->objectForKey("INTERFACE_HOMEPAGE")) : nullptr)
    if (auto address = ParseWebAddress(homepage->utf8())) hosts.push_back(address->host);
  if (auto listed = defaults.arrayForKey(kPlaybackHostsKey)) {
    // Listed names are lower-cased but not parsed. They must be bare hosts: an entry "h:8080"
    // never equals the "h" that ParseWebAddress returns.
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
  // The match is on the whole name, so listing "h.com" does not admit "a.h.com".
  if (std::find(hosts.begin(), hosts.end(), address->host) == hosts.end()) {
    UiLogLine("files: not playing recording %lld: host \"%s\" is neither the front server's nor a playback host",
              static_cast<long long>(rescId), WBASELIB::LogSafeText(address->host).c_str());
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
  // playbackUrl has logged the refusal already.
  if (!url) return false;
  std::string reason;
  if (!platform::OpenUrl(*url, &reason)) {
    UiLogLine("files: could not open recording %lld: %s", static_cast<long long>(rescId), reason.c_str());
    return false;
  }
  return true;
}

}  // namespace recordplayback
