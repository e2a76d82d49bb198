#pragma once
// The XML command element: <cmd id="<u16>" ver="<text>"> with one child per parameter
// whose attribute "val" holds the value (first child of a name wins on reading).
// Functions of their arguments; an element is used by one thread at a time.
// Every function answers 0 or null when an argument it names is null.
#include <tinyxml.h>

#include <cstdint>
#include <string>

#include "base/wtypes.h"

// Parses text (up to its terminating zero; length only tested for zero) into the
// caller's empty element; the parser's end position when it parsed and the element
// is named "cmd", else null (also for elements nested more than 256 deep).
const char* WXmlParser_LoadCommand(TiXmlElement* element, const char* text, int length);
// False when elements in the text nest deeper than maxDepth (or the text is null).
bool WXmlParser_NestingWithin(const char* text, int maxDepth);
// True when the last "<" of the first length bytes has only white space (or byte-order
// marks) after it: TinyXML aborts on such text, so no outside text that ends so is parsed.
bool WXmlParser_EndsInOpenTag(const char* text, uint32_t length);
// "id" as a 16-bit number into *id (untouched when absent); the attribute text or null.
const char* WXmlParser_GetCommand(TiXmlElement* element, uint16_t* id);
// Writes "id" as the low 16 bits in decimal; 1.
int WXmlParser_SetCommand(TiXmlElement* element, uint32_t id);
const char* WXmlParser_GetVersion(TiXmlElement* element);
int WXmlParser_SetVersion(TiXmlElement* element, const char* version);

// With a null buffer answers the text; otherwise copies it only when it is shorter
// than size, else answers null and copies nothing.
const char* WXmlParser_GetStringValue(TiXmlElement* element, const char* name, char* buffer, uint32_t size);
// Sets "val" of the first child `name`; 0 (adding nothing) when there is none.
int WXmlParser_SetStringValue(TiXmlElement* element, const char* name, const char* text);
int WXmlParser_AddStringValue(TiXmlElement* element, const char* name, const char* text);
// Converts "val" from UTF-8 into at most `chars` wide characters (zero included);
// answers the UTF-8 text when that gave at least one character (an empty text counts).
const char* WXmlParser_GetWStringValue(TiXmlElement* element, const char* name, wchar_t* buffer, int chars);
// Clears *out, then fills it with "val" converted from UTF-8 when that takes at most
// 1022 UTF-16 units (one more needs 1024 with its terminator, past the peers' buffer);
// a longer or malformed text leaves it empty. True when *out is not empty.
bool WXmlParser_GetStringValueW(TiXmlElement* element, const char* name, std::wstring* out);
// Appends the child, then sets "val" to the UTF-8 text; 0 (child kept without "val")
// when the conversion fails.
int WXmlParser_AddWStringValue(TiXmlElement* element, const char* name, const wchar_t* text);
// Stores "val" as a decimal number (0 when "val" is absent; untouched when the child
// is missing) when out is not null; answers the text or null.
const char* WXmlParser_GetIntValue(TiXmlElement* element, const char* name, int* out);
int WXmlParser_AddIntValue(TiXmlElement* element, const char* name, int value);
// Answers the text when it converted to wide characters, whether or not it parsed as a
// GUID text (*out is written only by a 38-character text).
const char* WXmlParser_GetGuidValue(TiXmlElement* element, const char* name, GUID* out);
// "val" = the 38-character lower-case GUID text; 1 when it was written.
int WXmlParser_AddGuidValue(TiXmlElement* element, const char* name, const GUID* guid);
