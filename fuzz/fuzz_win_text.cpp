// Server texts through the client's URL parts, code-page conversions and XML command
// getters: no crash, a conversion's count never exceeds its buffer, and a GUID read
// writes back as the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include <strings.h>

#include "windows/client/base/UrlParts.h"
#include "windows/client/base/WinText.h"
#include "windows/client/base/WinXmlCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)GetUrlHost(text);
  (void)GetUrlPort(text);
  const std::string cstr(text.c_str());
  wchar_t wide[64];
  char narrow[64];
  for (const char* charset : {"UTF-8", "CP936", "CP950", "CP1252"}) {
    const uint32_t units = WBASELIB::win::CodePageToWide(charset, cstr.c_str(), wide, 64);
    if (units >= 64) __builtin_trap();
    if (units > 0 && WBASELIB::win::WideToCodePage(charset, wide, narrow, 64) >= 64) __builtin_trap();
  }
  TiXmlElement cmd("cmd");
  cmd.SetAttribute("ver", cstr.c_str());
  TiXmlElement child("V");
  child.SetAttribute("val", cstr.c_str());
  cmd.InsertEndChild(child);
  std::string out;
  (void)WXmlParser_GetStringValueA(&cmd, "V", &out);
  (void)GetCmdVersion(&cmd, &out);
  // A GUID that parses writes back as the same text up to letter case.
  GUID guid{};
  if (WBASELIB::win::WXmlParser_GetGuidValue(&cmd, "V", &guid)) {
    TiXmlElement again("cmd");
    WBASELIB::win::WXmlParser_AddGuidValue(&again, "V", &guid);
    const std::string written = again.FirstChildElement("V")->Attribute("val");
    if (written.size() != cstr.size() || strcasecmp(written.c_str(), cstr.c_str()) != 0) __builtin_trap();
  }
  return 0;
}
