#include "ui/diagnostics/ftp/NetworkManager.h"

#include <cctype>

#include "platform/url/UrlSplit.h"

NetworkManager& NetworkManager::sharedInstance() {
  static NetworkManager manager;
  return manager;
}

std::optional<std::string> NetworkManager::smartFtpURLForString(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (begin == end) return std::nullopt;
  std::string url = text.substr(begin, end - begin);
  const size_t separator = url.find("://");
  if (separator == std::string::npos) {
    url = "ftp://" + url;
  } else {
    std::string scheme = url.substr(0, separator);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "ftp") return std::nullopt;
  }
  platform::UrlParts parts;
  if (!platform::SplitUrl(url, &parts) || parts.scheme != "ftp") return std::nullopt;
  return url;
}

void NetworkManager::didStopNetworkOperation() {
  uint64_t count = m_count.load();
  while (count > 0 && !m_count.compare_exchange_weak(count, count - 1)) {
  }
}
