#pragma once
// The stored profiles: one mutable dictionary from name to profile dictionary, read from
// the preferences when made (older profiles gain the default emulation values) and
// written back whole by save. Exactly one profile carries "IsDefault".
// Posts "ProfileListChangeMsg" (object: the manager) on every change of the list.
// Threads: main thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"

namespace vncviewer {

class PrefController;

class ProfileDataManager : public NSObject {
 public:
  // The process's manager over the shared preferences, made on first use.
  static std::shared_ptr<ProfileDataManager> sharedInstance();
  static void resetSharedInstance();

  explicit ProfileDataManager(PrefController& prefs);

  // The dictionary of the default profile; nil when none carries "IsDefault" (logged).
  std::shared_ptr<NSMutableDictionary> defaultProfile() const;
  // "" when no profile carries "IsDefault" (logged).
  std::string defaultProfileName() const;
  std::shared_ptr<NSMutableDictionary> profileForKey(const std::string& name) const;
  void setProfile(const std::shared_ptr<NSMutableDictionary>& profile, const std::string& name);
  void removeProfileForKey(const std::string& name);
  size_t count() const { return m_profiles->count(); }
  void save();
  // All names, sorted without regard to case.
  std::vector<std::string> sortedKeyArray() const;
  // Profiles without "Button2EmulationScenario" take the registered default's emulation values.
  void updateAllProfiles();

 private:
  PrefController& m_prefs;
  std::shared_ptr<NSMutableDictionary> m_profiles;
};

}  // namespace vncviewer
