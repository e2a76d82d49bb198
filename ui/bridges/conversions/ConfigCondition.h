#pragma once
// One condition of a local configuration-centre setting: the client property's name and
// the value it must have, each in a zero-terminated 1,024-byte buffer of its own, and
// the name/value pair pointing into them that the configuration channel takes. Movable,
// not copyable (the pair points into the buffers).
#include <cstddef>
#include <memory>

#include "gantrel/framework/iconfigcenter.h"

class FeatureConfigCondition;

class ConfigCondition {
 public:
  static constexpr size_t kBufferBytes = 1024;
  ConfigCondition();
  ConfigCondition(ConfigCondition&&) noexcept = default;
  ConfigCondition& operator=(ConfigCondition&&) noexcept = default;

  char* property() { return m_property.get(); }
  char* value() { return m_value.get(); }
  const char* property() const { return m_property.get(); }
  const char* value() const { return m_value.get(); }
  ConditionPair pair() const { return {m_property.get(), m_value.get()}; }

 private:
  std::unique_ptr<char[]> m_property;
  std::unique_ptr<char[]> m_value;
};

// Copies the object's property and value texts as UTF-8; a nil object or text gives an
// empty text. A text of 1,024 bytes or more does not fit with its terminator, and one
// holding a NUL would be read cut: false, and both buffers are left empty, since a cut
// value could match another client.
bool ConfigConditionObjToConfigCondition(const FeatureConfigCondition* object, ConfigCondition& condition);
