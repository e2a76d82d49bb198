// The global methods: which key each edition, build and login kind gets, the language
// forms, the clock text, GUID texts against python3's uuid, random digits with no bias,
// titles shortened at composed characters, and the whiteboard folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/TempHome.h"
#include "ui/app/GlobalMethods.h"

namespace {

using Key = GlobalMethods::Key;

// For the tests that read the user defaults or the home folder; the others use plain TEST.
// TearDown lets queued main loop work run while the temporary home still exists.
class GlobalMethodsHome : public ::testing::Test {
 protected:
  void SetUp() override { NSUserDefaults::resetStandardUserDefaults(); }
  void TearDown() override {
    NSUserDefaults::resetStandardUserDefaults();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  testsupport::TempHome m_home;
};

TEST_F(GlobalMethodsHome, AnalyticsKeyForEveryForceLoginKindEditionAndBuild) {
  // force, privateNetworkLogin (-1: unset), edition, test build -> key
  struct Row {
    bool force;
    int login;
    int edition;
    bool test;
    Key key;
  };
  // Every combination is built first: 2 force values, 4 logins, 3 editions and 2 builds give 48
  // rows.
  std::vector<Row> rows;
  for (bool force : {false, true})
    for (int login : {-1, 0, 1, 2})
      for (int edition : {1, 2, 3})
        for (bool test : {false, true}) {
          // Only the value 1 means a private login; an unset key, 0 and 2 all count as public.
          const bool publicLogin = login != 1;
          // The rule restated independently of the code under test. B needs both no force and a
          // private login. Otherwise edition 1 gives C or A, and editions 2 and 3 share D or E,
          // for test and release builds. With force, login 1, edition 3 and a release build the
          // result is E: force overrides the private login.
          Key key = !force && !publicLogin ? Key::B
                    : edition == 1         ? (test ? Key::C : Key::A)
                                           : (test ? Key::D : Key::E);
          rows.push_back({force, login, edition, test, key});
        }
  // The cases named for the rule: NO with 1 is B whatever the edition; NO with 2 is the
  // edition's key; YES in edition 3 of a release build is E.
  EXPECT_EQ(GlobalMethods::analyticsKeyFor(false, false, 3, true), Key::B);
  EXPECT_EQ(GlobalMethods::analyticsKeyFor(false, true, 2, false), Key::E);
  EXPECT_EQ(GlobalMethods::analyticsKeyFor(true, true, 3, false), Key::E);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.force) + " login " + std::to_string(row.login) + " edition " +
                 std::to_string(row.edition) + " test " + std::to_string(row.test));
    // An unset login needs a real removal, since the defaults carry over between rows: the last
    // row without force leaves 2 behind, and the first row with force expects no value.
    if (row.login < 0)
      NSUserDefaults::standardUserDefaults().removeObjectForKey("privateNetworkLogin");
    else
      NSUserDefaults::standardUserDefaults().setInteger(row.login, "privateNetworkLogin");
    EXPECT_EQ(GlobalMethods::isPublicLogin(), row.login != 1);
    EXPECT_EQ(GlobalMethods::analyticsKeyFor(row.force, GlobalMethods::isPublicLogin(), row.edition, row.test), row.key);
  }
}

