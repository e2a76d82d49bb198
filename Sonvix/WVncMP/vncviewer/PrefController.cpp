/*
 * Gives typed access to preferences kept in the user defaults and upgrades older stored ones.
 * Construction registers the fallback values, then reads the stored version and runs the upgrade
 * steps it calls for, so the accessors are used on upgraded data. The getters and setters keep no
 * copy and go to the defaults on each call. Profiles travel as whole dictionaries under
 * "ConnectProfiles"; the registered set also serves as the source of the default profile.
 */
#include "Sonvix/WVncMP/vncviewer/PrefController.h"

#include <cmath>
#include <mutex>

#include "Sonvix/WVncMP/vncviewer/PlistDeepCopier.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/foundation/NSUserDefaults.h"

namespace vncviewer {

namespace {

std::unique_ptr<PrefController> g_sharedPrefs;

// Old position f was stored where the table now holds position kOldToNewPosition[f].
constexpr int kOldToNewPosition[8] = {1, 2, 0, 3, 4, 6, 5, 7};

// The new "Encodings" of an older profile; positions outside the table are dropped.
std::shared_ptr<NSMutableArray> MigratedEncodings(const NSArray& old, long long enabledBits, const std::string& name) {
  // Example: old position 2 with enabled bits 5 (binary 101) takes the encoding at table position
  // 0, and (5 >> 2) & 1 makes it enabled. The bit is picked by the old position, not by the new
  // one.
  auto encodings = NSMutableArray::make();
  for (const auto& item : old.items()) {
    // An entry that is already a dictionary is in the new form and is kept, so running the
    // migration again does not damage it.
    if (ns_cast<NSDictionary>(item)) {
      encodings->addObject(item);
      continue;
    }
    auto position = ns_cast<NSNumber>(item);
    // An item that is no number becomes -1 and is dropped by the range check below, which also
    // keeps the table index and the shift within bounds.
    const long long f = position ? position->integerValue() : -1;
    if (f < 0 || f > 7) {
      ViewerLog().error("Profile %s: stored encoding position %lld is outside the table; dropped", name.c_str(), f);
      continue;
    }
    auto entry = NSMutableDictionary::make();
    SetValue(*entry, "ID", NSNumber::numberWithInteger(kEncodingTable[size_t(kOldToNewPosition[f])].encoding));
    SetValue(*entry, "Enabled", NSNumber::numberWithBool((enabledBits >> f) & 1));
    encodings->addObject(entry);
  }
  return encodings;
}

}  // namespace

PrefController& PrefController::sharedController() {
  if (!g_sharedPrefs) g_sharedPrefs = std::make_unique<PrefController>(NSUserDefaults::standardUserDefaults());
  return *g_sharedPrefs;
}

// References handed out earlier dangle after this. The shared ProfileDataManager keeps one, so it
// has to be reset as well.
void PrefController::resetSharedController() { g_sharedPrefs.reset(); }

void PrefController::registerDefaults(NSUserDefaults& defaults) {
  auto values = NSMutableDictionary::make();
  auto& v = *values;
  SetValue(v, "DisplayFullscreenWarning", NSNumber::numberWithBool(true));
  SetValue(v, "FullscreenAutoscrollIncrement", NSNumber::numberWithDouble(26.0));
  SetValue(v, "FullscreenScrollbars", NSNumber::numberWithBool(false));
  SetValue(v, "PS_MAXRECTS", NSNumber::numberWithInteger(128));
  SetValue(v, "PS_THRESHOLD", NSNumber::numberWithInteger(10000));
  SetValue(v, "Rendezvous Setting", NSNumber::numberWithBool(true));
  SetValue(v, "FrontFrameBufferUpdateSeconds", NSNumber::numberWithDouble(0.0));
  SetValue(v, "OtherFrameBufferUpdateSeconds", NSNumber::numberWithDouble(0.9));
  SetValue(v, "AutoReconnect", NSNumber::numberWithBool(true));
  SetValue(v, "IntervalBeforeReconnect", NSNumber::numberWithDouble(30.0));
  // The registered set holds this one profile, which is the one defaultProfileDict() returns.
  auto profiles = NSMutableDictionary::make();
  SetValue(*profiles, LocalizedText("defaultProfileName"), Profile::DefaultProfile());
  SetValue(v, "ConnectProfiles", profiles);
  defaults.registerDefaults(v);
}

PrefController::PrefController(NSUserDefaults& defaults) : m_defaults(defaults) {
  registerDefaults(defaults);
  // "Version" is not among the registered values, so a store without it reads as 0. Version 0 gets
  // both steps, version 1 only loses its key equivalent scenarios, and version 2 or later is left
  // alone.
  const long long version = m_defaults.integerForKey("Version");
  if (version == 0) updatePrefs_20b2();
  if (version == 0 || version == 1) m_defaults.removeObjectForKey("KeyEquivalentScenarios");
  // Written after the steps, so an upgrade that is cut short runs again at the next start.
  if (version <= 1) m_defaults.setInteger(2, "Version");
}

bool PrefController::displayFullScreenWarning() const { return m_defaults.boolForKey("DisplayFullscreenWarning"); }
float PrefController::fullscreenAutoscrollIncrement() const {
  return float(m_defaults.doubleForKey("FullscreenAutoscrollIncrement"));
}
bool PrefController::fullscreenHasScrollbars() const { return m_defaults.boolForKey("FullscreenScrollbars"); }
int PrefController::PS_MAXRECTS() const { return int(m_defaults.integerForKey("PS_MAXRECTS")); }
int PrefController::PS_THRESHOLD() const { return int(m_defaults.integerForKey("PS_THRESHOLD")); }
bool PrefController::usesRendezvous() const { return m_defaults.boolForKey("Rendezvous Setting"); }
float PrefController::frontFrameBufferUpdateSeconds() const {
  return float(m_defaults.doubleForKey("FrontFrameBufferUpdateSeconds"));
}
float PrefController::otherFrameBufferUpdateSeconds() const {
  return float(m_defaults.doubleForKey("OtherFrameBufferUpdateSeconds"));
}
bool PrefController::autoReconnect() const { return m_defaults.boolForKey("AutoReconnect"); }
float PrefController::intervalBeforeReconnect() const {
  return float(m_defaults.doubleForKey("IntervalBeforeReconnect"));
}

std::shared_ptr<NSDictionary> PrefController::profileDict() const {
  return m_defaults.dictionaryForKey("ConnectProfiles");
}

void PrefController::setProfileDict(const std::shared_ptr<NSDictionary>& profiles) {
  m_defaults.setObject(profiles, "ConnectProfiles");
}

// Reads the registered values rather than the stored ones, so the user's edits to profiles do not
// change the result.
std::shared_ptr<NSDictionary> PrefController::defaultProfileDict() const {
  auto registered = m_defaults.registeredDefaults();
  auto profiles = registered ? ns_cast<NSDictionary>(registered->objectForKey("ConnectProfiles")) : nullptr;
  if (!profiles || profiles->count() == 0) return nullptr;
  return ns_cast<NSDictionary>(profiles->entries().back().second);
}

Id PrefController::hostInfo() const { return m_defaults.objectForKey("HostPreferences"); }
void PrefController::setHostInfo(const Id& info) { m_defaults.setObject(info, "HostPreferences"); }
std::string PrefController::lastHostName() const {
  auto name = m_defaults.stringForKey("RFBLastHost");
  return name ? name->utf8() : std::string();
}

// With a maximum of 1.0, a slider at 0.25 stores 0.75 seconds and one at its maximum stores 0, so
// a higher slider value means a shorter interval.
void PrefController::frontInverseCPUSliderChanged(double value, double maximum) {
  m_defaults.setDouble(float(maximum - value), "FrontFrameBufferUpdateSeconds");
}
void PrefController::otherInverseCPUSliderChanged(double value, double maximum) {
  m_defaults.setDouble(float(maximum - value), "OtherFrameBufferUpdateSeconds");
}
void PrefController::autoscrollSpeedChanged(double value) {
  // Rounds to a whole number with halves going up: 26.4 is stored as 26 and 26.5 as 27.
  m_defaults.setDouble(std::floor(value + 0.5), "FullscreenAutoscrollIncrement");
}
void PrefController::toggleFullscreenScrollbars(bool on) { m_defaults.setBool(on, "FullscreenScrollbars"); }
void PrefController::toggleFullscreenWarning(bool on) { m_defaults.setBool(on, "DisplayFullscreenWarning"); }
void PrefController::toggleUseRendezvous() {
  m_defaults.setBool(!m_defaults.boolForKey("Rendezvous Setting"), "Rendezvous Setting");
}

void PrefController::updatePrefs_20b2() {
  auto stored = m_defaults.dictionaryForKey("ConnectProfiles");
  if (!stored) return;
  auto profiles = PlistDeepCopier::deepMutableCopyOfDictionary(stored);
  // A separate copy of the entries, because the loop removes profiles from the dictionary.
  const auto entries = profiles->entries();
  for (const auto& [key, value] : entries) {
    // This cast works on nested profiles because the deep copy made the dictionaries at every
    // level mutable.
    auto profile = ns_cast<NSMutableDictionary>(value);
    auto name = ns_cast<NSString>(key);
    auto old = profile ? ns_cast<NSArray>(profile->objectForKey("Encodings")) : nullptr;
    // A profile without an encodings array cannot be converted and is removed as a whole.
    if (!old) {
      profiles->removeObjectForKey(*key);
      continue;
    }
    const std::string text = name ? name->utf8() : std::string();
    // Reads the old enabled bits, so it must come before "EnabledEncodings" is removed below.
    SetValue(*profile, "Encodings", MigratedEncodings(*old, IntegerIn(*profile, "EnabledEncodings"), text));
    if (!profile->objectForKey("PixelFormat")) SetValue(*profile, "PixelFormat", NSNumber::numberWithInteger(0));
    if (!ns_cast<NSNumber>(profile->objectForKey("EnableCopyRect")))
      SetValue(*profile, "EnableCopyRect", NSNumber::numberWithBool(true));
    profile->removeObjectForKey(*NSString::from("EnabledEncodings"));
  }
  if (auto old = ns_cast<NSMutableDictionary>(profiles->objectForKey("default"))) {
    SetValue(*old, "IsDefault", NSNumber::numberWithBool(true));
    // Removal comes before the insertion under the localized name: if that name is itself
    // "default", the other order would delete the profile just stored. The local pointer keeps the
    // profile alive in between.
    profiles->removeObjectForKey(*NSString::from("default"));
    SetValue(*profiles, LocalizedText("defaultProfileName"), old);
  }
  m_defaults.setObject(profiles, "ConnectProfiles");
}

}  // namespace vncviewer
