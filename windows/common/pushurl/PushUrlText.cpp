#include "windows/common/pushurl/PushUrlText.h"

namespace pushurl {

std::string RtmpUrlForLog(const std::string& url) {
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "(no scheme)";
  const size_t hostStart = schemeEnd + 3;
  size_t authorityEnd = url.find_first_of("/?#", hostStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string authority = url.substr(hostStart, authorityEnd - hostStart);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string shown = url.substr(0, hostStart) + authority;
  if (authorityEnd < url.size() && url[authorityEnd] == '/') {
    size_t appEnd = url.find_first_of("/?#", authorityEnd + 1);
    if (appEnd == std::string::npos) appEnd = url.size();
    shown += url.substr(authorityEnd, appEnd - authorityEnd);
  }
  return shown;
}

std::string MaskedRtmpUrl(const std::string& url) {
  const std::string shown = RtmpUrlForLog(url);
  if (url.find("://") == std::string::npos) return "***";
  return shown == url ? shown : shown + "/***";
}

std::string CommandForLog(const TiXmlElement& cmd) {
  TiXmlElement copy(cmd);
  if (TiXmlElement* list = copy.FirstChildElement("OutUrlList")) {
    for (TiXmlElement* url = list->FirstChildElement("OutUrl"); url != nullptr;
         url = url->NextSiblingElement("OutUrl")) {
      if (const char* text = url->Attribute("val")) url->SetAttribute("val", MaskedRtmpUrl(text).c_str());
    }
  }
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  copy.Accept(&printer);
  return printer.CStr();
}

}  // namespace pushurl
