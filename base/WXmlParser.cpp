/*
 * Reads and writes command elements in a TinyXML tree. Text from outside passes a nesting scan and
 * an open-tag check before the parser sees it. The getters then find the first child of a given
 * name and take its attribute, while the adders append a new child without looking for an existing
 * one, so a second add under the same name is not seen by the getters. Text pointers answered by
 * the getters point into the element and last only until that attribute changes or the element
 * goes.
 */
#include "base/WXmlParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/Utf16Text.h"
#include "base/charset.h"
#include "base/guid_text.h"

namespace {

constexpr char kCommandName[] = "cmd";
constexpr char kValue[] = "val";
constexpr int kGuidBufferChars = 64;
// TinyXML parses nested elements recursively; text from a peer must not be able to
// exhaust the stack.
constexpr int kMaxNesting = 256;
constexpr size_t kUtf8MaxSequence = 4;

// Skips past `close` (or to the end); the position after it.
const char* SkipPast(const char* p, const char* close) {
  // Without a closing mark the rest of the text counts as skipped, so the caller's loop ends at
  // the terminating zero.
  const char* end = std::strstr(p, close);
  return end ? end + std::strlen(close) : p + std::strlen(p);
}

}  // namespace

// Comments, CDATA and quoted attribute values are skipped; anything malformed is left
// to the parser.
bool WXmlParser_NestingWithin(const char* p, int maxDepth) {
  if (!p) return false;
  // One pass without recursion, so the check itself needs no stack per level. With maxDepth 2,
  // "<a><b><c/></b></a>" reaches depth 2 and passes, while "<a><b><c></c></b></a>" reaches 3 at
  // "<c>" and gives false.
  int depth = 0;
  while (*p) {
    if (*p != '<') {
      ++p;
      continue;
    }
    if (std::strncmp(p, "<!--", 4) == 0) {
      // The search starts behind the opening mark, so that the mark's own dashes cannot serve as
      // part of the close.
      p = SkipPast(p + 4, "-->");
      continue;
    }
    if (std::strncmp(p, "<![CDATA[", 9) == 0) {
      p = SkipPast(p + 9, "]]>");
      continue;
    }
    const bool closing = p[1] == '/';
    const bool markup = p[1] == '!' || p[1] == '?';
    char quote = 0;
    char last = 0;
    // A ">" inside quotes does not end the tag, as in <a b=">"/>. The last character before the
    // real end is kept to recognise a self-closing tag.
    for (++p; *p && (quote || *p != '>'); ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      }
      last = *p;
    }
    if (*p) ++p;
    // Declarations and self-closing elements open no level, so the depth stays as it was.
    if (markup || last == '/') continue;
    depth += closing ? -1 : 1;
    if (depth > maxDepth) return false;
  }
  return true;
}

