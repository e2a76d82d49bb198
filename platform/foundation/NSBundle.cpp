/*
 * Turns a folder into a bundle and answers for its resources, string tables and information
 * dictionary. The main bundle's folder is chosen from the environment, then from the place of the
 * running program, then from the path built in at compile time. The constructor decides once
 * whether the folder is bundle-shaped, and the later lookups build on the resource folder it
 * settled. Lookups report a missing path as an empty string and a missing object as null. Parsed
 * tables stay in a cache behind a lock, so their files are read once per bundle.
 */
#include "platform/foundation/NSBundle.h"

#include "platform/foundation/JsonValues.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/NSValue.h"
#include "platform/foundation/StringsTable.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ExecutablePath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts a long path without an error and adds no terminator, so a result that fills the
  // buffer is treated as unknown and the string is built from the length.
  if (length <= 0 || size_t(length) >= sizeof path) return "";
  return std::string(path, size_t(length));
}

// The variable is read on each call, so a change takes effect at the next mainBundle, and an empty
// value counts as unset. The program's own place is worked out once per process.
std::string ResourceRoot() {
  const char* over = std::getenv("CORVA_UI_RESOURCES");
  if (over && *over) return over;
  static const std::string installed = NSBundle::bundlePathOfExecutable(ExecutablePath());
  if (!installed.empty()) return installed;
  return CORVA_UI_RESOURCE_DIR;
}

// Drops the last path component; "" when there is none left.
std::string Parent(const std::string& path) {
  // A slash at position 0 also gives "", so "/Contents" has no parent and the root folder is never
  // returned.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
  static std::mutex mutex;
  static std::shared_ptr<NSBundle> bundle;
  std::lock_guard<std::mutex> hold(mutex);
  const std::string root = ResourceRoot();
  // A changed root makes a new bundle with its own empty table cache; callers still holding the
  // old one keep it alive and unchanged.
  if (!bundle || bundle->m_path != root) bundle = std::make_shared<NSBundle>(root);
  return bundle;
}

NSBundle::NSBundle(std::string path) : m_path(std::move(path)) {
  m_shaped = IsFile(m_path + "/Contents/Info.plist");
  m_resources = m_shaped ? m_path + "/Contents/Resources" : m_path;
}

std::string NSBundle::bundlePathOfExecutable(const std::string& executable) {
  // "/opt/A/Contents/MacOS/a" gives "/opt/A/Contents/MacOS", then "/opt/A/Contents", then
  // "/opt/A". An empty path fails the name test below.
  const std::string macos = Parent(executable);
  const std::string contents = Parent(macos);
  if (LastComponent(macos) != "MacOS" || LastComponent(contents) != "Contents") return "";
  const std::string bundle = Parent(contents);
  if (bundle.empty() || !IsFile(contents + "/Info.plist")) return "";
  return bundle;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
  if (!IsFolder(path)) return nullptr;
  return std::make_shared<NSBundle>(path);
}

