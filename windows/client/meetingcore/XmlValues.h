#pragma once
// Reading and writing the records' values: each a child element whose "val" holds it.
#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace meetingcore {

// The child's value read as atoi reads it, or fallback when the child or its "val" is
// missing.
int32_t XmlInt(TiXmlElement* parent, const char* name, int32_t fallback);
// True (and *out set) only when the child and its "val" exist.
bool XmlIntIf(TiXmlElement* parent, const char* name, int32_t* out);
// The element's own "val" read as the children's are, out of range read as the nearest
// integer; false when it has none.
bool XmlOwnIntIf(TiXmlElement* element, const char* attribute, int32_t* out);
// The child's text as a wide string (empty when missing, malformed or too long).
std::wstring XmlWide(TiXmlElement* parent, const char* name);
// A u32 goes on the wire as the signed 32-bit decimal the peers print.
void XmlAddU32(TiXmlElement* parent, const char* name, uint32_t value);
// Appends a child whose "val" is the text in UTF-8 (empty for a text that is no UTF).
void XmlAddWide(TiXmlElement* parent, const char* name, const std::wstring& text);

}  // namespace meetingcore
