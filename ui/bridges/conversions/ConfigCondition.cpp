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
  if (property.size() >= ConfigCondition::kBufferBytes || value.size() >= ConfigCondition::kBufferBytes) return false;
  std::memcpy(condition.property(), property.c_str(), property.size() + 1);
  std::memcpy(condition.value(), value.c_str(), value.size() + 1);
  return true;
}