TEST_F(GlobalMethodsHome, KeysComeFromTheBuildSettingsInTheirForms) {
  // Only the form of each setting is checked, so a key can be replaced without touching the test
  // as long as its length, letter case and dashes stay the same.
  const std::regex lowerHex("[0-9a-f]{32}");
  const std::regex upperHex("[0-9A-F]{32}");
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  for (const char* name : {"AnalyticsKeyA", "AnalyticsKeyC", "AnalyticsKeyD", "AnalyticsKeyE"})
    EXPECT_TRUE(std::regex_match(GlobalMethods::buildSetting(name), lowerHex)) << name;
  // Key B alone is in upper case, so a change that normalises the case of all keys would fail
  // here.
  EXPECT_TRUE(std::regex_match(GlobalMethods::buildSetting("AnalyticsKeyB"), upperHex));
  for (const char* name : {"OAuthClientIdPrivate", "OAuthSecretPublic", "OAuthSecretPrivate"})
    EXPECT_TRUE(std::regex_match(GlobalMethods::buildSetting(name), uuid)) << name;
  // An unknown name gives an empty text, so a misspelt setting name is silent at the call.
  EXPECT_EQ(GlobalMethods::buildSetting("missing"), "");

  // A stored 0 is a public login: the client id is a fixed text, while the secret and the key come
  // from the build settings.
  NSUserDefaults::standardUserDefaults().setInteger(0, "privateNetworkLogin");
  EXPECT_EQ(GlobalMethods::oauthKey()->utf8(), "kqc-mac-client");
  EXPECT_EQ(GlobalMethods::oauthSecret()->utf8(), GlobalMethods::buildSetting("OAuthSecretPublic"));
  EXPECT_EQ(GlobalMethods::oauthAppKey()->utf8(), GlobalMethods::buildSetting("AnalyticsKeyA"));
  // No container: edition 1; the resource folder's information has no "isDevelopment".
  EXPECT_FALSE(GlobalMethods::isTestApp());
  EXPECT_EQ(GlobalMethods::appKey(true)->utf8(), GlobalMethods::buildSetting("AnalyticsKeyA"));
  // The same calls after a switch to a private login; the values follow the defaults at each call.
  // Only the forced appKey(true) stays at key A.
  NSUserDefaults::standardUserDefaults().setInteger(1, "privateNetworkLogin");
  EXPECT_EQ(GlobalMethods::oauthKey()->utf8(), GlobalMethods::buildSetting("OAuthClientIdPrivate"));
  EXPECT_EQ(GlobalMethods::oauthSecret()->utf8(), GlobalMethods::buildSetting("OAuthSecretPrivate"));
  EXPECT_EQ(GlobalMethods::oauthAppKey()->utf8(), GlobalMethods::buildSetting("AnalyticsKeyB"));
  EXPECT_EQ(GlobalMethods::appKey(false)->utf8(), GlobalMethods::buildSetting("AnalyticsKeyB"));
  EXPECT_EQ(GlobalMethods::appKey(true)->utf8(), GlobalMethods::buildSetting("AnalyticsKeyA"));
}

TEST(GlobalMethods, LanguageForms) {
  struct Row {
    std::string code;
    std::string defaultLanguage;
    std::string current;
    int32_t number;
    std::string h5;
  };
  // The default language counts only when the code is empty. "ja" with the default "zh-Hans" still
  // gives English, because a code that is present but not Chinese does not fall back to the
  // default.
  const std::vector<Row> rows = {
      {"zh-Hans-CN", "en", "zh_cn", 2052, "zh-cn"},
      {"zh-Hant-HK", "en", "zh_tw", 1028, "zh-tw"},
      {"ja", "zh-Hans", "en", 1033, "en-us"},
      {"", "zh-Hant", "zh_tw", 1028, "zh-tw"},  // nil: the default language
      {"", "en", "en", 1033, "en-us"},
      {"zh-Hans", "zh-Hans", "zh_cn", 2052, "zh-cn"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code + " / " + row.defaultLanguage);
    auto forms = GlobalMethods::languageFormsFor(row.code, row.defaultLanguage);
    EXPECT_EQ(forms.current, row.current);
    EXPECT_EQ(forms.code, row.number);
    EXPECT_EQ(forms.h5, row.h5);
  }
}

TEST(GlobalMethods, ClockText) {
  // Hours appear only from 3600 seconds on, a negative time shows as zero, and the hours may grow
  // past two digits: 360000 / 3600 = 100.
  const std::vector<std::pair<int64_t, std::string>> rows = {
      {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {-5, "00:00"}, {360000, "100:00:00"},
  };
  for (const auto& [seconds, text] : rows) EXPECT_EQ(GlobalMethods::getMMSSFromSS(seconds)->utf8(), text) << seconds;
}

TEST(GlobalMethods, GuidTextMatchesPythonsUuid) {
  // Each output line holds two words: the GUID as eleven comma-separated hex parts (three fields,
  // then eight single bytes) and the expected text in braces. The script sits in single quotes for
  // the shell, so it may use only double quotes itself.
  const std::string script =
      "python3 -c 'import uuid\nfor _ in range(5):\n u=uuid.uuid4(); b=u.bytes\n"
      " print(\",\".join([\"%08x\"%u.time_low,\"%04x\"%u.time_mid,\"%04x\"%u.time_hi_version]"
      "+[\"%02x\"%x for x in b[8:]]), \"{%s}\"%u)'";
  std::istringstream lines(testsupport::ShellOutput(script));
  std::string parts, expected;
  int seen = 0;
  while (lines >> parts >> expected) {
    ++seen;
    auto text = GlobalMethods::formatGuidString(parts);
    ASSERT_NE(text, nullptr) << parts;
    EXPECT_EQ(text->utf8(), expected);
    // Ten parts: nil. Twelve: the first eleven.
    EXPECT_EQ(GlobalMethods::formatGuidString(parts.substr(0, parts.rfind(','))), nullptr);
    EXPECT_EQ(GlobalMethods::formatGuidString(parts + ",ff")->utf8(), expected);
  }
  // Without this count the test would pass with no comparison made if python3 could not run, as
  // the loop would never start.
  EXPECT_EQ(seen, 5);
}

// The counter lives across calls and wraps from 255 to 0, so the byte sequence stays even however
// the digits code splits its reads.
bool EveryByteOnce(void* out, size_t n) {
  static uint8_t next = 0;
  auto* bytes = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < n; ++i) bytes[i] = next++;
  return true;
}

