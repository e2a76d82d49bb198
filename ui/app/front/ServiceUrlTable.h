#pragma once
// The service URL table's two pure steps: which URLs of the configuration centre's
// address list may be kept, and the rewrite of the REST client's meetingMgrCfg.xml with
// the kinds that changed. Functions of their arguments; any thread.
#include <string>
#include <utility>
#include <vector>

// An absolute http or https URL with a host and no user part, spaces or control bytes.
bool IsAbsoluteWebUrl(const std::string& url);
// The token URL receives passwords: https only, or on a private deployment the
// configuration centre's own scheme, host and port.
bool IsAcceptableTokenUrl(const std::string& url, bool publicLogin, const std::string& configUrl);
// A kind is a plain name: letters, digits, "_", "." and "-", at most 128 bytes.
bool IsServiceKind(const std::string& kind);
// Whether the address list's URL of this kind may be stored (logged when not): an
// absolute web URL, or on a private deployment a path of the centre ("/..."); the token
// URL as IsAcceptableTokenUrl.
bool AcceptServiceUrl(const std::string& kind, const std::string& url, bool publicLogin,
                      const std::string& configUrl);
// A private deployment's address as it is reached: a path ("/...") joined to the centre's
// address; any other text (an absolute URL) as it stands.
std::string OnCentre(const std::string& configUrl, const std::string& url);

struct MeetingMgrCfgValues {
  std::string appKey, oauthKey, oauthSecret;
  // Empty: the element keeps its text.
  std::string collectHome, configHome, opsHome;
};

// Sets the root's keys and values, replaces the text of each "Url" element under
// "OauthUrl", then "InterfaceUrl", whose "key" has a new URL (the first found wins),
// appends the rest under "InterfaceUrl", and replaces the file whole with mode 0600.
// False, leaving the file as it was, when it does not load, lacks "root" or
// "InterfaceUrl", or cannot be written.
bool RewriteMeetingMgrCfg(const std::string& path, const MeetingMgrCfgValues& values,
                          const std::vector<std::pair<std::string, std::string>>& newUrls);
