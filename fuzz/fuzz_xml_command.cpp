// An XML command as a peer sends it: parsed into an element, then every value read
// back the ways the receivers read it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/WXmlParser.h"
#include "base/XmlChild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated
  // The assistant's link first refuses a body cut off inside a tag.
  WXmlParser_EndsInOpenTag(text.c_str(), uint32_t(text.size()));
  TiXmlElement cmd("cmd");
  if (!WXmlParser_LoadCommand(&cmd, text.c_str(), int(text.size()))) return 0;
  uint16_t id = 0;
  WXmlParser_GetCommand(&cmd, &id);
  WXmlParser_GetVersion(&cmd);
  char small[8];
  char large[256];
  wchar_t wide[16];
  for (TiXmlElement* child = cmd.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    int number = 0;
    double real = 0;
    GUID guid{};
    WXmlParser_GetStringValue(&cmd, name, nullptr, 0);
    WXmlParser_GetStringValue(&cmd, name, small, sizeof small);
    WXmlParser_GetStringValue(&cmd, name, large, sizeof large);
    WXmlParser_GetWStringValue(&cmd, name, wide, 16);
    WXmlParser_GetIntValue(&cmd, name, &number);
    WXmlParser_GetGuidValue(&cmd, name, &guid);
    WBASELIB::XmlGetChildText(&cmd, name);
    WBASELIB::XmlGetChildString(&cmd, name, small, sizeof small);
    WBASELIB::XmlGetChildInt(&cmd, name, &number);
    WBASELIB::XmlGetChildDouble(&cmd, name, &real);
  }
  return 0;
}
