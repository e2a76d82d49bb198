/*
 * Answers questions that the whole app asks: edition, login kind, keys, language forms, and small
 * jobs on files, text, dates and views. Configuration, defaults and build settings are read anew
 * on each call and nothing is kept here, so a change shows at the next call. The key getters pick
 * a setting name from the login kind, and appKey also from edition and build, then look it up
 * through buildSetting. The three language getters share one table of forms, so their answers
 * agree. The decisions in analyticsKeyFor, languageFormsFor and digitsFromSource depend only on
 * their arguments, which lets them be tried without a running app.
 */
#include "ui/app/GlobalMethods.h"

#include <sys/stat.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/StringsTable.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {

// Fills a new object on each call. Without a container or its config the object comes back as
// constructed, so callers get a usable pointer in any case.
std::shared_ptr<ClientConfigObj> ReadClientConfig() {
  auto config = std::make_shared<ClientConfigObj>();
  ConfDataContainerAdaptor* container = ConfDataContainerAdaptor::getInstance();
  if (container && container->config) container->config->ReadClientConfig(config.get());
  return config;
}

const char* KeyName(GlobalMethods::Key key) {
  switch (key) {
    case GlobalMethods::Key::A: return "AnalyticsKeyA";
    case GlobalMethods::Key::B: return "AnalyticsKeyB";
    case GlobalMethods::Key::C: return "AnalyticsKeyC";
    case GlobalMethods::Key::D: return "AnalyticsKeyD";
    case GlobalMethods::Key::E: return "AnalyticsKeyE";
  }
  return "";
}

std::shared_ptr<NSString> Setting(const char* name) { return NSString::from(GlobalMethods::buildSetting(name)); }

// Two is the least width, not a limit: 7 gives "07" and 123 gives "123".
std::string TwoDigits(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%02" PRId64, value);
  return text;
}

double WholeWidth(const NSString& text, const NSFont& font) {
  return std::floor(TextSystem::current().sizeOfText(text, font).width);
}

}  // namespace

bool GlobalMethods::isEditionOne() { return ReadClientConfig()->edition == 1; }

bool GlobalMethods::isEditionTwo() { return ReadClientConfig()->edition == 2; }

std::shared_ptr<NSString> GlobalMethods::productVersion() {
  auto config = ReadClientConfig();
  return NSString::from(config->strClientVersion ? config->strClientVersion->utf8() : "");
}

bool GlobalMethods::isTestApp() {
  auto bundle = NSBundle::mainBundle();
  const std::string value = bundle ? bundle->infoValue("isDevelopment") : "";
  return value == "1" || value == "YES" || value == "true";
}

bool GlobalMethods::isPublicLogin() {
  // integerForKey gives 0 for a key that was not set, so an app without a stored choice counts as
  // a public login.
  const long long kind = NSUserDefaults::standardUserDefaults().integerForKey("privateNetworkLogin");
  return kind == 0 || kind == 2;
}

// A login that is not public gets key B whatever the edition, unless force skips that test.
// Otherwise edition 1 chooses between C for a test build and A, and any other edition between D
// and E. For example, a public login with edition 2 in a test build gives D.
GlobalMethods::Key GlobalMethods::analyticsKeyFor(bool force, bool publicLogin, int32_t edition, bool testBuild) {
  if (!force && !publicLogin) return Key::B;
  if (edition == 1) return testBuild ? Key::C : Key::A;
  return testBuild ? Key::D : Key::E;
}

std::shared_ptr<NSString> GlobalMethods::appKey(bool force) {
  return Setting(KeyName(analyticsKeyFor(force, isPublicLogin(), ReadClientConfig()->edition, isTestApp())));
}

// Looks at the login kind alone; edition and test build, which appKey also weighs, play no part
// here.
std::shared_ptr<NSString> GlobalMethods::oauthAppKey() { return Setting(isPublicLogin() ? "AnalyticsKeyA" : "AnalyticsKeyB"); }

