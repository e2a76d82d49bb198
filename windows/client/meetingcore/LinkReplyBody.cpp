#include "windows/client/meetingcore/LinkReplyBody.h"

#include <string>

#include "base/WXmlParser.h"

namespace meetingcore {

bool LoadLinkReply(const uint8_t* data, uint32_t length, TiXmlElement* reply, uint16_t* id) {
  // The parser reads up to a terminating zero, which the session's buffer need not have.
  const std::string text(data ? reinterpret_cast<const char*>(data) : "", data ? length : 0);
  *id = 0;
  return !text.empty() && !WXmlParser_EndsInOpenTag(text.c_str(), uint32_t(text.size())) &&
         WXmlParser_LoadCommand(reply, text.c_str(), int(text.size())) && WXmlParser_GetCommand(reply, id);
}

int32_t LinkReplyInt(TiXmlElement* reply, const char* name, int32_t fallback) {
  int value = fallback;
  WXmlParser_GetIntValue(reply, name, &value);
  return value;
}

}  // namespace meetingcore
