#include "windows/assistant/RtmpUrlText.h"

#include <cstring>

namespace streammanager {

const char* CdnLabelOf(const char* url) {
  if (url == nullptr) return "Other CDN";
  // Plain substring search: "ali" inside any longer word counts as well.
  if (std::strstr(url, "ali") != nullptr) return "Ali CDN";
  if (std::strstr(url, "pushonly") != nullptr || std::strstr(url, "livecdn") != nullptr) return "Live CDN";
  return "Other CDN";
}

}  // namespace streammanager