std::shared_ptr<NSString> GlobalMethods::oauthKey() {
  return Setting(isPublicLogin() ? "OAuthClientIdPublic" : "OAuthClientIdPrivate");
}

std::shared_ptr<NSString> GlobalMethods::oauthSecret() {
  return Setting(isPublicLogin() ? "OAuthSecretPublic" : "OAuthSecretPrivate");
}

// Finds, reads and parses the settings file on each call, so a caller in a tight loop should keep
// the result. A missing file and an unknown name both give an empty string, which callers cannot
// tell from an entry that is empty.
std::string GlobalMethods::buildSetting(const std::string& name) {
  auto bundle = NSBundle::mainBundle();
  const std::string path = bundle ? bundle->pathForResource("BuildSettings", "strings") : "";
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const StringsTable table = ParseStringsTable(text);
  auto found = table.entries.find(name);
  return found == table.entries.end() ? std::string() : found->second;
}

GlobalMethods::LanguageForms GlobalMethods::languageFormsFor(const std::string& code,
                                                             const std::string& defaultLanguage) {
  // An empty code falls back to the default language. The prefix tests below then also match
  // longer codes: "zh-Hans-CN" gives "zh_cn" and 2052. Anything outside the two Chinese scripts,
  // such as "fr", gets the English forms.
  const std::string& used = code.empty() || code == defaultLanguage ? defaultLanguage : code;
  if (used.rfind("zh-Hans", 0) == 0) return {"zh_cn", 2052, "zh-cn"};
  if (used.rfind("zh-Hant", 0) == 0) return {"zh_tw", 1028, "zh-tw"};
  return {"en", 1033, "en-us"};
}

namespace {
GlobalMethods::LanguageForms CurrentForms() {
  ConfDataContainerAdaptor* container = ConfDataContainerAdaptor::getInstance();
  const std::string code = container ? container->str_appLanCodeString() : "";
  return GlobalMethods::languageFormsFor(code, KQCommonString::instance().getDefaultLanguage());
}
}  // namespace

std::shared_ptr<NSString> GlobalMethods::currentLanguage() { return NSString::from(CurrentForms().current); }

int32_t GlobalMethods::languageCode() { return CurrentForms().code; }

std::shared_ptr<NSString> GlobalMethods::h5CurrentLanguage() { return NSString::from(CurrentForms().h5); }

// Moves the instant by the local offset, so that reading the result as GMT shows local clock time:
// at eight hours ahead, 28800 seconds are added. The result is no longer the true moment and must
// not be converted to local time again.
std::shared_ptr<NSDate> GlobalMethods::getNowDateFromatGMTDate(const NSDate& date) {
  const double seconds = date.timeIntervalSince1970();
  // floor rounds down for times before 1970 too, where a plain cast would round toward zero. The
  // offset is the one in force at that date, daylight saving included.
  const time_t whole = time_t(std::floor(seconds));
  struct tm local {};
  localtime_r(&whole, &local);
  return NSDate::dateWithTimeIntervalSince1970(seconds + double(local.tm_gmtoff));
}

int64_t GlobalMethods::fileSizeAtPath(const std::string& path) {
  struct stat info {};
  // A path that cannot be examined gives 0, the same as an empty file.
  if (::stat(path.c_str(), &info) != 0) return 0;
  return int64_t(info.st_size);
}

