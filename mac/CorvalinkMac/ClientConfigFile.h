#pragma once
// The client configuration file of `CorvalinkMac --config FILE`: which servers the client
// joins. One "key = value" a line, "#" starting a comment line; the keys are the names the
// client's bundle gives them:
//   DefaultMeetingHost, DefaultMeetingPort          the entrance (meeting server); required
//   OAuthClientIdPublic, OAuthSecretPublic, OAuthClientIdPrivate, OAuthSecretPrivate,
//   AnalysisPostDevices, AnalyticsCaFile, PrivacyPageUrl,
//   AnalyticsUrlTest, AnalyticsUrlRelease (the collector, https only)   build settings
//   INTERFACE_HOMEPAGE, OAUTH_GET_TOKEN, JWP_ACCESS, ANALYSIS_HOMEPAGE (the collector),
//   CONFIG_HOMEPAGE (the configuration centre), OPS_HOMEPAGE, ERR_HOMEPAGE,
//   MEETING_H5_PAGE, ANALYSIS_CHECK_UPDATE, CONFIG_QUERY_LOCALFEATURES,
//   CONFIG_QUERY_NETFEATURES                       the service URL table
//   FrontURL, OauthKey, OauthSecret                 the front server: every REST operation
//                                                   at "<FrontURL>/api/<KEY>", its OAuth
//                                                   client; all three or none
// A key not named here, a key given twice, a line without "=", an empty value, a port out
// of 1..65535 or a URL key whose value is not http(s) is an error naming its line.
// Threads: any; no shared state.
#include <map>
#include <string>

namespace corvalinkmac {

struct ClientConfig {
  std::map<std::string, std::string> values;  // key -> value, as read
  std::string source;                         // the file's path
};

// Reads and checks the file; false with *error (one line, for a person) when it is bad.
bool ReadClientConfig(const std::string& path, ClientConfig* config, std::string* error);
// The same over the file's text (`source` names it in errors).
bool ParseClientConfig(const std::string& text, const std::string& source, ClientConfig* config, std::string* error);
// Writes the values with a comment head, mode 0600 (it holds the OAuth secrets); false
// with *error when the file could not be written.
bool WriteClientConfig(const std::string& path, const std::map<std::string, std::string>& values,
                       const std::string& comment, std::string* error);

// Which of the bundle's files a key goes to.
enum class ConfigKeyPlace { kUnknown, kBuildSettings, kUrlTable, kFront };
ConfigKeyPlace PlaceOfConfigKey(const std::string& key);

}  // namespace corvalinkmac
