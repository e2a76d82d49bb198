/*
 * Turns a checked client configuration into a resource folder and points the process at it.
 * UseClientConfig reads the file and hands it to LayOutConfiguredBundle, which copies the
 * installed resources and then writes the replaced files from text built by BuildSettings,
 * UrlTable and FrontConfig. Those builders take the installed text and return new text without
 * touching the disk. UrlTable and FrontConfig both stamp the result of VersionOf, so the two files
 * of one configuration carry the same version. The environment variable is set last, once the
 * whole folder has been written.
 */
#include "mac/CorvalinkMac/ClientConfigBundle.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "platform/foundation/NSBundle.h"
#include "platform/paths.h"

namespace corvalinkmac {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBuildSettings = "BuildSettings.strings";
constexpr const char* kUrlTable = "MeetingFrontURL";
constexpr const char* kFrontConfig = "meetingMgrCfg.xml";

bool Refuse(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// A file that is missing or can't be read gives an empty string, not an error; the builders then
// start from nothing and write the configuration's values alone.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing before the stream is tested brings out a failed write, such as a full disk, that
  // would otherwise stay in the buffer until the destructor, where it can't be reported.
  out.flush();
  return out ? true : Refuse(error, "cannot write " + path);
}

// The configuration's own version: a changed file installs again over what a run kept.
std::string VersionOf(const ClientConfig& config) {
  // Hashes each key and value in the map's sorted order, so moving lines or editing comments in
  // the configuration file keeps the version, while changing a value gives a new one. The "=" and
  // newline fed in between keep pairs such as "ab" with "c" and "a" with "bc" apart. The source
  // path isn't part of it.
  uint64_t hash = 1469598103934665603ull;
  for (const auto& [key, value] : config.values)
    for (const std::string& text : {key, std::string("="), value, std::string("\n")})
      for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char text[32];
  std::snprintf(text, sizeof text, "config-%016" PRIx64, hash);
  return text;
}

// Escapes for an XML text or attribute when xml is true, otherwise for a quoted string of the
// settings table. There, a"b becomes a\"b. Each input character is handled once, so an ampersand
// that an escape adds isn't escaped again.
std::string Escaped(const std::string& text, bool xml) {
  std::string out;
  for (char c : text) {
    if (xml && c == '&') out += "&amp;";
    else if (xml && c == '<') out += "&lt;";
    else if (xml && c == '>') out += "&gt;";
    else if (c == '"') out += xml ? "&quot;" : "\\\"";
    else if (!xml && c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The installed table's lines less those the configuration sets, then its own.
std::string BuildSettings(const std::string& installed, const ClientConfig& config) {
  std::string out;
  std::istringstream lines(installed);
  for (std::string line; std::getline(lines, line);) {
    bool overridden = false;
    // The match runs from the line's first character and includes the closing quote, so a key that
    // is only the beginning of a longer one doesn't drop the longer one's line.
    for (const auto& [key, value] : config.values)
      overridden |= PlaceOfConfigKey(key) == ConfigKeyPlace::kBuildSettings && line.rfind("\"" + key + "\"", 0) == 0;
    if (!overridden) out += line + "\n";
  }
  out += "/* From " + Escaped(config.source, false) + " */\n";
  for (const auto& [key, value] : config.values)
    if (PlaceOfConfigKey(key) == ConfigKeyPlace::kBuildSettings)
      out += "\"" + key + "\" = \"" + Escaped(value, false) + "\";\n";
  return out;
}

// Merges into the installed JSON rather than replacing it: members the configuration doesn't name
// keep their installed values. Text that doesn't parse, or whose root isn't an object, counts as
// an empty document.
bool UrlTable(const std::string& installed, const ClientConfig& config, std::string* out, std::string* error) {
  rapidjson::Document document;
  document.Parse(installed.data(), installed.size());
  if (document.HasParseError() || !document.IsObject()) document.SetObject();
  auto& allocator = document.GetAllocator();
  if (!document.HasMember(kUrlTable) || !document[kUrlTable].IsObject()) {
    document.RemoveMember(kUrlTable);
    document.AddMember(rapidjson::Value(kUrlTable, allocator), rapidjson::Value(rapidjson::kObjectType), allocator);
  }
  rapidjson::Value& table = document[kUrlTable];
  // AddMember doesn't look for an existing name, so the old member goes first; otherwise the table
  // would hold the key twice. Key and value are copied into the document's allocator because the
  // strings passed in may not outlive the call.
  auto set = [&](const std::string& key, const std::string& value) {
    table.RemoveMember(key.c_str());
    table.AddMember(rapidjson::Value(key.c_str(), allocator), rapidjson::Value(value.c_str(), allocator), allocator);
  };
  set("Version", VersionOf(config));
  for (const auto& [key, value] : config.values)
    if (PlaceOfConfigKey(key) == ConfigKeyPlace::kUrlTable) set(key, value);
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  if (!document.Accept(writer)) return Refuse(error, "cannot write the service URL table");
  *out = std::string(buffer.GetString(), buffer.GetSize()) + "\n";
  return true;
}

// Needs FrontURL, OauthKey, OauthSecret and OAUTH_GET_TOKEN in the values, since at() throws on a
// missing key. ParseClientConfig ensures that whenever one of the front keys is given, and the
// caller comes here only when FrontURL is present.
std::string FrontConfig(const std::string& installed, const ClientConfig& config) {
  const auto value = [&](const char* key) { return Escaped(config.values.at(key), true); };
  std::string front = config.values.at("FrontURL");
  while (!front.empty() && front.back() == '/') front.pop_back();
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
  xml += "  <ConfigVersion>" + VersionOf(config) + "</ConfigVersion>\n";
  // The installed AppKey element is carried over as it stands, tags included, because the
  // configuration has no key for it. The 9 is the length of the closing tag: with the opening tag
  // at 10, a two-character key and the closing tag at 20, 20 + 9 - 10 takes 19 characters.
  const size_t appKey = installed.find("<AppKey>");
  const size_t appKeyEnd = installed.find("</AppKey>");
  if (appKey != std::string::npos && appKeyEnd != std::string::npos && appKeyEnd > appKey)
    xml += "  " + installed.substr(appKey, appKeyEnd + 9 - appKey) + "\n";
  // The same client credentials are written three times: without a key attribute, as public and as
  // private.
  for (const char* kind : {"", " key=\"public\"", " key=\"private\""}) {
    xml += std::string("  <OauthKey") + kind + ">" + value("OauthKey") + "</OauthKey>\n";
    xml += std::string("  <OauthSecret") + kind + ">" + value("OauthSecret") + "</OauthSecret>\n";
  }
  xml += "  <ChannelCoding>default</ChannelCoding>\n";
  xml += "  <OauthUrl>\n    <Url key=\"OAUTH_GET_TOKEN\">" + value("OAUTH_GET_TOKEN") + "</Url>\n  </OauthUrl>\n";
  xml += "  <InterfaceUrl>\n";
  for (const char* key : meetingmanager::kInterfaceKeys) {
    // The token address already stands in OauthUrl with the value the configuration gives, so it
    // isn't derived from the front server here.
    if (std::string(key) == "OAUTH_GET_TOKEN") continue;
    xml += "    <Url key=\"" + std::string(key) + "\">" + Escaped(front + "/api/" + key, true) + "</Url>\n";
  }
  xml += "  </InterfaceUrl>\n  <Language>\n";
  xml += "    <LanguageItem id=\"2052\" name=\"zh-cn\"/>\n";
  xml += "    <LanguageItem id=\"1028\" name=\"zh-tw\"/>\n";
  xml += "    <LanguageItem id=\"1033\" name=\"en-us\"/>\n";
  xml += "  </Language>\n</root>\n";
  return xml;
}

}  // namespace

bool LayOutConfiguredBundle(const ClientConfig& config, const std::string& installed, const std::string& folder,
                            std::string* error) {
  std::error_code failed;
  // An Info.plist under Contents marks a bundle-shaped source; the new folder takes the same
  // shape. A plain resource folder is copied flat.
  const bool shaped = fs::is_regular_file(installed + "/Contents/Info.plist", failed);
  const std::string from = shaped ? installed + "/Contents/Resources" : installed;
  const std::string to = shaped ? folder + "/Contents/Resources" : folder;
  fs::remove_all(folder, failed);
  fs::create_directories(to, failed);
  if (failed) return Refuse(error, "cannot make " + to + ": " + failed.message());
  if (shaped) fs::copy_file(installed + "/Contents/Info.plist", folder + "/Contents/Info.plist", failed);
  if (failed) return Refuse(error, "cannot copy the information dictionary: " + failed.message());
  const bool front = config.values.count("FrontURL") != 0;
  for (const auto& entry : fs::directory_iterator(from, failed)) {
    const std::string name = entry.path().filename().string();
    // Files written further down are skipped here. meetingMgrCfg.xml is skipped only when a front
    // server is named; without one the installed file is copied unchanged.
    if (name == kBuildSettings || name == kUrlTable || (front && name == kFrontConfig)) continue;
    // Copies, not links: artwork is read only from inside the bundle's own folder.
    fs::copy(entry.path(), to + "/" + name, fs::copy_options::recursive, failed);
    if (failed) return Refuse(error, "cannot copy " + name + ": " + failed.message());
  }
  // A folder that can't be opened gives an iterator equal to the end, so the loop doesn't run and
  // the error shows up only here.
  if (failed) return Refuse(error, "cannot read the bundle " + from + ": " + failed.message());
  std::string table;
  if (!UrlTable(ReadText(from + "/" + kUrlTable), config, &table, error)) return false;
  if (!WriteText(to + "/" + kBuildSettings, BuildSettings(ReadText(from + "/" + kBuildSettings), config), error) ||
      !WriteText(to + "/" + kUrlTable, table, error))
    return false;
  return !front || WriteText(to + "/" + kFrontConfig, FrontConfig(ReadText(from + "/" + kFrontConfig), config), error);
}

bool UseClientConfig(const std::string& path) {
  ClientConfig config;
  std::string error;
  const auto installed = NSBundle::mainBundle();
  // The name is joined on without a separator, so the folder lies inside the data directory only
  // if DataDir ends with a slash.
  const std::string folder = platform::DataDir() + "configured-bundle";
  // The order matters: the file is checked before anything is laid out, and the installed bundle
  // is tested before its path is read. A missing bundle or data directory leaves error empty,
  // hence the general message below.
  if (!ReadClientConfig(path, &config, &error) || !installed || !platform::EnsureDir(platform::DataDir()) ||
      !LayOutConfiguredBundle(config, installed->bundlePath(), folder, &error)) {
    std::fprintf(stderr, "CorvalinkMac: %s\n", error.empty() ? "the configuration's bundle could not be made" : error.c_str());
    return false;
  }
  ::setenv("CORVA_UI_RESOURCES", folder.c_str(), 1);
  std::printf("servers of %s: meeting server %s:%s\n", path.c_str(), config.values["DefaultMeetingHost"].c_str(),
              config.values["DefaultMeetingPort"].c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace corvalinkmac
