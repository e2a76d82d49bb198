#pragma once
// A connection profile in its decoded, read-only form: the key symbols of the four
// modifier keys, the enabled encodings in order and the emulation of buttons 2 and 3.
// A snapshot: later edits of the stored profile do not change it. The stored form (a
// dictionary under "ConnectProfiles") and its keys are described in DefaultProfile().
// Threads: main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"

namespace vncviewer {

class Profile {
 public:
  static constexpr int kEncodingPlaces = 20;

  Profile(const std::shared_ptr<NSDictionary>& dictionary, const std::string& name);

  // The stored dictionary of the default profile.
  static std::shared_ptr<NSMutableDictionary> DefaultProfile();
  // The emulation keys (both scenarios, then seven per button), in the order they are
  // copied into profiles that lack them.
  static const std::array<const char*, 16>& ButtonEmulationKeys();

  std::string profileName() const;
  const std::shared_ptr<NSMutableDictionary>& info() const { return m_info; }
  uint32_t commandKeyCode() const { return m_commandKeyCode; }
  uint32_t altKeyCode() const { return m_altKeyCode; }
  uint32_t shiftKeyCode() const { return m_shiftKeyCode; }
  uint32_t controlKeyCode() const { return m_controlKeyCode; }
  uint16_t numberOfEnabledEncodings() const { return m_numberOfEnabledEncodings; }
  // 0 for an index past the enabled ones (logged).
  uint32_t encodingAtIndex(unsigned index) const;
  bool useServerNativeFormat() const;
  int button2EmulationScenario() const { return m_button2EmulationScenario; }
  int button3EmulationScenario() const { return m_button3EmulationScenario; }
  // Buttons 2 and 3; 0 for another button (logged).
  uint32_t clickWhileHoldingModifierForButton(int button) const;
  uint32_t multiTapModifierForButton(int button) const;
  double multiTapDelayForButton(int button) const;
  uint32_t multiTapCountForButton(int button) const;
  uint32_t tapAndClickModifierForButton(int button) const;
  double tapAndClickButtonSpeedForButton(int button) const;
  double tapAndClickTimeoutForButton(int button) const;

 private:
  std::shared_ptr<NSMutableDictionary> m_info;
  uint32_t m_commandKeyCode = 0, m_altKeyCode = 0, m_shiftKeyCode = 0, m_controlKeyCode = 0;
  uint16_t m_numberOfEnabledEncodings = 0;
  std::array<uint32_t, kEncodingPlaces> m_enabledEncodings{};
  int m_button2EmulationScenario = 0, m_button3EmulationScenario = 0;
  std::array<uint32_t, 2> m_clickWhileHoldingModifier{}, m_multiTapModifier{}, m_multiTapCount{},
      m_tapAndClickModifier{};
  std::array<double, 2> m_multiTapDelay{}, m_tapAndClickButtonSpeed{}, m_tapAndClickTimeout{};
};

// Reads of stored values: the type's zero when the key is missing or holds no number.
long long IntegerIn(const NSDictionary& dictionary, std::string_view key);
double DoubleIn(const NSDictionary& dictionary, std::string_view key);
bool BoolIn(const NSDictionary& dictionary, std::string_view key);
void SetValue(NSMutableDictionary& dictionary, std::string_view key, Id value);

}  // namespace vncviewer
