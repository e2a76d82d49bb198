/*
 * Builds the stored form of the default profile and decodes a stored profile into plain fields.
 * The constructor works on a deep copy, translates modifier preferences into key codes, packs the
 * enabled encodings into a fixed array and fills two-element arrays for buttons 2 and 3. The
 * per-button getters read those arrays through one helper that checks the button number. Key names
 * are shared between the default profile, the constructor and the list of emulation keys, so a
 * renamed key must change in all of them.
 */
#include "Sonvix/WVncMP/vncviewer/Profile.h"

#include "Sonvix/WVncMP/vncviewer/PlistDeepCopier.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"

namespace vncviewer {

namespace {

std::shared_ptr<NSNumber> NumberIn(const NSDictionary& dictionary, std::string_view key) {
  return ns_cast<NSNumber>(dictionary.objectForKey(key));
}

template <class T>
T ForButton(const std::array<T, 2>& values, int button) {
  size_t index;
  return EmulationButtonIndex(button, &index) ? values[index] : T();
}

// Appends the button as one character, so it works for 0 to 9 only: "MultiTapDelay" with 3 gives
// "MultiTapDelayForButton3".
std::string ButtonKey(const char* stem, int button) { return std::string(stem) + "ForButton" + char('0' + button); }

}  // namespace

long long IntegerIn(const NSDictionary& dictionary, std::string_view key) {
  auto number = NumberIn(dictionary, key);
  return number ? number->integerValue() : 0;
}

double DoubleIn(const NSDictionary& dictionary, std::string_view key) {
  auto number = NumberIn(dictionary, key);
  return number ? number->doubleValue() : 0.0;
}

void SetValue(NSMutableDictionary& dictionary, std::string_view key, Id value) {
  dictionary.setObject(std::move(value), NSString::from(key));
}

bool BoolIn(const NSDictionary& dictionary, std::string_view key) {
  auto number = NumberIn(dictionary, key);
  return number && number->boolValue();
}

// Each call builds a new dictionary, so a caller may change the result without affecting later
// calls.
std::shared_ptr<NSMutableDictionary> Profile::DefaultProfile() {
  auto profile = NSMutableDictionary::make();
  auto& p = *profile;
  SetValue(p, "PixelFormat", NSNumber::numberWithInteger(0));
  SetValue(p, "EnableCopyRect", NSNumber::numberWithBool(true));
  auto encodings = NSMutableArray::make();
  // The table's order becomes the profile's order, with each encoding enabled; the constructor
  // keeps that order when it decodes.
  for (const auto& entry : kEncodingTable) {
    auto item = NSMutableDictionary::make();
    SetValue(*item, "ID", NSNumber::numberWithInteger(entry.encoding));
    SetValue(*item, "Enabled", NSNumber::numberWithBool(true));
    encodings->addObject(item);
  }
  SetValue(p, "Encodings", encodings);
  // These four are preference numbers, not key codes; the constructor passes them through
  // ModifierCodeForPreference().
  SetValue(p, "NewCommandKey", NSNumber::numberWithInteger(0));
  SetValue(p, "NewAltKey", NSNumber::numberWithInteger(1));
  SetValue(p, "NewControlKey", NSNumber::numberWithInteger(2));
  SetValue(p, "NewShiftKey", NSNumber::numberWithInteger(3));
  SetValue(p, "Button2EmulationScenario", NSNumber::numberWithInteger(0));
  SetValue(p, "Button3EmulationScenario", NSNumber::numberWithInteger(1));
  for (int button : {2, 3}) {
    SetValue(p, ButtonKey("ClickWhileHoldingModifier", button), NSNumber::numberWithInteger(kControlMask));
    SetValue(p, ButtonKey("MultiTapModifier", button), NSNumber::numberWithInteger(kCommandMask));
    // The constructor replaces a zero here, and in the button speed below, by the keyboard's
    // repeat threshold.
    SetValue(p, ButtonKey("MultiTapDelay", button), NSNumber::numberWithDouble(0.0));
    SetValue(p, ButtonKey("MultiTapCount", button), NSNumber::numberWithInteger(2));
    // The only per-button default that differs: Option for button 2, Shift for button 3.
    SetValue(p, ButtonKey("TapAndClickModifier", button),
        NSNumber::numberWithInteger(button == 2 ? kOptionMask : kShiftMask));
    SetValue(p, ButtonKey("TapAndClickButtonSpeed", button), NSNumber::numberWithDouble(0.0));
    SetValue(p, ButtonKey("TapAndClickTimeout", button), NSNumber::numberWithDouble(5.0));
  }
  SetValue(p, "IsDefault", NSNumber::numberWithBool(true));
  return profile;
}

const std::array<const char*, 16>& Profile::ButtonEmulationKeys() {
  // Two scenario keys and seven for each of two buttons make 16. The spelling must match what
  // ButtonKey() builds, or a profile would be filled in under keys the constructor does not read.
  static const std::array<const char*, 16> keys = {
      "Button2EmulationScenario",          "Button3EmulationScenario",
      "ClickWhileHoldingModifierForButton2", "MultiTapModifierForButton2",
      "MultiTapDelayForButton2",           "MultiTapCountForButton2",
      "TapAndClickModifierForButton2",     "TapAndClickButtonSpeedForButton2",
      "TapAndClickTimeoutForButton2",      "ClickWhileHoldingModifierForButton3",
      "MultiTapModifierForButton3",        "MultiTapDelayForButton3",
      "MultiTapCountForButton3",           "TapAndClickModifierForButton3",
      "TapAndClickButtonSpeedForButton3",  "TapAndClickTimeoutForButton3"};
  return keys;
}

Profile::Profile(const std::shared_ptr<NSDictionary>& dictionary, const std::string& name)
    : m_info(PlistDeepCopier::deepMutableCopyOfDictionary(dictionary)) {
  auto& info = *m_info;
  // The name goes into the private copy, so the caller's dictionary does not gain this key.
  SetValue(info, "ProfileName", NSString::from(name));
  m_commandKeyCode = ModifierCodeForPreference(IntegerIn(info, "NewCommandKey"));
  m_altKeyCode = ModifierCodeForPreference(IntegerIn(info, "NewAltKey"));
  m_shiftKeyCode = ModifierCodeForPreference(IntegerIn(info, "NewShiftKey"));
  m_controlKeyCode = ModifierCodeForPreference(IntegerIn(info, "NewControlKey"));

  // The copy-rectangle entry reserves the first two places.
  m_numberOfEnabledEncodings = BoolIn(info, "EnableCopyRect") ? 2 : 0;
  if (auto encodings = ns_cast<NSArray>(info.objectForKey("Encodings"))) {
    for (const auto& item : encodings->items()) {
      auto entry = ns_cast<NSDictionary>(item);
      if (!entry || !BoolIn(*entry, "Enabled")) continue;
      // Checked before the write, since the array has exactly this many places. With copy
      // rectangle enabled, 18 of the 20 are left for the list; without it, all 20.
      if (m_numberOfEnabledEncodings == kEncodingPlaces) {
        ViewerLog().error("Profile %s: more enabled encodings than %d places; the rest are left out", name.c_str(),
                          kEncodingPlaces);
        break;
      }
      m_enabledEncodings[m_numberOfEnabledEncodings++] = uint32_t(IntegerIn(*entry, "ID"));
    }
  }

  m_button2EmulationScenario = int(IntegerIn(info, "Button2EmulationScenario"));
  m_button3EmulationScenario = int(IntegerIn(info, "Button3EmulationScenario"));
  // Read once, so both buttons fall back to the same value.
  const double threshold = KeyRepeatThreshold();
  for (int button : {2, 3}) {
    // Button 2 uses element 0 and button 3 element 1; EmulationButtonIndex() has to agree, because
    // the getters index through it.
    const size_t i = size_t(button - 2);
    m_clickWhileHoldingModifier[i] = uint32_t(IntegerIn(info, ButtonKey("ClickWhileHoldingModifier", button)));
    m_multiTapModifier[i] = uint32_t(IntegerIn(info, ButtonKey("MultiTapModifier", button)));
    m_multiTapDelay[i] = DoubleIn(info, ButtonKey("MultiTapDelay", button));
    m_multiTapCount[i] = uint32_t(IntegerIn(info, ButtonKey("MultiTapCount", button)));
    m_tapAndClickModifier[i] = uint32_t(IntegerIn(info, ButtonKey("TapAndClickModifier", button)));
    m_tapAndClickButtonSpeed[i] = DoubleIn(info, ButtonKey("TapAndClickButtonSpeed", button));
    m_tapAndClickTimeout[i] = DoubleIn(info, ButtonKey("TapAndClickTimeout", button));
    // A stored 0 means "as long as the keyboard takes to repeat".
    if (m_multiTapDelay[i] == 0.0) m_multiTapDelay[i] = threshold;
    // The timeout has no such fallback: a stored or missing value of 0 stays 0.
    if (m_tapAndClickButtonSpeed[i] == 0.0) m_tapAndClickButtonSpeed[i] = threshold;
  }
}

std::string Profile::profileName() const {
  auto name = ns_cast<NSString>(m_info->objectForKey("ProfileName"));
  return name ? name->utf8() : std::string();
}

uint32_t Profile::encodingAtIndex(unsigned index) const {
  // The count includes the two places reserved for copy rectangle, so those indexes pass this
  // check.
  if (index >= m_numberOfEnabledEncodings) {
    ReportInconsistency("encoding index %u past the %u enabled", index, unsigned(m_numberOfEnabledEncodings));
    return 0;
  }
  return m_enabledEncodings[index];
}

// A missing "PixelFormat" reads as 0 and so selects the server's format. This is looked up in the
// dictionary at each call, so a change made through info() shows here, while the fields decoded by
// the constructor stay as they were.
bool Profile::useServerNativeFormat() const { return IntegerIn(*m_info, "PixelFormat") == 0; }

uint32_t Profile::clickWhileHoldingModifierForButton(int button) const {
  return ForButton(m_clickWhileHoldingModifier, button);
}
uint32_t Profile::multiTapModifierForButton(int button) const { return ForButton(m_multiTapModifier, button); }
double Profile::multiTapDelayForButton(int button) const { return ForButton(m_multiTapDelay, button); }
uint32_t Profile::multiTapCountForButton(int button) const { return ForButton(m_multiTapCount, button); }
uint32_t Profile::tapAndClickModifierForButton(int button) const { return ForButton(m_tapAndClickModifier, button); }
double Profile::tapAndClickButtonSpeedForButton(int button) const {
  return ForButton(m_tapAndClickButtonSpeed, button);
}
double Profile::tapAndClickTimeoutForButton(int button) const { return ForButton(m_tapAndClickTimeout, button); }

}  // namespace vncviewer
