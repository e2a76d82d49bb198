#include "multiwhiteboard/WBXml.h"

#include <cstring>
#include <string>

#include "base/WXmlParser.h"

namespace multiwhiteboard {

bool ParseWBXml(const char* text, size_t length, TiXmlDocument* doc) {
  if (text == nullptr || doc == nullptr) return false;
  const std::string copy(text, strnlen(text, length));
  if (copy.empty() || !WXmlParser_NestingWithin(copy.c_str(), kWBXmlMaxNesting) ||
      WXmlParser_EndsInOpenTag(copy.c_str(), static_cast<uint32_t>(copy.size()))) {
    return false;
  }
  doc->Parse(copy.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !doc->Error();
}

}  // namespace multiwhiteboard
