#pragma once
// Small text routines of the meeting core: UTF-8 and wide texts, the device-id text of
// a GUID, file-name cleaning and the difference of two sorted device lists. Pure
// functions of their arguments; safe from any thread.
#include <list>
#include <string>

#include "base/wtypes.h"

namespace meetingcore {

// Replace *out with the whole input converted (embedded zero characters included). An
// empty input or a null output leaves the output as it was; an input that does not
// convert empties it and answers false (logged).
bool Utf8ToWString(const std::string& text, std::wstring* out);
bool WStringToUtf8(const std::wstring& text, std::string* out);

// "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", lower case, 38 characters.
void GuidToWString(const GUID& guid, std::wstring* out);

// Removes every character a file name cannot hold: \ / : * ? " < > |
void StripInvalidFileNameChars(std::wstring* text);

// The elements of b that are not in a, in b's order; both sorted ascending. Answers
// their count.
size_t WStringListDifference(const std::list<std::wstring>& a, const std::list<std::wstring>& b,
                             std::list<std::wstring>* out);

}  // namespace meetingcore