namespace {

// atoi's reading without its undefined behaviour on overflow.
int ReadDecimal(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

// Null means either that the child is missing or that it has no "val"; a caller that must tell
// these apart has to look up the child itself.
const char* ChildValue(TiXmlElement* element, const char* name) {
  TiXmlElement* child = element->FirstChildElement(name);
  return child ? child->Attribute(kValue) : nullptr;
}

TiXmlElement* AppendChild(TiXmlElement* element, const char* name) {
  // The parent takes ownership of the new element, so the answered pointer must not be deleted by
  // the caller.
  return element->LinkEndChild(new TiXmlElement(name))->ToElement();
}

// TinyXML's own white-space rule (it also passes over byte-order marks).
struct XmlScan : TiXmlBase {
  using TiXmlBase::SkipWhiteSpace;
};

}  // namespace

const char* WXmlParser_LoadCommand(TiXmlElement* element, const char* text, int length) {
  if (!element || !text || length == 0) return nullptr;
  if (!WXmlParser_NestingWithin(text, kMaxNesting)) return nullptr;
  // TinyXML's element parser fails an assertion (and aborts) when the text ends right
  // after the opening '<'.
  const char* open = XmlScan::SkipWhiteSpace(text, TIXML_ENCODING_UTF8);
  if (!open || *open != '<' || !XmlScan::SkipWhiteSpace(open + 1, TIXML_ENCODING_UTF8)) return nullptr;
  // TinyXML steps over a whole UTF-8 sequence at a time, past the terminating zero too
  // when the text ends inside one: it parses a copy with zeros enough behind it.
  const size_t textLength = std::strlen(text);
  std::string padded(text, textLength);
  padded.append(kUtf8MaxSequence, '\0');
  const char* end = element->Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // A text that parses under another name is refused too, but the element keeps what was parsed
  // into it and is no longer empty.
  if (!end || std::strcmp(element->Value(), kCommandName) != 0) return nullptr;
  // The end position lies in the local copy, which is gone after the return, so it is carried over
  // as an offset into the caller's text. An end inside the added zeros is held back: offset 12 in
  // a text of 10 bytes becomes 10.
  return text + std::min(size_t(end - padded.c_str()), textLength);
}

// Only the low 16 bits of the number are kept: "65537" gives 1. A text without leading digits
// gives 0 and is still answered as found.
const char* WXmlParser_GetCommand(TiXmlElement* element, uint16_t* id) {
  if (!element || !id) return nullptr;
  const char* text = element->Attribute("id");
  if (!text) return nullptr;
  *id = static_cast<uint16_t>(ReadDecimal(text));
  return text;
}

int WXmlParser_SetCommand(TiXmlElement* element, uint32_t id) {
  if (!element) return 0;
  element->SetAttribute("id", static_cast<int>(static_cast<uint16_t>(id)));
  return 1;
}

const char* WXmlParser_GetVersion(TiXmlElement* element) { return element ? element->Attribute("ver") : nullptr; }

int WXmlParser_SetVersion(TiXmlElement* element, const char* version) {
  if (!element || !version) return 0;
  element->SetAttribute("ver", version);
  return 1;
}

const char* WXmlParser_GetStringValue(TiXmlElement* element, const char* name, char* buffer, uint32_t size) {
  if (!element || !name) return nullptr;
  const char* text = ChildValue(element, name);
  if (!text || !buffer) return text;
  const size_t length = std::strlen(text);
  // The terminating zero needs room as well: a text of 4 bytes needs a size of at least 5.
  if (length >= size) return nullptr;
  std::memcpy(buffer, text, length + 1);
  return text;
}

int WXmlParser_SetStringValue(TiXmlElement* element, const char* name, const char* text) {
  if (!element || !name || !text) return 0;
  TiXmlElement* child = element->FirstChildElement(name);
  if (!child) return 0;
  child->SetAttribute(kValue, text);
  return 1;
}

int WXmlParser_AddStringValue(TiXmlElement* element, const char* name, const char* text) {
  if (!element || !name || !text) return 0;
  AppendChild(element, name)->SetAttribute(kValue, text);
  return 1;
}

// When the conversion fails, the buffer may already hold the part converted before the failure, so
// its content counts only when the answer is not null.
const char* WXmlParser_GetWStringValue(TiXmlElement* element, const char* name, wchar_t* buffer, int chars) {
  if (!element || !name || !buffer || chars <= 0) return nullptr;
  const char* text = ChildValue(element, name);
  if (!text) return nullptr;
  return WBASELIB::Utf8ToWide(text, buffer, static_cast<uint32_t>(chars)) > 0 ? text : nullptr;
}

bool WXmlParser_GetStringValueW(TiXmlElement* element, const char* name, std::wstring* out) {
  if (!out) return false;
  // Cleared before the other arguments are checked, so a false answer never leaves an earlier
  // value in *out.
  out->clear();
  if (!element || !name) return false;
  constexpr uint32_t kMaxUnits = 1024 - 2;
  WBASELIB::Utf8ToWideWithin(ChildValue(element, name), kMaxUnits, out);
  return !out->empty();
}

int WXmlParser_AddWStringValue(TiXmlElement* element, const char* name, const wchar_t* text) {
  if (!element || !name || !text) return 0;
  TiXmlElement* child = AppendChild(element, name);
  // A character takes at most 4 bytes in UTF-8, and the conversion keeps one byte for the
  // terminating zero: 3 characters get 14 bytes, of which the text can fill 12.
  std::vector<char> utf8(4 * std::wcslen(text) + 2);
  // An empty text is no failure here, since the conversion answers 1 for it, and it is stored as
  // an empty "val".
  if (WBASELIB::WideToUtf8(text, utf8.data(), static_cast<uint32_t>(utf8.size())) == 0) return 0;
  child->SetAttribute(kValue, utf8.data());
  return 1;
}

const char* WXmlParser_GetIntValue(TiXmlElement* element, const char* name, int* out) {
  if (!element || !name) return nullptr;
  // Looked up here and not through ChildValue, because a missing child leaves *out alone while a
  // child without "val" sets it to 0.
  TiXmlElement* child = element->FirstChildElement(name);
  if (!child) return nullptr;
  const char* text = child->Attribute(kValue);
  if (out) *out = text ? ReadDecimal(text) : 0;
  return text;
}

int WXmlParser_AddIntValue(TiXmlElement* element, const char* name, int value) {
  if (!element || !name) return 0;
  AppendChild(element, name)->SetAttribute(kValue, value);
  return 1;
}

const char* WXmlParser_GetGuidValue(TiXmlElement* element, const char* name, GUID* out) {
  if (!element || !name || !out) return nullptr;
  const char* text = ChildValue(element, name);
  if (!text) return nullptr;
  wchar_t wide[kGuidBufferChars] = {};
  if (WBASELIB::Utf8ToWide(text, wide, kGuidBufferChars) == 0) return nullptr;
  // The result is not looked at: 38 characters that form no GUID set *out to all zeros, and the
  // text is answered all the same.
  WBASELIB::WideStringToGuid(wide, out);
  return text;
}

int WXmlParser_AddGuidValue(TiXmlElement* element, const char* name, const GUID* guid) {
  if (!element || !name || !guid) return 0;
  // The child is appended before the conversions, so a failure below leaves it in the tree without
  // "val".
  TiXmlElement* child = AppendChild(element, name);
  wchar_t wide[kGuidBufferChars] = {};
  char utf8[kGuidBufferChars] = {};
  if (WBASELIB::GuidToWideString(guid, wide, kGuidBufferChars) == 0) return 0;
  if (WBASELIB::WideToUtf8(wide, utf8, sizeof utf8) == 0) return 0;
  child->SetAttribute(kValue, utf8);
  return 1;
}

// TinyXML aborts on a "<" that only white space (or byte-order marks, which it skips as
// such) follows to the end of the text; no command ends so, and such text is refused.
bool WXmlParser_EndsInOpenTag(const char* text, uint32_t length) {
  // Looking at the last "<" is enough, because any earlier one has at least this character after
  // it.
  const void* found = memrchr(text, '<', length);
  if (!found) return false;
  for (const char* p = static_cast<const char*>(found) + 1; p < text + length && *p; ++p) {
    // Taken as unsigned because isspace is undefined for negative values, and the mark bytes below
    // would not compare equal to a signed char.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isspace(c) && c != 0xEF && c != 0xBB && c != 0xBF && c != 0xBE) return false;
  }
  return true;
}
