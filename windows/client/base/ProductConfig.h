#pragma once
// Readers of named values in the deciphered product configuration: a UTF-8 XML document
// whose root element `root` holds one child element per setting. Pure functions of
// their arguments; safe from any thread.
#include <cstdint>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace ProductConfig {

// The text of the first child element `name` of parent: the value of its first child
// node ("" when that is empty); null when there is no such element or it has no child.
const char* GetText(const TiXmlElement* parent, const char* name);
// GetText, and the text read as a decimal integer (leading blanks and a sign allowed,
// stopping at the first other character, 0 without digits) into value.
const char* GetInt(const TiXmlElement* parent, const char* name, int& value);
// The text in the narrow code page (UTF-8 on this platform) in buffer; null when the
// element is missing or the text and its terminator do not fit.
char* GetString(const TiXmlElement* parent, const char* name, char* buffer, uint32_t bufferBytes);
// The text as wide characters in buffer; null when missing, not UTF-8 or too long. A
// missing element leaves the buffer as it was.
wchar_t* GetWString(const TiXmlElement* parent, const char* name, wchar_t* buffer, uint32_t bufferChars);

// Parses a deciphered body of length bytes (zero-terminated after them, as
// WBASELIB::CFileEncrypt::DecryptFile hands it out). false when it is not well-formed
// UTF-8 without zero bytes, which the parser is not given, or not XML.
bool ParseBody(TiXmlDocument& document, const char* body, uint32_t length);

// One setting of an enciphered configuration file: with an empty key the first element
// `name`, else the first element `name` whose attribute `key` equals key. result is the
// default when none matches and stays untouched when the file cannot be read or parsed.
// Answers whether result is non-empty after a successful read.
bool ReadValue(const wchar_t* path, const char* name, const char* key, std::string& result,
               const char* defaultValue);

}  // namespace ProductConfig
