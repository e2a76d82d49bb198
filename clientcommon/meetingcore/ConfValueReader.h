#pragma once
// Reading a received command's fields: a field is a child element whose value is its
// "val" attribute. Every integer read names its default, which an absent child takes,
// so no read ever inherits the value of the field read before it. A child present
// without "val" reads as 0; a value reads as C atoi reads it. Used by every reader.
//
// Functions of their arguments; an element is read by one thread at a time.
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "base/wtypes.h"

namespace confread {

bool Has(const TiXmlElement* parent, const char* name);
// The field, or fallback when the child is missing.
int32_t Int(const TiXmlElement* parent, const char* name, int32_t fallback);
// True when the child is present, with its value in *out (*out untouched otherwise).
bool IntIf(const TiXmlElement* parent, const char* name, int32_t* out);
// The "val" text, or null when the child or its "val" is missing.
const char* Text(const TiXmlElement* parent, const char* name);
// The text, or fallback when missing.
std::string String(const TiXmlElement* parent, const char* name, const char* fallback = "");
// The GUID text parsed into *out; true when the child's text is not empty.
bool Guid(const TiXmlElement* parent, const char* name, GUID* out);
// atoi of a text: leading blanks and a sign, digits up to the first other character,
// taken modulo 2^32; 0 without digits.
int32_t Atoi(const char* text);

}  // namespace confread
