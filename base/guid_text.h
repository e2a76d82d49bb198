#pragma once
// GUID text forms ("{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", 38 characters,
// lower case) and a generator of unique identifiers. Safe from any thread.
#include "base/wtypes.h"

namespace WBASELIB {

// 38 on success; 0 for a null argument or a buffer of 38 characters or fewer.
int GuidToString(const GUID* guid, char* buffer, int size);
int GuidToWideString(const GUID* guid, wchar_t* buffer, int size);
// E_INVALIDARG for null, S_FALSE unless the text has exactly 38 characters, else S_OK.
// Lower-cases the caller's text in place. A 38-character text that is not a GUID
// text gives an all-zero GUID.
HRESULT WideStringToGuid(wchar_t* text, GUID* out);
// Time in seconds, process id, kernel random bits and a process-wide counter
// starting at 1; E_FAIL when the kernel gave no random bytes. Never touches rand().
HRESULT CreateGuid(GUID* out);

}  // namespace WBASELIB