std::string NSBundle::languageTagFromLocale(const std::string& locale) {
  // Encoding and modifier are cut off before ICU sees the name: "de_DE.UTF-8" becomes "de_DE".
  // With neither mark the whole text stays.
  std::string base = locale.substr(0, locale.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") return "";
  char language[ULOC_LANG_CAPACITY] = {}, script[ULOC_SCRIPT_CAPACITY] = {}, country[ULOC_COUNTRY_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // A subtag that fills its buffer comes back unterminated, with only a warning: refuse it.
  auto fits = [](int32_t length, size_t capacity) { return length >= 0 && size_t(length) < capacity; };
  const bool whole = fits(uloc_getLanguage(base.c_str(), language, sizeof language, &status), sizeof language) &&
                     fits(uloc_getScript(base.c_str(), script, sizeof script, &status), sizeof script) &&
                     fits(uloc_getCountry(base.c_str(), country, sizeof country, &status), sizeof country);
  if (!whole || U_FAILURE(status) || !*language) return "";
  std::string tag = language;
  // Chinese is told apart by script, as the platform names its folders.
  if (!*script && tag == "zh") {
    // ICU fills in the likely script: "zh_TW" expands to "zh_Hant_TW", so the tag becomes
    // "zh-Hant-TW".
    char full[ULOC_FULLNAME_CAPACITY] = {};
    const bool added = fits(uloc_addLikelySubtags(base.c_str(), full, sizeof full, &status), sizeof full);
    // When the script cannot be found it is cleared, as the buffer may hold a partial result; the
    // tag then goes out without one.
    if (!added || !fits(uloc_getScript(full, script, sizeof script, &status), sizeof script) || U_FAILURE(status))
      script[0] = 0;
  }
  if (*script) tag += std::string("-") + script;
  if (*country) tag += std::string("-") + country;
  return tag;
}

std::vector<std::string> NSBundle::preferredLanguages() {
  std::vector<std::string> tags;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::stringstream parts(list);
    // Order is preference and duplicates stay: LANGUAGE "de:en" with LANG "de_DE.UTF-8" gives de,
    // en, de-DE. Parts without a language, such as "C", are skipped.
    for (std::string part; std::getline(parts, part, ':');)
      if (auto tag = languageTagFromLocale(part); !tag.empty()) tags.push_back(tag);
  }
  if (const char* lang = std::getenv("LANG"))
    if (auto tag = languageTagFromLocale(lang); !tag.empty()) tags.push_back(tag);
  // Callers can count on at least one tag.
  if (tags.empty()) tags.push_back("en");
  return tags;
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type) const {
  const std::string path = m_resources + "/" + name + (type.empty() ? "" : "." + type);
  return IsFolder(path) || IsFile(path) ? path : "";
}

std::string NSBundle::pathForImageResource(const std::string& name) const {
  // With slashes refused, the search below stays within the two folders it names.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return "";
  for (const char* folder : {"images/", ""}) {
    const std::string path = pathForResource(folder + name, "png");
    // pathForResource accepts folders too, so a folder called "x.png" has to be ruled out here.
    if (!path.empty() && IsFile(path)) return path;
  }
  return "";
}

std::shared_ptr<NSDictionary> NSBundle::dictionaryForResource(const std::string& name, const std::string& type) const {
  const std::string path = pathForResource(name, type);
  if (path.empty() || !IsFile(path)) return nullptr;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return ns_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
}

// The returned reference outlives the lock: map nodes do not move when other tables are added, and
// no entry is erased or replaced once stored. A missing file parses as empty text and is cached
// like any other, so a file added later is not noticed by this bundle.
const std::map<std::string, std::string>& NSBundle::Table(const std::string& name) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  auto found = m_tables.find(name);
  if (found != m_tables.end()) return found->second;
  std::ifstream file(m_resources + "/" + name + ".strings", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return m_tables[name] = ParseStringsTable(text.str()).entries;
}

std::shared_ptr<NSString> NSBundle::localizedString(const std::string& key, const std::string& defaultValue,
                                                    const std::string& table) const {
  const auto& entries = Table(table);
  auto found = entries.find(key);
  // An entry whose text is empty is still a hit and comes back empty; the default applies only to
  // absent keys.
  if (found != entries.end()) return NSString::from(found->second);
  return NSString::from(defaultValue.empty() ? key : defaultValue);
}

std::string NSBundle::infoValue(const std::string& key) const {
  if (m_shaped) {
    // The property list is read again on each call, while the flat layout below goes through the
    // cached "Info" table.
    auto info = NSDictionary::dictionaryWithContentsOfFile(m_path + "/Contents/Info.plist");
    auto value = info ? ns_cast<NSString>(info->objectForKey(key)) : nullptr;
    return value ? value->utf8() : "";
  }
  const auto& entries = Table("Info");
  auto found = entries.find(key);
  return found == entries.end() ? "" : found->second;
}
