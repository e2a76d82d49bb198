#pragma once
// The XML command functions only the Windows client has, beside base/WXmlParser.h,
// whose others it uses as they are. Each getter first empties its result and answers
// whether the result is non-empty. Safe from any thread for distinct elements.
#include <tinyxml.h>

#include <string>

#include "base/wtypes.h"

// "val" of the child `name`, UTF-8 to the ANSI code page (at most 1024 bytes).
bool WXmlParser_GetStringValueA(TiXmlElement* element, const char* name, std::string* out);
// The element's own attribute `name`, UTF-8 to wide (at most 1024 UTF-16 units).
bool WXmlParser_GetAttributeW(TiXmlElement* element, const char* name, std::wstring* out);
// The element's "ver", UTF-8 to the ANSI code page (at most 1024 bytes).
bool GetCmdVersion(TiXmlElement* element, std::string* out);
// Sets "val" of the existing child `name` to the UTF-8 form of text; false when the
// child is missing or the text does not convert.
bool WXmlParser_SetWStringValue(TiXmlElement* element, const char* name, const wchar_t* text);

namespace WBASELIB::win {

// The Windows client's GUID fields: written in the system's registry form, braced with
// upper-case digits ("{F9C9B576-DE20-47F0-AEC1-2217F2483A25}"). The base library's
// functions of the same name write lower case; both readers take either case, so the
// clients read each other's fields. Appends a child `name`; 1, or 0 and nothing
// appended for a null element, name or GUID.
int WXmlParser_AddGuidValue(TiXmlElement* element, const char* name, const GUID* guid);
// True when the child `name` has a "val" that is a braced 38-character GUID text (either
// case), which is stored into out; out is left as it was otherwise.
bool WXmlParser_GetGuidValue(TiXmlElement* element, const char* name, GUID* out);

}  // namespace WBASELIB::win
