// Server texts through the client's URL parts, code-page conversions and XML command
// getters: no crash, and a conversion's count never exceeds its buffer.
#include <cstddef>
#include <cstdint>
#include <string>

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
  return 0;
}
