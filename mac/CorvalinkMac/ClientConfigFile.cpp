/*
 * Reads, checks and writes the "key = value" configuration text. ReadClientConfig loads the file
 * and passes it to ParseClientConfig, which stops at the first bad line and, after the last one,
 * checks the rules that span several keys. The three key tables decide both which keys are
 * accepted and, through PlaceOfConfigKey, which bundle file a value goes to.
 */
#include "mac/CorvalinkMac/ClientConfigFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvalinkmac {

namespace {

// A key has to stand in one of these three tables to be accepted. PlaceOfConfigKey searches them
// in order, so a name put in two of them would go to the first.
constexpr const char* kBuildSettingKeys[] = {
    "DefaultMeetingHost", "DefaultMeetingPort", "OAuthClientIdPublic", "OAuthSecretPublic", "OAuthClientIdPrivate",
    "OAuthSecretPrivate", "AnalysisPostDevices", "AnalyticsCaFile",    "PrivacyPageUrl",
    "AnalyticsUrlTest",   "AnalyticsUrlRelease",
};
constexpr const char* kUrlTableKeys[] = {
    "INTERFACE_HOMEPAGE", "OAUTH_GET_TOKEN", "JWP_ACCESS",           "ANALYSIS_HOMEPAGE",
    "CONFIG_HOMEPAGE",    "OPS_HOMEPAGE",    "ERR_HOMEPAGE",         "MEETING_H5_PAGE",
    "ANALYSIS_CHECK_UPDATE", "CONFIG_QUERY_LOCALFEATURES", "CONFIG_QUERY_NETFEATURES",
};
// ParseClientConfig counts the given keys against this array's size, so a key added here becomes
// part of the all-or-none group.
constexpr const char* kFrontKeys[] = {"FrontURL", "OauthKey", "OauthSecret"};

template <size_t N>
bool Among(const std::string& key, const char* const (&keys)[N]) {
  for (const char* known : keys)
    if (key == known) return true;
  return false;
}

// Strips the carriage return as well, so files with Windows line ends parse alike. In "  a b \r"
// the first kept character is at 2 and the last at 4, which gives the three characters "a b". Text
// of blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

bool IsHttpUrl(const std::string& value) {
  return (value.rfind("http://", 0) == 0 && value.size() > 7) || (value.rfind("https://", 0) == 0 && value.size() > 8);
}

bool IsUrlKey(const std::string& key) {
  return PlaceOfConfigKey(key) == ConfigKeyPlace::kUrlTable || key == "FrontURL" || key == "AnalysisPostDevices" ||
         key == "PrivacyPageUrl";
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

ConfigKeyPlace PlaceOfConfigKey(const std::string& key) {
  if (Among(key, kBuildSettingKeys)) return ConfigKeyPlace::kBuildSettings;
  if (Among(key, kUrlTableKeys)) return ConfigKeyPlace::kUrlTable;
  if (Among(key, kFrontKeys)) return ConfigKeyPlace::kFront;
  return ConfigKeyPlace::kUnknown;
}

bool ParseClientConfig(const std::string& text, const std::string& source, ClientConfig* config, std::string* error) {
  // Values gather in a local object that is moved out only after the last check, so *config stays
  // as it was on failure.
  ClientConfig read;
  read.source = source;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Blank and comment lines count too, so the number in an error matches what an editor shows.
    ++number;
    const std::string trimmed = Trimmed(line);
    // Only a "#" that starts the trimmed line makes a comment; one after a value belongs to the
    // value.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::string at = source + ":" + std::to_string(number) + ": ";
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return Fail(error, at + "expected \"key = value\"");
    const std::string key = Trimmed(trimmed.substr(0, equals));
    const std::string value = Trimmed(trimmed.substr(equals + 1));
    if (PlaceOfConfigKey(key) == ConfigKeyPlace::kUnknown) return Fail(error, at + "unknown key \"" + key + "\"");
    if (value.empty()) return Fail(error, at + key + " has no value");
    if (read.values.count(key)) return Fail(error, at + key + " is given twice");
    // The collector is reached over TLS only.
    if ((key == "AnalyticsUrlTest" || key == "AnalyticsUrlRelease") && value.rfind("https://", 0) != 0)
      return Fail(error, at + key + " is not an https:// address: " + value);
    if (IsUrlKey(key) && !IsHttpUrl(value))
      return Fail(error, at + key + " is not an http:// or https:// address: " + value);
    if (key == "DefaultMeetingPort") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // The end test refuses trailing text such as "80x" as well as text without digits. A number
      // too large for long comes back as the type's limit and fails the range test. The value is
      // stored as text, not as the parsed number.
      if (*end != '\0' || port < 1 || port > 65535) return Fail(error, at + "DefaultMeetingPort is not a port: " + value);
    }
    read.values[key] = value;
  }
  for (const char* required : {"DefaultMeetingHost", "DefaultMeetingPort"})
    if (!read.values.count(required)) return Fail(error, source + ": names no " + required + " (the meeting server)");
  size_t front = 0;
  // Each count is 0 or 1, so front runs from 0 to 3. FrontURL and OauthKey without OauthSecret
  // give 2, which is refused.
  for (const char* key : kFrontKeys) front += read.values.count(key);
  if (front != 0 && front != std::size(kFrontKeys))
    return Fail(error, source + ": FrontURL, OauthKey and OauthSecret go together");
  if (front != 0 && !read.values.count("OAUTH_GET_TOKEN"))
    return Fail(error, source + ": FrontURL needs OAUTH_GET_TOKEN (the front's token endpoint)");
  *config = std::move(read);
  return true;
}

bool ReadClientConfig(const std::string& path, ClientConfig* config, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return ParseClientConfig(text.str(), path, config, error);
}

// Writes the values unchecked and in key order; the rules above apply only when the file is read
// back.
bool WriteClientConfig(const std::string& path, const std::map<std::string, std::string>& values,
                       const std::string& comment, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code failed;
  {
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    if (!create) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
  }
  // The mode is narrowed while the file is still empty, so the secrets are not written under the
  // wider default mode. Replacing the mode also covers a file that existed before with looser
  // rights; the second open truncates the same file and keeps its mode.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, failed);
  if (failed) return Fail(error, "cannot restrict " + path + ": " + failed.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::istringstream head(comment);
  // Each line of the comment gets its own "# ", so a comment of several lines isn't read back as
  // settings.
  for (std::string line; std::getline(head, line);) out << "# " << line << "\n";
  for (const auto& [key, value] : values) out << key << " = " << value << "\n";
  out.flush();
  if (!out) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
  return true;
}

}  // namespace corvalinkmac