// Stands for a random source that cannot deliver.
bool Failing(void*, size_t) { return false; }

TEST(GlobalMethods, RandomDigitsAreUniform) {
  EXPECT_EQ(GlobalMethods::randomNumberStringWithLength(0)->utf8(), "");
  EXPECT_EQ(GlobalMethods::randomNumberStringWithLength(-3)->utf8(), "");
  const std::string eight = GlobalMethods::randomNumberStringWithLength(8)->utf8();
  EXPECT_TRUE(std::regex_match(eight, std::regex("[0-9]{8}"))) << eight;
  // Every byte value once per 256: the 250 kept give each digit exactly 25 times.
  std::array<int, 10> counts{};
  // 2500 digits take ten rounds of 250 kept bytes, so each digit comes 10 * 25 = 250 times. Taking
  // all 256 values modulo 10 would favour 0 to 5, with 26 hits a round against 25 for the rest.
  for (char c : GlobalMethods::digitsFromSource(2500, &EveryByteOnce)) ++counts[size_t(c - '0')];
  for (int count : counts) EXPECT_EQ(count, 250);
  // A failing source gives an empty text, not a shorter or predictable one, so callers must expect
  // fewer digits than they asked for.
  EXPECT_EQ(GlobalMethods::digitsFromSource(4, &Failing), "");
  // The kernel's source: chi-squared of 100,000 digits, 9 degrees of freedom, p = 1e-4.
  counts = {};
  const std::string digits = GlobalMethods::randomNumberStringWithLength(100000)->utf8();
  ASSERT_EQ(digits.size(), 100000u);
  for (char c : digits) ++counts[size_t(c - '0')];
  double chi = 0;
  // Each digit is expected 100000 / 10 = 10000 times; the squared deviations are summed relative
  // to that. Since the source is truly random, a correct build can still exceed the bound about
  // once in 10,000 runs.
  for (int count : counts) chi += double(count - 10000) * double(count - 10000) / 10000.0;
  EXPECT_LT(chi, 33.7);
}

TEST(GlobalMethods, TitlesAreShortenedAtComposedCharacters) {
  // Fixed metrics make the widths below independent of the fonts installed on the machine.
  TextSystem::useFixedMetrics();  // 6 points a character at 12 points
  auto title = NSString::from("abcdefghij");  // 60 wide
  // The limit is the view width less 20, so 80 leaves 60 and the title just fits. A title that
  // fits comes back as the same object, not a copy.
  EXPECT_EQ(GlobalMethods::getSuitableStringByViewWidth(80, title), title);
  // The dots count towards the limit: "ab..." is 5 * 6 = 30 wide.
  EXPECT_EQ(GlobalMethods::getSuitableStringByViewWidth(50, title)->utf8(), "ab...");  // limit 30
  // The extra 0.9 changes nothing, as one more character would need 36 points.
  EXPECT_EQ(GlobalMethods::getSuitableStringByViewWidth(50.9, title)->utf8(), "ab...");
  // With no room at all the dots are still returned, although they are wider than the limit.
  EXPECT_EQ(GlobalMethods::getSuitableStringByViewWidth(20, title)->utf8(), "...");  // limit 0
  auto empty = NSString::from("");
  // An empty title stays the same object and gets no dots, even though the limit is negative here.
  EXPECT_EQ(GlobalMethods::getSuitableStringByViewWidth(10, empty), empty);
  // Six "e" + combining acute (12 UTF-16 units, 36 wide); the cut falls after a whole one.
  auto accented = NSString::from("e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81");
  // Two accented characters and the dots take 12 + 18 = 30 points; the cut falls after four UTF-16
  // units, never between an "e" and its accent.
  EXPECT_EQ(GlobalMethods::getSuitableStringByViewWidth(50, accented)->utf8(), "e\xCC\x81" "e\xCC\x81...");
  // A character outside the basic plane is never split into its surrogates.
  auto faces = NSString::from("a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80" "cdefgh");
  auto cut = GlobalMethods::getSuitableStringByViewWidth(50, faces)->utf16();
  // The bound leaves out the three dots as starting points but still looks at the unit before
  // them, where a split pair would show as a high surrogate followed by a dot.
  for (size_t i = 0; i + 3 < cut.size(); ++i) {
    if (cut[i] >= 0xD800 && cut[i] <= 0xDBFF) {
      EXPECT_TRUE(cut[i + 1] >= 0xDC00 && cut[i + 1] <= 0xDFFF);
    }
  }
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
}