std::shared_ptr<NSString> GlobalMethods::getSuitableStringByViewWidth(double width,
                                                                      const std::shared_ptr<NSString>& title) {
  if (!title || title->length() == 0) return title;
  auto font = NSFont::systemFontOfSize(12);
  // A width of 100 leaves a limit of 80. A title up to 80 wide is returned as it is; for a longer
  // one, growing beginnings plus "..." are measured, and the first to reach 80 is taken, so the
  // result may be slightly wider than the limit.
  const double limit = std::floor(width) - 20;
  if (limit >= WholeWidth(*title, *font)) return title;
  // Candidates end at composed-character boundaries only: never inside a surrogate pair
  // or a combining sequence.
  const std::u16string& text = title->utf16();
  // This constructor refers to the title's characters without copying them, so text has to outlive
  // unicode and the iterator. The false says that the buffer need not end in a zero.
  icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::vector<int32_t> ends;
  // If ICU cannot supply an iterator, ends stays empty and the full title is returned.
  if (U_SUCCESS(status)) {
    characters->setText(unicode);
    for (int32_t at = characters->first(); at != icu::BreakIterator::DONE; at = characters->next()) ends.push_back(at);
  }
  for (int32_t end : ends) {
    if (size_t(end) >= text.size()) break;
    auto candidate = NSString::fromUTF16(text.substr(0, size_t(end)) + u"...");
    if (WholeWidth(*candidate, *font) >= limit) return candidate;
  }
  return title;
}

std::string GlobalMethods::wbFolderName() {
  const std::string path = platform::DocumentsDir() + "whiteboard";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) platform::EnsureDir(path);
  return path;
}

// Joins comma-separated parts as they stand, without padding: "1,2,3,4,5,6,7,8,9,10,11" becomes
// "{1-2-3-45-67891011}". Fewer than 11 parts give null, and parts beyond the eleventh are ignored.
std::shared_ptr<NSString> GlobalMethods::formatGuidString(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 11) return nullptr;
  std::string guid = "{" + parts[0] + "-" + parts[1] + "-" + parts[2] + "-" + parts[3] + parts[4] + "-";
  for (int i = 5; i <= 10; ++i) guid += parts[size_t(i)];
  return NSString::from(guid + "}");
}

std::string GlobalMethods::digitsFromSource(int32_t length, ByteSource source) {
  std::string digits;
  if (length <= 0) return digits;
  digits.reserve(size_t(length));
  uint8_t pool[64];
  // Starting at the end of the pool makes the first pass fetch bytes. The pool is refilled
  // whenever it is used up, as dropped bytes make the number needed unpredictable.
  size_t used = sizeof pool;
  while (digits.size() < size_t(length)) {
    if (used == sizeof pool) {
      // A failing source discards the digits already made, so callers get the full length or
      // nothing, not a shorter number.
      if (!source(pool, sizeof pool)) return {};
      used = 0;
    }
    const uint8_t byte = pool[used++];
    // 250 = 25 * 10: bytes above it are dropped, so every digit is equally likely.
    if (byte < 250) digits += char('0' + byte % 10);
  }
  return digits;
}

std::shared_ptr<NSString> GlobalMethods::randomNumberStringWithLength(int32_t length) {
  return NSString::from(digitsFromSource(length, &platform::RandomBytes));
}

void GlobalMethods::setGradientColor(const std::vector<NSColorRef>& colors, NSPoint startPoint, NSPoint endPoint,
                                     const std::shared_ptr<NSView>& view) {
  if (!view || !view->hasLayer()) return;
  auto gradient = CAGradientLayer::layer();
  gradient->startPoint = startPoint;
  gradient->endPoint = endPoint;
  gradient->colors = colors;
  CALayer& layer = view->layer();
  // The frame is taken from the bounds at this moment, so the view should have its size before the
  // call. Index 0 places the gradient beneath the layer's other sublayers.
  gradient->setFrame(layer.bounds());
  layer.insertSublayer(gradient, 0);
}

// Hours appear only from 3600 seconds on: 59 gives "00:59" and 3725 gives "01:02:05". Negative
// input shows as "00:00", and hours may grow past two digits.
std::shared_ptr<NSString> GlobalMethods::getMMSSFromSS(int64_t seconds) {
  if (seconds < 0) return NSString::from("00:00");
  const std::string minutes = TwoDigits((seconds % 3600) / 60);
  const std::string secs = TwoDigits(seconds % 60);
  if (seconds < 3600) return NSString::from(minutes + ":" + secs);
  return NSString::from(TwoDigits(seconds / 3600) + ":" + minutes + ":" + secs);
}
