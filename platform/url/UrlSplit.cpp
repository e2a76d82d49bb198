#include "platform/url/UrlSplit.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The part, or empty when the URL has none; `present` tells an empty part from none.
std::string Part(CURLU* url, CURLUPart which, bool* present = nullptr) {
  char* text = nullptr;
  const bool found = curl_url_get(url, which, &text, 0) == CURLUE_OK && text;
  if (present) *present = found;
  if (!found) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

bool SplitUrl(const std::string& url, UrlParts* parts, UrlScheme scheme) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || !parts) return false;
  unsigned int flags = CURLU_NON_SUPPORT_SCHEME;
  if (scheme == UrlScheme::kOptional) flags |= CURLU_DEFAULT_SCHEME;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) return false;
  UrlParts split;
  split.scheme = Part(handle.get(), CURLUPART_SCHEME);
  std::transform(split.scheme.begin(), split.scheme.end(), split.scheme.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  split.host = Part(handle.get(), CURLUPART_HOST);
  split.port = Part(handle.get(), CURLUPART_PORT);
  split.path = Part(handle.get(), CURLUPART_PATH);
  // "http://@host/" has an empty user: still a user part.
  bool user = false, password = false;
  Part(handle.get(), CURLUPART_USER, &user);
  Part(handle.get(), CURLUPART_PASSWORD, &password);
  split.userInfo = user || password;
  if (split.host.empty()) return false;
  *parts = std::move(split);
  return true;
}

}  // namespace platform
