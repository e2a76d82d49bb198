#include "windows/client/base/UrlParts.h"

#include "platform/url/UrlSplit.h"

std::string GetUrlHost(const std::string& url) {
  platform::UrlParts parts;
  return platform::SplitUrl(url, &parts, platform::UrlScheme::kOptional) ? parts.host : std::string();
}

int GetUrlPort(const std::string& url) {
  platform::UrlParts parts;
  if (!platform::SplitUrl(url, &parts, platform::UrlScheme::kOptional) || parts.port.empty()) return 0;
  // libcurl gives only ports of 1 to 65535, in decimal.
  return std::stoi(parts.port);
}
