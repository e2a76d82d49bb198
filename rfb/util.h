#pragma once
// Text and hexadecimal helpers. Texts handed out are new arrays the caller frees with
// delete[].
#include <cstddef>
#include <cstdint>

namespace rfb {

// A new copy of s; null for null.
char* strDup(const char* s);
// Splits src at the first (or, fromEnd, the last) separator into new copies before and
// after it; without one, *out1 is a copy of src and *out2 null, and the result false.
// Whatever *out1 and *out2 held is freed.
bool splitAt(const char* src, char separator, char** out1, char** out2, bool fromEnd = false);
// '0'-'9', 'a'-'f' for 0..15; rdr::Exception "intToHex failed" otherwise.
char intToHex(int i);
// Two lower-case digits per byte.
char* bytesToHex(const uint8_t* data, size_t length);
// An even number of hexadecimal digits in either case into new bytes; false (and
// *out null, *outLen 0) otherwise. The empty text gives no bytes.
bool hexToBytes(const char* in, uint8_t** out, size_t* outLen);

}  // namespace rfb
