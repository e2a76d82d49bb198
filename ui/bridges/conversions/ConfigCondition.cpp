#include "ui/bridges/conversions/ConfigCondition.h"

#include <cstring>
#include <string>

#include "ui/bridges/conversions/StringBridging.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"

ConfigCondition::ConfigCondition()
    : m_property(std::make_unique<char[]>(kBufferBytes)), m_value(std::make_unique<char[]>(kBufferBytes)) {}

bool ConfigConditionObjToConfigCondition(const FeatureConfigCondition* object, ConfigCondition& condition) {
  condition.property()[0] = '\0';
  condition.value()[0] = '\0';
  std::string property, value;
  if (object) {
    NSStringToStdString(object->property.get(), property);
    NSStringToStdString(object->value.get(), value);
  }
  // The channel reads each text up to its terminator: a longer text, or one holding a
  // NUL, would arrive cut and could match another client.
  const auto fits = [](const std::string& text) {
    return text.size() < ConfigCondition::kBufferBytes && text.find('\0') == std::string::npos;
  };
  if (!fits(property) || !fits(value)) return false;
  std::memcpy(condition.property(), property.c_str(), property.size() + 1);
  std::memcpy(condition.value(), value.c_str(), value.size() + 1);
  return true;
}
