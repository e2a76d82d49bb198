#pragma once
// Reading the fields of a link request: each is the "val" attribute of the first child
// element of its name. A missing element, or one without "val", leaves the default.
#include <tinyxml.h>

#include <cstdint>

namespace streammanager {

// The field as a signed decimal number, or `fallback`.
int32_t IntField(const TiXmlElement* parent, const char* name, int32_t fallback);
// The field's text, or null when the element or its "val" is missing.
const char* StringField(const TiXmlElement* parent, const char* name);

}  // namespace streammanager
