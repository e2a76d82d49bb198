#pragma once
// Reads an XML file into a document as TinyXML's LoadFile does (line ends made "\n", the
// document named by the path), but safely for whatever a user or another program left
// in the file: TinyXML steps over a whole UTF-8 sequence at a time, past the end of its
// buffer when the text ends inside one, recurses once per nesting level and aborts on
// text that ends after a "<". Such files, and files over 64 MB, are refused.
#include <tinyxml.h>

#include <string>

// True when the file was read and parsed without error.
bool LoadXmlFile(TiXmlDocument* document, const std::string& path, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);
