/*
 * Checks how the strings service picks a language table, looks up texts and error messages, reads
 * the language list and chooses a default language. Some tests use the shared instance, which the
 * static lookups read from, so they select a language first and switch back to English after
 * changing it. Others build their own service on a temporary resource folder named by an
 * environment variable, which has to be set before the tables are loaded. Environment variables
 * hold for the whole process and are cleared again before a test ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// A resource folder of the test's own, with a table per language.
class Resources {
 public:
  // The temporary stream closes at the end of its statement, so the table is complete on disk
  // before anything loads it. Adding the same code again overwrites the table.
  void Add(const std::string& code, const std::string& table) {
    const std::string folder = m_dir.path() + "/" + code + ".lproj";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/KQCommonString.strings") << table;
  }
  void Use() { setenv("CORVA_UI_RESOURCES", m_dir.path().c_str(), 1); }
  // The destructor body runs before m_dir is destroyed, so the variable is cleared while the
  // folder it names still exists.
  ~Resources() { unsetenv("CORVA_UI_RESOURCES"); }

 private:
  testsupport::TempDir m_dir;
};

// A null string gets a text of its own, so a failed lookup cannot be mistaken for an empty one.
std::string Text(const std::shared_ptr<NSString>& s) { return s ? s->utf8() : "<nil>"; }

// Flattens the list to one line for comparison. The source text has name, code, id; here it
// becomes id=code/name, in the order entries() gives.
std::string Codes(const NSMutableDictionary& d) {
  std::string out;
  for (const auto& [id, entry] : d.entries())
    out += id->description() + "=" + ns_cast<NSDictionary>(entry)->objectForKey("lanCodeString")->description() + "/" +
           ns_cast<NSDictionary>(entry)->objectForKey("lanInfoString")->description() + ";";
  return out;
}

}  // namespace

TEST(StringsServiceTest, ParsesLanguageDataUpToTheFirstMalformedEntry) {
  struct Case {
    const char* text;
    const char* entries;
  } cases[] = {
      {"English|en|1;中文|zh-Hans|2;", "1=en/English;2=zh-Hans/中文;"},
      {"English|en|1;broken;Deutsch|de|3", "1=en/English;"},
      {"English|en|1;Deutsch|de|1", "1=de/Deutsch;"},  // same id: replaced
      {"a|b", ""},
      {"", ""},
      {"English|en|x", "0=en/English;"},  // the integer value of a non-number is 0
  };
  for (const auto& c : cases) {
    // The parser adds to the dictionary it is given, so each case starts with an empty one.
    auto dict = NSMutableDictionary::make();
    KQCommonString::parseLanguageData(*NSString::from(c.text), *dict);
    EXPECT_EQ(Codes(*dict), c.entries) << c.text;
  }
}

TEST(StringsServiceTest, ErrorCodesChooseTheirKeyFormat) {
  // The custom flag is looked at before the code. Otherwise the borders are at 0, 255 and 4096:
  // codes up to 0, then 1 to 255, then 256 to 4096, then everything above each have their own
  // prefix. 4096 still counts as a client error and 4097 as a protocol error.
  struct Case {
    bool custom;
    long long code;
    const char* key;
  } cases[] = {{false, 4096, "Client_Error_4096"}, {false, 4097, "Protocol_Error_4097"},
               {false, 256, "Client_Error_256"},   {false, 255, "File_Error_255"},
               {false, 1, "File_Error_1"},         {false, 0, "Exeption_Error_0"},
               {false, -899, "Exeption_Error_-899"}, {true, 4097, "Custom_Error_4097"},
               {true, -1, "Custom_Error_-1"}};
  KQCommonString::instance().onLanguage("en");
  for (const auto& c : cases) {
    EXPECT_EQ(KQCommonString::errorKey(c.custom, c.code), c.key);
    // The English table has a text for some; the others show their key.
    const auto text = Text(KQCommonString::getErrorMsgStringByErrorCode(c.custom, c.code));
    EXPECT_FALSE(text.empty()) << c.key;
  }
  EXPECT_EQ(Text(KQCommonString::getErrorMsgStringByErrorCode(false, 4096)), "The connection to the server was lost.");
  EXPECT_EQ(Text(KQCommonString::getErrorMsgStringByErrorCode(false, 1)), "File_Error_1");
  // The front's answer for a room number it does not have, as the start-up alert shows it.
  EXPECT_EQ(Text(KQCommonString::getErrorMsgStringByErrorCode(false, 20401)), "There is no meeting room with this number.");
}

TEST(StringsServiceTest, AMissingKeyComesBackAsItselfAndOemTextsAreCopies) {
  KQCommonString::instance().onLanguage("en");
  EXPECT_EQ(Text(KQCommonString::getCommonStringByKey("No_Such_Key")), "No_Such_Key");
  tagOEMInfoObj a, b;
  KQCommonString::readOemInfo(a);
  KQCommonString::readOemInfo(b);
  EXPECT_EQ(a.sProductName->utf8(), "Corvalink");
  EXPECT_EQ(a.sHotLine->utf8(), "400-000-0000");
  // Each call fills the struct with string objects of its own, even though the texts are equal.
  EXPECT_NE(a.sProductName.get(), b.sProductName.get());
}

TEST(StringsServiceTest, CodesOutsideLettersDigitsAndHyphensNeverReachAPath) {
  std::vector<std::string> log;
  SetUiLogCallback([&](const std::string& line) { log.push_back(line); });
  auto& strings = KQCommonString::instance();
  // The code xx has only letters and still ends up the same way as the malformed ones: a bundle is
  // present, the texts are English and two lines are logged.
  for (const char* code : {"../x", "en/../zh-Hans", "zh-Hans.lproj/..", "", "en ", "xx"}) {
    log.clear();
    strings.onLanguage(code);
    ASSERT_TRUE(strings.bundle_Language()) << code;
    EXPECT_EQ(Text(KQCommonString::getCommonStringByKey("Common_String_Ok")), "OK") << code;
    EXPECT_EQ(log.size(), 2u) << code;  // the switch, and the refusal
  }
  // A refused code must not block a later valid one, and this one has the hyphen that is allowed.
  strings.onLanguage("zh-Hans");
  EXPECT_EQ(Text(KQCommonString::getCommonStringByKey("Common_String_Ok")), "确定");
  strings.onLanguage("en");
  // The callback refers to the local log and has to go before that does.
  SetUiLogCallback(nullptr);
}

TEST(StringsServiceTest, ACodeClimbingOutOfTheResourcesKeepsEnglish) {
  testsupport::TempDir outside;
  mkdir((outside.path() + "/res").c_str(), 0700);
  // This folder lies beside res, exactly where res/../x.lproj leads. Because a readable table
  // really is there, following the path would give a different text instead of merely finding
  // nothing.
  mkdir((outside.path() + "/x.lproj").c_str(), 0700);
  std::ofstream(outside.path() + "/x.lproj/KQCommonString.strings") << "\"Common_String_Ok\" = \"planted\";";
  mkdir((outside.path() + "/res/en.lproj").c_str(), 0700);
  std::ofstream(outside.path() + "/res/en.lproj/KQCommonString.strings") << "\"Common_String_Ok\" = \"OK\";";
  setenv("CORVA_UI_RESOURCES", (outside.path() + "/res").c_str(), 1);
  KQCommonString strings;
  strings.onLanguage("../x");
  EXPECT_EQ(Text(strings.KQLocalizedString("Common_String_Ok")), "OK");
  unsetenv("CORVA_UI_RESOURCES");
}

TEST(StringsServiceTest, TheListKeepsIdsTheNewTableNoLongerNames) {
  Resources res;
  res.Add("en", "\"LanguageData\" = \"English|en|1;Deutsch|de|2;Français|fr|3\";");
  res.Add("de", "\"LanguageData\" = \"Englisch|en|1;Deutsch|de|2\";");
  res.Use();
  KQCommonString strings;
  strings.onLanguage("en");
  strings.resetLanguageDictionary();
  strings.onLanguage("de");
  // The second reset merges into the list: ids 1 and 2 take their German names, while id 3, named
  // only by the English table, stays.
  strings.resetLanguageDictionary();
  EXPECT_EQ(Codes(*strings.languageDictionary()), "1=en/Englisch;2=de/Deutsch;3=fr/Français;");
}

TEST(StringsServiceTest, DefaultLanguageFollowsTheTableThenTheEnvironmentMatchedAgainstListedCodes) {
  // Chinese regions are first given a script: zh_CN becomes zh-Hans-CN, which contains the listed
  // zh-Hans. zh_TW leads to zh-Hant, which is not listed, so English is used.
  struct Case {
    const char* defaultLanguage;  // nullptr: key absent
    const char* language;         // LANGUAGE
    const char* expected;
  } cases[] = {
      {nullptr, "zh_CN", "zh-Hans"},   // zh-Hans-CN contains zh-Hans
      {nullptr, "zh_SG", "zh-Hans"},
      {nullptr, "zh_TW", "en"},        // zh-Hant is not listed
      {nullptr, "zh", "zh-Hans"},      // the script of Chinese alone is Hans
      {nullptr, "de_CH", "de-CH"},     // listed exactly
      {nullptr, "de", "en"},           // only inside "de-CH" as text, not a listed code
      {nullptr, "en_US", "en"},        // a region suffix is kept, and not listed
      {nullptr, "fr", "en"},
      {"", "zh_CN", "zh-Hans"},        // empty means the system decides
      {"ja", "zh_CN", "ja"},           // returned even though not listed
  };
  for (const auto& c : cases) {
    Resources res;
    std::string table = "\"LanguageData\" = \"English|en|1;简体中文|zh-Hans|2;Schweiz|de-CH|3;\";";
    // The key is written only when the case has a value, so an absent key and an empty one are
    // tested separately.
    if (c.defaultLanguage) table += std::string("\"DefaultLanguage\" = \"") + c.defaultLanguage + "\";";
    res.Add("en", table);
    res.Use();
    setenv("LANGUAGE", c.language, 1);
    KQCommonString strings;
    // The default is read from the loaded table, so a language has to be selected before asking
    // for it.
    strings.onLanguage("en");
    EXPECT_EQ(strings.getDefaultLanguage(), c.expected) << c.language << " / " << (c.defaultLanguage ? c.defaultLanguage : "-");
  }
  unsetenv("LANGUAGE");
}

TEST(StringsServiceTest, LaunchAndSettingsStepsSwitchTheTable) {
  testsupport::LanguageFlowDriver driver;
  driver.registerShellObserver();
  // LANGUAGE is set just for this first start. In the later start it is gone, so the result there
  // must come from the stored id.
  setenv("LANGUAGE", "zh_CN", 1);
  driver.initLanguage();  // no stored id: the default language
  unsetenv("LANGUAGE");
  EXPECT_EQ(driver.store.code, "zh-Hans");
  EXPECT_EQ(Text(KQCommonString::getCommonStringByKey("Common_String_Ok")), "确定");
  EXPECT_TRUE(driver.pickLanguage(1));
  EXPECT_EQ(driver.store.storedLanguageId, 1);
  EXPECT_EQ(Text(KQCommonString::getCommonStringByKey("Common_String_Ok")), "OK");
  // The return value tells whether a switch took place: picking the current language or an id
  // missing from the list gives false.
  EXPECT_FALSE(driver.pickLanguage(1));   // same code: nothing
  EXPECT_FALSE(driver.pickLanguage(77));  // no entry: nothing
  driver.store.storedLanguageId = 2;
  driver.initLanguage();  // a stored id wins
  EXPECT_EQ(driver.store.code, "zh-Hans");
  // Puts the shared instance back to English for tests that run afterwards.
  driver.pickLanguage(1);
}
