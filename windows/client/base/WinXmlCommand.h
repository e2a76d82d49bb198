#pragma once
// The XML command functions only the Windows client has, beside base/WXmlParser.h,
// whose others it uses as they are. Each getter first empties its result and answers
// whether the result is non-empty. Safe from any thread for distinct elements.
#include <tinyxml.h>

#include <string>

// "val" of the child `name`, UTF-8 to the ANSI code page (at most 1024 bytes).
bool WXmlParser_GetStringValueA(TiXmlElement* element, const char* name, std::string* out);
// The element's own attribute `name`, UTF-8 to wide (at most 1024 UTF-16 units).
bool WXmlParser_GetAttributeW(TiXmlElement* element, const char* name, std::wstring* out);
// The element's "ver", UTF-8 to the ANSI code page (at most 1024 bytes).
bool GetCmdVersion(TiXmlElement* element, std::string* out);
// Sets "val" of the existing child `name` to the UTF-8 form of text; false when the
// child is missing or the text does not convert.
bool WXmlParser_SetWStringValue(TiXmlElement* element, const char* name, const wchar_t* text);
