#pragma once
// Reading XML text that comes from the document server: text TinyXML cannot take safely
// (too deep, or ending in an open tag) is refused before it is parsed.
#include <tinyxml.h>

#include <cstddef>

namespace multiwhiteboard {

// Elements of the document nest a few levels; anything deeper is refused.
inline constexpr int kWBXmlMaxNesting = 32;

// Parses the first length bytes (up to an earlier NUL) into the empty document; false
// when refused or malformed. Several elements one after another become its children.
bool ParseWBXml(const char* text, size_t length, TiXmlDocument* doc);

}  // namespace multiwhiteboard
