/*
 * Looks texts up in the string table of one language folder and falls back to English when the
 * wanted language cannot be used. onLanguage picks the bundle that the lookups read, so it has to
 * run before resetLanguageDictionary, which parses the offered languages out of that bundle's
 * "LanguageData" text. The static getters go through instance(), whose first call loads English
 * and fills the dictionary; a later change of language repeats the two steps with the code from
 * the language store.
 */
#include "ui/foundation/strings/KQCommonString.h"

#include <cctype>

#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"

namespace {
const char* const kEnglish = "en";
}

KQCommonString::KQCommonString() = default;

KQCommonString& KQCommonString::instance() {
  // The set-up works on the new object directly; calling instance() or a static getter from these
  // steps would re-enter the initialisation of this static.
  static std::shared_ptr<KQCommonString> one = [] {
    auto made = std::make_shared<KQCommonString>();
    made->initDefaultLanguage();
    made->resetLanguageDictionary();
    return made;
  }();
  return *one;
}

std::shared_ptr<NSString> KQCommonString::getCommonStringByKey(const std::string& key) {
  return instance().KQLocalizedString(key);
}

std::shared_ptr<NSString> KQCommonString::getMessageStringByKey(const std::string& key) {
  return instance().KQLocalizedString(key);
}

std::string KQCommonString::errorKey(bool custom, long long code) {
  // The limits are tested from the top down and custom wins over all of them: 4097 gives
  // "Protocol_Error_4097", 4096 "Client_Error_4096", 255 "File_Error_255", and 0 or a negative
  // code takes the last prefix.
  const char* format = custom            ? "Custom_Error_%lld"
                       : code >= 4097    ? "Protocol_Error_%lld"
                       : code >= 256     ? "Client_Error_%lld"
                       : code >= 1       ? "File_Error_%lld"
                                         : "Exeption_Error_%lld";
  char key[64];
  std::snprintf(key, sizeof key, format, code);
  return key;
}

std::shared_ptr<NSString> KQCommonString::getErrorMsgStringByErrorCode(bool custom, long long code) {
  return getMessageStringByKey(errorKey(custom, code));
}

void KQCommonString::readOemInfo(tagOEMInfoObj& info) {
  const std::pair<std::shared_ptr<NSMutableString> tagOEMInfoObj::*, const char*> fields[] = {
      {&tagOEMInfoObj::sProductName, "ProductName"}, {&tagOEMInfoObj::sCopyRight, "CopyRight"},
      {&tagOEMInfoObj::sCopyRightURL, "CopyRightURL"}, {&tagOEMInfoObj::sMainTitle, "MainTitle"},
      {&tagOEMInfoObj::sHotLine, "HotLine"}, {&tagOEMInfoObj::sServiceLink, "ServiceLink"},
      {&tagOEMInfoObj::sManualFile, "ManualFile"}, {&tagOEMInfoObj::sVersion, "Version"},
      {&tagOEMInfoObj::sAboutInfo, "AboutInfo"}};
  for (const auto& [field, key] : fields) {
    auto text = getCommonStringByKey(key);
    // The field gets a new string instead of an edit of the old one, so other holders of the old
    // string see no change; a missing text becomes empty, not null.
    info.*field = NSMutableString::make(text ? text->utf8() : "");
  }
}

std::shared_ptr<NSString> KQCommonString::KQLocalizedString(const std::string& key) const {
  // Callers must be ready for null, which is the answer while no language folder is loaded.
  if (!m_bundle) return nullptr;
  return m_bundle->localizedString(key, "", kTableName);
}

bool KQCommonString::isSafeLanguageCode(const std::string& code) {
  if (code.empty()) return false;
  // Reading the bytes as unsigned char matters: std::isalnum is undefined for the negative values
  // a plain char can have in UTF-8 text.
  for (unsigned char c : code)
    if (!std::isalnum(c) && c != '-') return false;
  return true;
}

void KQCommonString::onLanguage(const std::string& code) {
  UiLogLine("onLanguage:%s", code.c_str());
  auto main = NSBundle::mainBundle();
  std::string path = isSafeLanguageCode(code) ? main->pathForResource(code, "lproj") : "";
  if (path.empty() && code != kEnglish) {
    UiLogLine("onLanguage: no language folder for \"%s\", keeping %s", code.c_str(), kEnglish);
    path = main->pathForResource(kEnglish, "lproj");
  }
  // When the English folder is missing as well, the bundle becomes null and lookups answer null
  // until a later call finds a folder.
  m_bundle = path.empty() ? nullptr : NSBundle::bundleWithPath(path);
}

void KQCommonString::parseLanguageData(const NSString& text, NSMutableDictionary& into) {
  // An entry reads info|code|id, so "English|en|1" is stored under 1 with the code "en". A
  // repeated id replaces the earlier entry, and entries read before a malformed one stay.
  for (const auto& part : text.componentsSeparatedByString(";")) {
    const auto fields = part->componentsSeparatedByString("|");
    if (fields.size() != 3) return;
    auto entry = NSMutableDictionary::make();
    entry->setObject(fields[1], NSString::from("lanCodeString"));
    entry->setObject(fields[0], NSString::from("lanInfoString"));
    into.setObject(entry, NSNumber::numberWithInteger(fields[2]->longLongValue()));
  }
}

void KQCommonString::resetLanguageDictionary() {
  auto text = KQLocalizedString("LanguageData");
  // This merges into the existing dictionary: ids that the new list lacks keep their old entry,
  // and without a list nothing changes.
  if (text) parseLanguageData(*text, *m_languages);
}

std::string KQCommonString::getDefaultLanguage() const {
  auto configured = KQLocalizedString("DefaultLanguage");
  // NSBundle hands back the key itself for a missing entry, hence the comparison with the key. A
  // configured value is returned without a check against the list.
  if (configured && configured->length() > 0 && !configured->isEqualToString("DefaultLanguage"))
    return configured->utf8();
  const auto preferred = NSBundle::preferredLanguages();
  std::string code = preferred.empty() ? kEnglish : preferred.front();
  // Script variants lose their region, so "zh-Hans-CN" becomes "zh-Hans". Other codes stay whole:
  // "fr-FR" matches only a listed "fr-FR", not "fr".
  if (code.find("zh-Hans") != std::string::npos)
    code = "zh-Hans";
  else if (code.find("zh-Hant") != std::string::npos)
    code = "zh-Hant";
  // Offered only when the list names that very code.
  auto list = KQLocalizedString("LanguageData");
  if (!list) return kEnglish;
  // A fresh dictionary is used because m_languages may still hold entries of an earlier list.
  auto offered = NSMutableDictionary::make();
  parseLanguageData(*list, *offered);
  for (const auto& [id, entry] : offered->entries()) {
    auto codeText = ns_cast<NSString>(ns_cast<NSDictionary>(entry)->objectForKey("lanCodeString"));
    if (codeText && codeText->isEqualToString(code)) return code;
  }
  return kEnglish;
}

void KQCommonString::languageChanged() {
  IAppLanguageStore* store = UiServices::languageStore();
  onLanguage(store ? store->appLanCodeString() : kEnglish);
  resetLanguageDictionary();
}
