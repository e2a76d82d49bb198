/*
 * Reads request fields by element name, with the number reader asking the text reader first
 * whether the field exists.
 */
#include "windows/assistant/streammanager/LinkFields.h"

#include "base/WXmlParser.h"

namespace streammanager {

int32_t IntField(const TiXmlElement* parent, const char* name, int32_t fallback) {
  if (StringField(parent, name) == nullptr) return fallback;
  int value = fallback;
  // The value starts as the fallback, which stays if nothing is stored.
  WXmlParser_GetIntValue(const_cast<TiXmlElement*>(parent), name, &value);
  return value;
}

const char* StringField(const TiXmlElement* parent, const char* name) {
  const TiXmlElement* child = parent != nullptr ? parent->FirstChildElement(name) : nullptr;
  return child != nullptr ? child->Attribute("val") : nullptr;
}

}  // namespace streammanager
