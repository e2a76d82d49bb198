#include "multiwhiteboard/WBXml.h"

#include <cstring>
#include <string>

#include "base/WXmlParser.h"

namespace multiwhiteboard {

bool ParseWBXml(const char* text, size_t length, TiXmlDocument* doc) {
  if (text == nullptr || doc == nullptr) return false;
  std::string copy(text, strnlen(text, length));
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
