#include "windows/client/base/UrlParts.h"

std::string GetUrlHost(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = url.find_first_of(":/", begin);
  return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

int GetUrlPort(const std::string& url) {
  const size_t colon = url.rfind(':');
  if (colon == std::string::npos) return 0;
  const size_t slash = url.find('/', colon);
  const std::string digits =
      url.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
  // Ports are at most five digits; anything else is no port.
  if (digits.empty() || digits.size() > 5) return 0;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port;
}
