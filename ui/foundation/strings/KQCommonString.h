#pragma once
// The string service: texts by key in the current interface language, the list of
// languages the product offers ("LanguageData"), the language of a first start, error
// texts by code and the product texts. One per process; main thread only.
//
// A language code enters a path only when it is letters, digits and hyphens; a code
// that is refused or has no folder keeps English (and is logged) rather than emptying
// every text. The default language is matched against the list's codes.
#include <memory>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/models/tagOEMInfoObj.h"

class KQCommonString final : public NSObject {
 public:
  static constexpr const char* kTableName = "KQCommonString";
  static KQCommonString& instance();

  static std::shared_ptr<NSString> getCommonStringByKey(const std::string& key);
  static std::shared_ptr<NSString> getMessageStringByKey(const std::string& key);
  static std::shared_ptr<NSString> getErrorMsgStringByErrorCode(bool custom, long long errorCode);
  static void readOemInfo(tagOEMInfoObj& info);
  // The key of an error code's text ("Client_Error_4096").
  static std::string errorKey(bool custom, long long errorCode);

  std::shared_ptr<NSString> KQLocalizedString(const std::string& key) const;
  void onLanguage(const std::string& code);
  void initDefaultLanguage() { onLanguage("en"); }
  std::string getDefaultLanguage() const;
  void languageChanged();
  void resetLanguageDictionary();

  std::shared_ptr<NSBundle> bundle_Language() const { return m_bundle; }
  // Language id (number) -> {"lanCodeString", "lanInfoString"}; never emptied.
  const std::shared_ptr<NSMutableDictionary>& languageDictionary() const { return m_languages; }
  // Reads "LanguageData" text into the dictionary (stops at the first malformed entry).
  static void parseLanguageData(const NSString& text, NSMutableDictionary& into);
  static bool isSafeLanguageCode(const std::string& code);

  KQCommonString();

 private:
  std::shared_ptr<NSBundle> m_bundle;
  std::shared_ptr<NSMutableDictionary> m_languages = NSMutableDictionary::make();
};
