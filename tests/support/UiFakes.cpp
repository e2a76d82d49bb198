#include "tests/support/UiFakes.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace testsupport {

LanguageFlowDriver::LanguageFlowDriver() {
  UiServices::setLanguageStore(&store);
  UiServices::setPermissionNames(&permissions);
}

LanguageFlowDriver::~LanguageFlowDriver() {
  if (m_shell) NSNotificationCenter::defaultCenter().removeObserver(m_shell.get());
  UiServices::setLanguageStore(nullptr);
  UiServices::setPermissionNames(nullptr);
}

std::string LanguageFlowDriver::codeForId(long long id) {
  auto entry = ns_cast<NSDictionary>(
      KQCommonString::instance().languageDictionary()->objectForKey(*NSNumber::numberWithInteger(id)));
  if (!entry) return "";
  auto code = ns_cast<NSString>(entry->objectForKey("lanCodeString"));
  return code ? code->utf8() : "";
}

void LanguageFlowDriver::initLanguage() {
  const std::string stored = store.storedLanguageId ? codeForId(store.storedLanguageId) : "";
  store.setAppLanCodeString(stored.empty() ? KQCommonString::instance().getDefaultLanguage() : stored);
  KQCommonString::instance().languageChanged();
}

void LanguageFlowDriver::registerShellObserver() {
  m_shell = std::make_shared<NSObject>();
  NSNotificationCenter::defaultCenter().addObserver(
      m_shell, [](NSObject&, const NSNotification&) { KQCommonString::instance().languageChanged(); },
      kAppLanguageChanged, nullptr);
}

bool LanguageFlowDriver::pickLanguage(long long id) {
  const std::string code = codeForId(id);
  if (code.empty() || code == store.appLanCodeString()) return false;
  store.storedLanguageId = static_cast<unsigned short>(id);
  store.setAppLanCodeString(code);
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  return true;
}

}  // namespace testsupport
