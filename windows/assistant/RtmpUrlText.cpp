#include "windows/assistant/RtmpUrlText.h"

#include <cstring>

namespace streammanager {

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

const char* CdnLabelOf(const char* url) {
  if (url == nullptr) return "Other CDN";
  // Plain substring search: "ali" inside any longer word counts as well.
  if (std::strstr(url, "ali") != nullptr) return "Ali CDN";
  if (std::strstr(url, "pushonly") != nullptr || std::strstr(url, "livecdn") != nullptr) return "Live CDN";
  return "Other CDN";
}

}  // namespace streammanager
