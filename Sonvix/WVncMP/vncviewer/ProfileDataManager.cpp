/*
 * Keeps an editable copy of the stored profiles in memory, keyed by name. Construction copies them
 * from the preferences, drops entries that are no dictionaries and fills in missing emulation
 * settings; later methods rely on that and cast without checking. Setting or removing a profile
 * changes the copy and posts a notification, but nothing reaches the preferences until save() is
 * called.
 */
#include "Sonvix/WVncMP/vncviewer/ProfileDataManager.h"

#include <algorithm>

#include "Sonvix/WVncMP/vncviewer/PlistDeepCopier.h"
#include "Sonvix/WVncMP/vncviewer/PrefController.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace vncviewer {

namespace {

std::shared_ptr<ProfileDataManager> g_sharedData;

std::string Lowered(std::string text) {
  // The unsigned char parameter matters: tolower() is undefined for negative values other than
  // EOF, which bytes of non-ASCII names could give.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

std::shared_ptr<ProfileDataManager> ProfileDataManager::sharedInstance() {
  if (!g_sharedData) g_sharedData = std::make_shared<ProfileDataManager>(PrefController::sharedController());
  return g_sharedData;
}

void ProfileDataManager::resetSharedInstance() { g_sharedData.reset(); }

ProfileDataManager::ProfileDataManager(PrefController& prefs)
    : m_prefs(prefs), m_profiles(PlistDeepCopier::deepMutableCopyOfDictionary(prefs.profileDict())) {
  // A stored value that is no dictionary is no profile.
  const auto entries = m_profiles->entries();
  // Walks a copy of the entries, since it removes from the dictionary itself.
  for (const auto& [name, profile] : entries)
    if (!ns_cast<NSMutableDictionary>(profile)) m_profiles->removeObjectForKey(*name);
  updateAllProfiles();
}

void ProfileDataManager::updateAllProfiles() {
  auto defaults = m_prefs.defaultProfileDict();
  if (!defaults) return;
  for (const auto& [name, value] : m_profiles->entries()) {
    auto profile = ns_cast<NSMutableDictionary>(value);
    // This one key decides for the whole set: a profile that has it is left untouched, and one
    // that lacks it gets all 16 values from the default profile, replacing any it had.
    if (profile->objectForKey("Button2EmulationScenario")) continue;
    for (const char* key : Profile::ButtonEmulationKeys())
      profile->setObject(defaults->objectForKey(key), NSString::from(key));
  }
}

std::string ProfileDataManager::defaultProfileName() const {
  for (const auto& [name, value] : m_profiles->entries()) {
    auto profile = ns_cast<NSDictionary>(value);
    // The presence of the key marks the default, whatever its value; the first such profile in the
    // dictionary's order wins.
    if (profile->objectForKey("IsDefault")) return ns_cast<NSString>(name)->utf8();
  }
  ReportInconsistency("No default profile could be found");
  return {};
}

std::shared_ptr<NSMutableDictionary> ProfileDataManager::defaultProfile() const {
  const std::string name = defaultProfileName();
  return name.empty() ? nullptr : profileForKey(name);
}

std::shared_ptr<NSMutableDictionary> ProfileDataManager::profileForKey(const std::string& name) const {
  return ns_cast<NSMutableDictionary>(m_profiles->objectForKey(name));
}

void ProfileDataManager::setProfile(const std::shared_ptr<NSMutableDictionary>& profile, const std::string& name) {
  if (!profile) return;
  m_profiles->setObject(profile, NSString::from(name));
  // weak_from_this().lock() gives null, where shared_from_this() would throw, if no shared pointer
  // owns this object.
  NSNotificationCenter::defaultCenter().postNotification("ProfileListChangeMsg", weak_from_this().lock());
}

void ProfileDataManager::removeProfileForKey(const std::string& name) {
  m_profiles->removeObjectForKey(*NSString::from(name));
  // Posted even when no profile had that name.
  NSNotificationCenter::defaultCenter().postNotification("ProfileListChangeMsg", weak_from_this().lock());
}

void ProfileDataManager::save() { m_prefs.setProfileDict(m_profiles); }

std::vector<std::string> ProfileDataManager::sortedKeyArray() const {
  std::vector<std::string> names;
  for (const auto& entry : m_profiles->entries()) names.push_back(ns_cast<NSString>(entry.first)->utf8());
  // Case is ignored, so "home" sorts before "Office"; names equal but for case keep the
  // dictionary's order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return Lowered(a) < Lowered(b); });
  return names;
}

}  // namespace vncviewer