TEST_F(GlobalMethodsHome, WhiteboardFolderIsMadeOncePrivate) {
  const std::string path = GlobalMethods::wbFolderName();
  EXPECT_EQ(path, m_home.path() + "/Documents/whiteboard");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask drops the file type bits; only the owner may read, write or enter the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A marker file shows that the second call returns the existing folder and does not empty or
  // recreate it.
  testsupport::WriteFile(path + "/kept", "x");
  EXPECT_EQ(GlobalMethods::wbFolderName(), path);
  EXPECT_EQ(testsupport::ReadFile(path + "/kept"), "x");
  EXPECT_EQ(GlobalMethods::fileSizeAtPath(path + "/kept"), 1);
  // A missing file reports 0, which callers cannot tell from an empty file.
  EXPECT_EQ(GlobalMethods::fileSizeAtPath(path + "/none"), 0);
}

// The time zone belongs to the whole process, so the test saves it and puts it back. The result is
// a shifted instant: in Shanghai 1e9 becomes 1e9 + 28800, so that reading it as GMT shows the
// local clock. The two New York rows show that the offset is taken at the given date, not at the
// time of the run.
TEST(GlobalMethods, GmtDateMovesByTheZonesOffsetAtThatDate) {
  const char* saved = std::getenv("TZ");
  // The text is copied because the setenv calls below may invalidate the pointer from getenv.
  const std::string before = saved ? saved : "";
  struct Case {
    const char* zone;
    double at;      // seconds since 1970
    double offset;  // expected shift
  } cases[] = {
      {"UTC", 1e9, 0},
      {"Asia/Shanghai", 1e9, 8 * 3600},
      {"America/New_York", 1700000000, -5 * 3600},  // November: standard time
      {"America/New_York", 1690000000, -4 * 3600},  // July: daylight time
      {"Asia/Kolkata", 1e9 + 0.25, 5.5 * 3600},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    // Makes the C library read the changed TZ before the conversion.
    tzset();
    auto moved = GlobalMethods::getNowDateFromatGMTDate(*NSDate::dateWithTimeIntervalSince1970(c.at));
    EXPECT_DOUBLE_EQ(moved->timeIntervalSince1970(), c.at + c.offset) << c.zone << " " << c.at;
  }
  // An unset TZ is restored as unset, since an empty one has a meaning of its own.
  if (saved)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(GlobalMethods, GradientGoesBehindEverythingInTheViewsLayer) {
  const std::vector<NSColorRef> colours = {NSColor::colorWithRGBA(1, 0, 0, 1), NSColor::colorWithRGBA(0, 0, 1, 0.5)};
  auto view = NSView::make(NSMakeRect(10, 20, 300, 40));
  view->setWantsLayer(true);
  // The bounds origin differs from both zero and the frame origin (10, 20), so the frame check
  // below can tell which rectangle the gradient was given.
  view->setBoundsOrigin({2, 3});
  auto earlier = CALayer::layer();
  view->layer().addSublayer(earlier);
  GlobalMethods::setGradientColor(colours, {0, 0.5}, {1, 0.5}, view);
  // A reference to the live list: it grows to three entries after the second call without being
  // fetched again. Index 0 is the rearmost layer.
  const auto& subs = view->layer().sublayers();
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[1], earlier);
  const auto* gradient = dynamic_cast<const CAGradientLayer*>(subs[0].get());
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->frame(), NSMakeRect(2, 3, 300, 40));  // the view layer's bounds
  EXPECT_EQ(gradient->startPoint, (NSPoint{0, 0.5}));
  EXPECT_EQ(gradient->endPoint, (NSPoint{1, 0.5}));
  EXPECT_EQ(gradient->colors, colours);
  // A second one goes behind the first.
  GlobalMethods::setGradientColor({}, {0, 0}, {0, 1}, view);
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[1].get(), gradient);
  EXPECT_TRUE(dynamic_cast<const CAGradientLayer*>(subs[0].get())->colors.empty());
}

TEST(GlobalMethods, GradientLeavesAViewWithoutALayerAsItIs) {
  auto view = NSView::make(NSMakeRect(0, 0, 30, 30));
  GlobalMethods::setGradientColor({NSColor::whiteColor()}, {0, 0}, {1, 1}, view);
  EXPECT_FALSE(view->hasLayer());
  EXPECT_TRUE(view->layer().sublayers().empty());
  // A null view must be accepted without effect; getting past this call is the whole check.
  GlobalMethods::setGradientColor({NSColor::whiteColor()}, {0, 0}, {1, 1}, nullptr);
}

}  // namespace
