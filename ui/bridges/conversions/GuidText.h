#pragma once
// GUID text: eleven comma-separated lower-case hexadecimal fields without braces, the
// u32 as 8 digits, the two u16 as 4 and the eight bytes as 2 each
// ("00000000,0000,0000,00,00,00,00,00,00,00,00" is the root folder of the room's files).
#include "base/wtypes.h"
#include "platform/foundation/NSString.h"

// Appends the GUID's text to the string, without emptying it. A nil string is left alone.
// Always true.
bool GuidToNSString(const GUID& guid, NSMutableString* text);

// Parses the first eleven fields; fields after them are ignored. Each field may start
// with blanks and "0x", then holds 1 to 8 (u32), 1 to 4 (u16) or 1 to 2 (byte) hex
// digits of either case and nothing else. False, and the GUID untouched, for a nil
// text, fewer than eleven fields or any field that does not hold such a number: an
// unparsed text must not become the all-zero GUID of the root folder.
bool NSStringToGuid(const NSString* text, GUID& guid);
