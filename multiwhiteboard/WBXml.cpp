#include "multiwhiteboard/WBXml.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "base/WXmlParser.h"

namespace multiwhiteboard {
namespace {

bool StartsWith(const std::string& s, size_t at, const char* prefix) {
  return s.compare(at, strlen(prefix), prefix) == 0;
}

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// TinyXML reads the text as UTF-8 and steps over as many bytes as a lead byte announces,
// whatever they are: around a broken sequence it reads text differently each time it is
// written back and read again. Each byte that starts no well-formed sequence becomes
// U+FFFD, so the rest of the element is kept.
std::string ReplaceMalformedUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// TinyXML drops an '&' that starts no entity ("a & b" reads as "a  b"): the character is
// lost, and the text reads differently once written back and read again. A bare '&' is
// taken as the character itself; character references ("&#...") are left to the parser,
// which refuses malformed ones. Comments and CDATA sections are copied as they stand.
std::string EscapeBareAmpersands(const std::string& text) {
  static const char* const kEntities[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&#"};
  static const std::pair<const char*, const char*> kVerbatim[] = {{"<!--", "-->"},
                                                                   {"<![CDATA[", "]]>"}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto* verbatim = std::find_if(std::begin(kVerbatim), std::end(kVerbatim),
                                        [&](const auto& v) { return StartsWith(text, i, v.first); });
    if (verbatim != std::end(kVerbatim)) {
      const size_t end = text.find(verbatim->second, i + strlen(verbatim->first));
      const size_t stop = end == std::string::npos ? text.size() : end + strlen(verbatim->second);
      out.append(text, i, stop - i);
      i = stop;
      continue;
    }
    if (text[i] == '&' && std::none_of(std::begin(kEntities), std::end(kEntities),
                                       [&](const char* e) { return StartsWith(text, i, e); })) {
      out += "&amp;";
    } else {
      out += text[i];
    }
    ++i;
  }
  return out;
}

}  // namespace

bool ParseWBXml(const char* text, size_t length, TiXmlDocument* doc) {
  if (text == nullptr || doc == nullptr) return false;
  std::string copy =
      EscapeBareAmpersands(ReplaceMalformedUtf8(std::string(text, strnlen(text, length))));
  if (copy.empty() || !WXmlParser_NestingWithin(copy.c_str(), kWBXmlMaxNesting) ||
      WXmlParser_EndsInOpenTag(copy.c_str(), static_cast<uint32_t>(copy.size()))) {
    return false;
  }
  // TinyXML steps over a whole UTF-8 sequence at a time, past the terminating zero too
  // when the text ends inside one: zeros enough behind the text keep it inside.
  copy.append(8, '\0');
  doc->Parse(copy.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !doc->Error();
}

}  // namespace multiwhiteboard
