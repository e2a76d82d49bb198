#pragma once
// Text content of named child elements (<name>text</name>), as configuration files
// hold it. Functions of their arguments; a node is used by one thread at a time.
// Null arguments: nothing happens and null is answered.
#include <tinyxml.h>

#include <cstdint>

namespace WBASELIB {

// The value of the first child node of the first child element `name`; null when there
// is no such element or it is empty.
const char* XmlGetChildText(TiXmlNode* element, const char* name);
// Copies the text into buffer, at most size - 1 bytes, and fills the rest of the
// buffer with zero bytes, so it always ends with one; answers the text.
const char* XmlGetChildString(TiXmlNode* element, const char* name, char* buffer, uint32_t size);
// Decimal value into *out, untouched when the child is absent; answers the text.
const char* XmlGetChildInt(TiXmlNode* element, const char* name, int* out);
const char* XmlGetChildDouble(TiXmlNode* element, const char* name, double* out);
// Replaces the text of the first child `name` (a text node is appended when its first
// child is not one); without such a child, appends one as XmlAddChildText.
void XmlSetChildText(TiXmlNode* element, const char* name, const char* text);
void XmlSetChildInt(TiXmlNode* element, const char* name, int value);
// Appends a new child `name` holding one text node, also when one of that name exists.
void XmlAddChildText(TiXmlNode* element, const char* name, const char* text);
void XmlAddChildInt(TiXmlNode* element, const char* name, int value);

}  // namespace WBASELIB
